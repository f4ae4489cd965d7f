// Activities of the old definitions converted into activity records, both
// passes, inside the small definition tests/fixtures/flowdef/activity_template.xml
// (participants, scripts of tests/fixtures/flowdef/Mapping.json, transitions
// T1 "Agree", T2 "Vote", T3 "Return", activity A9, processes P1 and P2).
#include "WfMetaActivity.h"
#include "WfMetaTestKinds.h"

#include <gtest/gtest.h>

#include <regex>

using namespace wfmetatest;
using testsupport::LogCapture;

namespace {

// Bundles one conversion with its outcome. On success `activity` points at the registered activity
// record and `code`/`error` stay empty; on failure `activity` stays null and `error` carries the
// thrown text, so callers can print it in their ASSERT message.
struct Conversion {
    Converted converted;
    std::shared_ptr<CWfMetaActivity> activity;  // the one under test; empty when the conversion failed
    int32_t code = 0;                           // of a CKELException
    std::string error;                          // text of what was thrown
};

// Puts the given activity XML where the template's "<!--activity-->" marker stands, so every case
// reuses the same participants, scripts, transitions and processes from activity_template.xml.
std::string DefinitionWith(const std::string& activity)
{
    return wfmetatest::DefinitionWith("activity_template.xml", "<!--activity-->", activity);
}

// Converts the definition with `activity` first in process P1, registers the
// template and, unless told otherwise, runs the second pass.
Conversion ConvertWith(const std::string& activity, bool secondPass = true)
{
    // Whether `secondPass` is true or false, this attempt already holds the converted template or
    // the failure.
    const Attempt attempt = TryConvert(DefinitionWith(activity), secondPass);
    // `activity` starts null and is only filled once the conversion succeeded, so a failed attempt
    // returns code and error alone.
    Conversion result{attempt.converted, nullptr, attempt.code, attempt.error};
    if (attempt.failed) return result;
    // The inserted activity is the first entry of P1's "activities" list. Its "__legacy_id__" is
    // then the key under which the conversion registered it.
    const auto& [element, extendData] = attempt.converted;
    const auto process = extendData->FindElement("process", element.get(), "P1");
    const std::string legacyId = GetJsonObjectList(*process, "activities").front()->GetStringValue("__legacy_id__");
    // dynamic_pointer_cast yields null if the registered element is not a CWfMetaActivity. Callers
    // then stop at their ASSERT_TRUE instead of dereferencing it.
    result.activity = std::dynamic_pointer_cast<CWfMetaActivity>(extendData->FindElement("activity", process.get(),
                                                                                         legacyId));
    return result;
}

// The record as compact JSON with every registered element's new id written
// "<type:old id>", link ids "<objid>" and conversion times "<date>".
std::string Masked(const Conversion& conversion, const CJsonObject& record)
{
    // Compact text, so the expected records below are compared as exact strings and key order
    // matters.
    std::string text = record.ToJson();
    // These five kinds cover every registered element whose new id can show up as the record's own
    // id or as a link's "roleb_objid".
    for (const char* type : {"participant", "script", "process", "activity", "transition"}) {
        for (const auto& [key, element] : conversion.converted.extendData->GetElements(type)) {
            // The raw id is matched with its surrounding quotes, so only whole JSON string values
            // are replaced, never part of a longer id. For example, the id P2 received is written
            // "<process:P2>", which is what the SubFlow case expects.
            CStringHelper::ReplaceStringNoCase(text, "\"" + element->GetRawId() + "\"",
                                               std::string("\"<") + type + ":" + element->GetLegacyId() + ">\"");
        }
    }
    // Only a key spelled exactly "objid" is matched, because the quote must come right before it.
    // A "roleb_objid" is therefore left alone, which is why an unregistered performer's link
    // target stays literal in the expected record.
    text = std::regex_replace(text, std::regex(R"("objid":"[0-9a-f-]{36}")"), R"("objid":"<objid>")");
    // Conversion times differ on every run, so any value of "creation_date" is replaced by
    // "<date>".
    return std::regex_replace(text, std::regex(R"("creation_date":"[^"]*")"), R"("creation_date":"<date>")");
}

// Masks the activity record itself, the form every ExpectRecords case compares.
std::string Masked(const Conversion& conversion) { return Masked(conversion, *conversion.activity); }

// The link every activity under P1 gets to its parent process, with all five flags false. The
// no-parent test at the end shows the same link without "objid" and "roleb_objid".
const std::string kProcessLink =
    R"({"element_type": "activity_process", "objid": "<objid>", "roleb_objid": "<process:P1>",
        "linkcontent": {"allow": false, "allow_agent": false, "default_performer": false, "must_allocate": false,
                        "must_submit": false}})";

// The "content" array: the activity's own content, the links of the first
// pass, the process link, then the links of the second pass.
std::string Content(const std::string& own, const std::string& firstPassLinks = "",
                    const std::string& secondPassLinks = "")
{
    // An empty section is dropped together with its comma. For example, Content("{a}", "", "{b}")
    // gives "[{a}," + kProcessLink + ",{b}]": first-pass links come before the process link,
    // second-pass links after it.
    return "[" + own + (firstPassLinks.empty() ? "" : "," + firstPassLinks) + "," + kProcessLink +
           (secondPassLinks.empty() ? "" : "," + secondPassLinks) + "]";
}

// The masked record of activity `id` named "Review": "content", the keys
// that follow it ("," + members), and the coupling flag.
std::string Record(const std::string& content, const std::string& after = "", bool flagged = false,
                   const std::string& id = "A1")
{
    // "__raw_id__" and "id" both mask to "<activity:id>" because Masked replaces the raw id
    // wherever it appears. `after` is pasted right after "content", so extra keys must be given in
    // the record's own key order. "__coupling_elements__" is always empty for an activity here.
    return Compact(R"({"__raw_id__": "<activity:)" + id + R"(>", "name": "Review", "id": "<activity:)" + id +
                   R"(>", "__legacy_id__": ")" + id + R"(", "content": )" + content + after +
                   R"(, "element_type": "activity", "__coupling_elements__": [], "__coupling_element_flag__": )" +
                   (flagged ? "true" : "false") + R"(, "creation_date": "<date>"})");
}

// The fixed name "Review" matches the "name" that Record writes.
std::string Activity(const std::string& children, const std::string& id = "A1")
{
    return R"(<Activity Id=")" + id + R"(" Name="Review">)" + children + "</Activity>";
}

// Wraps one restriction; the "only the first restriction is read" case builds its two-restriction
// XML by hand instead.
std::string Restriction(const std::string& restriction)
{
    return "<TransitionRestrictions><TransitionRestriction>" + restriction +
           "</TransitionRestriction></TransitionRestrictions>";
}

// Wraps the given children in the Implementation/Task path that the converter reads manual and
// application tasks from.
std::string ManualTask(const std::string& taskManual)
{
    return "<Implementation><Task>" + taskManual + "</Task></Implementation>";
}

// One table row: a trace label, the activity XML, and the full masked record expected for it.
struct Case {
    std::string label;
    std::string activity;
    std::string record;
};

