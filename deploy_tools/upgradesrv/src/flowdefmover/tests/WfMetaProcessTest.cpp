// Processes of the old definitions converted into process records, inside the
// small definition tests/fixtures/flowdef/process_template.xml (participants
// PT1, PT2 and the unconverted PT3; scripts of tests/fixtures/flowdef/Mapping.json;
// a second process P2 with activity B1).
#include "WfMetaTestKinds.h"

#include <gtest/gtest.h>

using namespace wfmetatest;
using testsupport::LogCapture;

namespace {

struct Conversion {
    Converted converted;
    std::shared_ptr<CWfMetaElement> process;  // P1; empty when the conversion failed
    std::string error;                        // text of what was thrown
};

// Puts `process` into process_template.xml at its "<!--process-->" marker, so every test converts
// P1 next to the fixture's participants, scripts and the second process P2.
std::string DefinitionWith(const std::string& process)
{
    // The namespace is named because the one-argument DefinitionWith in this anonymous namespace
    // hides the three-argument one that the using-directive brings in. An unqualified call would
    // find only this overload and fail to compile.
    return wfmetatest::DefinitionWith("process_template.xml", "<!--process-->", process);
}

// Converts the definition with `process` in place, registers the template and
// runs the second pass.
Conversion ConvertWith(const std::string& process)
{
    // TryConvert catches what the conversion throws and reports it through `failed` and `error`,
    // so a failing definition does not end the test here.
    const Attempt attempt = TryConvert(DefinitionWith(process));
    // `process` starts null and stays null on failure, which lets each test stop with ASSERT_TRUE
    // and print `error`.
    Conversion result{attempt.converted, nullptr, attempt.error};
    // P1 is looked up under the converted template element only after a successful conversion.
    if (!attempt.failed)
        result.process = attempt.converted.extendData->FindElement("process", attempt.converted.element.get(), "P1");
    return result;
}

// Serializes the record and replaces generated values by placeholders through MaskIds and the
// conversion's extend data, so expectations can hold "<process:P1>", "<objid>" or "<date>" instead
// of new ids and times.
std::string Masked(const Conversion& conversion, const CJsonObject& record)
{
    return MaskIds(record.ToJson(), *conversion.converted.extendData);
}

// With the default attributes, Process("") gives <WorkflowProcess Id="P1"
// Name="Main"></WorkflowProcess>. Passing other attributes replaces the name as well, which is why
// the first test expects "name": "".
std::string Process(const std::string& children, const std::string& attributes = R"( Name="Main")")
{
    return R"(<WorkflowProcess Id="P1")" + attributes + ">" + children + "</WorkflowProcess>";
}

// The launch setting a process gets without a TriggerTimer: launch type 0, zero times and no unit.
const std::string kDefaultLaunch = R"("launch_setting": {"launch_type": 0, "start_time": "0001-01-01T00:00:00Z",
    "end_time": "0001-01-01T00:00:00Z", "internal_time": 0, "unit": ""})";

// Item 0 of "content" between the default launch setting and "access_level" "".
std::string Own(const std::string& members = "")
{
    // Own() gives {launch, "access_level": ""}, and Own(R"("unit": "D")") gives {launch, "unit":
    // "D", "access_level": ""}. The comma is added only when there are members.
    return "{" + kDefaultLaunch + (members.empty() ? "" : ", " + members) + R"(, "access_level": ""})";
}

// The event's Id names the script and its Name is "E_" plus that id. Each value becomes one
// ActualParameter in the given order, so Event("merge", {"a", "b"}) has "a" at position 1 and "b"
// at position 2.
std::string Event(const std::string& script, const std::vector<std::string>& values, const std::string& type = "OnStart")
{
    std::string xml = R"(<ObjectEvent Id=")" + script + R"(" Name="E_)" + script + R"(" Type=")" + type +
                      R"("><ActualParameters>)";
    for (const std::string& value : values) xml += "<ActualParameter>" + value + "</ActualParameter>";
    return xml + "</ActualParameters></ObjectEvent>";
}

// The link content each participant link gets in these tests: every flag false.
const std::string kClosedRelation = R"({"allow": false, "allow_agent": false, "default_performer": false,
    "must_allocate": false, "must_submit": false})";

