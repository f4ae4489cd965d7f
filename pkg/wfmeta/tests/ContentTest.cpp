// The content documents and the records: their JSON forms, how they are read,
// and the record factory.
#include "pkg/wfmeta/Content.h"
#include "pkg/wfmeta/Record.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Marshals any document whose Marshal() returns a meta::Encoded. A failed encode is recorded as a
// non-fatal failure carrying the error text. The data is still returned, so the caller's own
// comparison reports too.
template <class Doc>
std::string Json(const Doc& d)
{
    meta::Encoded e = d.Marshal();
    EXPECT_FALSE(e.err) << e.err.Text();
    return e.data;
}

}  // namespace

// Compares exact text, so this pins three things for each zero document: the key order, null for
// unset lists and maps, and the 0, false and "" defaults.
TEST(WfContent, ZeroDocumentsWriteEveryKeyInOrder)
{
    struct Case {
        std::string name;
        std::string got;
        std::string want;
    };
    // The vector is built up front, so every Json call runs, and may add its own failure, before
    // any comparison is made.
    const std::vector<Case> cases = {
        {"wfmeta", Json(wfmeta::NewWFMeta()), R"({"version":"","state":0,"used":0,"classification":"","use_type":""})"},
        // Both entity keys are left out when empty; the label map is null.
        {"participant", Json(wfmeta::NewParticipant()), R"({"entity":{},"type":"","label":null})"},
        {"process", Json(wfmeta::NewProcess()),
         R"({"access_level":"","start_time":"","end_time":"","priority":0,"unit":"","modify_flag":"",)"
         R"("permission":{"dynamic_flag":false},"data_declarations":null,)"
         R"("launch_setting":{"launch_type":0,"start_time":"","end_time":"","internal_time":0,"unit":""},)"
         R"("extended_attributes":null})"},
        // overtime_work, on_timeout and on_notify are left out when empty.
        {"activity", Json(wfmeta::NewActivity()),
         R"({"finish_mode":"","priority":0,"type":"","join":{"type":"","join_strategy":0,"sink_node_scope":null},)"
         R"("split":{"type":""},"complete_time":{"timeout_set":0,"time_interval":null,"set_time":"",)"
         R"("timeout_exception":"","caution":0,"lead_time":null},)"
         R"("submit_strategy":{"complete_strategy":0,"number":0,"treatment_strategy":0,"store_data":"","name":"",)"
         R"("id":"","allow_opinion_empty":false},)"
         R"("loop_configuration":{"loop_type":"","creation_way":"","split_condition":"","loop_condition":"",)"
         R"("max_loop_time":0},"extended_attributes":null,)"
         R"("participants":{"staffing_strategy":0,"staffing_strategy_param":0,"dynamic_assign_performer":false,)"
         R"("assign_choice":0,"dynamic_assign":false,"external_program":false,"allow_multitasking_activity":false,)"
         R"("allow_delegate":false,"allow_change_template":false,"allow_multi_branch":false,)"
         R"("allow_auto_multi_branch":false,"assign_processable_object_to_performer":false,)"
         R"("allow_quick_setting":false,"reset_performer":false,"allow_distribute_task":false,)"
         R"("allow_confirm_opinion":false},"reject":{"allow":false},"actual_parameters_setting":null,)"
         R"("synchronization":false,"permission":{"dynamic_flag":false}})"},
        {"script", Json(wfmeta::NewScript()),
         R"({"id":"","scriptid":"","display_name":null,"description":null,"body_name":"","procedure_name":"",)"
         R"("formal_parameters":null})"},
        {"transition", Json(wfmeta::Transition{}),
         R"({"transfer_condition":{"transfer_type":"","condition_type":0,"expression":""},)"
         R"("transition_type":{"flow_direction":""},"extended_attributes":null})"},
        {"event", Json(wfmeta::Event{}), R"({"type":"","actual_parameters":null,"available_transition":null})"},
        {"relation", Json(wfmeta::Relation{}),
         R"({"allow_agent":false,"must_submit":false,"must_allocate":false,"default_performer":false,"allow":false})"},
    };
    // The case name labels each failure, since every case fails at the same source location.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(WfContent, MembersLeftOutWhenEmptyAppearOnceSet)
{
    wfmeta::Participant p;
    // The entity has two keys, and the label map holds arbitrary JSON values: a text, and an
    // object with an array. ASSERT_FALSE passes because Unmarshal's result is falsy on success.
    ASSERT_FALSE(p.Unmarshal(
        R"({"entity":{"object_id":3001,"internal_name":"role"},"label":{"zh-cn":"<b>","en-us":{"b":1,"a":[1,2.5]}}})"));
    // Map members come out in byte order at every depth, texts with markup characters escaped.
    EXPECT_EQ(Json(p), R"({"entity":{"object_id":3001,"internal_name":"role"},"type":"",)"
                       R"("label":{"en-us":{"a":[1,2.5],"b":1},"zh-cn":"\u003cb\u003e"}})");

    // A default Process with one task role added. The checks search for substrings, so only the
    // permission and data_declarations parts of the document are pinned. task_roles follows
    // dynamic_flag inside permission.
    wfmeta::Process proc;
    proc.Permission.TaskRoles.push_back({7, "role"});
    proc.DataDeclarations.SetEmpty();  // set but empty: [] rather than null
    const std::string json = Json(proc);
    EXPECT_NE(json.find(R"("permission":{"dynamic_flag":false,"task_roles":[{"object_id":7,"internal_name":"role"}]})"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(R"("data_declarations":[])"), std::string::npos) << json;

    wfmeta::Activity a;
    // Setting these three members makes them appear. overtime_work lands between set_time and
    // timeout_exception, and on_notify comes last. on_timeout is still empty, so it stays out. The
    // nested ActivityEvent writes every one of its keys even though only ID is set.
    a.CompleteTimeContent.OverTimeWork = 2;
    a.CompleteTimeContent.LeadTime = {1, 2};
    wfmeta::ActivityEvent e;
    e.ID = "ev";
    a.CompleteTimeContent.OnNotify.push_back(e);
    // Json(a) runs twice: once for the search and once more for the failure message.
    EXPECT_NE(Json(a).find(R"("complete_time":{"timeout_set":0,"time_interval":null,"set_time":"","overtime_work":2,)"
                           R"("timeout_exception":"","caution":0,"lead_time":[1,2],"on_notify":[{"id":"ev",)"
                           R"("script_id":"","name":"","type":"","description":"","body_name":"",)"
                           R"("procedure_name":"","actual_parameters":null,"available_transition":null}]})"),
              std::string::npos)
        << Json(a);
}

TEST(WfContent, ReadingMatchesKeysAndChecksTypes)
{
    struct Case {
        std::string name;
        std::string text;
        bool ok;
        std::function<void(const wfmeta::WFMeta&)> check;
    };
    // Key matching ignores case: "VERSION" and "Use_Type" fill Version and UseType.
    const std::vector<Case> cases = {
        {"a key in another case selects the member", R"({"VERSION":"1.0","Use_Type":"ecn"})", true,
         [](const wfmeta::WFMeta& m) {
             EXPECT_EQ(m.Version, "1.0");
             EXPECT_EQ(m.UseType, "ecn");
         }},
        {"unknown keys are ignored, null leaves a member alone", R"({"extra":{"x":1},"state":null,"used":2})", true,
         [](const wfmeta::WFMeta& m) {
             // 5 is the value preset before the read. It survives because a null leaves the member
             // alone instead of zeroing it.
             EXPECT_EQ(m.State, 5);
             EXPECT_EQ(m.Used, 2);
         }},
        {"a text for an integer fails", R"({"state":"1"})", false, nullptr},
        {"not JSON fails", R"({"version":)", false, nullptr},
        {"an array is not a document", R"([])", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wfmeta::WFMeta m;
        // Presetting State lets the null case tell "left alone" apart from "reset to zero".
        m.State = 5;
        meta::JsonError err = m.Unmarshal(c.text);
        // Unmarshal returns a meta::JsonError that is truthy on failure, so !err means success.
        // The failing cases carry no check.
        EXPECT_EQ(!err, c.ok) << err.Text();
        if (c.check) c.check(m);
    }

    // null makes a list absent again; a map gains the members read.
    wfmeta::Script s;
    // The list starts with one item and the map with an en-us entry. After the read the list is
    // null again, while the map keeps en-us and adds zh-cn, giving size 2. The "unknown" key is
    // dropped.
    s.FormalParameters.push_back({});
    s.DisplayName = {{"en-us", "Old"}};
    ASSERT_FALSE(s.Unmarshal(R"({"formal_parameters":null,"display_name":{"zh-cn":"新"},"unknown":[1]})"));
    EXPECT_TRUE(s.FormalParameters.IsNull());
    EXPECT_EQ(s.DisplayName.size(), 2u);
    // What is read writes back with only the keys the document knows.
    EXPECT_EQ(Json(s), R"({"id":"","scriptid":"","display_name":{"en-us":"Old","zh-cn":"新"},"description":null,)"
                       R"("body_name":"","procedure_name":"","formal_parameters":null})");
}

TEST(WfRecords, FactoryAndTheEmptyLinkDocument)
{
    struct Case {
        std::string type;
        bool made;
        std::string content;  // the zero content's first key
    };
    // Only these six exact lowercase names produce a record. A capitalised name, "transition" and
    // the empty string all give nullptr. Both template and templateins start their content with
    // "version".
    const std::vector<Case> cases = {
        {"template", true, R"({"version")"},    {"templateins", true, R"({"version")"},
        {"participant", true, R"({"entity")"},  {"process", true, R"({"access_level")"},
        {"activity", true, R"({"finish_mode")"}, {"script", true, R"({"id")"},
        {"Template", false, ""},                 {"transition", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto rec = wfmeta::NewElementRecord(c.type);
        ASSERT_EQ(rec != nullptr, c.made);
        if (!rec) continue;
        // The factory leaves ElementType empty, whatever type name was asked for.
        EXPECT_EQ(rec->PersistenceColumns().ElementType, "");
        // rfind(prefix, 0) == 0 tests whether the zero content starts with the expected first key.
        EXPECT_EQ(rec->MarshalContent().data.rfind(c.content, 0), 0u) << rec->MarshalContent().data;
        // For these records the link document is empty. It writes {}, accepts any JSON object and
        // discards it, and refuses an array. After both reads it still writes {}.
        EXPECT_EQ(rec->MarshalLink().data, "{}");
        EXPECT_FALSE(rec->UnmarshalLink(R"({"anything":[1,{"x":2}]})"));
        EXPECT_TRUE(rec->UnmarshalLink("[]"));
        EXPECT_EQ(rec->MarshalLink().data, "{}");
    }
    // EventRecord has the same empty link behaviour, but its content does read members: one actual
    // parameter is kept.
    wfmeta::EventRecord link;
    EXPECT_EQ(link.MarshalLink().data, "{}");
    EXPECT_TRUE(link.UnmarshalLink("[1]"));
    EXPECT_FALSE(link.UnmarshalContent(R"({"type":"x","actual_parameters":["a"]})"));
    EXPECT_EQ(link.Content.ActualParameters.size(), 1u);
}

TEST(WfRecords, TimesParseAndPrint)
{
    struct Case {
        std::string text;
        bool rfc3339;      // read as a template file's date-time
        bool column;       // read as a date-time column
        std::string stored;  // Text() of what was read
        int offset = 0;
    };
    // ParseRFC3339 needs a T separator and a zone, either Z or ±hh:mm. ParseColumn also accepts a
    // space separator, no zone (offset 0) and an hour-only offset such as +08. Both refuse a date
    // alone, month 13, ten fraction digits and +0800. Text() prints the wall time as written,
    // without fraction or offset. For example, "...07.89+08:00" gives "2025-03-04 05:06:07" with
    // OffsetSeconds 28800, and -05:30 gives -19800.
    const std::vector<Case> cases = {
        {"2025-03-04T05:06:07.89+08:00", true, true, "2025-03-04 05:06:07", 8 * 3600},
        {"2025-03-04T05:06:07-05:30", true, true, "2025-03-04 05:06:07", -(5 * 3600 + 30 * 60)},
        {"2025-03-04T05:06:07Z", true, true, "2025-03-04 05:06:07", 0},
        // As PostgreSQL hands over a timestamp and a timestamp with time zone.
        {"2025-03-04 05:06:07", false, true, "2025-03-04 05:06:07", 0},
        {"2025-03-04 05:06:07.5+08", false, true, "2025-03-04 05:06:07", 8 * 3600},
        {"2025-03-04T05:06:07", false, true, "2025-03-04 05:06:07", 0},
        {"2025-03-04", false, false, "", 0},
        {"2025-13-04T05:06:07Z", false, false, "", 0},
        {"2025-03-04T05:06:07.1234567891Z", false, false, "", 0},
        {"2025-03-04T05:06:07+0800", false, false, "", 0},
        {"yesterday", false, false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = wfmeta::Time::ParseRFC3339(c.text);
        EXPECT_EQ(r.has_value(), c.rfc3339);
        auto col = wfmeta::Time::ParseColumn(c.text);
        // A mismatch here ends the test. Otherwise, texts that do not parse skip the value checks.
        ASSERT_EQ(col.has_value(), c.column);
        if (!col) continue;
        EXPECT_EQ(col->Text(), c.stored);
        EXPECT_EQ(col->OffsetSeconds, c.offset);
    }
    // A zero Time prints as midnight of 1 January, year 1.
    EXPECT_EQ(wfmeta::Time{}.Text(), "0001-01-01 00:00:00");
    // RFC3339() keeps the fraction and the ±hh:mm offset, and writes Z for offset zero, so parsing
    // then printing gives back the same text.
    EXPECT_EQ(wfmeta::Time::ParseRFC3339("2025-03-04T05:06:07.5+08:00")->RFC3339(), "2025-03-04T05:06:07.5+08:00");
    EXPECT_EQ(wfmeta::Time::ParseRFC3339("2025-03-04T05:06:07Z")->RFC3339(), "2025-03-04T05:06:07Z");
}