// A fresh LogCapture per case keeps one case's log lines out of the next. ASSERT_TRUE returns from
// this helper, so a failed conversion also skips the remaining cases of the table.
void ExpectRecords(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        const Conversion conversion = ConvertWith(c.activity);
        ASSERT_TRUE(conversion.activity) << conversion.error;
        EXPECT_EQ(Masked(conversion), c.record);
        // The accessor and the "type" stored in the first content item must agree, so a later
        // change cannot update one without the other.
        EXPECT_EQ(conversion.activity->GetActivityType(),
                  GetJsonObjectList(*conversion.activity, "content").front()->GetStringValue("type"));
        // A successful conversion must not log anything under "errormsg", even for skipped
        // children or unregistered references.
        EXPECT_TRUE(log.WithKey("errormsg").empty());
    }
}

// The type starts from the Id: 0 gives Start and 1 gives End. Children then overwrite it in
// document order, so an Event after an Implementation wins over it. "Virtual" is only the fallback
// when nothing set a type; Implementation No writes an empty type instead, but leaves an Id's
// Start in place.
TEST(WfMetaActivity, TypeFollowsTheIdThenTheChildrenInOrder)
{
    // Builds content holding only the "type" key, plus the process link through Content.
    const auto type = [](const std::string& value) { return Content(R"({"type": ")" + value + R"("})"); };
    // TaskManual beats TaskApplication whichever comes first. CC "TRUE" compares
    // case-insensitively, and the last TaskManual decides. A SubFlow flags the record for the
    // second pass: its subprocess link comes after the process link, and
    // "__activity_subprocess_legacy_id__" keeps the old id "P2".
    ExpectRecords({
        {"Id 0 is Start, also without Implementation", Activity("", "0"), Record(type("Start"), "", false, "0")},
        {"Id 1 is End", Activity("", "1"), Record(type("End"), "", false, "1")},
        {"no Implementation, no Event: Virtual", Activity(""), Record(type("Virtual"))},
        {"StartEvent replaces the Id's End", Activity("<Event><StartEvent/></Event>", "1"),
         Record(type("Start"), "", false, "1")},
        {"EndEvent", Activity("<Event><EndEvent/><StartEvent/></Event>"), Record(type("End"))},
        {"an Event of another kind sets nothing", Activity("<Event><IntermediateEvent/></Event>"),
         Record(type("Virtual"))},
        {"Implementation No leaves the type empty, no Virtual", Activity("<Implementation><No/></Implementation>"),
         Record(type(""))},
        {"Implementation No after Id 0 keeps Start", Activity("<Implementation><No/></Implementation>", "0"),
         Record(type("Start"), "", false, "0")},
        {"a Task with neither child keeps the type", Activity("<Event><EndEvent/></Event>" + ManualTask("<Other/>")),
         Record(type("End"))},
        {"TaskApplication", Activity(ManualTask(R"(<TaskApplication Id="x"><Anything/></TaskApplication>)")),
         Record(type("Application"))},
        // A manual task wins over an application, wherever it stands; no
        // "performers": the two objects, empty, and no link.
        {"TaskManual without CC is Task", Activity(ManualTask("<TaskManual/><TaskApplication/>")),
         Record(Content(R"({"participants": {}, "submit_strategy": {}, "type": "Task"})"))},
        {"TaskManual CC true", Activity(ManualTask(R"(<TaskManual cc="TRUE"/>)")),
         Record(Content(R"({"participants": {}, "submit_strategy": {}, "type": "CC"})"))},
        {"the last TaskManual decides",
         Activity(ManualTask(R"(<TaskManual CC="false"/><TaskManual CC="true"/>)")),
         Record(Content(R"({"participants": {}, "submit_strategy": {}, "type": "CC"})"))},
        {"an Event after the Implementation replaces its type",
         Activity(ManualTask("<TaskApplication/>") + "<Event><StartEvent/></Event>"), Record(type("Start"))},
        {"SubFlow links the process the template has under that id",
         Activity(R"(<Implementation><SubFlow Id="P2" Execution="SYNCHR"/></Implementation>)"),
         Record(Content(R"({"type": "Subflow", "split": {}, "submit_strategy": {}, "join": {}})", "",
                        R"({"element_type": "subprocess_activity", "objid": "<objid>",
                            "roleb_objid": "<process:P2>"})"),
                R"(, "__activity_subprocess_legacy_id__": "P2")", true)},
    });
}

