/*
 * Reads the released items of one configuration path from the configuration database and picks the
 * one that applies. QueryReleaseItemsWithMaxOwnerType calls QueryAllReleaseConfigs, which chooses
 * a statement by CurrentDatabaseType, runs it through the manager's executor, turns each result
 * row into a lower-cased column map (GetRow) and fills a ConfigItem from it
 * (DataToStructBySqlTag). ChooseReleaseItem then applies the owner-type rule. The ConversionType
 * overloads turn the column texts into field values, storing a fallback when a text does not
 * convert. Their errors never stop a query. Only a missing statement or a failed query is logged
 * and returned.
 */
#include "pkg/config/ConfigItem.h"

#include "pkg/log/Logger.h"
#include "pkg/rdb/Odbc.h"
#include "pkg/rt/Logger.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace config {

std::string CurrentDatabaseType;

namespace {

const char* const kSelectAll =
    "select * from config_item where top_level_catalog=? and second_level_catalog=? and third_level_catalog=? and "
    "config_directory=? and config_name=? and state=1 order by lastmodify_datetime asc";
// The owner id comes back as text, so no driver rounds it.
const char* const kSelectColumns =
    "select owner_type, config_name, TO_CHAR(owner_object_id) as owner_object_id, owner_internal_name, "
    "config_directory, top_level_catalog, second_level_catalog, third_level_catalog, Content, display_name, "
    "personal_flag, Extra, State, Version, creation_datetime, lastmodify_datetime, Creator, Lastmodifier, releaser, "
    "release_description, release_datetime, description, enable_rollback_flag from config_item   where "
    "top_level_catalog=? and second_level_catalog=? and third_level_catalog=? and config_directory=? and "
    "config_name=? and state=1 order by lastmodify_datetime asc";

// Only the four named database types have a statement; any other value, including an unset empty
// one, is returned as an error before the executor is called.
Result<std::string> SelectReleased()
{
    const std::string& type = CurrentDatabaseType;
    if (type == "POSTGRESQL" || type == "SQLSERVER") return std::string(kSelectAll);
    if (type == "ORACLE" || type == "DM") return std::string(kSelectColumns);
    return Error::New("config: no statement for the database type \"" + type + "\"");
}

std::string Lower(std::string s)
{
    // The character goes through unsigned char because std::tolower is undefined for negative char
    // values, which bytes above 0x7F would give.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The empty fallback is a function-level static, so the returned reference stays valid after the
// call; a missing column reads as the empty text.
const std::string& Column(const std::map<std::string, std::string>& row, const char* name)
{
    static const std::string none;
    auto it = row.find(name);
    return it == row.end() ? none : it->second;
}

// Digits at text[pos, pos + n) as a number; -1 when they are not all digits.
int Digits(const std::string& text, size_t pos, size_t n)
{
    // Each character must be a digit, so "2a" gives -1. The caller must ensure text holds pos + n
    // characters; the Time conversion checks the length first.
    int v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 and 2023 are not.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12, or the table index is out of range; the Time conversion checks month
    // before it calls this.
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

}  // namespace

// m_executor is declared before m_conn, so it is initialised first and reads conn.get() before
// conn is moved into m_conn.
ConfigItemManager::ConfigItemManager(std::shared_ptr<rdb::Conn> conn) : m_executor(conn.get()), m_conn(std::move(conn)) {}

// Only a manager that owns a connection has anything to close; over a caller's executor m_conn is
// null and this does nothing. Resetting both members makes a second call, including the one from
// the destructor, a no-op.
void ConfigItemManager::Destruct()
{
    if (m_conn) {
        m_conn->Close();
        m_conn.reset();
        m_executor = nullptr;
    }
}

// On success the manager owns the taken connection, and Destruct or the destructor closes it.
Result<std::unique_ptr<ConfigItemManager>> NewConfigMgr(rdb::DB& db)
{
    auto conn = db.GetConn();
    if (conn.err) {
        rt::GetLogger().ErrErr("svc.db.Conn() error", conn.err);
        return conn.err;
    }
    return std::make_unique<ConfigItemManager>(conn.value);
}

Result<std::vector<ConfigItem>> QueryAllReleaseConfigs(ConfigItemManager& mgr, logging::Logger& logger,
                                                       const ConfigKey& key)
{
    // A missing statement is logged here as "QueryContext failed" without the SQL, because there
    // is none to append.
    auto sql = SelectReleased();
    if (sql.err) {
        logger.ErrErr("QueryContext failed", sql.err);
        return sql.err;
    }
    // The five arguments follow the placeholder order of both statements: top, second and third
    // level catalog, directory, name.
    auto rows = mgr.Executor().QueryContext(sql.value, {key.TopLevelCatalog, key.SecondLevelCatalog,
                                                        key.ThirdLevelCatalog, key.ConfigDirectory, key.ConfigName});
    if (rows.err) {
        // The statement text is appended directly after the message, with no separator.
        logger.ErrErr("QueryContext failed" + sql.value, rows.err);
        return rows.err;
    }
    std::vector<ConfigItem> items;
    // Conversion errors inside DataToStructBySqlTag are dropped, so a bad column never fails the
    // query; rows keep the statement's ascending modification order.
    for (const auto& row : GetRow(rows.value)) {
        ConfigItem item;
        DataToStructBySqlTag(row, item);
        items.push_back(std::move(item));
    }
    return items;
}

// Because the items come oldest first and the non-owner branch uses >=, a later item of an equal
// owner type replaces an earlier one. Example: owner 42 "person", ceiling 2, items mine(type 2, id
// 42), other(type 2, id 43), site(type 1), system(type 0). mine sets best to 2, other fails the
// owner check, and 1 and 0 are below 2, so mine is chosen.
std::optional<ConfigItem> ChooseReleaseItem(const std::vector<ConfigItem>& items, int32_t ceiling, const ConfigKey& key)
{
    int32_t best = 0;
    const ConfigItem* chosen = nullptr;
    for (const ConfigItem& item : items) {
        // Any owner type above the ceiling is skipped before the owner check, so with ceiling 1 an
        // owner's type-2 item never counts.
        if (item.OwnerType > ceiling) continue;
        // A type-2 item counts only for the key's owner id and internal name and an id above 0.
        // With a key owner id of 0 no type-2 item is chosen, and a non-matching one leaves best as
        // it was.
        if (item.OwnerType == 2) {
            if (item.OwnerID == key.OwnerID && item.OwnerInternalName == key.OwnerInternalName && item.OwnerID > 0) {
                chosen = &item;
                best = 2;
            }
        } else if (item.OwnerType >= best) {
            chosen = &item;
            best = item.OwnerType;
        }
    }
    if (chosen == nullptr) return std::nullopt;
    return *chosen;
}

Result<std::optional<ConfigItem>> QueryReleaseItemsWithMaxOwnerType(ConfigItemManager& mgr, int32_t ceiling,
                                                                    logging::Logger& logger, const ConfigKey& key)
{
    // Both layers log a failure, so one failed query gives two log records.
    auto items = QueryAllReleaseConfigs(mgr, logger, key);
    if (items.err) {
        logger.ErrErr("mgr.QueryAllReleaseConfigs", items.err);
        return items.err;
    }
    return ChooseReleaseItem(items.value, ceiling, key);
}

std::vector<std::map<std::string, std::string>> GetRow(const rdb::Rows& rows)
{
    std::vector<std::string> columns;
    // Column names are lower-cased because Oracle labels come back upper case ("OWNER_TYPE"),
    // while DataToStructBySqlTag looks them up in lower case.
    for (const auto& c : rows.Columns()) columns.push_back(Lower(c));
    std::vector<std::map<std::string, std::string>> out;
    for (size_t r = 0; r < rows.Size(); ++r) {
        std::map<std::string, std::string> row;
        const auto& cells = rows.At(r);
        // A row with more cells than columns has its extra cells ignored. A NULL cell is stored as
        // "", which each conversion treats as its fallback.
        for (size_t c = 0; c < columns.size() && c < cells.size(); ++c) row[columns[c]] = cells[c].value_or("");
        out.push_back(std::move(row));
    }
    return out;
}

void DataToStructBySqlTag(const std::map<std::string, std::string>& row, ConfigItem& item)
{
    auto text = [&](const char* column) { return Column(row, column); };
    // The returned Error is discarded on every conversion. The field keeps the fallback the
    // conversion stored.
    ConversionType(text("owner_type"), item.OwnerType);
    ConversionType(text("owner_object_id"), item.OwnerID);
    item.OwnerInternalName = text("owner_internal_name");
    item.TopLevelCatalog = text("top_level_catalog");
    item.SecondLevelCatalog = text("second_level_catalog");
    item.ThirdLevelCatalog = text("third_level_catalog");
    item.ConfigDirectory = text("config_directory");
    item.ConfigName = text("config_name");
    ConversionType(text("content"), item.Content);
    ConversionType(text("display_name"), item.DisplayName);
    ConversionType(text("personal_flag"), item.PersonalFlag);
    ConversionType(text("extra"), item.Extra);
    ConversionType(text("state"), item.State);
    item.Version = text("version");
    ConversionType(text("creation_datetime"), item.CreationDate);
    ConversionType(text("lastmodify_datetime"), item.LastmodifyDate);
    item.Creator = text("creator");
    item.Lastmodifier = text("lastmodifier");
    ConversionType(text("description"), item.Description);
    item.PublishInfo = text("release_description");
    item.Releaser = text("releaser");
    ConversionType(text("release_datetime"), item.ReleaseDatetime);
    ConversionType(text("enable_rollback_flag"), item.EnableRollbackFlag);
    // There is no column for this flag, so it is always reset to false.
    item.EnableRollbackSettedFlag = false;  // no column: the empty text
}

Error ConversionType(const std::string& text, int64_t& out)
{
    // out is cleared first, so a failure leaves 0 and not the caller's earlier value.
    out = 0;
    // An explicit "+" is taken, as a decimal reader of the column texts takes it.
    const bool plus = !text.empty() && text[0] == '+' && (text.size() < 2 || text[1] != '-');
    const char* begin = text.data() + (plus ? 1 : 0);
    const char* end = text.data() + text.size();
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(begin, end, v);
    // This fails on overflow (result_out_of_range), on trailing characters ("7.0", "7 "), on a
    // leading space, and on empty input.
    if (ec != std::errc() || ptr != end || begin == end) {
        return Error::New("strconv.ParseInt: parsing \"" + text + "\": not a 64-bit decimal integer");
    }
    out = v;
    return {};
}

Error ConversionType(const std::string& text, int32_t& out)
{
    int64_t wide = 0;
    Error err = ConversionType(text, wide);
    // The cast chain keeps only the low 32 bits: 4294967297 is 2^32 + 1, so it reads as 1. A
    // failed read leaves wide at 0, which gives 0.
    out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));  // low 32 bits
    return err;
}

