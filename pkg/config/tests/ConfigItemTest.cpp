/*
 * Tests released-item queries against a PostgreSQL store built from the fixture schema. A
 * recording executor checks the statement text and arguments for each database type, the row
 * mapping and the logging of failures, and tables of column texts check each ConversionType
 * overload directly. CurrentDatabaseType is process-wide, so each test sets it before querying.
 */
#include "pkg/config/ConfigItem.h"

#include "pkg/rdb/Odbc.h"
#include "testsupport/PanelStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using config::ConfigItem;
using config::ConfigKey;
using testsupport::LogCapture;
using testsupport::RecordingConner;

namespace {

// The schema file is read whole. A missing file gives the empty text.
std::string SchemaSql()
{
    std::ifstream in(std::filesystem::path(UPGRADE_FIXTURES_DIR) / "config_store/schema.sql");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Owner id 0 with an empty name, so no owner-type-2 item can apply to this key.
const ConfigKey kPath = {0, "", "plm", "service_config", "workflow_meta", "template", "classification_to_use_type"};

// A stored item: owner type, owner id and name, minutes after a fixed time of
// its last change, state, and the content's "marker".
struct Item {
    int ownerType;
    int64_t ownerId;
    const char* ownerName;
    int modifiedMinute;
    const char* marker;
    // 1 marks an item as released. Set it to 0 to store an item the queries must skip.
    int state = 1;
    // Defaults to kPath's name. Another name puts the item on a different path.
    const char* configName = "classification_to_use_type";
};

class ConfigStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before every test, because the statement choice reads this global and other tests
        // leave it set to other values.
        config::CurrentDatabaseType = "POSTGRESQL";
        auto db = rdb::DB::Open(store.pg.TargetConnectionString());
        ASSERT_FALSE(db.err) << db.err.Text();
        handle = db.value;
    }

    // Every item is stored on kPath's catalogs and directory. Its change time is 08:MM on a fixed
    // day, so modifiedMinute alone fixes the oldest-first query order.
    void Insert(const Item& item)
    {
        auto r = store.Conner().ExecContext(
            "INSERT INTO config_item (owner_type, owner_object_id, owner_internal_name, top_level_catalog, "
            "second_level_catalog, third_level_catalog, config_directory, config_name, content, state, "
            "lastmodify_datetime) VALUES (?, ?, ?, 'plm', 'service_config', 'workflow_meta', 'template', ?, ?, ?, "
            "CAST(? AS timestamp))",
            {item.ownerType, item.ownerId, item.ownerName, item.configName,
             nlohmann::json{{"marker", item.marker}}.dump(), item.state,
             errorhandler::Sprintf("2024-05-01 08:%02d:00", item.modifiedMinute)});
        ASSERT_FALSE(r.err) << r.err.Text();
    }

    // The marker of the item that applies, "" for none.
    std::string Chosen(int32_t ceiling, const ConfigKey& key)
    {
        // Each call takes and gives back its own connection. "error" makes the comparison fail
        // visibly when no connection is available.
        auto mgr = config::NewConfigMgr(*handle);
        EXPECT_FALSE(mgr.err) << mgr.err.Text();
        if (mgr.err) return "error";
        auto item = config::QueryReleaseItemsWithMaxOwnerType(*mgr.value, ceiling, *log.logger, key);
        EXPECT_FALSE(item.err) << item.err.Text();
        if (item.err || !item.value) return "";
        return item.value->Content.at("marker").get<std::string>();
    }

    // store is declared first, so it is destroyed last, after the handle connected to it.
    testsupport::StoreDb store{SchemaSql()};
    std::shared_ptr<rdb::DB> handle;
    LogCapture log;
};

}  // namespace