// Description loses CR, LF and tab ("Checks\r\n\tthe form" becomes "Checksthe form"). Among
// several Coordinates, the last one holding a Coordinate child decides the values, but "ui_info"
// keeps the key position of the first. A Coordinate outside Coordinates is ignored.
TEST(WfMetaActivity, OwnKeysAndRestrictionsConvert)
{
    // Content of an activity with no type-setting children, used by every case that only adds its
    // own keys.
    const std::string virtualType = R"({"type": "Virtual"})";
    // Standard loops read LoopMaximum and test_time, and an empty maximum gives 0. MultiInstance
    // reads MI_Ordering and MI_FlowCondition but not LoopMaximum, and other loop types read
    // neither. Loop child names are free. A join or exclusive split flags the record and gets
    // empty "split"/"submit_strategy"/"join" objects. Split links carry 1-based indexes in
    // TransitionRef order (T3, T1, T2 give 1, 2, 3), and an unregistered join node gives no link.
    ExpectRecords({
        {"description without line breaks, coordinates at the designer's origin",
         Activity("<Description>Checks\r\n\tthe form</Description><NodeGraphicsInfo><Coordinates>"
                   R"(<Coordinate XCoordinate="50" YCoordinate="300"/></Coordinates></NodeGraphicsInfo>)"),
         Record(Content(virtualType), R"(, "description": "Checksthe form", "ui_info": {"x": 303.0, "y": 300.0})")},
        {"the last usable Coordinates wins, in the place of the first",
         Activity(R"(<NodeGraphicsInfo><Coordinates><Coordinate XCoordinate="10" YCoordinate="10"/></Coordinates>
                     <Coordinates><Coordinate XCoordinate="150" YCoordinate="300.5"/></Coordinates>
                     <Coordinates><Other XCoordinate="1"/></Coordinates><Coordinates/></NodeGraphicsInfo>)"
                  "<Description>d</Description>"),
         Record(Content(virtualType), R"(, "ui_info": {"x": 466.4, "y": 300.817}, "description": "d")")},
        {"a NodeGraphicsInfo without Coordinates writes nothing",
         Activity(R"(<NodeGraphicsInfo><Coordinate XCoordinate="1" YCoordinate="1"/></NodeGraphicsInfo>)"),
         Record(Content(virtualType))},
        {"priority 0 and 1 -> 2, 2 -> 1, 3 -> 3, others nothing",
         Activity("<Priority>1</Priority>"), Record(Content(R"({"priority": 2, "type": "Virtual"})"))},
        {"reset performer, other extended attributes skipped",
         Activity(R"(<ExtendedAttributes><ExtendedAttribute Name="Other" Value="false"/>
                     <ExtendedAttribute name="QuickSetting_Must_Reassign_Performer" value="true"/>
                     </ExtendedAttributes>)"),
         Record(Content(R"({"participants": {"reset_performer": true}, "type": "Virtual"})"))},
        {"reset performer without value is false",
         Activity(R"(<ExtendedAttributes><ExtendedAttribute Name="QuickSetting_Must_Reassign_Performer"/>
                     </ExtendedAttributes>)"),
         Record(Content(R"({"participants": {"reset_performer": false}, "type": "Virtual"})"))},
        {"standard loop",
         Activity(R"(<Loop LoopType="Standard"><LoopStandard LoopMaximum="5" test_time="Before"
                     MI_FlowCondition="ignored"><LoopCondition>count &lt; 5</LoopCondition></LoopStandard></Loop>)"),
         Record(Content(R"({"loop_configuration": {"loop_type": "Standard", "creation_way": "Before",
                            "split_condition": "", "loopCondition": "count < 5", "max_loop_time": 5},
                            "type": "Virtual"})"))},
        {"standard loop with an empty maximum",
         Activity(R"(<Loop LoopType="Standard"><D LoopMaximum="" test_time="After"><C>c</C></D></Loop>)"),
         Record(Content(R"({"loop_configuration": {"loop_type": "Standard", "creation_way": "After",
                            "split_condition": "", "loopCondition": "c", "max_loop_time": 0},
                            "type": "Virtual"})"))},
        {"multi-instance loop",
         Activity(R"(<Loop LoopType="MultiInstance"><D MI_Ordering="Parallel" MI_FlowCondition="All"
                     LoopMaximum="9"><C>c</C></D></Loop>)"),
         Record(Content(R"({"loop_configuration": {"loop_type": "MultiInstance", "creation_way": "Parallel",
                            "split_condition": "All", "loopCondition": "c", "max_loop_time": 0},
                            "type": "Virtual"})"))},
        {"another loop type reads no attribute",
         Activity(R"(<Loop LoopType="None"><D LoopMaximum="many" test_time="x"><C>c</C></D></Loop>)"),
         Record(Content(R"({"loop_configuration": {"loop_type": "None", "creation_way": "",
                            "split_condition": "", "loopCondition": "c", "max_loop_time": 0},
                            "type": "Virtual"})"))},
        {"join with its start node",
         Activity(Restriction(R"(<Join Type="AND" JoinStrategy="2" JoinStartNode="A9"/>)")),
         Record(Content(R"({"join": {"type": "AND", "join_strategy": 2, "sink_node_scope": [],
                            "__activity_join_activity_link_roleb_id__": "A9"},
                            "type": "Virtual", "split": {}, "submit_strategy": {}})",
                        "",
                        R"({"element_type": "activity_join_activity", "objid": "<objid>",
                            "roleb_objid": "<activity:A9>", "linkcontent": {}})"),
                "", true)},
        {"join without a start node: flagged, the empty objects, no link",
         Activity(Restriction(R"(<Join Type="OR" JoinStrategy="1"/>)")),
         Record(Content(R"({"join": {"type": "OR", "join_strategy": 1, "sink_node_scope": []},
                            "type": "Virtual", "split": {}, "submit_strategy": {}})"),
                "", true)},
        {"join whose start node is not registered: no link, no failure",
         Activity(Restriction(R"(<Join Type="AND" JoinStrategy="2" JoinStartNode="A404"/>)")),
         Record(Content(R"({"join": {"type": "AND", "join_strategy": 2, "sink_node_scope": [],
                            "__activity_join_activity_link_roleb_id__": "A404"},
                            "type": "Virtual", "split": {}, "submit_strategy": {}})"),
                "", true)},
        {"exclusive split: one link per line, indexes in list order",
         Activity(Restriction(R"(<Split Type="Exclusive"><TransitionRefs><TransitionRef Id="T3"/>
                                 <TransitionRef Id="T1"/><TransitionRef Id="T2"/></TransitionRefs></Split>)")),
         Record(Content(R"({"split": {"type": "Exclusive", "__activity_split_line_list__": ["T3", "T1", "T2"]},
                            "type": "Virtual", "submit_strategy": {}, "join": {}})",
                        "",
                        R"({"element_type": "activity_split_transition", "objid": "<objid>",
                            "roleb_objid": "<transition:T3>", "linkcontent": {"index": 1}},
                           {"element_type": "activity_split_transition", "objid": "<objid>",
                            "roleb_objid": "<transition:T1>", "linkcontent": {"index": 2}},
                           {"element_type": "activity_split_transition", "objid": "<objid>",
                            "roleb_objid": "<transition:T2>", "linkcontent": {"index": 3}})"),
                "", true)},
        {"another split writes its type only and flags nothing",
         Activity(Restriction(R"(<Split Type="Parallel"><TransitionRefs><TransitionRef Id="T1"/></TransitionRefs>
                                 </Split>)")),
         Record(Content(R"({"split": {"type": "Parallel"}, "type": "Virtual"})"))},
        {"only the first restriction is read",
         Activity(R"(<TransitionRestrictions><TransitionRestriction><Split Type="Parallel"/></TransitionRestriction>
                     <TransitionRestriction><Join Type="AND" JoinStrategy="x"/></TransitionRestriction>
                     </TransitionRestrictions>)"),
         Record(Content(R"({"split": {"type": "Parallel"}, "type": "Virtual"})"))},
        {"skipped attributes and children",
         Activity(R"(<Limit>3</Limit><JumpStrategy/><Reject/><Unknown/>)"), Record(Content(virtualType))},
    });
}

// Priority is matched as exact text, so surrounding whitespace makes a value unknown rather than
// being trimmed.
TEST(WfMetaActivity, PriorityMapsToTheNewScale)
{
    // The first four map as 0 and 1 to 2, 2 to 1, and 3 to 3. "4", the empty string and " 1" with
    // a leading space all write no "priority" key.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0", "2"}, {"1", "2"}, {"2", "1"}, {"3", "3"}, {"4", ""}, {"", ""}, {" 1", ""}};
    for (const auto& [priority, expected] : cases) {
        SCOPED_TRACE("priority \"" + priority + "\"");
        const Conversion conversion = ConvertWith(Activity("<Priority>" + priority + "</Priority>"));
        ASSERT_TRUE(conversion.activity) << conversion.error;
        const auto content = GetJsonObjectList(*conversion.activity, "content").front();
        if (expected.empty()) {
            // An unmapped value must leave the key out entirely, not write 0, so presence is
            // checked rather than the value.
            EXPECT_FALSE(content->IsExist("priority"));
        } else {
            // The value is read as an int and compared as text against the expected digits.
            EXPECT_EQ(std::to_string(content->GetInt32Value("priority")), expected);
        }
    }
}

// "participants" of a "performers" node without attributes, ending in `last`.
std::string PlainParticipants(const std::string& last)
{
    // The participant keys a "performers" node without attributes produces:
    // "allow_confirm_opinion" true, the other flags false, and the numbers 0. `last` supplies the
    // dynamic-assignment keys, because those differ between cases.
    return R"({"allow_auto_multi_branch": false, "allow_change_template": false, "allow_confirm_opinion": true,
               "allow_delegate": false, "allow_distribute_task": false, "allow_multi_branch": false,
               "allow_quick_setting": false, "assign_choice": 0, "assign_processable_object_to_performer": false,
               "staffing_strategy": 0, "staffing_strategy_param": 0, )" +
           last + "}";
}

// Link content of a Performer without attributes. Unlike the process link, it uses "must_assign"
// and "allow_delegate", and it has no "allow" key; "allow" appears only with RequestType 0 (true)
// or 1 (false).
const std::string kOnlyFlagsFalse =
    R"("allow_delegate": false, "default_performer": false, "must_assign": false, "must_submit": false)";

