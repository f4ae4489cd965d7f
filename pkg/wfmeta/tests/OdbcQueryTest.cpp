// Reading one element back, on PostgreSQL and, for what PostgreSQL does not
// hand over, from scripted rows.
#include "pkg/wfmeta/OdbcQuery.h"

#include "pkg/wfmeta/ElementPersitence.h"

#include "WfStoreFixture.h"

#include <gtest/gtest.h>

using wfmetatest::RecordingConner;
using wfmetatest::WfDb;

namespace {

// Inserts a row as another writer would.
void Insert(WfDb& db, const std::string& id, const std::string& type, const std::string& content,
            const std::string& ownerType = "1", const std::string& flag = "0", const std::string& uiInfo = "NULL")
{
    // The id, type and content are wrapped in quotes, but ownerType, flag and uiInfo go in as
    // written, so callers pass SQL literals such as "NULL", "2" or "'[1,2]'". The creation time is
    // the same for every inserted row, which the column test checks.
    db.pg.Target().Exec("INSERT INTO workflow_meta_element (object_id, owner_object_id, owner_type, element_type, "
                        "name, content, ui_info, default_instance_flag, creation_datetime) VALUES ('" +
                        id + "', 'owner', " + ownerType + ", '" + type + "', 'n', '" + content + "', " + uiInfo +
                        ", " + flag + ", '2024-01-02 03:04:05')");
}

}  // namespace

TEST(WfOdbcQuery, AStoredTemplateReadsBackAsStored)
{
    WfDb db;
    auto q = wfmeta::NewQueryWithConner(db.Conner(), db.log.logger);
    // An id with no row is not an error: the result has no error, a null record and empty content.
    auto none = q.QueryElementByObjid("absent");
    ASSERT_FALSE(none.err) << none.err.Text();
    EXPECT_FALSE(none.value.record);
    EXPECT_EQ(none.value.content, "");

    auto tmpl = wfmeta::NewWFMetaRecord();
    auto& p = tmpl->Persistence;
    // Objid and OwnerObjid share one value, so the OwnerObjid check further down cannot tell the
    // two columns apart.
    p.Objid = p.OwnerObjid = "t1";
    p.OwnerType = 7;
    p.ElementType = "template";
    p.SourceTemplate = "src";
    p.Name = "Approval";
    p.Description = "desc";
    p.Creator = "admin";
    p.Lastmodifier = "editor";
    p.CreationDate = *wfmeta::Time::ParseRFC3339("2025-03-04T05:06:07+08:00");
    p.DefaultInstance = 1;
    p.ID = "mark";
    // UIInfo is filled from JSON text, and the parse returns a false error on success.
    ASSERT_FALSE(wfmeta::UnmarshalAnyMap(R"({"x":1,"label":"<a>"})", p.UIInfo));
    tmpl->Content.Version = "1.0";
    // The row is written through the persistence layer on the same database connection, so the
    // query below reads what Store wrote. Only the content column is then overwritten.
    ASSERT_FALSE(wfmeta::NewElementPersitenceWithConner(db.Conner(), db.log.logger).Store(*tmpl));
    // Stored content is kept as written by another writer, spaces and all.
    db.pg.Target().Exec(R"(UPDATE workflow_meta_element SET content = '{ "version" : "1.0", "used": 1 }')");

    // The content field is the raw column text, spacing included. The record is the typed element
    // built from that text.
    auto got = q.QueryElementByObjid("t1");
    ASSERT_FALSE(got.err) << got.err.Text();
    ASSERT_TRUE(got.value.record);
    EXPECT_EQ(got.value.content, R"({ "version" : "1.0", "used": 1 })");
    // An element type of "template" comes back as a WFMetaRecord.
    auto* rec = dynamic_cast<wfmeta::WFMetaRecord*>(got.value.record.get());
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->Content.Version, "1.0");
    // Used is 1 because it is read from the rewritten content, not from what Store wrote.
    EXPECT_EQ(rec->Content.Used, 1);
    const auto& r = rec->Persistence;
    // object_id is not among the columns the read statement selects, so Objid comes from the id
    // that was asked for.
    EXPECT_EQ(r.Objid, "t1");
    EXPECT_EQ(r.OwnerObjid, "t1");
    // Store sends owner_type as 1 whatever OwnerType holds (the golden "store" case sends "1" for
    // OwnerType 4), so the 7 set above does not come back.
    EXPECT_EQ(r.OwnerType, 1);  // as stored
    EXPECT_EQ(r.ElementType, "template");
    EXPECT_EQ(r.SourceTemplate, "src");
    EXPECT_EQ(r.Name + r.Description + r.Creator + r.Lastmodifier + r.ID, "Approvaldescadmineditormark");
    EXPECT_EQ(r.DefaultInstance, 1);
    // The +08:00 wall-clock time is stored and read back as 05:06:07, with no conversion to UTC.
    EXPECT_EQ(r.CreationDate.Text(), "2025-03-04 05:06:07");
    // LastmodifyDate was never set, so it was stored as the zero time and reads back as that text.
    EXPECT_EQ(r.LastmodifyDate.Text(), "0001-01-01 00:00:00");
    EXPECT_EQ(wfmeta::MarshalAnyMap(r.UIInfo).data, R"({"label":"\u003ca\u003e","x":1})");
    // A successful read logs nothing.
    EXPECT_TRUE(db.log.records.empty());
}