// Trace of "the key owner's item wins" (ceiling 2, owner 42 "person"): rows come back oldest first
// as mine(5), other(6), site(10), system(20). mine matches the owner and sets best to 2. other has
// id 43. site's type 1 and system's type 0 are below 2. mine is chosen.
TEST_F(ConfigStore, TheReleasedItemThatAppliesFollowsTheOwnerTypeRule)
{
    ConfigKey owner = kPath;
    owner.OwnerID = 42;
    owner.OwnerInternalName = "person";
    struct Case {
        const char* name;
        std::vector<Item> items;
        int32_t ceiling;
        ConfigKey key;
        const char* chosen;  // "" for none
    };
    const std::vector<Case> cases = {
        {"a higher owner type wins over a later change", {{0, 0, "", 20, "system"}, {1, 0, "", 10, "site"}}, 2, kPath,
         "site"},
        {"of equal owner types the later change wins", {{1, 0, "", 30, "later"}, {1, 0, "", 10, "earlier"}}, 2, kPath,
         "later"},
        {"owner-type-2 items without an owner in the key", {{2, 42, "person", 10, "mine"}}, 2, kPath, ""},
        {"ceiling 0 leaves owner type 1 out", {{0, 0, "", 10, "system"}, {1, 0, "", 20, "site"}}, 0, kPath, "system"},
        // The owner's item wins although it is older; another owner's never counts.
        {"the key owner's item wins",
         {{2, 42, "person", 5, "mine"}, {2, 43, "person", 6, "other"}, {1, 0, "", 10, "site"}, {0, 0, "", 20, "system"}},
         2,
         owner,
         "mine"},
        {"an owner type above the ceiling is left out", {{2, 42, "person", 5, "mine"}, {0, 0, "", 9, "system"}}, 1, owner,
         "system"},
        {"owner id 0 owns nothing", {{2, 0, "", 5, "nobody"}}, 2, kPath, ""},
        {"a negative owner type is never chosen", {{-1, 0, "", 5, "negative"}}, 2, kPath, ""},
        {"unreleased items and other paths do not count",
         {{1, 0, "", 30, "draft", 0}, {1, 0, "", 40, "elsewhere", 1, "other_name"}, {0, 0, "", 5, "system"}},
         2,
         kPath,
         "system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the table per case keeps the items of earlier cases out of the choice.
        store.pg.Target().Exec("DELETE FROM config_item");
        for (const Item& item : c.items) Insert(item);
        EXPECT_EQ(Chosen(c.ceiling, c.key), c.chosen);
    }
}

// Extra "not json" and the NULL description both end as null without failing the query. The NULL
// release time stays zero, and the creation time's fraction is dropped by the 19-character read.
TEST_F(ConfigStore, EveryColumnReadsIntoItsFieldAndBadValuesFallBack)
{
    // The values are positional, so they must follow the schema's column order.
    store.pg.Target().Exec(
        "INSERT INTO config_item VALUES (1, 9007199254740993, 'person', 'plm', 'service_config', 'workflow_meta', "
        "'template', 'classification_to_use_type', '{\"c1\": \"u1\"}', '{\"zh-cn\": \"分类\"}', true, 'not json', 1, "
        "'2.0', '2024-03-05 14:07:09.123456', '2024-03-06 01:02:03', 'admin', 'editor', NULL, 'first release', "
        "'releaser', NULL, false)");
    auto mgr = config::NewConfigMgr(*handle);
    ASSERT_FALSE(mgr.err) << mgr.err.Text();
    auto items = config::QueryAllReleaseConfigs(*mgr.value, *log.logger, kPath);
    ASSERT_FALSE(items.err) << items.err.Text();
    ASSERT_EQ(items.value.size(), 1u);
    const ConfigItem& item = items.value[0];
    EXPECT_EQ(item.OwnerType, 1);
    EXPECT_EQ(item.OwnerID, 9007199254740993LL);
    EXPECT_EQ(item.OwnerInternalName, "person");
    EXPECT_EQ(item.ConfigName, "classification_to_use_type");
    EXPECT_EQ(item.Content, (nlohmann::json{{"c1", "u1"}}));
    EXPECT_EQ(item.DisplayName, (nlohmann::json{{"zh-cn", "分类"}}));
    EXPECT_TRUE(item.PersonalFlag);
    EXPECT_TRUE(item.Extra.is_null());        // not JSON: no object, no failure
    EXPECT_TRUE(item.Description.is_null());  // NULL
    EXPECT_EQ(item.State, 1);
    EXPECT_EQ(item.Version, "2.0");
    EXPECT_EQ(item.CreationDate, (config::Time{2024, 3, 5, 14, 7, 9, 0}));  // the fraction is not read
    EXPECT_EQ(item.LastmodifyDate, (config::Time{2024, 3, 6, 1, 2, 3, 0}));
    EXPECT_EQ(item.Creator, "admin");
    EXPECT_EQ(item.Lastmodifier, "editor");
    EXPECT_EQ(item.PublishInfo, "first release");
    EXPECT_EQ(item.Releaser, "releaser");
    EXPECT_TRUE(item.ReleaseDatetime.IsZero());
    EXPECT_FALSE(item.EnableRollbackFlag);
    EXPECT_FALSE(item.EnableRollbackSettedFlag);
}

TEST(ConfigItemStatements, EachDatabaseTypeSendsItsTextAndTheOwnerIdComesBackAsText)
{
    const std::string generic =
        "select * from config_item where top_level_catalog=? and second_level_catalog=? and third_level_catalog=? and "
        "config_directory=? and config_name=? and state=1 order by lastmodify_datetime asc";
    const std::string columns =
        "select owner_type, config_name, TO_CHAR(owner_object_id) as owner_object_id, owner_internal_name, "
        "config_directory, top_level_catalog, second_level_catalog, third_level_catalog, Content, display_name, "
        "personal_flag, Extra, State, Version, creation_datetime, lastmodify_datetime, Creator, Lastmodifier, "
        "releaser, release_description, release_datetime, description, enable_rollback_flag from config_item   where "
        "top_level_catalog=? and second_level_catalog=? and third_level_catalog=? and config_directory=? and "
        "config_name=? and state=1 order by lastmodify_datetime asc";
    struct Case {
        const char* type;
        const std::string& text;
    };
    // The cases hold references to generic and columns, which outlive the loop.
    const Case cases[] = {{"POSTGRESQL", generic}, {"SQLSERVER", generic}, {"ORACLE", columns}, {"DM", columns}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        config::CurrentDatabaseType = c.type;
        // Column labels arrive in upper case and must be lowered by GetRow. The content's NUL
        // characters are stripped before parsing. The largest int64 id must parse exactly. The 'T'
        // and "+08:00" around the time are ignored by the time read.
        RecordingConner rec;
        // Upper-case labels as Oracle gives them; NUL characters between the
        // tokens of the content, as a column converted from another encoding holds them.
        rec.Answer({"OWNER_TYPE", "OWNER_OBJECT_ID", "OWNER_INTERNAL_NAME", "CONTENT", "STATE", "CREATION_DATETIME"},
                   {{"2", "9223372036854775807", "person", std::string("{\"c1\":\0 \"u1\"}\0", 15), "1",
                     "2024-03-05T14:07:09+08:00"}});
        // A manager over a caller's executor owns no connection, so its Destruct leaves rec
        // untouched.
        config::ConfigItemManager mgr(rec);
        LogCapture log;
        auto items = config::QueryAllReleaseConfigs(mgr, *log.logger, kPath);
        ASSERT_FALSE(items.err) << items.err.Text();
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].sql, c.text);
        // The recorder stores the arguments as quoted literals in placeholder order.
        EXPECT_EQ(rec.calls[0].args, (std::vector<std::string>{"'plm'", "'service_config'", "'workflow_meta'",
                                                                "'template'", "'classification_to_use_type'"}));
        ASSERT_EQ(items.value.size(), 1u);
        EXPECT_EQ(items.value[0].OwnerID, 9223372036854775807LL);
        EXPECT_EQ(items.value[0].Content, (nlohmann::json{{"c1", "u1"}}));
        EXPECT_EQ(items.value[0].CreationDate, (config::Time{2024, 3, 5, 14, 7, 9, 0}));
    }

    // A type without a statement, and a refused statement: logged and returned.
    config::CurrentDatabaseType = "SQLITE";
    RecordingConner none;
    config::ConfigItemManager noStatement(none);
    LogCapture log;
    EXPECT_TRUE(config::QueryReleaseItemsWithMaxOwnerType(noStatement, 2, *log.logger, kPath).err);
    EXPECT_TRUE(none.calls.empty());
    config::CurrentDatabaseType = "POSTGRESQL";
    RecordingConner refusing;
    // The predicate refuses every statement, so the query itself fails.
    refusing.fail = [](const std::string&) { return true; };
    config::ConfigItemManager refused(refusing);
    auto r = config::QueryReleaseItemsWithMaxOwnerType(refused, 2, *log.logger, kPath);
    EXPECT_EQ(r.err.Text(), "injected failure");
    // The expected log order: the missing statement logs without SQL, followed by the wrapper's
    // record; the refused query logs the message with the statement appended, followed by the
    // wrapper's record again.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"QueryContext failed", "mgr.QueryAllReleaseConfigs",
                                                         "QueryContext failed" + generic,
                                                         "mgr.QueryAllReleaseConfigs"}));
}