// The only child-free case. Its "content" holds just the process's own item, and AccessLevel goes
// into that item rather than onto the record.
TEST(WfMetaProcess, AProcessWithoutChildrenHasItsIdsTheDefaultsAndTheCommonKeys)
{
    LogCapture log;
    const Conversion conversion = ConvertWith(Process("", R"( AccessLevel="PUBLIC")"));
    ASSERT_TRUE(conversion.process) << conversion.error;
    // The comparison is on compact JSON text, so the order of the record's keys is part of what is
    // checked.
    EXPECT_EQ(Masked(conversion, *conversion.process),
              Compact(R"({"__raw_id__": "<process:P1>", "__legacy_id__": "P1", "name": "", "id": "<process:P1>",
                          "content": [{)" + kDefaultLaunch + R"(, "access_level": "PUBLIC"}],
                          "element_type": "process", "__coupling_elements__": [], "__coupling_element_flag__": false,
                          "creation_date": "<date>"})"));
    EXPECT_TRUE(log.WithKey("errormsg").empty());
}

// In the header cases, priority 1 becomes 2, 2 becomes 1, 0 becomes 2 and 3 stays 3. Any other
// priority writes no "priority". A line break in the description or author is dropped while the
// spaces around it stay, so "Main\n            flow" becomes "Main            flow". ModifyFlag is
// copied as is, trailing space included. DynamicSecurity is read without regard to case, and an
// unknown value leaves an empty permission.
TEST(WfMetaProcess, HeadersSecurityDataFieldsAndTimerFillTheContent)
{
    struct Case {
        std::string label;
        std::string children;
        std::string own;         // item 0 of "content"
        std::string recordKeys;  // keys of the record between "content" and the common keys ("" for none)
    };
    // A data field gets index 1 only when its Id is in the last FormalParameters block that comes
    // before DataFields. That is why DF1 counts and the earlier block with X does not. In DF1 the
    // later Length of 8 replaces the earlier " +4x". Non-DataField children are skipped. A
    // TimeDate timer gives launch type 1, a TimeCycle gives type 2 with its text as
    // "internal_time", and other timer children keep the defaults.
    const std::vector<Case> cases = {
        {"process header: unit, priority, times; the description is the record's",
         R"(<ProcessHeader DurationUnit="D"><Description>Main
            flow</Description><Priority>1</Priority><ValidFrom>2024-01-01</ValidFrom><ValidTo>2030-12-31</ValidTo>
            <Other>x</Other></ProcessHeader>)",
         Own(R"("unit": "D", "priority": 2, "start_time": "2024-01-01", "end_time": "2030-12-31")"),
         R"("description": "Main            flow")"},
        {"header without a unit", "<ProcessHeader><Priority>2</Priority></ProcessHeader>",
         Own(R"("unit": "", "priority": 1)"), ""},
        {"priority 0", "<ProcessHeader><Priority>0</Priority></ProcessHeader>", Own(R"("unit": "", "priority": 2)"),
         ""},
        {"priority 3", "<ProcessHeader><Priority>3</Priority></ProcessHeader>", Own(R"("unit": "", "priority": 3)"),
         ""},
        {"another priority writes none", "<ProcessHeader><Priority>5</Priority></ProcessHeader>",
         Own(R"("unit": "")"), ""},
        {"author is the record's creator", "<RedefinableHeader><Author>\r\n designer</Author></RedefinableHeader>",
         Own(), R"("creator": " designer")"},
        {"modify flag unchanged", R"(<ModifyFlag Value="Yes "/>)", Own(R"("modify_flag": "Yes ")"), ""},
        {"dynamic security YES", R"(<DynamicSecurity Value="yes"/>)", Own(R"("permission": {"dynamic_flag": true})"),
         ""},
        {"dynamic security NO", R"(<DynamicSecurity Value="NO"/>)", Own(R"("permission": {"dynamic_flag": false})"),
         ""},
        {"dynamic security of another value: an empty permission", R"(<DynamicSecurity Value="MAYBE"/>)",
         Own(R"("permission": {})"), ""},
        {"data fields: a declared parameter gets index 1",
         R"(<FormalParameters><FormalParameter Id="X"/></FormalParameters>
            <FormalParameters><FormalParameter Id="DF1"/><Other Id="DF2"/></FormalParameters>
            <DataFields>
              <DataField Id="DF1" Name="amount"><BasicType Type="INTEGER"/><Length> +4x</Length>
                <InitialValue>0</InitialValue><Description>Amount</Description><Length>8</Length></DataField>
              <Other Id="DF9"/>
              <DataField Id="DF2" Name="note"><Length>200</Length></DataField>
            </DataFields>)",
         Own(R"("data_declarations": [
                  {"name": "amount", "type": "INTEGER", "length": 8, "initial_value": "0", "description": "Amount",
                   "index": 1},
                  {"name": "note", "type": "", "length": 200, "initial_value": "", "description": "", "index": 0}])"),
         ""},
        {"formal parameters after the data fields count for none",
         R"(<DataFields><DataField Id="DF1" Name="a"><Length>1</Length></DataField></DataFields>
            <FormalParameters><FormalParameter Id="DF1"/></FormalParameters>)",
         Own(R"("data_declarations": [{"name": "a", "type": "", "length": 1, "initial_value": "", "description": "",
                                       "index": 0}])"),
         ""},
        {"data fields without a field", "<DataFields><Other/></DataFields>", Own(R"("data_declarations": [])"), ""},
        {"timer by date",
         R"(<TriggerTimer><TimeDate EndTime="2024-12-31T00:00:00Z">2024-06-01T08:00:00Z</TimeDate></TriggerTimer>)",
         R"({"launch_setting": {"launch_type": 1, "start_time": "2024-06-01T08:00:00Z",
             "end_time": "2024-12-31T00:00:00Z", "internal_time": 0, "unit": ""}, "access_level": ""})",
         ""},
        {"timer by cycle",
         R"(<TriggerTimer><TimeCycle StartTime="s" EndTime="e" interval_type="day">30</TimeCycle><TimeDate/>
            </TriggerTimer>)",
         R"({"launch_setting": {"launch_type": 2, "start_time": "s", "end_time": "e", "internal_time": 30,
             "unit": "day"}, "access_level": ""})",
         ""},
        {"timer of another kind keeps the defaults", "<TriggerTimer><Other>30</Other></TriggerTimer>", Own(), ""},
    };
    // Each case converts a fresh definition with its own log capture, and SCOPED_TRACE names the
    // failing case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        const Conversion conversion = ConvertWith(Process(c.children));
        ASSERT_TRUE(conversion.process) << conversion.error;
        const std::string masked = Masked(conversion, *conversion.process);
        // The case's item is compacted inside an object, and substr then strips its outer braces.
        // For example {"content":[…]} becomes "content":[…], ready to be spliced between "id" and
        // the record keys.
        const std::string content = Compact(R"({"content": [)" + c.own + "]}");
        // `recordKeys` such as "description" or "creator" sit between "content" and "element_type"
        // in the record.
        const std::string expected =
            Compact(R"({"__raw_id__": "<process:P1>", "__legacy_id__": "P1", "name": "Main", "id": "<process:P1>", )" +
                    content.substr(1, content.size() - 2) + (c.recordKeys.empty() ? "" : ", " + c.recordKeys) +
                    R"(, "element_type": "process", "__coupling_elements__": [], "__coupling_element_flag__": false,
                        "creation_date": "<date>"})");
        EXPECT_EQ(masked, expected);
        EXPECT_TRUE(log.WithKey("errormsg").empty());
    }
}