// Attribute names are renamed: for example AssignType becomes "staffing_strategy", allow_circulate
// becomes "allow_distribute_task", and allow_auto_multi_split becomes "allow_auto_multi_branch".
// "TRUE" counts as true but "yes" does not. ChoiceType="1" still leaves "assign_choice" 0.
// Performer text loses line breaks ("P\r\n\tT2" links PT2), and an unregistered PT404 still links.
// MergeWorkItem flags the record, and its Merge attribute drives "allow_multitasking_activity".
TEST(WfMetaActivity, ManualTasksAssignPerformersAndSubmitStrategy)
{
    // SubmitStrategy 1 and 3 become "complete_strategy" 0 and 2, and VoteStrategy 2 and 1 become
    // "treatment_strategy" 1 and 0. Only the first ImportentPerson name is looked up, so
    // "PT404|PT1" writes no id. A registered VoteTransition adds its name ("Vote" for T2), while
    // T404 adds none and does not fail. DynamicAssignType 2 sets both dynamic flags, 1 only
    // "dynamic_assign_performer". With two performers nodes the last one's attributes win, yet
    // every Performer links.
    ExpectRecords({
        {"performers with a merge work item",
         Activity(ManualTask(R"(<TaskManual CC="false">
            <performers AssignType="3" AssignTypeParam="12" DynamicAssignType="2" AllowAgent="true"
                AllowChangeTemplate="TRUE" allow_multi_split="false" assign_associateobject_to_performer="true"
                allow_auto_multi_split="true" allow_quick_setting="yes" allow_circulate="true" AllowDelegation="true"
                ChoiceType="1">
              <Performer RequestType="0" AllowAgent="true" MustSubmit="true" mustallocate="false"
                  defaultperformer="true">PT1</Performer>
              <MergeWorkItem Merge="true" SubmitStrategy="1" ImportentPerson="PT2|PT1" VoteTransition="T2"
                  SubmitStrategyData="60" VoteStrategyData="agree" VoteStrategy="2"/>
              <Performer RequestType="1" mustallocate="true">P)" "\r\n\t" R"(T2</Performer>
              <Performer RequestType="2">PT404</Performer>
              <Other>PT1</Other>
            </performers>
            <Other/>
          </TaskManual>)")),
         Record(Content(R"({"participants": {"allow_auto_multi_branch": true, "allow_change_template": true,
                              "allow_confirm_opinion": true, "allow_delegate": true, "allow_distribute_task": true,
                              "allow_multi_branch": false, "allow_quick_setting": false, "assign_choice": 0,
                              "assign_processable_object_to_performer": true, "staffing_strategy": 3,
                              "staffing_strategy_param": 12, "dynamic_assign_performer": true,
                              "dynamic_assign": true, "allow_multitasking_activity": true},
                            "submit_strategy": {"allow_opinion_empty": true, "complete_strategy": 0,
                              "id": "<participant:PT2>", "__submit_strategy_transition_id__": "T2", "number": 60,
                              "store_data": "agree", "treatment_strategy": 1, "name": "Vote"},
                            "type": "Task", "split": {}, "join": {}})",
                        R"({"element_type": "activity_participant", "objid": "<objid>",
                            "roleb_objid": "<participant:PT1>", "linkcontent": {"allow": true,
                            "allow_delegate": true, "default_performer": true, "must_assign": false,
                            "must_submit": true}},
                           {"element_type": "activity_participant", "objid": "<objid>",
                            "roleb_objid": "<participant:PT2>", "linkcontent": {"allow": false,
                            "allow_delegate": false, "default_performer": false, "must_assign": true,
                            "must_submit": false}},
                           {"element_type": "activity_participant", "objid": "<objid>",
                            "roleb_objid": "8c912ce7-d58a-481e-8887-eb5561079afa", "linkcontent": {)" +
                            kOnlyFlagsFalse + "}}"),
                "", true)},
        {"the last performers node sets the keys, every Performer links",
         Activity(ManualTask(R"(<TaskManual>
            <performers AssignType="1" DynamicAssignType="1" AllowAgent="true"><Performer>PT1</Performer></performers>
            <performers><Performer>PT2</Performer></performers></TaskManual>)")),
         Record(Content(R"({"participants": )" +
                            PlainParticipants(R"("dynamic_assign_performer": false, "dynamic_assign": false)") +
                            R"(,
                            "submit_strategy": {}, "type": "Task"})",
                        R"({"element_type": "activity_participant", "objid": "<objid>",
                            "roleb_objid": "<participant:PT1>", "linkcontent": {)" +
                            kOnlyFlagsFalse + R"(}},
                           {"element_type": "activity_participant", "objid": "<objid>",
                            "roleb_objid": "<participant:PT2>", "linkcontent": {)" +
                            kOnlyFlagsFalse + "}}"))},
        {"dynamic type 1, unknown important person and vote transition",
         Activity(ManualTask(R"(<TaskManual><performers DynamicAssignType="1">
            <MergeWorkItem SubmitStrategy="3" ImportentPerson="PT404|PT1" VoteTransition="T404"
                SubmitStrategyData="-2" VoteStrategy="1"/></performers></TaskManual>)")),
         Record(Content(R"({"participants": )" +
                            PlainParticipants(R"("dynamic_assign_performer": true, "dynamic_assign": false,
                                                 "allow_multitasking_activity": false)") +
                            R"(,
                            "submit_strategy": {"allow_opinion_empty": true, "complete_strategy": 2,
                              "__submit_strategy_transition_id__": "T404", "number": -2, "store_data": "",
                              "treatment_strategy": 0},
                            "type": "Task", "split": {}, "join": {}})"),
                "", true)},
        {"an empty important person writes no id",
         Activity(ManualTask(R"(<TaskManual><performers>
            <MergeWorkItem SubmitStrategy="1" ImportentPerson="" SubmitStrategyData="0" VoteStrategy="1"/>
            </performers></TaskManual>)")),
         Record(Content(R"({"participants": )" +
                            PlainParticipants(R"("dynamic_assign_performer": false, "dynamic_assign": false,
                                                 "allow_multitasking_activity": false)") +
                            R"(,
                            "submit_strategy": {"allow_opinion_empty": true, "complete_strategy": 0,
                              "__submit_strategy_transition_id__": "", "number": 0, "store_data": "",
                              "treatment_strategy": 0},
                            "type": "Task", "split": {}, "join": {}})"),
                "", true)},
        // Participant and event links follow their nodes; the process link
        // closes the first pass.
        {"links in the document order of their nodes",
         Activity(R"(<ObjectEvents><ObjectEvent Id="merge" Type="OnStart"><P><V>a</V></P></ObjectEvent>
                     </ObjectEvents>)" +
                  ManualTask(R"(<TaskManual><performers><Performer>PT2</Performer></performers></TaskManual>)") +
                  R"(<Deadlines><Limit><TimeOut ExecutionType="Application"><Events>
                     <ObjectEvent Id="merge" Type="OnTimeout"><P><V>b</V></P></ObjectEvent></Events></TimeOut>
                     </Limit></Deadlines>)"),
         Record(Content(R"({"participants": )" +
                            PlainParticipants(R"("dynamic_assign_performer": false, "dynamic_assign": false)") +
                            R"(,
                            "submit_strategy": {},
                            "complete_time": {"overtime_work": 1, "timeout_exception": "", "caution": 0,
                                              "lead_time": [0, 0]},
                            "type": "Task"})",
                        R"({"element_type": "activity_event", "objid": "<objid>", "roleb_objid": "<script:merge>",
                            "linkcontent": {"type": "onstart", "actual_parameters": ["a"]}},
                           {"element_type": "activity_participant", "objid": "<objid>",
                            "roleb_objid": "<participant:PT2>", "linkcontent": {)" +
                            kOnlyFlagsFalse + R"(}},
                           {"element_type": "activity_event", "objid": "<objid>", "roleb_objid": "<script:merge>",
                            "linkcontent": {"type": "ontimeout", "actual_parameters": ["b"]}})"))},
    });
}

