#pragma once
// The files the code-management upgrade reads: the version's JSON files (class
// lists, strategy, mapping files) and the XML of the 2024 client
// configuration (module configurations, class and link files), and the
// conversion of a module configuration from GB18030/GB2312 to UTF-8.
//
// XML files are read in the encoding their declaration names (GB2312 read as
// GB18030, which holds it); a JSON or XML failure is an error whose text says
// what is wrong, without the file's content. Failures are logged by the
// callers, except where an operation says it logs.
#include "pkg/errors/Error.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace logging {
class Logger;
}

namespace upgradecodemeta {

using errorhandler::Error;
using errorhandler::Result;

// ---- Whole files ----

struct FileContent {
    std::string text;
    bool missing = false;  // the path names nothing (the error then is ErrNotExist)
};
// Reads a whole file. A missing one is logged "File doesn't exist! path=" + path,
// another status failure "os.Stat error", a read failure "ReadFile error, file: "
// + path; each returns its error.
Result<FileContent> readConfigFile(const std::string& path, logging::Logger& log);

// Writes the content (mode 0644) beside the path and moves it into place, so the
// file at the path is replaced whole or not at all.
Error writeReplacing(const std::string& path, const std::string& content);

// ---- JSON files of the version folder ----

// codemanagement/upgrade_classes.json
struct UpgradeClassesCfg {
    std::vector<std::string> code;
    std::vector<std::string> code_request;
};

struct FileNameObj {
    std::string old_file;
    std::string new_file;
};

// codemanagement/upgrade_strategy.json, in file order: every pair, and the
// "new_file" names of each "class_name".
struct UpgradeStrategyContent {
    std::vector<FileNameObj> pairs;
    std::map<std::string, std::vector<std::string>> classFiles;
};

struct MappingProperty {
    std::string from_property;
    std::string to_property;
};

// A mapping file of codemanagement/upgrade_strategy/.
struct Mapping {
    std::string from_class;
    std::string to_class;
    std::vector<MappingProperty> properties;
};

// A missing file is logged and returned; a JSON failure is logged
// "json.Unmarshal error, json: " + the text and returned.
Error parseUpgradeClassCfg(const std::string& path, UpgradeClassesCfg& record, logging::Logger& log);
Result<UpgradeStrategyContent> parseUpgradeStrategyCfg(const std::string& path, logging::Logger& log);
Result<Mapping> parseMapping(const std::string& text);

// ---- XML of the 2024 client configuration ----

// "Prop" of a module configuration.
struct Prop {
    std::string name;
    std::string field;
    std::string field_len;
    int64_t wndtype = 0;
};

struct DataType {
    std::string type;
    std::string length;
    std::string defaultval;
};

// "Property" of a class or link.
struct ClassProperty {
    std::string internalName;
    std::string displayname;
    std::string field;
    DataType dataType;
};

struct LookUp {
    std::string index;
    std::string value;
    std::string description;
};

// "Class" of a class file, or "Link" of a link file.
struct Class {
    std::string internalName;
    std::string displayname;
    std::string description;
    std::vector<ClassProperty> properties;
    std::vector<LookUp> lookup;
};

// Every "Prop" of every "PropSet" of the "Application" root, in order.
Result<std::vector<Prop>> parseModuleConfig(const std::string& text);
// The "Class" (ClassMeta) or "Link" (LinkMeta) child of the root. On a failure
// the value holds what was read before it.
Result<Class> parseClassMeta(const std::string& text);
Result<Class> parseLinkMeta(const std::string& text);

// Converts the module configuration at source from GB18030 (which holds
// GB2312) to UTF-8 at target: lines end in "\n" (a "\r" before it dropped, the
// last line too), an XML declaration naming another encoding names "utf-8", a
// line of 64 KiB or more fails. The target is replaced whole or not at all.
// Failures are logged here and returned.
Error convertGB2312ToUTF8(const std::string& source, const std::string& target, logging::Logger& log);

}  // namespace upgradecodemeta