// The link items of "content" (behind item 0), masked.
std::string LinksOf(const Conversion& conversion)
{
    // Item 0 of "content" is the process's own settings, so links start at index 1. They are
    // joined with commas, so both their order and their count are compared.
    std::string links;
    const auto items = GetJsonObjectList(*conversion.process, "content");
    for (size_t i = 1; i < items.size(); ++i) links += (links.empty() ? "" : ",") + Masked(conversion, *items[i]);
    return R"({"links":[)" + links + "]}";
}

// Links follow document order across both ObjectEvents blocks and the responsibles between them:
// event quoted, PT2, PT2, then event merge. The "Other" child under Responsibles is skipped.
TEST(WfMetaProcess, ResponsiblesAndEventsLinkInDocumentOrder)
{
    const Conversion conversion = ConvertWith(Process(
        "<ObjectEvents>" + Event("quoted", {"\"abc\"", "1"}) + "</ObjectEvents>" +
        R"(<RedefinableHeader><Responsibles><Responsible>PT2</Responsible><Responsible>PT3</Responsible>
            <Other>PT1</Other><Responsible>PT404</Responsible><Responsible>PT2</Responsible></Responsibles>
            </RedefinableHeader>)" +
        "<ObjectEvents>" + Event("merge", {"a", "b"}, "OnComplete") + "</ObjectEvents>"));
    ASSERT_TRUE(conversion.process) << conversion.error;
    // The system participant and an unknown id link nothing; the same
    // participant twice links twice.
    EXPECT_EQ(LinksOf(conversion),
              Compact(R"({"links": [{"element_type": "process_event", "objid": "<objid>", "roleb_objid": "<script:quoted>",
                           "linkcontent": {"type": "onstart", "actual_parameters": ["true", "abc"]}},
                          {"element_type": "process_participant", "objid": "<objid>",
                           "roleb_objid": "<participant:PT2>", "linkcontent": )" + kClosedRelation + R"(},
                          {"element_type": "process_participant", "objid": "<objid>",
                           "roleb_objid": "<participant:PT2>", "linkcontent": )" + kClosedRelation + R"(},
                          {"element_type": "process_event", "objid": "<objid>", "roleb_objid": "<script:merge>",
                           "linkcontent": {"type": "oncomplete", "actual_parameters": ["b"]}}]})"));
    const auto items = GetJsonObjectList(*conversion.process, "content");
    // Items 2 and 3 are the two PT2 links. Distinct objids show that a repeated participant gets a
    // new link each time rather than a shared one.
    EXPECT_NE(items[2]->GetStringValue("objid"), items[3]->GetStringValue("objid"));
}

