// Importing template files and template-instance files into the workflow
// metadata tables on PostgreSQL, each file in a transaction as the panel runs it.
#include "pkg/wfmeta/ImportTemplate.h"

#include "pkg/rt/Logger.h"
#include "pkg/wfmeta/ElementPersitence.h"

#include "WfStoreFixture.h"

#include <gtest/gtest.h>

#include <set>

using wfmetatest::Fixture;
using wfmetatest::RecordingConner;
using wfmetatest::WfDb;

namespace {

// Paths relative to the fixture directory that Fixture resolves.
const std::string kTemplateFile = "WFTemplate/7001.json";
const std::string kInstanceFile = "WfTemplateIns/8001.json";

// The import's failures go to the program's logger: the test's capture.
struct ProgramLog {
    // Sends the program's logger to the capture for the test's scope. The destructor resets it to
    // nullptr. Declared after db, it is destroyed before db.
    explicit ProgramLog(WfDb& db) { rt::SetLogger(db.log.logger); }
    ~ProgramLog() { rt::SetLogger(nullptr); }
};

// A decode failure is non-fatal here, and the value is returned anyway.
wfmeta::ImportTemplate Read(const std::string& file)
{
    auto t = wfmeta::ReadImportTemplate(Fixture(file).string());
    EXPECT_FALSE(t.err) << t.err.Text();
    return t.value;
}

enum class Kind { Template, Instance };

// One file in one transaction: committed when the import succeeds, rolled back
// when it fails. `wrap` may stand between the store and the transaction.
errorhandler::Error Import(WfDb& db, const wfmeta::ImportTemplate& t, Kind kind = Kind::Template,
                           std::function<void(RecordingConner&)> wrap = nullptr)
{
    auto tx = db.Conn().BeginTx();
    EXPECT_FALSE(tx.err) << tx.err.Text();
    RecordingConner conner(*tx.value);
    if (wrap) wrap(conner);
    auto store = wfmeta::NewElementPersitenceWithConner(conner, nullptr);
    errorhandler::Error err = kind == Kind::Template ? wfmeta::ImportWfTemplate(conner, store, t)
                                                     : wfmeta::ImportWfTemplateins(conner, store, t);
    // The import's own error decides between rollback and commit. Only the import's error is
    // returned; a failing commit or rollback is reported through EXPECT instead.
    errorhandler::Error end = err ? tx.value->Rollback() : tx.value->Commit();
    EXPECT_FALSE(end) << end.Text();
    return err;
}

// Every stored row (of one owner), so a test can tell that nothing changed.
std::string AllRows(WfDb& db, const std::string& where = "true")
{
    std::string out;
    for (const char* table : {"workflow_meta_element", "workflow_meta_element_link"})
        out += db.Scalar("SELECT string_agg(r::text, E'\\n' ORDER BY r::text) FROM (SELECT * FROM " +
                         std::string(table) + " WHERE " + where + ") r") +
               "\n";
    return out;
}

// Collects the first column into a set, so comparisons ignore row order; NULL shows as "<NULL>".
std::set<std::string> Column(WfDb& db, const std::string& sql)
{
    std::set<std::string> out;
    for (const auto& row : db.pg.Target().Query(sql)) out.insert(row[0].value_or("<NULL>"));
    return out;
}

}  // namespace