// Hour durations become [days, hours]. For example, 50 gives [2, 2] (2×24+2), 48 gives [2, 0], and
// a warning of 30 gives "lead_time" [1, 6]. A duration that is not a number, such as "2024-05-01
// 12:00", becomes "timeout_set" 2 with "set_time".
TEST(WfMetaActivity, DeadlinesBecomeCompleteTime)
{
    struct DeadlineCase {
        std::string label;
        // The XML placed inside "Deadlines", from nothing up to a Limit and a Warning.
        std::string deadlines;     // children of "Deadlines"
        // The expected "complete_time" object, compared as compact text, so its key order is part
        // of the expectation.
        std::string completeTime;  // the content object
    };
    // Duration 0 gives "timeout_set" 0 and an empty interval. ExecutionType Exception sets
    // "overtime_work" 0, and a later exception_name supplies "timeout_exception". A later "none"
    // (any case) clears that name, and an unknown type changes nothing. Warning None alone gives
    // caution 1, but a warning duration 0 gives caution 0 and "lead_time" [] in either order.
    // Application time-outs give "overtime_work" 1 and caution 2, and a non-numeric warning writes
    // nothing.
    const std::vector<DeadlineCase> cases = {
        {"no deadline", "", R"({"timeout_set": 0, "time_interval": [0, 0], "set_time": "", "timeout_exception": ""})"},
        {"hours as days and hours; no warning", "<Limit><DeadlineDuration>50</DeadlineDuration></Limit>",
         R"({"timeout_set": 1, "time_interval": [2, 2], "set_time": "", "caution": 0, "lead_time": [0, 0]})"},
        {"duration 0", "<Limit><DeadlineDuration>0</DeadlineDuration></Limit>",
         R"({"timeout_set": 0, "time_interval": [], "set_time": "", "caution": 0, "lead_time": [0, 0]})"},
        {"a date", "<Limit><DeadlineDuration>2024-05-01 12:00</DeadlineDuration></Limit>",
         R"({"timeout_set": 2, "time_interval": [0, 0], "set_time": "2024-05-01 12:00", "caution": 0,
             "lead_time": [0, 0]})"},
        {"exception time-out, then its name",
         R"(<Limit><DeadlineDuration>48</DeadlineDuration><TimeOut ExecutionType="Exception"/>
            <exception_name>Late</exception_name></Limit>)",
         R"({"timeout_set": 1, "time_interval": [2, 0], "set_time": "", "overtime_work": 0,
             "timeout_exception": "Late", "caution": 0, "lead_time": [0, 0]})"},
        {"a later None clears the exception name",
         R"(<Limit><exception_name>Late</exception_name><TimeOut ExecutionType="none"/><TimeOut ExecutionType="Other"/>
            </Limit>)",
         R"({"timeout_exception": "", "caution": 0, "lead_time": [0, 0]})"},
        {"warning hours and no caution",
         R"(<Limit><DeadlineDuration>50</DeadlineDuration></Limit><Warning><DeadlineDuration>30</DeadlineDuration>
            </Warning>)",
         R"({"timeout_set": 1, "time_interval": [2, 2], "set_time": "", "lead_time": [1, 6]})"},
        {"warning None", R"(<Limit/><Warning><TimeOut ExecutionType="None"/></Warning>)", R"({"caution": 1})"},
        {"warning 0 then None keeps caution 0",
         R"(<Limit/><Warning><DeadlineDuration>0</DeadlineDuration><TimeOut ExecutionType="None"/></Warning>)",
         R"({"caution": 0, "lead_time": []})"},
        {"warning None then 0 gives caution 0",
         R"(<Limit/><Warning><TimeOut ExecutionType="None"/><DeadlineDuration>0</DeadlineDuration></Warning>)",
         R"({"caution": 0, "lead_time": []})"},
        {"a warning that is not a number writes nothing",
         R"(<Limit/><Warning><DeadlineDuration>soon</DeadlineDuration><Other/></Warning><Third/>)", "{}"},
        {"time-out and warning that run events",
         R"(<Limit><TimeOut ExecutionType="Application"><Events><ObjectEvent Id="merge" Type="OnTimeout">
            <P><V>a</V></P></ObjectEvent></Events></TimeOut></Limit>
            <Warning><TimeOut ExecutionType="Application"><Events><ObjectEvent Id="merge" Type="OnWarn"><P><V>b</V></P>
            </ObjectEvent><ObjectEvent Id="merge" Type="OnWarn"><P><V>c</V></P></ObjectEvent></Events></TimeOut>
            </Warning>)",
         R"({"overtime_work": 1, "timeout_exception": "", "caution": 2})"},
    };
    // Each case converts its own template, so values from one case cannot carry into the next.
    for (const DeadlineCase& c : cases) {
        SCOPED_TRACE(c.label);
        const Conversion conversion = ConvertWith(Activity("<Deadlines>" + c.deadlines + "</Deadlines>"));
        ASSERT_TRUE(conversion.activity) << conversion.error;
        const auto content = GetJsonObjectList(*conversion.activity, "content");
        // The first content item is the activity's own content, where "complete_time" lives.
        EXPECT_EQ(GetJsonObject(*content.front(), "complete_time")->ToJson(), Compact(c.completeTime));
    }

    // One event link per "ObjectEvent", the time limit's first.
    const Conversion conversion = ConvertWith(Activity("<Deadlines>" + cases.back().deadlines + "</Deadlines>"));
    // Event links run only when ObjectEvents under both Limit and Warning were read, so this
    // reuses the last table case.
    ASSERT_TRUE(conversion.activity) << conversion.error;
    std::vector<std::string> events;
    // Walks content in stored order, so the vector's order is the order in which the links were
    // added.
    for (const auto& item : GetJsonObjectList(*conversion.activity, "content"))
        if (item->GetStringValue("element_type") == "activity_event")
            events.push_back(GetJsonObject(*item, "linkcontent")->ToJson());
    // One link per ObjectEvent, even when two share a script. The type is lowercased ("OnWarn"
    // becomes "onwarn").
    EXPECT_EQ(events, (std::vector<std::string>{Compact(R"({"type": "ontimeout", "actual_parameters": ["a"]})"),
                                                Compact(R"({"type": "onwarn", "actual_parameters": ["b"]})"),
                                                Compact(R"({"type": "onwarn", "actual_parameters": ["c"]})")}));
}

