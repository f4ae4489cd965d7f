/*
 * Reads the upgrade's configuration files: JSON class lists, strategies and mappings through
 * nlohmann::json, and XML class, link and module metadata through pugixml. It also writes a UTF-8
 * copy of a GB18030 file. File-based JSON goes through readConfigFile, then ParseObject, then a
 * decode lambda built from ReadList, ReadText and ReadObject; members are looked up with
 * jsontext::FoldedMember. XML text is first converted to UTF-8 according to its declared encoding,
 * then loaded, and its nodes are read from the first element. Decoding failures are logged with
 * the whole file text.
 */
#include "deploy_tools/pkg/upgrade/upgradecodemeta/ConfigFiles.h"

#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "deploy_tools/pkg/setupkit/utils/Text.h"
#include "deploy_tools/pkg/upgrade/jsontext/JsonText.h"
#include "pkg/encoding/Decode.h"
#include "pkg/log/Logger.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace upgradecodemeta {

using json = nlohmann::json;

namespace {

// convertGB2312ToUTF8 refuses a line of 64 KiB (65536 bytes) or more.
constexpr size_t kMaxLine = 64 * 1024;

// ---- JSON ----

Error WrongKind(const std::string& key, const char* expected)
{
    return Error::New("json: member \"" + key + "\" is not " + expected);
}

// A text member: absent or null leave the target as it is.
Error ReadText(const json& object, const std::string& key, std::string& target)
{
    // An absent or null member returns no error and keeps the target's current value, so defaults
    // set by the caller survive; any other non-string is an error naming the key.
    const json* m = jsontext::FoldedMember(object, key);
    if (!m || m->is_null()) return {};
    if (!m->is_string()) return WrongKind(key, "a string");
    target = m->get<std::string>();
    return {};
}

// A list member, each entry read by the reader; null empties the list.
template <class T, class F>
Error ReadList(const json& object, const std::string& key, std::vector<T>& target, F read)
{
    // An absent member leaves the list as it is; a present one clears it first. If an entry fails,
    // the list keeps the entries read before it.
    const json* m = jsontext::FoldedMember(object, key);
    if (!m) return {};
    target.clear();
    if (m->is_null()) return {};
    if (!m->is_array()) return WrongKind(key, "an array");
    for (const json& entry : *m) {
        // Each item starts value-initialised, so a null entry, which the readers leave untouched,
        // is added as an empty item rather than skipped.
        T item{};
        if (Error err = read(entry, item)) return err;
        target.push_back(std::move(item));
    }
    return {};
}

Error ReadTextEntry(const json& entry, std::string& out)
{
    if (entry.is_null()) return {};
    if (!entry.is_string()) return Error::New("json: a list entry is not a string");
    out = entry.get<std::string>();
    return {};
}

template <class F>
Error ReadObject(const json& entry, F read)
{
    if (entry.is_null()) return {};
    if (!entry.is_object()) return Error::New("json: a list entry is not an object");
    return read(entry);
}

Result<json> ParseObject(const std::string& text)
{
    json doc;
    try {
        // Parse exceptions become errors carrying the library's message; a parsed document that is
        // not an object is refused next.
        doc = json::parse(text);
    } catch (const json::exception& e) {
        return Error::New(e.what());
    }
    if (!doc.is_object()) return Error::New("json: the document is not an object");
    return doc;
}

// Reads a JSON file of the version folder; its text is logged when it cannot be decoded.
template <class F>
Error ReadJsonFile(const std::string& path, logging::Logger& log, F decode)
{
    auto file = readConfigFile(path, log);
    if (file.err) return file.err;
    Error err;
    auto doc = ParseObject(file.value.text);
    // The decoder runs only on a document that parsed as an object; either failure is logged with
    // the file's full text.
    err = doc.err ? doc.err : decode(doc.value);
    if (err) log.ErrErr("json.Unmarshal error, json: " + file.value.text, err);
    return err;
}

// ---- XML ----

// The value of encoding="..." in a leading XML declaration, else empty.
std::string DeclaredEncoding(const std::string& text, size_t* valueStart = nullptr)
{
    // Skips a UTF-8 byte order mark; the declaration must begin right after it or at offset 0.
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (text.compare(start, 5, "<?xml") != 0) return {};
    const size_t end = text.find("?>", start);
    if (end == std::string::npos) return {};
    // Walks each "encoding" before "?>"; an occurrence not followed by "=" is skipped. Example: in
    // <?xml version="1.0" encoding = 'GBK'?> the spaces are skipped, the quote is "'", and "GBK"
    // is returned.
    for (size_t pos = text.find("encoding", start + 5); pos != std::string::npos && pos < end;
         pos = text.find("encoding", pos + 8)) {
        size_t p = pos + 8;
        while (p < end && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
        if (p >= end || text[p] != '=') continue;
        ++p;
        while (p < end && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
        if (p >= end || (text[p] != '"' && text[p] != '\'')) return {};
        // The closing quote must match the opening one and come before "?>", otherwise the result
        // is empty.
        const size_t close = text.find(text[p], p + 1);
        if (close == std::string::npos || close > end) return {};
        // The value's offset lets convertGB2312ToUTF8 overwrite it in place.
        if (valueStart) *valueStart = p + 1;
        return text.substr(p + 1, close - p - 1);
    }
    return {};
}

bool IsUtf8Name(const std::string& encoding)
{
    const std::string e = setupkit::utils::ToLower(encoding);
    // No declared encoding counts as UTF-8, so such text is loaded unchanged.
    return e.empty() || e == "utf-8" || e == "utf8" || e == "us-ascii" || e == "ascii";
}

// GB2312 and GBK files are read as GB18030, which holds both.
std::string DecoderName(const std::string& encoding)
{
    const std::string e = setupkit::utils::ToLower(encoding);
    // Any other name is passed unchanged to DecodeToUtf8.
    if (e == "gb2312" || e == "gbk" || e == "cp936" || e == "euc-cn" || e == "gb18030") return "GB18030";
    return encoding;
}

Result<std::string> XmlAsUtf8(const std::string& text)
{
    const std::string declared = DeclaredEncoding(text);
    if (IsUtf8Name(declared)) return text;
    return encoding::DecodeToUtf8(text, DecoderName(declared));
}

// Loads the document; on a parse failure the nodes read before it stay.
Error LoadXml(const std::string& text, pugi::xml_document& doc)
{
    auto utf8 = XmlAsUtf8(text);
    if (utf8.err) return Error::Wrap("xml", utf8.err);
    pugi::xml_parse_result r =
        doc.load_buffer(utf8.value.data(), utf8.value.size(), pugi::parse_default, pugi::encoding_utf8);
    // The error carries pugixml's description and the byte offset within the UTF-8 text.
    if (!r) return Error::New(std::string("xml: ") + r.description() + " at offset " + std::to_string(r.offset));
    return {};
}

pugi::xml_node Root(const pugi::xml_document& doc)
{
    // Skips the declaration, comments and other non-element nodes. With no element, the empty node
    // it returns gives empty children and attributes in pugixml, so readers get empty values
    // instead of failing.
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) return n;
    }
    return {};
}

std::string Attr(const pugi::xml_node& node, const char* name) { return node.attribute(name).value(); }

// Trims surrounding whitespace, takes blank text (as from a missing attribute) as 0, and allows
// one leading "+", which from_chars alone would refuse. Example: " +12 " gives 12; "12a" and an
// out-of-range number are errors.
Error ReadInt(const std::string& text, int64_t& out)
{
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    if (b == e) {
        out = 0;
        return {};
    }
    if (text[b] == '+') ++b;
    auto [ptr, ec] = std::from_chars(text.data() + b, text.data() + e, out);
    if (ec != std::errc() || ptr != text.data() + e) return Error::New("xml: \"" + text + "\" is not a whole number");
    return {};
}

Result<Class> ReadClass(const std::string& text, const char* child)
{
    pugi::xml_document doc;
    // The Class is filled even when loading failed, from whatever nodes were read, and is returned
    // together with the error.
    Error err = LoadXml(text, doc);
    Class c;
    pugi::xml_node node = Root(doc).child(child);
    c.internalName = Attr(node, "internalName");
    c.displayname = Attr(node, "displayname");
    c.description = Attr(node, "description");
    for (pugi::xml_node p : node.child("Properties").children("Property")) {
        ClassProperty cp;
        cp.internalName = Attr(p, "internalName");
        cp.displayname = Attr(p, "displayname");
        cp.field = Attr(p, "field");
        pugi::xml_node dt = p.child("DataType");
        // The data type takes the DataType child's type, length and defaultval attributes in that
        // order.
        cp.dataType = {Attr(dt, "type"), Attr(dt, "length"), Attr(dt, "defaultval")};
        c.properties.push_back(std::move(cp));
    }
    for (pugi::xml_node l : node.child("Lookup").children("LookupItem")) {
        c.lookup.push_back({Attr(l, "index"), Attr(l, "value"), Attr(l, "description")});
    }
    return {std::move(c), err};
}

}  // namespace