TEST(ConfigItemConversions, ColumnTextsConvertOrFallBack)
{
    struct BoolCase {
        const char* text;
        bool value;
        bool ok;
    };
    const BoolCase bools[] = {{"1", true, true},      {"t", true, true},    {"T", true, true},
                              {"TRUE", true, true},   {"true", true, true}, {"True", true, true},
                              {"0", false, true},     {"f", false, true},   {"False", false, true},
                              {"yes", false, false},  {"", false, false},   {"tRUE", false, false}};
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(c.text);
        // Starting from the opposite value shows that the result was written by the conversion
        // even when it fails.
        bool v = !c.value;
        EXPECT_EQ(config::ConversionType(c.text, v).Ok(), c.ok);
        EXPECT_EQ(v, c.value);
    }

    struct IntCase {
        const char* text;
        int32_t value;
        bool ok;
    };
    const IntCase ints[] = {
        {"7", 7, true}, {"+7", 7, true}, {"-7", -7, true},
        {"4294967297", 1, true},  // low 32 bits of a 64-bit value
        {"", 0, false}, {"7.0", 0, false}, {" 7", 0, false}, {"+-7", 0, false}, {"99999999999999999999", 0, false},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.text);
        int32_t v = 5;
        EXPECT_EQ(config::ConversionType(c.text, v).Ok(), c.ok);
        EXPECT_EQ(v, c.value);
    }

    struct TimeCase {
        const char* text;
        config::Time value;
        bool ok;
    };
    const TimeCase times[] = {
        {"2024-03-05 14:07:09", {2024, 3, 5, 14, 7, 9, 0}, true},
        {"2024-03-05T14:07:09.5Z", {2024, 3, 5, 14, 7, 9, 0}, true},
        {"2024-02-29_23:59:59", {2024, 2, 29, 23, 59, 59, 0}, true},  // what stands between is not read
        {"", {}, true},
        {"2024-03-05", {}, true},  // too short to be a time: zero, no error
        {"2023-02-29 00:00:00", {}, false},
        {"2024-13-01 00:00:00", {}, false},
        {"2024/03/05 14:07:09", {}, false},
    };
    for (const TimeCase& c : times) {
        SCOPED_TRACE(c.text);
        // A non-zero start shows that a failure or a short text resets the value to the zero time.
        config::Time v{1999, 1, 1, 1, 1, 1, 0};
        EXPECT_EQ(config::ConversionType(c.text, v).Ok(), c.ok);
        EXPECT_EQ(v, c.value);
    }

    nlohmann::json object = {{"kept", true}};
    // The explicit length keeps the embedded NUL in the string. It is removed before parsing,
    // giving {"a": "b"}.
    EXPECT_FALSE(config::ConversionType(std::string("{\"a\":\0\"b\"}", 10), object));
    EXPECT_EQ(object, (nlohmann::json{{"a", "b"}}));
    EXPECT_FALSE(config::ConversionType("null", object));
    EXPECT_TRUE(object.is_null());
    // Empty text, an array, a string and a truncated object each fail and leave null in place of
    // the seeded object.
    for (const char* bad : {"", "[1]", "\"text\"", "{\"a\":"}) {
        SCOPED_TRACE(bad);
        object = {{"kept", true}};
        EXPECT_TRUE(config::ConversionType(bad, object));
        EXPECT_TRUE(object.is_null());
    }
}