// Each position pair of the script mapping moves an old parameter to a new position. STRING values
// lose one pair of quotes; BOOL values map "1" to "true" and "0" to "false", while any other value
// keeps the mapping's default "x". Pairs that land on one position are not merged, so for "merge"
// {"a|b", "b|c"} only "b|c" remains. The event type is written in lower case.
TEST(WfMetaProcess, EventParametersTranslateInPairOrderWithoutMerging)
{
    struct Case {
        std::string label;
        std::string event;
        std::string linkContent;
    };
    const std::vector<Case> cases = {
        {"STRING loses its quotes, BOOL from 1", Event("quoted", {"\"abc\"", "1"}),
         R"({"type": "onstart", "actual_parameters": ["true", "abc"]})"},
        {"BOOL from 0; two quotes become empty", Event("quoted", {"''", "0"}),
         R"({"type": "onstart", "actual_parameters": ["false", ""]})"},
        {"BOOL from another value keeps its default", Event("quoted", {"'a'", "yes"}),
         R"({"type": "onstart", "actual_parameters": ["x", "a"]})"},
        {"two pairs on one position: the later wins", Event("merge", {"a|b", "b|c"}),
         R"({"type": "onstart", "actual_parameters": ["b|c"]})"},
        // The pair strips once, the available transition once more.
        {"available transition after the conversions", Event("twice", {"\"'t1|t2'\""}),
         R"({"type": "onstart", "available_transition": ["t1|t2"], "actual_parameters": ["'t1|t2'", "'t1|t2'"]})"},
        {"available transition is one text, not split", Event("transitions", {"'t1|t2'"}),
         R"({"type": "onstart", "available_transition": ["t1|t2"], "actual_parameters": []})"},
        {"no available transition in the entry", Event("merge", {"a", "b"}, "ONSUBMIT"),
         R"({"type": "onsubmit", "actual_parameters": ["b"]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The "<Other/>" child is not an event, so exactly one link follows the own item, which
        // the ASSERT on two items relies on.
        const Conversion conversion = ConvertWith(Process("<ObjectEvents>" + c.event + "<Other/></ObjectEvents>"));
        ASSERT_TRUE(conversion.process) << conversion.error;
        const auto items = GetJsonObjectList(*conversion.process, "content");
        ASSERT_EQ(items.size(), 2u);
        // Only the link content is compared, because the objid changes on every run.
        EXPECT_EQ(GetJsonObject(*items[1], "linkcontent")->ToJson(), Compact(c.linkContent));
    }
}

TEST(WfMetaProcess, OnlyTheLastActivitiesAndTransitionsCountActivitiesFirst)
{
    // Gives A1 and A2 a single node coordinate each, so the activity copies can carry "ui_info".
    const std::string at = R"(<NodeGraphicsInfo><Coordinates><Coordinate XCoordinate="1" YCoordinate="1"/>
                              </Coordinates></NodeGraphicsInfo>)";
    // "Transitions" before "Activities" in the document: the transition still
    // finds its activities.
    const Conversion conversion = ConvertWith(Process(
        R"(<Transitions><Transition Id="T0" From="A0" To="A0"/></Transitions>
           <Transitions><Transition Id="T1" From="A1" To="A2"/><Other Id="T9"/></Transitions>
           <Activities><Activity Id="A0"/></Activities>
           <Activities><Activity Id="A1">)" +
        at + R"(<TransitionRestrictions><TransitionRestriction><Join Type="AND" JoinStrategy="1"/>
           </TransitionRestriction></TransitionRestrictions></Activity><Other Id="A8"/><Activity Id="A2">)" + at +
        "</Activity></Activities>"));
    ASSERT_TRUE(conversion.process) << conversion.error;
    const auto& extendData = conversion.converted.extendData;
    std::vector<std::string> activities;
    for (const auto& record : GetJsonObjectList(*conversion.process, "activities"))
        activities.push_back(record->GetStringValue("__legacy_id__"));
    EXPECT_EQ(activities, (std::vector<std::string>{"A1", "A2"}));
    std::vector<std::string> transitions;
    for (const auto& record : GetJsonObjectList(*conversion.process, "transitions"))
        transitions.push_back(record->GetStringValue("__legacy_id__"));
    EXPECT_EQ(transitions, std::vector<std::string>{"T1"});
    // A0 from the first Activities block is never registered in the extend data.
    EXPECT_EQ(extendData->FindElement("activity", conversion.process.get(), "A0"), nullptr);

    // The flagged join activity and every transition, as they stood after their first pass.
    std::vector<std::string> coupled;
    for (const auto& copy : GetJsonObjectList(*conversion.process, "__coupling_elements__"))
        coupled.push_back(copy->GetStringValue("element_type") + " " + copy->GetStringValue("__legacy_id__") + " " +
                          (copy->IsExist("ui_info") ? "with" : "without") + " anchors");
    EXPECT_EQ(coupled, (std::vector<std::string>{"activity A1 with anchors", "transition T1 without anchors"}));
    std::vector<std::string> keys;
    conversion.process->GetAllKey(keys);
    // "activities" and "transitions" sit between "content" and "element_type" in the process
    // record.
    EXPECT_EQ(keys, (std::vector<std::string>{"__raw_id__", "__legacy_id__", "name", "id", "content", "activities",
                                              "transitions", "element_type", "__coupling_elements__",
                                              "__coupling_element_flag__", "creation_date"}));
}