TEST(WfImport, ATemplateFileGivesItsElementAndLinkRows)
{
    WfDb db;
    ProgramLog log(db);
    ASSERT_FALSE(Import(db, Read(kTemplateFile)));

    // Every row is owned by the template, including the template itself, with owner_type 1. The
    // template, the process and the activities carry their own id as mark. All seven take the
    // file's creation time.
    EXPECT_EQ(Column(db, "SELECT object_id || '|' || element_type || '|' || owner_object_id || '|' || owner_type || "
                         "'|' || coalesce(mark, '') || '|' || creation_datetime FROM workflow_meta_element"),
              (std::set<std::string>{
                  "tpl-7001|template|tpl-7001|1|tpl-7001|2025-03-04 05:06:07",
                  // Participants and scripts carry no mark.
                  "part-initiator|participant|tpl-7001|1||2025-03-04 05:06:07",
                  "script-notify|script|tpl-7001|1||2025-03-04 05:06:07",
                  "proc-main|process|tpl-7001|1|proc-main|2025-03-04 05:06:07",
                  "act-start|activity|tpl-7001|1|act-start|2025-03-04 05:06:07",
                  "act-review|activity|tpl-7001|1|act-review|2025-03-04 05:06:07",
                  "act-end|activity|tpl-7001|1|act-end|2025-03-04 05:06:07",
              }));
    auto content = [&](const std::string& table, const std::string& id) {
        return db.Scalar("SELECT content::text FROM " + table + " WHERE object_id = '" + id + "'");
    };
    // The template's state and use flags are those of a fresh template.
    EXPECT_EQ(content("workflow_meta_element", "tpl-7001"),
              R"({"version":"1.0","state":0,"used":1,"classification":"change","use_type":"ecn"})");
    EXPECT_EQ(db.Scalar("SELECT name || '/' || creator FROM workflow_meta_element WHERE object_id = 'tpl-7001'"),
              "Change approval/admin");
    // The label of a participant is not carried.
    EXPECT_EQ(content("workflow_meta_element", "part-initiator"),
              R"({"entity":{"object_id":3001,"internal_name":"role"},"type":"ROLE","label":null})");
    EXPECT_EQ(content("workflow_meta_element", "script-notify"),
              R"({"id":"script-notify","scriptid":"notify","display_name":{"en-us":"Notify","zh-cn":"通知"},)"
              R"("description":{"en-us":"Sends \u003cmail\u003e \u0026 more"},"body_name":"NotifyBody",)"
              R"("procedure_name":"Run","formal_parameters":[{"id":"p1","mode":1,"type":"string","name":"to",)"
              R"("required":true,"description":{"en-us":"Receiver"},"initial_value":""}]})");
    // Members that the document type does not know are dropped.
    const std::string start = content("workflow_meta_element", "act-start");
    // A member unknown to the activity document is gone, while the known type is kept.
    EXPECT_EQ(start.find("__engine_hint__"), std::string::npos) << start;
    EXPECT_NE(start.find(R"("type":"START")"), std::string::npos) << start;
    EXPECT_EQ(db.Scalar("SELECT ui_info::text FROM workflow_meta_element WHERE object_id = 'act-start'"),
              R"({"x":10,"y":20})");

    // Ten link rows. Only the two transitions carry a mark, their own id. The other links are
    // owned by the template and have no mark.
    EXPECT_EQ(Column(db, "SELECT object_id || '|' || element_type || '|' || rolea_object_id || '|' || "
                         "roleb_object_id || '|' || owner_object_id || '|' || coalesce(mark, '') FROM "
                         "workflow_meta_element_link"),
              (std::set<std::string>{
                  "lnk-proc-part|process_participant|proc-main|part-initiator|tpl-7001|",
                  "lnk-proc-event|process_event|proc-main|script-notify|tpl-7001|",
                  "lnk-start-split|activity_split_transition|act-start|tr-start-review|tpl-7001|",
                  "lnk-review-part|activity_participant|act-review|part-initiator|tpl-7001|",
                  "lnk-review-event|activity_event|act-review|script-notify|tpl-7001|",
                  "lnk-tr1-proc|transition_process|tr-start-review|proc-main|tpl-7001|",
                  "tr-start-review|transition|act-start|act-review|tpl-7001|tr-start-review",
                  "lnk-tr2-event|transition_event|tr-review-end|script-notify|tpl-7001|",
                  "lnk-tr2-proc|transition_process|tr-review-end|proc-main|tpl-7001|",
                  "tr-review-end|transition|act-review|act-end|tpl-7001|tr-review-end",
              }));
    const std::string noFlags =
        R"({"allow_agent":false,"must_submit":false,"must_allocate":false,"default_performer":false,"allow":false})";
    EXPECT_EQ(content("workflow_meta_element_link", "lnk-proc-part"),
              R"({"allow_agent":false,"must_submit":false,"must_allocate":false,"default_performer":true,"allow":true})");
    // A transition's relation carries no attributes, whatever the file says.
    EXPECT_EQ(content("workflow_meta_element_link", "lnk-tr1-proc"), noFlags);
    // An event link keeps the file's parameter lists, and its type is empty.
    EXPECT_EQ(content("workflow_meta_element_link", "lnk-review-event"),
              R"({"type":"","actual_parameters":["x"],"available_transition":["1"]})");
    EXPECT_EQ(content("workflow_meta_element_link", "tr-review-end"),
              R"({"transfer_condition":{"transfer_type":"CONDITION","condition_type":2,"expression":"approved == 1"},)"
              R"("transition_type":{"flow_direction":""},"extended_attributes":null})");
    EXPECT_EQ(db.Scalar("SELECT name || '/' || description || '/' || creation_datetime FROM workflow_meta_element_link "
                        "WHERE object_id = 'tr-review-end'"),
              "approve/when approved/2025-03-04 05:06:07");
    EXPECT_EQ(db.Scalar("SELECT ui_info::text FROM workflow_meta_element_link WHERE object_id = 'tr-start-review'"),
              R"({"sourceAnchor":2,"targetAnchor":0})");
    EXPECT_TRUE(db.log.records.empty());
}