TEST(WfOdbcQuery, ColumnsReadAsTheyAreStored)
{
    WfDb db;
    auto q = wfmeta::NewQueryWithConner(db.Conner(), db.log.logger);
    struct Case {
        std::string name;
        std::string type, content, flag, uiInfo;
        // Each check gets the typed record that was read back for its row.
        std::function<void(wfmeta::ElementRecorder&)> check;
    };
    const std::vector<Case> cases = {
        {"a participant", "participant", R"({"entity":{"object_id":5},"type":"ROLE"})", "1", "NULL",
         [](wfmeta::ElementRecorder& r) {
             // A "participant" row becomes a ParticipantRecord, and entity.object_id in the
             // content fills Entity.Objid.
             auto& p = dynamic_cast<wfmeta::ParticipantRecord&>(r);
             EXPECT_EQ(p.Content.Entity.Objid, 5);
             EXPECT_EQ(p.Persistence.DefaultInstance, 1);
             EXPECT_TRUE(p.Persistence.UIInfo.IsNull());
         }},
        {"flag 2 is no default instance", "templateins", "{}", "2", "'[1,2]'",
         [](wfmeta::ElementRecorder& r) {
             // Across these cases, only a stored flag of 1 reads as 1, and both 2 and NULL read as
             // 0.
             EXPECT_EQ(r.PersistenceColumns().DefaultInstance, 0);
             EXPECT_TRUE(r.PersistenceColumns().UIInfo.IsNull());  // not an object: left out
         }},
        {"a NULL flag reads as 0", "script", "{}", "NULL", "'{\"a\":[true]}'",
         [](wfmeta::ElementRecorder& r) {
             EXPECT_EQ(r.PersistenceColumns().DefaultInstance, 0);
             // An object stored in ui_info round-trips with its nested array intact.
             EXPECT_EQ(wfmeta::MarshalAnyMap(r.PersistenceColumns().UIInfo).data, R"({"a":[true]})");
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The ids are e1, e2 and e3, so each case reads only the row it inserted into the shared
        // table.
        const std::string id = "e" + std::to_string(++n);
        Insert(db, id, c.type, c.content, "1", c.flag, c.uiInfo);
        auto got = q.QueryElementByObjid(id);
        ASSERT_FALSE(got.err) << got.err.Text();
        ASSERT_TRUE(got.value.record);
        // Insert stores this time for every row, and it is read back as stored.
        EXPECT_EQ(got.value.record->PersistenceColumns().CreationDate.Text(), "2024-01-02 03:04:05");
        c.check(*got.value.record);
    }
}

TEST(WfOdbcQuery, RowsThatCannotBeReadAreErrors)
{
    WfDb db;
    // A NULL owner_type cannot be scanned, so the read fails before any unmarshalling.
    Insert(db, "no-owner-type", "process", "{}", "NULL");
    Insert(db, "transition", "transition", "{}");
    // The element type match is case-sensitive: "Template" is not taken as "template".
    Insert(db, "Template", "Template", "{}");
    // A string priority does not unmarshal into the activity content.
    Insert(db, "bad-content", "activity", R"({"priority":"high"})");
    struct Case {
        std::string id, message;
    };
    const std::vector<Case> cases = {
        {"no-owner-type", "Scan error"},
        // Not one of the six element types: there is no record to fill.
        {"transition", "ele.Unmarshal error"},
        {"Template", "ele.Unmarshal error"},
        {"bad-content", "ele.Unmarshal error"},
    };
    auto q = wfmeta::NewQueryWithConner(db.Conner(), db.log.logger);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The log is cleared for each case, so the log check sees only that case's message.
        db.log.records.clear();
        auto got = q.QueryElementByObjid(c.id);
        EXPECT_TRUE(got.err);
        EXPECT_FALSE(got.value.record);
        EXPECT_EQ(got.value.content, "");
        EXPECT_EQ(db.log.Messages(), std::vector<std::string>{c.message});
    }

    // With the table gone, the query itself fails, and the error is logged under QueryContext
    // rather than the scan.
    db.pg.Target().Exec("DROP TABLE workflow_meta_element");
    db.log.records.clear();
    EXPECT_TRUE(q.QueryElementByObjid("x").err);
    EXPECT_EQ(db.log.Messages(), std::vector<std::string>{"odbc.conner.QueryContext error"});
}

TEST(WfOdbcQuery, FlagsAndTimesOfOtherDatabases)
{
    // What other drivers hand over: "true" for a flag, RFC 3339 date-times.
    struct Case {
        // These columns are optional so that NULL columns can be scripted.
        std::optional<std::string> flag, created;
        int64_t defaultInstance;
        std::string createdText;
        int offset;
    };
    const std::vector<Case> cases = {
        {"true", "2025-03-04T05:06:07.5+08:00", 1, "2025-03-04 05:06:07", 8 * 3600},
        {"false", "2025-03-04T05:06:07Z", 0, "2025-03-04 05:06:07", 0},
        {"", "04/03/2025 05:06", 0, "0001-01-01 00:00:00", 0},
        {std::nullopt, std::nullopt, 0, "0001-01-01 00:00:00", 0},
    };
    // The database type is a global setting, and it stays set after this test.
    wfmeta::CurrentDatabaseType = "SQLSERVER";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag.value_or("NULL"));
        RecordingConner conner;
        // The scripted row follows the select order: owner "o", source "", owner_type "1",
        // element_type "process", name "n", description, content "{}", ui_info, creator,
        // creation_datetime, lastmodifier, lastmodify_datetime, default_instance_flag and mark.
        conner.Answer({}, {{"o", "", "1", "process", "n", "", "{}", "", "", c.created, "", "", c.flag, ""}});
        // No logger is given here, and a successful read still completes.
        auto got = wfmeta::NewQueryWithConner(conner, nullptr).QueryElementByObjid("p1");
        ASSERT_FALSE(got.err) << got.err.Text();
        const auto& p = got.value.record->PersistenceColumns();
        EXPECT_EQ(p.DefaultInstance, c.defaultInstance);
        EXPECT_EQ(p.CreationDate.Text(), c.createdText);
        // For "+08:00" the offset is kept as 8 * 3600 = 28800 seconds, and the fraction ".5" does
        // not show in the text. An unparsable or NULL time reads as the zero time with offset 0.
        EXPECT_EQ(p.CreationDate.OffsetSeconds, c.offset);
        ASSERT_EQ(conner.calls.size(), 1u);
        // Arguments are recorded as SQL literal text, so the id "p1" appears as "'p1'".
        EXPECT_EQ(conner.calls[0].args, std::vector<std::string>{"'p1'"});
    }
}