// An "ObjectEvent" of script `script` whose old parameters are `values`.
std::string Event(const std::string& script, const std::vector<std::string>& values)
{
    // Each value becomes one ActualParameter child, in the order given, so a value's index is its
    // old position.
    std::string parameters;
    for (const std::string& value : values) parameters += "<ActualParameter>" + value + "</ActualParameter>";
    // Name is set to show it plays no part. Type "OnSubmit" comes out as "onsubmit" in every link.
    return R"(<ObjectEvent Id=")" + script + R"(" Name="ignored" Type="OnSubmit"><ActualParameters>)" + parameters +
           "</ActualParameters></ObjectEvent>";
}

// The script entries come from Mapping.json, and the expected arrays show what its pairs do.
// STRING values lose their outer quotes. BOOL 1 and 0 become "true" and "false", while other
// values keep the default. Two old values on one new position keep their common "|" choices in the
// order of the later value ("a|b|c" and "d|c|b" give "c|b"). "all" gives way to the other value,
// and no common choice gives "".
TEST(WfMetaActivity, EventParametersTranslateThroughTheMapping)
{
    // One event table row: the children of ObjectEvents and the expected content of each event
    // link.
    struct EventCase {
        std::string label;
        std::string events;       // children of "ObjectEvents"
        // Written loosely as a JSON array and compacted before the comparison.
        std::string linkContent;  // of each event link, as a JSON array
    };
    // A pair naming an old position beyond the given values is skipped and marks nothing, and with
    // no values the defaults stand. Stripping quotes changes the stored value: "\"'t1|t2'\"" is
    // written "'t1|t2'", and the available transitions strip again to ["t1", "t2"]. An available
    // transition beyond the values gives "_all", and an empty one gives []. Child names do not
    // matter, and non-ObjectEvent children are skipped.
    const std::vector<EventCase> cases = {
        {"STRING loses its quotes, BOOL maps 1", Event("quoted", {"'a'", "1"}),
         R"([{"type": "onsubmit", "actual_parameters": ["true", "a"]}])"},
        {"BOOL maps 0; another value keeps the default", Event("quoted", {"''", "0"}) + Event("quoted", {"'b'", "2"}),
         R"([{"type": "onsubmit", "actual_parameters": ["false", ""]},
             {"type": "onsubmit", "actual_parameters": ["x", "b"]}])"},
        {"a second pair on one position keeps the common choices", Event("merge", {"a|b|c", "b|c|d"}),
         R"([{"type": "onsubmit", "actual_parameters": ["b|c"]}])"},
        {"in the incoming order", Event("merge", {"a|b|c", "d|c|b"}),
         R"([{"type": "onsubmit", "actual_parameters": ["c|b"]}])"},
        {"all gives way to the other value", Event("merge", {"all", "b|c"}) + Event("merge", {"b|c", "all"}),
         R"([{"type": "onsubmit", "actual_parameters": ["b|c"]}, {"type": "onsubmit", "actual_parameters": ["b|c"]}])"},
        {"nothing in common", Event("merge", {"a", "b"}), R"([{"type": "onsubmit", "actual_parameters": [""]}])"},
        {"one old value: no merge", Event("merge", {"a|b"}), R"([{"type": "onsubmit", "actual_parameters": ["a|b"]}])"},
        // The first pair names old position 3: skipped, it marks nothing, so
        // the second writes position 1 whole instead of merging with "d1".
        {"a pair beyond the old values is skipped and marks nothing", Event("skip", {"a|b", "c"}),
         R"([{"type": "onsubmit", "actual_parameters": ["a|b", "d2"]}])"},
        {"no old value: the defaults", Event("skip", {}),
         R"([{"type": "onsubmit", "actual_parameters": ["d1", "d2"]}])"},
        // Quotes removed in place: the next pair and the available
        // transitions read the shorter value.
        {"later pairs and the transitions see the stripped value", Event("twice", {"\"'t1|t2'\""}),
         R"([{"type": "onsubmit", "available_transition": ["t1", "t2"],
              "actual_parameters": ["'t1|t2'", "'t1|t2'"]}])"},
        {"available transitions from the old value", Event("transitions", {"'t1|t2'"}),
         R"([{"type": "onsubmit", "available_transition": ["t1", "t2"], "actual_parameters": []}])"},
        {"available transition beyond the old values", Event("alltransitions", {"'v'", "w"}),
         R"([{"type": "onsubmit", "available_transition": ["_all"], "actual_parameters": ["v"]}])"},
        {"empty available transition", Event("transitions", {"''"}),
         R"([{"type": "onsubmit", "available_transition": [], "actual_parameters": []}])"},
        {"parameter names do not matter, line breaks are removed, other children are skipped",
         R"(<Other Id="merge"/><ObjectEvent Id="merge" Type="OnComplete"><List><A>b|)" "\r\n\t" R"(c</A>
            <B>c|d</B></List><Ignored/></ObjectEvent>)",
         R"([{"type": "oncomplete", "actual_parameters": ["c"]}])"},
        {"no ObjectEvent", "", "[]"},
    };
    // Each case converts a fresh template, so events from one case never add links to another.
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.label);
        const Conversion conversion = ConvertWith(Activity("<ObjectEvents>" + c.events + "</ObjectEvents>"));
        ASSERT_TRUE(conversion.activity) << conversion.error;
        std::string links;
        // Reading from the masked JSON lets the script target be checked by its "<script:" prefix
        // instead of a generated id.
        for (const auto& item : GetJsonObjectList(*JsonOf(Masked(conversion)), "content")) {
            if (item->GetStringValue("element_type") != "activity_event") continue;
            // rfind at position 0 returns 0 only when the text starts with "<script:", so every
            // event link must point at a registered script.
            EXPECT_EQ(item->GetStringValue("roleb_objid").rfind("<script:", 0), 0u);
            // Joined with commas in content order, so both the number of links and their order are
            // checked.
            links += (links.empty() ? "" : ",") + GetJsonObject(*item, "linkcontent")->ToJson();
        }
        // Both sides are wrapped in the same "links" object so the loosely written expected array
        // goes through Compact like the joined text.
        EXPECT_EQ(R"({"links":[)" + links + "]}", Compact(R"({"links": )" + c.linkContent + "}"));
    }
}