TEST(WfImport, ImportingATemplateAgainRaisesItsVersionAndKeepsItsIds)
{
    WfDb db;
    ProgramLog log(db);
    const auto tmpl = Read(kTemplateFile);
    ASSERT_FALSE(Import(db, tmpl));
    const auto elements = Column(db, "SELECT object_id FROM workflow_meta_element");
    const auto links = Column(db, "SELECT object_id FROM workflow_meta_element_link");
    auto version = [&] {
        return db.Scalar("SELECT content->>'version' FROM workflow_meta_element WHERE object_id = 'tpl-7001'");
    };

    // Each repeated import adds 0.1 to the stored version: 1.0 becomes 1.1, then 1.2. The ids stay
    // the same.
    ASSERT_FALSE(Import(db, tmpl));
    EXPECT_EQ(version(), "1.1");
    EXPECT_EQ(Column(db, "SELECT object_id FROM workflow_meta_element"), elements);
    EXPECT_EQ(Column(db, "SELECT object_id FROM workflow_meta_element_link"), links);
    ASSERT_FALSE(Import(db, tmpl));
    EXPECT_EQ(version(), "1.2");

    // A stored version that is no number counts as 0.
    db.pg.Target().Exec(
        R"(UPDATE workflow_meta_element SET content = '{"version":"abc"}' WHERE object_id = 'tpl-7001')");
    ASSERT_FALSE(Import(db, tmpl));
    EXPECT_EQ(version(), "0.1");
    // The counts are the same as after the first import: the rows were replaced, not added.
    EXPECT_EQ(db.Count("workflow_meta_element"), 7);
    EXPECT_EQ(db.Count("workflow_meta_element_link"), 10);
    EXPECT_TRUE(db.log.records.empty());
}

TEST(WfImport, NextVersion)
{
    struct Case {
        std::string stored, next;
    };
    // One tenth is added and the result printed with one decimal: "1.9" gives "2.0", "2" gives
    // "2.1", and "1.04" gives 1.14, printed "1.1". A leading plus is accepted and signs are kept,
    // so "-0.5" gives "-0.4". An empty text, spaces on either side or no number count as 0, giving
    // "0.1".
    const std::vector<Case> cases = {
        {"1.0", "1.1"}, {"1.9", "2.0"}, {"", "0.1"},  {"abc", "0.1"}, {"2", "2.1"},
        {"1.04", "1.1"}, {"+1.5", "1.6"}, {" 1.0", "0.1"}, {"1.0 ", "0.1"}, {"-0.5", "-0.4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.stored + "\"");
        EXPECT_EQ(wfmeta::NextVersion(c.stored), c.next);
    }
}

TEST(WfImport, AnInstanceIsStoredOnce)
{
    WfDb db;
    ProgramLog log(db);
    const auto ins = Read(kInstanceFile);
    ASSERT_FALSE(Import(db, ins, Kind::Instance));
    // The instance row's mark is its own id, and it names its template as source. Process and
    // activity rows keep the template-side ids as marks, while the participant has none.
    EXPECT_EQ(Column(db, "SELECT object_id || '|' || element_type || '|' || coalesce(mark, '') || '|' || "
                         "coalesce(source_template_object_id, '') FROM workflow_meta_element"),
              (std::set<std::string>{"ins-8001|templateins|ins-8001|tpl-7001", "ipart-initiator|participant||",
                                     "iproc-main|process|proc-main|", "iact-start|activity|act-start|",
                                     "iact-end|activity|act-end|"}));
    EXPECT_EQ(Column(db, "SELECT object_id FROM workflow_meta_element_link"),
              (std::set<std::string>{"ilnk-proc-part", "ilnk-tr-proc", "itr-1"}));
    // An instance keeps the file's content as it is.
    EXPECT_EQ(db.Scalar("SELECT content::text FROM workflow_meta_element WHERE object_id = 'ins-8001'"),
              R"({"version":"2.4","state":3,"used":0,"classification":"change","use_type":"ecn"})");
    const std::string before = AllRows(db);

    // A second import of the same instance is refused with a KEL error carrying code 0xA408300C,
    // level 1 and scope 0.
    errorhandler::Error err = Import(db, ins, Kind::Instance);
    ASSERT_TRUE(err);
    ASSERT_NE(err.AsKEL(), nullptr);
    EXPECT_EQ(err.AsKEL()->Code, 0xA408300Cu);
    EXPECT_EQ(err.Text(), "<Msg:templateins id is already exist ins-8001, Code:0xA408300C, Level:1, Scope:0>");
    // The rollback leaves every row as it was, and one message is logged.
    EXPECT_EQ(AllRows(db), before);
    EXPECT_EQ(db.log.Messages(), std::vector<std::string>{"importWFTemplateinsMeta error"});
}

