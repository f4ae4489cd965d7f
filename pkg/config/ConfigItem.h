#pragma once
// Released configuration items of the configuration database ("config_item"):
// JSON contents addressed by a five-part path, with an owner and a release
// state (1: released). Owner type 2 marks an item of one owner, named by owner
// id and internal name; for other owner types the owner columns play no part.
//
// Typical use:
//   config::CurrentDatabaseType = "POSTGRESQL";
//   auto mgr = config::NewConfigMgr(db);          // takes one connection of the handle
//   if (mgr.err) { ... }
//   auto item = config::QueryReleaseItemsWithMaxOwnerType(*mgr.value, 2, logger, key);
//   mgr.value->Destruct();                        // gives the connection back
//   if (!item.err && item.value) { ... item.value->Content ... }
//
// The statement follows CurrentDatabaseType ("POSTGRESQL", "SQLSERVER",
// "ORACLE", "DM"; another type fails the query). A query failure is logged and
// returned; a column value that does not convert leaves its field at the
// fallback (0, false, empty, zero time, no object) and never fails the query.
#include "pkg/errors/Error.h"
#include "pkg/meta/model/Record.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace logging {
class Logger;
}
namespace rdb {
class Conn;
class Conner;
class DB;
class Rows;
}  // namespace rdb

namespace config {

using errorhandler::Error;
using errorhandler::Result;

// Set by the panel from the configuration database's type, in upper case; read
// without locking, so not changed while queries run.
extern std::string CurrentDatabaseType;

// A local date and time; the zero value is 0001-01-01 00:00:00.
using Time = meta::DateTime;

struct ConfigItem {
    int32_t OwnerType = 0;
    int64_t OwnerID = 0;            // owner_object_id; not in the JSON form
    std::string OwnerInternalName;  // not in the JSON form
    std::string TopLevelCatalog;
    std::string SecondLevelCatalog;
    std::string ThirdLevelCatalog;
    std::string ConfigDirectory;
    std::string ConfigName;
    nlohmann::json Content;      // an object, or null for none
    nlohmann::json DisplayName;  // the same
    bool PersonalFlag = false;
    nlohmann::json Extra;
    int32_t State = 0;
    std::string Version;
    Time CreationDate;    // creation_datetime
    Time LastmodifyDate;  // lastmodify_datetime
    std::string Creator;
    std::string Lastmodifier;
    nlohmann::json Description;
    std::string PublishInfo;  // release_description
    std::string Releaser;
    Time ReleaseDatetime;
    bool EnableRollbackFlag = false;
    bool EnableRollbackSettedFlag = false;  // no column
};

// Which items a query looks at: the owner (owner-type-2 items) and the path.
struct ConfigKey {
    int64_t OwnerID = 0;
    std::string OwnerInternalName;
    std::string TopLevelCatalog;
    std::string SecondLevelCatalog;
    std::string ThirdLevelCatalog;
    std::string ConfigDirectory;
    std::string ConfigName;
};

// The executor of the queries: one connection of the configuration database,
// for one query.
class ConfigItemManager {
public:
    // Over a connection taken from a handle, given back by Destruct.
    explicit ConfigItemManager(std::shared_ptr<rdb::Conn> conn);
    // Over an executor the caller keeps.
    explicit ConfigItemManager(rdb::Conner& executor) : m_executor(&executor) {}
    ~ConfigItemManager() { Destruct(); }
    ConfigItemManager(const ConfigItemManager&) = delete;
    ConfigItemManager& operator=(const ConfigItemManager&) = delete;

    rdb::Conner& Executor() { return *m_executor; }
    // Gives a taken connection back to its handle; a second call does nothing.
    void Destruct();

private:
    rdb::Conner* m_executor = nullptr;
    std::shared_ptr<rdb::Conn> m_conn;
};

// Takes one connection from the handle (failure logged as "svc.db.Conn() error"
// through the program logger).
Result<std::unique_ptr<ConfigItemManager>> NewConfigMgr(rdb::DB& db);

// Every released item of the key's path, the least recently modified first.
// The owner columns of the key play no part.
Result<std::vector<ConfigItem>> QueryAllReleaseConfigs(ConfigItemManager& mgr, logging::Logger& logger,
                                                       const ConfigKey& key);
// The item that applies among the released items of the path, owner types
// above the ceiling left out: an owner-type-2 item of the key's owner (owner id
// above 0) wins over the others, else the item of the highest owner type from
// 0 up, the most recently modified of equal ones. None (no error) when no item
// applies.
Result<std::optional<ConfigItem>> QueryReleaseItemsWithMaxOwnerType(ConfigItemManager& mgr, int32_t ceiling,
                                                                    logging::Logger& logger, const ConfigKey& key);
// The same choice over items in statement order.
std::optional<ConfigItem> ChooseReleaseItem(const std::vector<ConfigItem>& items, int32_t ceiling, const ConfigKey& key);

// Each row of the result (in order) as lower-cased column name -> value text
// (NULL: the empty text).
std::vector<std::map<std::string, std::string>> GetRow(const rdb::Rows& rows);
// Fills every field of the record from the row (a field without a column gets
// the empty text, so its fallback).
void DataToStructBySqlTag(const std::map<std::string, std::string>& row, ConfigItem& item);

// The conversions of column texts by field type. The value is stored even when
// the conversion fails: 0, false, the zero time or no object (null).
Error ConversionType(const std::string& text, int64_t& out);  // decimal
Error ConversionType(const std::string& text, int32_t& out);  // decimal read as 64-bit, low 32 bits kept
// "1", "t", "T", "TRUE", "true", "True" and "0", "f", "F", "FALSE", "false", "False".
Error ConversionType(const std::string& text, bool& out);
// Fewer than 19 characters: the zero time, no error. Otherwise characters 1-10
// are "YYYY-MM-DD" and 12-19 "HH:MM:SS" (what stands between them and after
// them is not read); a text that does not read so gives the zero time.
Error ConversionType(const std::string& text, Time& out);
// A JSON object after every NUL character is removed (JsonToMap).
Error ConversionType(const std::string& text, nlohmann::json& out);

// The text as one JSON object ("null" gives none without error).
Result<nlohmann::json> JsonToMap(const std::string& text);

}  // namespace config