Result<FileContent> readConfigFile(const std::string& path, logging::Logger& log)
{
    struct stat st {};
    // stat comes first so that a missing file can be told apart: it returns a FileContent with
    // missing set together with the error. Other stat or read failures return the error alone;
    // each failure is logged.
    if (::stat(path.c_str(), &st) != 0) {
        Error err = errorhandler::SysError("stat", path, errno);
        if (errorhandler::ErrorIs(err, errorhandler::ErrNotExist())) {
            log.ErrErr("File doesn't exist! path=" + path, err);
            FileContent missing;
            missing.missing = true;
            return {missing, err};
        }
        log.ErrErr("os.Stat error", err);
        return err;
    }
    auto text = setupkit::filesystem::ReadFileByPath(path);
    if (text.err) {
        log.ErrErr("ReadFile error, file: " + path, text.err);
        return text.err;
    }
    return FileContent{std::move(text.value), false};
}

Error writeReplacing(const std::string& target, const std::string& content)
{
    // Writes the file with mode 0644 through jsontext::WriteReplacing.
    return jsontext::WriteReplacing(target, content, 0644);
}

Error parseUpgradeClassCfg(const std::string& path, UpgradeClassesCfg& record, logging::Logger& log)
{
    return ReadJsonFile(path, log, [&](const json& doc) -> Error {
        // "code" is read before "code_request"; a failure in the first stops before the second is
        // read.
        if (Error err = ReadList(doc, "code", record.code, ReadTextEntry)) return err;
        return ReadList(doc, "code_request", record.code_request, ReadTextEntry);
    });
}