TEST(WfImport, ATemplateWhoseFirstProcessIsStoredElsewhereGetsNewIdsEverywhere)
{
    WfDb db;
    ProgramLog log(db);
    ASSERT_FALSE(Import(db, Read(kTemplateFile)));
    const std::string original = AllRows(db, "owner_object_id = 'tpl-7001'");
    const auto oldIds = Column(db, "SELECT object_id FROM workflow_meta_element UNION SELECT object_id FROM "
                                   "workflow_meta_element_link");

    // A copy of the template under another id: all its elements collide.
    auto copy = Read(kTemplateFile);
    // Only the template's id and mark change, so every other element in the file collides with a
    // stored one.
    copy.Id = copy.Mark = "tpl-7002";
    ASSERT_FALSE(Import(db, copy));

    const std::string mine = " WHERE owner_object_id = 'tpl-7002'";
    const auto elementIds = Column(db, "SELECT object_id FROM workflow_meta_element" + mine);
    const auto linkIds = Column(db, "SELECT object_id FROM workflow_meta_element_link" + mine);
    // The same 7 elements and 10 links as the original.
    ASSERT_EQ(elementIds.size(), 7u);
    ASSERT_EQ(linkIds.size(), 10u);
    std::set<std::string> newIds = elementIds;
    newIds.insert(linkIds.begin(), linkIds.end());
    for (const auto& id : newIds) {
        SCOPED_TRACE(id);
        if (id == "tpl-7002") continue;  // the template keeps its own id
        // Each new id is 36 characters long and reuses none of the first template's ids.
        EXPECT_EQ(id.size(), 36u);
        EXPECT_EQ(oldIds.count(id), 0u);
    }
    // Every end of every link and transition names a new element, also the
    // split link of the first activity, which names a transition further down.
    for (const auto& end : Column(db, "SELECT rolea_object_id FROM workflow_meta_element_link" + mine +
                                          " UNION SELECT roleb_object_id FROM workflow_meta_element_link" + mine)) {
        SCOPED_TRACE(end);
        EXPECT_EQ(newIds.count(end), 1u);
    }
    // Marks follow the new ids; a script's content carries its new id.
    EXPECT_EQ(db.Count("workflow_meta_element", "owner_object_id = 'tpl-7002' AND element_type IN ('process', "
                                                "'activity') AND mark <> object_id"),
              0);
    EXPECT_EQ(db.Count("workflow_meta_element_link", "owner_object_id = 'tpl-7002' AND element_type = 'transition' "
                                                     "AND mark = object_id"),
              2);
    // Counts both templates together: the original script and the copy's script each have a
    // content id equal to their object id.
    EXPECT_EQ(db.Count("workflow_meta_element", "element_type = 'script' AND content->>'id' = object_id"), 2);
    EXPECT_EQ(db.Scalar("SELECT mark FROM workflow_meta_element WHERE object_id = 'tpl-7002'"), "tpl-7002");
    // The first template is untouched.
    EXPECT_EQ(AllRows(db, "owner_object_id = 'tpl-7001'"), original);
}