Error ConversionType(const std::string& text, bool& out)
{
    out = false;
    // The match is exact and case-sensitive, so "tRUE" or "yes" fails and leaves false.
    for (const char* t : {"1", "t", "T", "TRUE", "true", "True"}) {
        if (text == t) {
            out = true;
            return {};
        }
    }
    for (const char* f : {"0", "f", "F", "FALSE", "false", "False"}) {
        if (text == f) return {};
    }
    return Error::New("strconv.ParseBool: parsing \"" + text + "\": invalid syntax");
}

Error ConversionType(const std::string& text, Time& out)
{
    out = Time{};
    // A text shorter than "YYYY-MM-DD HH:MM:SS" (19 characters), such as a bare date or a NULL
    // read as "", gives the zero time with no error.
    if (text.size() < 19) return {};
    // Digits gives -1 for any non-digit, and the range checks below catch it. Index 10 and
    // anything after index 18 (a 'T', fractions or an offset) are never read.
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
    // Only the four separators are checked. "2024/03/05 14:07:09" fails here, while
    // "2024-03-05T14:07:09" passes.
    const bool shaped = text[4] == '-' && text[7] == '-' && text[13] == ':' && text[16] == ':';
    if (!shaped || year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59 || day > DaysIn(year, month)) {
        // DaysIn rejects "2023-02-29", because 2023 is not a leap year and February has 28 days.
        return Error::New("parsing time \"" + text.substr(0, 19) + "\": not a date and time");
    }
    out = Time{year, month, day, hour, minute, second, 0};
    return {};
}

Error ConversionType(const std::string& text, nlohmann::json& out)
{
    std::string clean = text;
    // NUL characters are removed before parsing, because a column converted from another encoding
    // can hold them between tokens, and the JSON parser rejects them.
    clean.erase(std::remove(clean.begin(), clean.end(), '\0'), clean.end());
    auto object = JsonToMap(clean);
    // The field takes whatever the result holds, even on an error. The tests show that an
    // unparsable text leaves null.
    out = object.value;
    return object.err;
}

Result<nlohmann::json> JsonToMap(const std::string& text)
{
    // Passing false for allow_exceptions makes invalid text come back as a discarded value instead
    // of throwing, so the error can be returned.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return Error::New("json: the text is not valid JSON");
    // The literal "null" gives an empty (null) value without an error. Arrays, strings and numbers
    // are rejected.
    if (j.is_null()) return nlohmann::json();
    if (!j.is_object()) return Error::New("json: the text is not a JSON object");
    return j;
}

}  // namespace config