Result<UpgradeStrategyContent> parseUpgradeStrategyCfg(const std::string& path, logging::Logger& log)
{
    // Entries are collected first and flattened afterwards. Each pair is appended to pairs in file
    // order, and its new_file is listed under its class. A repeated class_name gathers the files
    // of all its entries, and a class without files still gets an empty list. A null entry yields
    // an empty class_name.
    struct Entry {
        std::string class_name;
        std::vector<FileNameObj> file_name;
    };
    std::vector<Entry> entries;
    Error err = ReadJsonFile(path, log, [&](const json& doc) -> Error {
        return ReadList(doc, "upgrade_classes", entries, [](const json& e, Entry& out) {
            return ReadObject(e, [&](const json& o) -> Error {
                if (Error err = ReadText(o, "class_name", out.class_name)) return err;
                return ReadList(o, "file_name", out.file_name, [](const json& f, FileNameObj& pair) {
                    return ReadObject(f, [&](const json& p) -> Error {
                        if (Error err = ReadText(p, "old_file", pair.old_file)) return err;
                        return ReadText(p, "new_file", pair.new_file);
                    });
                });
            });
        });
    });
    if (err) return err;
    UpgradeStrategyContent content;
    for (const Entry& e : entries) {
        std::vector<std::string>& files = content.classFiles[e.class_name];
        for (const FileNameObj& pair : e.file_name) {
            content.pairs.push_back(pair);
            files.push_back(pair.new_file);
        }
    }
    return content;
}