TEST(WfImport, AFailedImportLeavesTheStoredTemplateAsItWas)
{
    WfDb db;
    ProgramLog log(db);
    ASSERT_FALSE(Import(db, Read(kTemplateFile)));
    const std::string stored = AllRows(db);

    struct Case {
        std::string name;
        std::function<void(wfmeta::ImportTemplate&)> change;
        std::function<void(RecordingConner&)> wrap;
        std::vector<std::string> messages;
    };
    // The first three cases run on the plain connection with no transaction, yet the rows stay
    // unchanged, so these faults are found before anything is deleted. The last case runs in a
    // transaction whose hook refuses the link inserts.
    const std::vector<Case> cases = {
        // Found before anything is deleted, also on a plain connection that commits each statement.
        {"an activity without content of its own", [](auto& t) { t.Processes[0].Activities[2].Content.SetEmpty(); },
         nullptr, {"Unmarshal failed", "importActivity error"}},
        {"a link item whose content is of the wrong type",
         [](auto& t) {
             // Content item 1 becomes a linkcontent whose "allow" is a text, which the relation
             // document cannot read.
             ASSERT_FALSE(wfmeta::UnmarshalAnyMap(R"({"linkcontent":{"allow":"yes"}})", t.Processes[0].Content[1]));
         },
         nullptr, {"Unmarshal failed", "importProcess error"}},
        {"UI information that cannot be written",
         [](auto& t) { t.Processes[0].Transitions[1].UIInfo["caf\xe9"] = {"1"}; }, nullptr, {"Marshal error"}},
        // The database refuses the links after the old rows were deleted: the caller rolls back.
        {"a refused link insert",
         [](auto&) {},
         [](RecordingConner& c) {
             // The hook picks statements by their leading text; only the link inserts match.
             c.fail = [](const std::string& sql) { return sql.rfind("insert into workflow_meta_element_link", 0) == 0; };
         },
         {"BatchStoreLinks failed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = Read(kTemplateFile);
        c.change(t);
        db.log.records.clear();
        errorhandler::Error err;
        if (c.wrap) {
            err = Import(db, t, Kind::Template, c.wrap);
        } else {
            // No store logger is given, so the messages checked below come through the program's
            // logger.
            auto store = wfmeta::NewElementPersitenceWithConner(db.Conner(), nullptr);
            err = wfmeta::ImportWfTemplate(db.Conner(), store, t);
        }
        EXPECT_TRUE(err);
        EXPECT_EQ(AllRows(db), stored);
        EXPECT_EQ(db.log.Messages(), c.messages);
    }

    // A stored template whose content is no template document is not replaced.
    db.pg.Target().Exec(R"(UPDATE workflow_meta_element SET content = '{"version":1.0}' WHERE object_id = 'tpl-7001')");
    const std::string broken = AllRows(db);
    db.log.records.clear();
    EXPECT_TRUE(Import(db, Read(kTemplateFile)));
    EXPECT_EQ(AllRows(db), broken);
    // The element query already refuses the stored row.
    EXPECT_EQ(db.log.Messages(),
              (std::vector<std::string>{"ele.Unmarshal error", "QueryElementByObjid error", "importWFMeta error"}));
}

TEST(WfImport, FilesThatAreNoTemplateFilesFailToDecode)
{
    const std::string valid = testsupport::ReadFile(Fixture(kTemplateFile));
    ASSERT_FALSE(wfmeta::DecodeImportTemplate(valid).err);
    // Replaces the first occurrence of `from`. The EXPECT flags a fixture that no longer contains
    // it.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = valid;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case {
        std::string name, text;
    };
    // Each case breaks one spot. The date loses its T and zone, so RFC 3339 parsing refuses it.
    // Numbers become texts. Content becomes an object, with the old array moved under an unknown
    // key. A non-object item is added to content. A name map gets a number. The file is cut in
    // half, or wrapped in an array.
    const std::vector<Case> cases = {
        {"a date that is not RFC 3339",
         replaced(R"("creation_date": "2025-03-04T05:06:07+08:00")", R"("creation_date": "2025-03-04 05:06:07")")},
        {"a state that is a text", replaced(R"("state": 0)", R"("state": "0")")},
        {"a participant entity id that is a text", replaced(R"("object_id": 3001)", R"("object_id": "3001")")},
        {"a process content that is an object", replaced(R"("content": [)", R"("content": {"a": 1}, "old": [)")},
        {"a content item that is no object", replaced(R"("content": [)", R"("content": [1, )")},
        {"a script name map of numbers", replaced(R"("en-us": "Notify")", R"("en-us": 1)")},
        {"not JSON", valid.substr(0, valid.size() / 2)},
        {"an array", "[" + valid + "]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = wfmeta::DecodeImportTemplate(c.text);
        EXPECT_TRUE(t.err);
    }

    auto missing = wfmeta::ReadImportTemplate(Fixture("WFTemplate/none.json").string());
    ASSERT_TRUE(missing.err);
    // A missing file gives an error that matches ErrNotExist through ErrorIs.
    EXPECT_TRUE(errorhandler::ErrorIs(missing.err, errorhandler::ErrNotExist()));
}