TEST(WfMetaActivity, FailuresAreLoggedWithTheirTextsOrThrownAsConversionErrors)
{
    struct FailureCase {
        std::string label;
        std::string activity;
        int32_t code;        // 0 for a standard conversion error
        std::string error;   // without the code suffix for logged failures
        std::string logged;  // "CWfMetaActivity::" + operation; "" when unlogged
    };
    // Failures the activity detects itself throw GeneralFailure, and the log names the operation
    // that hit them.
    const int32_t fail = KELCode::GeneralFailure;
    // Only the opening tag is shared; each case closes ObjectEvents itself after its Event.
    const std::string events = "<ObjectEvents>";
    // Structural gaps (empty Implementation, Loop or TransitionRestrictions) and unknown flags are
    // logged. Unregistered sub-processes and split lines are only found in FillCouplingData,
    // during the second pass. Bad mapping positions, or a one-character value that cannot lose its
    // quotes, are logged with the script key. A missing "oldParameter2NewParameter" member throws
    // JsonMemberNotExist unlogged. Bad numbers reach the caller as the standard stoi, stol or stod
    // exceptions with code 0 and no log line.
    const std::vector<FailureCase> cases = {
        {"Implementation without child", Activity("<Implementation/>"), fail, "activity Implementation empty",
         "ParaseImplementation"},
        {"Loop without child", Activity(R"(<Loop LoopType="Standard"/>)"), fail, "activity Loop children empty",
         "ParseLoop"},
        {"loop definition without child", Activity(R"(<Loop LoopType="Standard"><D LoopMaximum="1"/></Loop>)"), fail,
         "activity LoopCondition empty", "ParseLoop"},
        {"TransitionRestrictions without child", Activity("<TransitionRestrictions/>"), fail,
         "activity TransitionRestrictions empty", "ParseTransitionRestrictions"},
        {"exclusive split without child", Activity(Restriction(R"(<Split Type="Exclusive"/>)")), fail,
         "activity TransitionRestrictions.Split.TransitionRefs empty", "ParseTransitionRestrictions"},
        {"sub-process not registered", Activity(R"(<Implementation><SubFlow Id="P404"/></Implementation>)"), fail,
         "sub process not foundP404", "FillCouplingData"},
        {"split line not registered",
         Activity(Restriction(R"(<Split Type="Exclusive"><Refs><Ref Id="T1"/><Ref Id="T404"/></Refs></Split>)")), fail,
         "transition not foundT404", "FillCouplingData"},
        {"unknown CC flag", Activity(ManualTask(R"(<TaskManual CC="maybe"/>)")), fail, "unkonw CC flagmaybe",
         "ParaseTaskManualNode"},
        {"dynamic type 3", Activity(ManualTask(R"(<TaskManual><performers DynamicAssignType="3"/></TaskManual>)")),
         fail, "unknown dynamic type >> 3", "ParaseTaskManualNode"},
        {"negative dynamic type",
         Activity(ManualTask(R"(<TaskManual><performers DynamicAssignType="-1"/></TaskManual>)")), fail,
         "unknown dynamic type >> -1", "ParaseTaskManualNode"},
        {"time-out events missing",
         Activity(R"(<Deadlines><Limit><TimeOut ExecutionType="Application"/></Limit></Deadlines>)"), fail,
         "activity Warning Event empty", "ParseDeadlines"},
        {"warning events missing",
         Activity(R"(<Deadlines><Limit/><Warning><TimeOut ExecutionType="Application"/></Warning></Deadlines>)"),
         fail, "activity Warning Event empty", "ParseDeadlines"},
        {"ObjectEvent without parameters", Activity(R"(<ObjectEvents><ObjectEvent Id="merge"/></ObjectEvents>)"),
         fail, "activity ObjectEvent ActualParameters empty", "ParseEvent"},
        {"script not registered", Activity(events + Event("S404", {"a"}) + "</ObjectEvents>"), fail,
         "script not exist,id is S404", "ParseEvent"},
        // Mapping data that cannot be applied fails the template instead of
        // reaching outside the parameter lists.
        {"old position 0", Activity(events + Event("oldzero", {"a"}) + "</ObjectEvents>"), fail,
         "script mapping position out of range,key is old,position is 0,script key is check.js_onsubmit", "ParseEvent"},
        {"new position beyond the parameters", Activity(events + Event("newbeyond", {"a"}) + "</ObjectEvents>"), fail,
         "script mapping position out of range,key is new,position is 3,script key is bad.js_newbeyond", "ParseEvent"},
        {"new position 0", Activity(events + Event("newzero", {"a"}) + "</ObjectEvents>"), fail,
         "script mapping position out of range,key is new,position is 0,script key is bad.js_newzero", "ParseEvent"},
        {"available transition 0", Activity(events + Event("availzero", {"a"}) + "</ObjectEvents>"), fail,
         "script mapping position out of range,key is available_transition,position is 0,"
         "script key is bad.js_availzero",
         "ParseEvent"},
        {"STRING value of one character", Activity(events + Event("quoted", {"'", "1"}) + "</ObjectEvents>"), fail,
         "script parameter has no quotes to remove,key is old,position is 1,script key is params.js_quoted",
         "ParseEvent"},
        {"available transition of one character", Activity(events + Event("transitions", {"t"}) + "</ObjectEvents>"),
         fail,
         "script parameter has no quotes to remove,key is available_transition,position is 1,"
         "script key is params.js_transitions",
         "ParseEvent"},
        {"mapping entry without pairs", Activity(events + Event("nopairs", {"a"}) + "</ObjectEvents>"),
         KELCode::JsonMemberNotExist, "json member [oldParameter2NewParameter] not exist!", ""},
        {"JoinStrategy not a number", Activity(Restriction(R"(<Join Type="AND" JoinStrategy="all"/>)")), 0,
         "invalid stoi argument", ""},
        {"JoinStrategy absent", Activity(Restriction(R"(<Join Type="AND"/>)")), 0, "invalid stoi argument", ""},
        {"LoopMaximum out of range",
         Activity(R"(<Loop LoopType="Standard"><D LoopMaximum="3000000000"><C/></D></Loop>)"), 0,
         "stoi argument out of range", ""},
        {"coordinate not a number",
         Activity(R"(<NodeGraphicsInfo><Coordinates><Coordinate XCoordinate="left" YCoordinate="1"/></Coordinates>
                     </NodeGraphicsInfo>)"),
         0, "invalid stod argument", ""},
        {"coordinate missing",
         Activity(R"(<NodeGraphicsInfo><Coordinates><Coordinate XCoordinate="1"/></Coordinates></NodeGraphicsInfo>)"),
         0, "invalid stod argument", ""},
        {"coordinate out of range",
         Activity(R"(<NodeGraphicsInfo><Coordinates><Coordinate XCoordinate="1e999" YCoordinate="1"/></Coordinates>
                     </NodeGraphicsInfo>)"),
         0, "stod argument out of range", ""},
        {"AssignType not a number",
         Activity(ManualTask(R"(<TaskManual><performers AssignType="group"/></TaskManual>)")), 0,
         "invalid stol argument", ""},
        {"AssignTypeParam present but empty",
         Activity(ManualTask(R"(<TaskManual><performers AssignTypeParam=""/></TaskManual>)")), 0,
         "invalid stol argument", ""},
        {"DynamicAssignType out of range",
         Activity(ManualTask(R"(<TaskManual><performers DynamicAssignType="5000000000"/></TaskManual>)")), 0,
         "stol argument out of range", ""},
        {"MergeWorkItem without SubmitStrategy",
         Activity(ManualTask(R"(<TaskManual><performers><MergeWorkItem SubmitStrategyData="1" VoteStrategy="1"/>
                                </performers></TaskManual>)")),
         0, "invalid stoi argument", ""},
        {"MergeWorkItem without SubmitStrategyData",
         Activity(ManualTask(R"(<TaskManual><performers><MergeWorkItem SubmitStrategy="1" VoteStrategy="1"/>
                                </performers></TaskManual>)")),
         0, "invalid stoi argument", ""},
        {"VoteStrategy out of range",
         Activity(ManualTask(R"(<TaskManual><performers><MergeWorkItem SubmitStrategy="1" SubmitStrategyData="1"
                                VoteStrategy="-3000000000"/></performers></TaskManual>)")),
         0, "stoi argument out of range", ""},
        {"DeadlineDuration out of range",
         Activity("<Deadlines><Limit><DeadlineDuration>3000000000</DeadlineDuration></Limit></Deadlines>"), 0,
         "stoi argument out of range", ""},
        {"warning DeadlineDuration out of range",
         Activity("<Deadlines><Limit/><Warning><DeadlineDuration>99999999999</DeadlineDuration></Warning></Deadlines>"),
         0, "stoi argument out of range", ""},
    };
    // The failing field's name and value are in the trace label, so a mismatch points at the row.
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Captures only this case's log lines, so "logged" can be checked exactly.
        LogCapture log;
        // The FillCouplingData rows expect a failure logged by that operation, so this default
        // call runs the second pass too.
        const Attempt attempt = TryConvert(DefinitionWith(c.activity));
        // An empty operation means the failure must not be logged at all; otherwise the expected
        // log entry is the class prefix plus the operation name.
        ExpectFailure(attempt, log, c.code, c.error, c.logged.empty() ? "" : "CWfMetaActivity::" + c.logged);
    }
}

// An activity converted on its own under process P1 of the converted
// definition, with the mapping replaced first.
int32_t ConvertUnderP1(const std::shared_ptr<CJsonObject>& mapping, const std::string& activity)
{
    // Only used to get a converted template holding P1 and its shared extend data.
    const Conversion definition = ConvertWith("");
    const auto& extendData = definition.converted.extendData;
    const auto process = extendData->FindElement("process", definition.converted.element.get(), "P1");
    // The mapping is replaced after the whole template converted, so only the activity created
    // below reads the replaced or null mapping.
    extendData->SetScriptMappingInfo(mapping);
    // A new activity object is added to P1's "activities" list, the same list the template's own
    // activities live in.
    std::unique_ptr<CWfMetaActivity> element =
        AllocateObjectListValueUniquePtr<CWfMetaActivity>(*process, "activities");
    // Converts the single activity under P1 and turns a throw into its numeric code for the caller
    // to compare.
    return testsupport::CodeOf([&] { element->CreateFromXmlNode(process.get(), extendData, RootOf(activity), false); });
}

// Each event needs its script's mapping entry to be a JSON object.
TEST(WfMetaActivity, EventsNeedTheMappingAndTheScriptsEntry)
{
    LogCapture log;
    // The fixture is loaded fresh, so changing it here cannot affect other tests.
    auto mapping = JsonOfFile(Fixture("Mapping.json"));
    // The entry for script "merge" becomes a string, so the lookup finds the key but not an
    // object.
    mapping->SetStringValue("params.js_merge", "no longer an object");
    // The failure comes back as GeneralFailure rather than an unhandled JSON error.
    EXPECT_EQ(ConvertUnderP1(mapping, Activity(R"(<ObjectEvents>)" + Event("merge", {"a"}) + "</ObjectEvents>")),
              KELCode::GeneralFailure);
    // The log text names the exact key that was looked up, followed by the general-failure suffix.
    EXPECT_TRUE(log.Has("CWfMetaActivity::ParseEvent",
                        "script mapping info is not exist,key isparams.js_merge" + kGeneralFailure));

    // Taken before the events are walked, so an empty node needs it too.
    EXPECT_EQ(ConvertUnderP1(nullptr, Activity("<ObjectEvents/>")), KELCode::GeneralFailure);
    // The null mapping is reported by the extend data's getter, not by the activity.
    EXPECT_TRUE(log.Has("CWfMetaTemplateExtendData::GetScriptMappingInfo", "script info is nullptr" + kGeneralFailure));
}

TEST(WfMetaActivity, SecondPassLeavesAnUnflaggedActivityUntouched)
{
    // Three shapes the first pass does not flag: performers without MergeWorkItem, a non-exclusive
    // split, and Implementation No.
    const std::vector<std::string> unflagged = {
        Activity(ManualTask(R"(<TaskManual><performers><Performer>PT1</Performer></performers></TaskManual>)")),
        Activity(Restriction(R"(<Split Type="Parallel"/>)")),
        Activity(R"(<Implementation><No/></Implementation>)"),
    };
    for (const std::string& activity : unflagged) {
        SCOPED_TRACE(activity);
        // Without the second pass, the record is exactly what the first pass wrote.
        const Conversion conversion = ConvertWith(activity, false);
        ASSERT_TRUE(conversion.activity) << conversion.error;
        // An unflagged record must leave its flag false, because the flag is what lets
        // FillAllCouplingData skip it.
        EXPECT_FALSE(conversion.activity->GetCouplingElementFlag());
        const std::string before = conversion.activity->ToJson();
        // Runs the second pass over the whole template, not only this activity, and the record
        // must come out unchanged text for text.
        conversion.converted.extendData->FillAllCouplingData();
        EXPECT_EQ(conversion.activity->ToJson(), before);
    }

    // A flagged activity is coupled to its process: the process's copy shows
    // the record before its second pass. The process couples its transitions
    // too, which come after the activities.
    const Conversion flagged = ConvertWith(Activity(Restriction(R"(<Join Type="AND" JoinStrategy="0"/>)")));
    // A join without a start node is flagged but needs no registered target, so the second pass
    // cannot fail here.
    ASSERT_TRUE(flagged.activity) << flagged.error;
    // The coupled copies are stored on P1, the process that holds the activity.
    const auto process = flagged.converted.extendData->FindElement("process", flagged.converted.element.get(), "P1");
    std::vector<std::shared_ptr<CJsonObject>> coupled;
    // The process also couples its transitions, so the list is filtered to copies whose
    // "element_type" is "activity".
    for (const auto& copy : GetJsonObjectList(*process, "__coupling_elements__"))
        if (copy->GetStringValue("element_type") == "activity") coupled.push_back(copy);
    // Exactly one activity copy shows that only the flagged activity is coupled to P1.
    ASSERT_EQ(coupled.size(), 1u);
    // The copy is matched to the live record by its raw id.
    EXPECT_EQ(coupled.front()->GetStringValue("__raw_id__"), flagged.activity->GetRawId());
    // The copy has no "split" while the live record has one. The empty "split", "submit_strategy"
    // and "join" objects of flagged records are therefore added in the second pass.
    EXPECT_FALSE(GetJsonObjectList(*coupled.front(), "content").front()->IsExist("split"));
    EXPECT_TRUE(GetJsonObjectList(*flagged.activity, "content").front()->IsExist("split"));
}

TEST(WfMetaActivity, ActivityWithoutParentLinksNoProcess)
{
    // A bare template: no definition is converted, so no process or other element is registered.
    auto [element, extendData] = NewTemplate();
    auto document = std::make_shared<CJsonDocument>();
    // The activity gets its own JSON document and root, so it is not inside any process list.
    auto activity = std::make_shared<CWfMetaActivity>(document, document->GetRoot());
    // With a null parent, the conversion still succeeds and still writes the process link.
    activity->CreateFromXmlNode(nullptr, extendData, RootOf(Activity("")), false);
    // The process link stays last in content, but without a parent it has no "objid" and no
    // "roleb_objid"; only the five false flags remain.
    EXPECT_EQ(GetJsonObjectList(*activity, "content").back()->ToJson(),
              Compact(R"({"element_type": "activity_process", "linkcontent": {"allow": false, "allow_agent": false,
                          "default_performer": false, "must_allocate": false, "must_submit": false}})"));
}

}  // namespace