Result<Mapping> parseMapping(const std::string& text)
{
    auto doc = ParseObject(text);
    if (doc.err) return doc.err;
    Mapping m;
    // Parses text rather than a file, and nothing is logged; the first failing member ends the
    // read.
    if (Error err = ReadText(doc.value, "from_class", m.from_class)) return err;
    if (Error err = ReadText(doc.value, "to_class", m.to_class)) return err;
    Error err = ReadList(doc.value, "properties", m.properties, [](const json& e, MappingProperty& p) {
        return ReadObject(e, [&](const json& o) -> Error {
            if (Error err = ReadText(o, "from_property", p.from_property)) return err;
            return ReadText(o, "to_property", p.to_property);
        });
    });
    if (err) return err;
    return m;
}

Result<std::vector<Prop>> parseModuleConfig(const std::string& text)
{
    pugi::xml_document doc;
    if (Error err = LoadXml(text, doc)) return err;
    std::vector<Prop> props;
    // Reads each Prop of every PropSet under the root. A missing wndtype reads as 0, and the first
    // malformed number ends the read with no props. Unlike ReadClass, a load failure returns only
    // the error.
    for (pugi::xml_node set : Root(doc).children("PropSet")) {
        for (pugi::xml_node p : set.children("Prop")) {
            Prop prop{Attr(p, "name"), Attr(p, "field"), Attr(p, "field_len"), 0};
            if (Error err = ReadInt(Attr(p, "wndtype"), prop.wndtype)) return err;
            props.push_back(std::move(prop));
        }
    }
    return props;
}

Result<Class> parseClassMeta(const std::string& text) { return ReadClass(text, "Class"); }
Result<Class> parseLinkMeta(const std::string& text) { return ReadClass(text, "Link"); }

Error convertGB2312ToUTF8(const std::string& source, const std::string& target, logging::Logger& log)
{
    auto bytes = setupkit::filesystem::ReadFileByPath(source);
    if (bytes.err) {
        log.ErrErr("failed to read file: %v", bytes.err);
        return bytes.err;
    }
    // The whole file is decoded as GB18030, which also covers GB2312 input.
    auto text = encoding::DecodeToUtf8(bytes.value, "GB18030");
    if (text.err) {
        Error err = Error::Wrap(source, text.err);
        log.ErrErr("failed to convert content: %v", err);
        return err;
    }
    std::string out;
    out.reserve(text.value.size() + 64);
    const std::string& t = text.value;
    // Splits on "\n" and drops a trailing "\r", so the copy has "\n" endings and ends with "\n"
    // even if the source did not; an empty file gives an empty copy.
    for (size_t pos = 0; pos < t.size();) {
        size_t end = t.find('\n', pos);
        const size_t next = end == std::string::npos ? t.size() : end + 1;
        if (end == std::string::npos) end = t.size();
        // The length is that of the decoded UTF-8 line, checked before the line is copied.
        if (end - pos >= kMaxLine) {
            Error err = Error::New(source + ": a line of " + std::to_string(end - pos) + " bytes is too long");
            log.ErrErr("error reading lines: %v", err);
            return err;
        }
        std::string line = t.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The copy is UTF-8 whatever the original declared.
        size_t value = 0;
        // Only the first "<?xml" on a line is looked at, and the value offset is relative to it.
        // Example: in <?xml version="1.0" encoding="gb2312"?> the six-character "gb2312" becomes
        // "utf-8". A declaration without encoding, or one already UTF-8, is kept.
        if (line.find("<?xml") != std::string::npos) {
            const size_t decl = line.find("<?xml");
            const std::string declared = DeclaredEncoding(line.substr(decl), &value);
            if (!IsUtf8Name(declared)) line.replace(decl + value, declared.size(), "utf-8");
        }
        out += line;
        out += '\n';
        pos = next;
    }
    // The target is written only after every line has been converted, so a decoding failure or a
    // long line writes nothing.
    if (Error err = writeReplacing(target, out)) {
        log.ErrErr("failed to write output file: %v", err);
        return err;
    }
    // On success a completion message goes to stdout and is flushed at once.
    std::fputs("Conversion and modification completed successfully.\n", stdout);
    std::fflush(stdout);
    return {};
}

}  // namespace upgradecodemeta