TEST(WfMetaProcess, FailuresAreLoggedWithTheirTextsOrThrownAsConversionErrors)
{
    struct Case {
        std::string label;
        std::string children;
        int32_t code;        // 0 for a standard conversion error
        std::string error;   // without the code suffix for logged failures
        std::string logged;  // the function that logs it; "" when unlogged
    };
    // Logged failures are thrown with GeneralFailure; the two JSON member failures carry their own
    // codes, and the std::stoi failures carry code 0.
    const int32_t fail = KELCode::GeneralFailure;
    // Wraps one event in its own ObjectEvents block.
    const auto events = [](const std::string& event) { return "<ObjectEvents>" + event + "</ObjectEvents>"; };
    // "2147483648" is one more than the largest 32-bit int, so std::stoi throws out_of_range,
    // while an empty Length or "daily" throws invalid_argument. B1 belongs to P2, so a transition
    // of P1 cannot find it. Position checks name the mapping key ("old", "new" or
    // "available_transition"), the 1-based position and the script key.
    const std::vector<Case> cases = {
        {"event without parameter list", events(R"(<ObjectEvent Id="quoted"/>)"), fail,
         "process ObjectEvent ActualParameters empty", "CWfMetaProcess::ParseEvents"},
        {"event of a script the template does not have", events(Event("S404", {"a"})), fail,
         "script not exist,id is S404", "CWfMetaProcess::ParseEvents"},
        {"timer without child", "<TriggerTimer/>", fail, "process TriggerTimer empty", "CWfMetaProcess::ParseTriggerTimer"},
        {"old position beyond the parameters", events(Event("quoted", {"'a'"})), fail,
         "script mapping position out of range,key is old,position is 2,script key is params.js_quoted",
         "CWfMetaProcess::ParseEvents"},
        {"new position beyond the parameters", events(Event("newbeyond", {"a"})), fail,
         "script mapping position out of range,key is new,position is 3,script key is bad.js_newbeyond",
         "CWfMetaProcess::ParseEvents"},
        {"STRING value of one character", events(Event("quoted", {"'", "1"})), fail,
         "script parameter has no quotes to remove,key is old,position is 1,script key is params.js_quoted",
         "CWfMetaProcess::ParseEvents"},
        {"empty STRING value", events(Event("quoted", {"", "1"})), fail,
         "script parameter has no quotes to remove,key is old,position is 1,script key is params.js_quoted",
         "CWfMetaProcess::ParseEvents"},
        {"available transition beyond the parameters", events(Event("alltransitions", {"'v'"})), fail,
         "script mapping position out of range,key is available_transition,position is 3,"
         "script key is params.js_alltransitions",
         "CWfMetaProcess::ParseEvents"},
        {"available transition 0", events(Event("availzero", {"a"})), fail,
         "script mapping position out of range,key is available_transition,position is 0,"
         "script key is bad.js_availzero",
         "CWfMetaProcess::ParseEvents"},
        {"available transition of one character", events(Event("transitions", {"t"})), fail,
         "script parameter has no quotes to remove,key is available_transition,position is 1,"
         "script key is params.js_transitions",
         "CWfMetaProcess::ParseEvents"},
        {"mapping entry without pairs", events(Event("notify", {"a"})), KELCode::JsonMemberNotExist,
         "json member [oldParameter2NewParameter] not exist!", ""},
        {"data field without length", R"(<DataFields><DataField Id="D" Name="d"/></DataFields>)", 0,
         "invalid stoi argument", ""},
        {"length out of range", R"(<DataFields><DataField Id="D"><Length>2147483648</Length></DataField></DataFields>)",
         0, "stoi argument out of range", ""},
        {"cycle without digits", R"(<TriggerTimer><TimeCycle>daily</TimeCycle></TriggerTimer>)", 0,
         "invalid stoi argument", ""},
        {"a transition whose activity is in another process",
         R"(<Transitions><Transition Id="T1" From="B1" To="B1"/></Transitions>)", fail,
         "transition  from activity not exist,activity id is  >>B1", "CWfMetaTransition::CreateFromXmlNode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        // ExpectFailure compares the thrown code and text and, when `logged` is set, the entry
        // logged by that function.
        ExpectFailure(TryConvert(DefinitionWith(Process(c.children))), log, c.code, c.error, c.logged);
    }
}

TEST(WfMetaProcess, MappingEntryNamedByTheEventMustExist)
{
    // The scripts convert with the whole mapping; the process then meets one
    // whose entry is gone.
    const Conversion definition = ConvertWith(Process(""));
    ASSERT_TRUE(definition.process) << definition.error;
    const auto& extendData = definition.converted.extendData;
    // A fresh copy of the mapping from the fixture file replaces the one used for the first
    // conversion, with the merge entry turned into a plain string.
    auto mapping = JsonOfFile(Fixture("Mapping.json"));
    mapping->SetStringValue("params.js_merge", "no longer an object");
    extendData->SetScriptMappingInfo(mapping);

    LogCapture log;
    // A process object is taken through the template's "processes" list, so CreateFromXmlNode can
    // run alone against the altered mapping.
    std::unique_ptr<CWfMetaProcess> process =
        AllocateObjectListValueUniquePtr<CWfMetaProcess>(*definition.converted.element, "processes");
    // CodeOf runs the call and returns the code it throws.
    const int32_t code = testsupport::CodeOf([&] {
        process->CreateFromXmlNode(definition.converted.element.get(), extendData,
                                   RootOf(Process("<ObjectEvents>" + Event("merge", {"a"}) + "</ObjectEvents>")),
                                   false);
    });
    EXPECT_EQ(code, KELCode::GeneralFailure);
    // The message joins "name is" and the event name "E_merge" without a space.
    EXPECT_TRUE(
        log.Has("CWfMetaProcess::ParseEvents", "script mapping info is not exist,name isE_merge" + kGeneralFailure));

    // Taken before the events are walked, so an empty node needs it too.
    extendData->SetScriptMappingInfo(nullptr);
    EXPECT_EQ(testsupport::CodeOf([&] {
                  process->CreateFromXmlNode(definition.converted.element.get(), extendData,
                                             RootOf(Process("<ObjectEvents/>")), false);
              }),
              KELCode::GeneralFailure);
    EXPECT_TRUE(log.Has("CWfMetaTemplateExtendData::GetScriptMappingInfo", "script info is nullptr" + kGeneralFailure));
}

}  // namespace
