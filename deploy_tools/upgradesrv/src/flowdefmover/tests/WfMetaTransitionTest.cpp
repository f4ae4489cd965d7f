// Transitions of the old definitions converted into transition records, both
// passes, inside process P1 of tests/fixtures/flowdef/process_template.xml.
#include "WfMetaTestKinds.h"

#include <gtest/gtest.h>

using namespace wfmetatest;
using testsupport::LogCapture;

namespace {

const std::string kGeneralFailure = "<hr=0xA4C00001>";

struct Conversion {
    Converted converted;
    std::shared_ptr<CWfMetaElement> process;     // P1
    std::shared_ptr<CWfMetaElement> transition;  // T1; empty when the conversion failed
    Attempt attempt;
};

// Builds an activity with one coordinate pair. With the defaults, A1 and A2 both sit at (100,300),
// so a default transition meets the "same point" anchor rule and gets sourceAnchor 0 and
// targetAnchor 2, as the first test expects.
std::string Activity(const std::string& id, const std::string& x = "100", const std::string& y = "300")
{
    return R"(<Activity Id=")" + id + R"("><NodeGraphicsInfo><Coordinates><Coordinate XCoordinate=")" + x +
           R"(" YCoordinate=")" + y + R"("/></Coordinates></NodeGraphicsInfo></Activity>)";
}

// Process P1 with activities A1 and A2 (and A3 without coordinates) and the transitions.
std::string Process(const std::string& transitions, const std::string& activities = Activity("A1") + Activity("A2"))
{
    // A3 is always appended without NodeGraphicsInfo, even when the caller replaces A1 and A2. A
    // transition that touches A3 therefore reaches the second pass with an end that has no
    // ui_info.
    return R"(<WorkflowProcess Id="P1"><Activities>)" + activities +
           R"(<Activity Id="A3"/></Activities><Transitions>)" + transitions + "</Transitions></WorkflowProcess>";
}

std::string Transition(const std::string& children, const std::string& from = "A1", const std::string& to = "A2")
{
    // Every transition has Id T1 and Name "Agree", which is what ConvertWith looks up. Passing an
    // unknown From or To id, such as A404, makes the conversion fail in CreateFromXmlNode.
    return R"(<Transition Id="T1" Name="Agree" From=")" + from + R"(" To=")" + to + R"(">)" + children +
           "</Transition>";
}

// Wraps the process in process_template.xml and converts it through TryConvert. The optional
// callback is passed on so a test can edit the records between the two passes.
Conversion ConvertWith(const std::string& process,
                       const std::function<void(const Converted&)>& beforeSecondPass = nullptr)
{
    Conversion result;
    result.attempt =
        TryConvert(DefinitionWith("process_template.xml", "<!--process-->", process), true, beforeSecondPass);
    // The converted pair is copied out before any lookup, so the tests can still read extendData
    // and activity records when the attempt failed.
    const auto& [element, extendData] = result.attempt.converted;
    result.converted = result.attempt.converted;
    // The process is searched even after a failure, so a test can check what the first pass left
    // on its activities.
    result.process = extendData->FindElement("process", element.get(), "P1");
    // A failed attempt leaves transition empty. The ASSERT_TRUE(conversion.transition) checks rely
    // on this and then print attempt.error.
    if (!result.attempt.failed && result.process)
        result.transition = extendData->FindElement("transition", result.process.get(), "T1");
    return result;
}

std::string Masked(const Conversion& conversion, const CJsonObject& record)
{
    // MaskIds rewrites generated ids and dates in the serialized record into placeholders such as
    // <transition:P1/T1>, <objid> and <date>, so the expectations stay fixed from run to run.
    return MaskIds(record.ToJson(), *conversion.converted.extendData);
}

// The link from a transition to its process P1 is the last item of every transition's content,
// with all five flags false.
const std::string kProcessLink = R"({"element_type": "transition_process", "objid": "<objid>",
    "roleb_objid": "<process:P1>", "linkcontent": {"allow": false, "allow_agent": false, "default_performer": false,
    "must_allocate": false, "must_submit": false}})";

TEST(WfMetaTransition, ATransitionWithoutChildrenTiesItsActivitiesAndItsProcess)
{
    LogCapture log;
    const Conversion conversion = ConvertWith(Process(Transition("")));
    ASSERT_TRUE(conversion.transition) << conversion.attempt.error;
    // With no children, item 0 of content is an empty object and no description key is written.
    EXPECT_EQ(Masked(conversion, *conversion.transition),
              Compact(R"({"__raw_id__": "<transition:P1/T1>", "content": [{}, )" + kProcessLink + R"(],
                          "name": "Agree", "id": "<transition:P1/T1>", "__legacy_id__": "T1",
                          "__from_activity_id__": "A1", "__to_activity_id__": "A2",
                          "from_activity_id": "<activity:P1/A1>", "to_activity_id": "<activity:P1/A2>",
                          "element_type": "transition", "__coupling_elements__": [],
                          "__coupling_element_flag__": true, "creation_date": "<date>",
                          "ui_info": {"sourceAnchor": 0, "targetAnchor": 2}})"));
    // The second pass links the source activity, with the transition's own id.
    const auto a1 = conversion.converted.extendData->FindElement("activity", conversion.process.get(), "A1");
    // The second pass appends this link to the source activity's content. Its objid is the
    // transition's own masked id and its roleb_objid is the target activity.
    EXPECT_EQ(Masked(conversion, *GetJsonObjectList(*a1, "content").back()),
              Compact(R"({"element_type": "transition", "objid": "<transition:P1/T1>",
                          "roleb_objid": "<activity:P1/A2>"})"));
    const auto a2 = conversion.converted.extendData->FindElement("activity", conversion.process.get(), "A2");
    // The target activity gains no transition link: its last item is still its process link.
    EXPECT_EQ(GetJsonObjectList(*a2, "content").back()->GetStringValue("element_type"), "activity_process");
    EXPECT_TRUE(log.WithKey("errormsg").empty());
}

TEST(WfMetaTransition, ConditionsWriteTheTransferConditionKeysTheyHave)
{
    // A condition child fills item 0 of content, and the process link stays last. An empty
    // description means the record must have no description key.
    struct Case {
        std::string label;
        std::string children;
        std::string own;  // item 0 of "content"
        std::string description;
    };
    // A script condition whose Id "quoted" picks a script mapping entry. It is reused on its own
    // and also followed by an empty Condition, to show that a later child keeps the expression
    // written earlier.
    const std::string quoted = R"(<ConditionApplication Condition="approved == 1" Id="quoted"><P><V>"ab"</V><V>1</V></P>
                                  </ConditionApplication>)";
    // condition_type is 1 for a Condition with an Xpression, 0 for one without, and 2 for a
    // ConditionApplication. In "vote&#10;== 1" the line break is dropped, giving "vote== 1".
    // Unknown children such as Other and Unknown are ignored.
    const std::vector<Case> cases = {
        {"plain condition", R"(<Condition Type="CONDITION"><Xpression>vote&#10;== 1</Xpression><Other/></Condition>)",
         R"({"transfer_condition": {"transfer_type": "CONDITION", "condition_type": 1, "expression": "vote== 1"}})",
         ""},
        {"empty condition", R"(<Condition Type="OTHERWISE"/>)",
         R"({"transfer_condition": {"transfer_type": "OTHERWISE", "condition_type": 0}})", ""},
        {"condition without type", "<Condition/>",
         R"({"transfer_condition": {"transfer_type": "", "condition_type": 0}})", ""},
        {"condition by script", quoted,
         R"({"transfer_condition": {"transfer_type": "CONDITION", "condition_type": 2, "expression": "approved == 1"}})",
         ""},
        // The empty condition writes no expression: the script's stays.
        {"a later empty condition leaves the expression", quoted + R"(<Condition Type="OTHERWISE"/>)",
         R"({"transfer_condition": {"transfer_type": "OTHERWISE", "condition_type": 0, "expression": "approved == 1"}})",
         ""},
        {"description, connector and object events change nothing else",
         R"(<ConnectorGraphicsInfo><Point/></ConnectorGraphicsInfo><Description>Agreed
            </Description><ObjectEvents><ObjectEvent Id="quoted"><P><V>x</V></P></ObjectEvent><Other/>
            </ObjectEvents><Unknown/>)",
         "{}", R"("description": "Agreed            ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        const Conversion conversion = ConvertWith(Process(Transition(c.children)));
        ASSERT_TRUE(conversion.transition) << conversion.attempt.error;
        const auto content = GetJsonObjectList(*conversion.transition, "content");
        EXPECT_EQ(content.front()->ToJson(), Compact(c.own));
        EXPECT_EQ(content.back()->GetStringValue("element_type"), "transition_process");
        if (c.description.empty()) {
            EXPECT_FALSE(conversion.transition->IsExist("description"));
        } else {
            // The actual description is wrapped as a JSON member so that Compact on the
            // expectation gives comparable text. In the last case the line break after "Agreed" is
            // dropped and the following indentation is kept.
            EXPECT_EQ(R"({"description":")" + conversion.transition->GetStringValue("description") + "\"}",
                      Compact("{" + c.description + "}"));
        }
        EXPECT_TRUE(log.WithKey("errormsg").empty());
    }
}

TEST(WfMetaTransition, ScriptConditionParametersTranslateThroughTheMapping)
{
    // script is the ConditionApplication Id, which selects the mapping entry. values become the
    // <V> items in order, and linkContent is the expected linkcontent of the transition_event
    // link.
    struct Case {
        std::string label;
        std::string script;
        std::vector<std::string> values;
        std::string linkContent;
    };
    // With "quoted", old position 1 (a STRING) moves to new position 2 and old position 2 (a BOOL)
    // moves to new position 1. So ["\"ab\"", "1"] gives ["true", "ab"], and a BOOL value of 2
    // gives "x". With "twice", one value fills both new positions after only its outer double
    // quotes are removed. available_transition then also loses the inner single quotes:
    // "\"'t1|t2'\"" becomes "t1|t2".
    const std::vector<Case> cases = {
        {"STRING loses its quotes, BOOL from 1", "quoted", {"\"ab\"", "1"},
         R"({"type": "", "actual_parameters": ["true", "ab"]})"},
        {"BOOL from 0", "quoted", {"'a'", "0"}, R"({"type": "", "actual_parameters": ["false", "a"]})"},
        {"an empty STRING stays empty", "quoted", {"", "2"}, R"({"type": "", "actual_parameters": ["x", ""]})"},
        {"two pairs on one position: the later wins", "merge", {"a", "b"},
         R"({"type": "", "actual_parameters": ["b"]})"},
        {"available transition after the conversions", "twice", {"\"'t1|t2'\""},
         R"({"type": "", "available_transition": ["t1|t2"], "actual_parameters": ["'t1|t2'", "'t1|t2'"]})"},
        {"an empty available transition writes none", "transitions", {""},
         R"({"type": "", "actual_parameters": []})"},
        {"two quotes: an empty available transition", "transitions", {"''"},
         R"({"type": "", "available_transition": [""], "actual_parameters": []})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string list;
        for (const std::string& value : c.values) list += "<V>" + value + "</V>";
        const Conversion conversion = ConvertWith(Process(Transition(
            R"(<ConditionApplication Condition="c" Id=")" + c.script + R"("><List>)" + list +
            "</List></ConditionApplication>")));
        ASSERT_TRUE(conversion.transition) << conversion.attempt.error;
        const auto content = GetJsonObjectList(*conversion.transition, "content");
        // Content holds the own transfer condition, then the transition_event link, then the
        // process link.
        ASSERT_EQ(content.size(), 3u);
        EXPECT_EQ(Masked(conversion, *content[1]),
                  Compact(R"({"element_type": "transition_event", "objid": "<objid>", "roleb_objid": "<script:)" +
                          c.script + R"(>", "linkcontent": )" + c.linkContent + "}"));
    }
}

TEST(WfMetaTransition, AnchorsFaceTheFartherDirection)
{
    // From the expectations, anchor 0 faces up, 1 right, 2 down and 3 left, with y growing
    // downward. The target anchor is always the opposite side of the source anchor.
    struct Case {
        std::string label;
        std::string source;  // "x,y"
        std::string target;
        int64_t sourceAnchor;
        int64_t targetAnchor;
    };
    // The larger of |dx| and |dy| picks the axis, and a tie goes vertical. For example, (100,100)
    // to (400,120) has dx 300 and dy 20, so the anchors are 1 and 3. (0,0) to (10,10) ties and the
    // target is lower, so they are 2 and 0. A zero distance counts as "target above" and gives 0
    // and 2.
    const std::vector<Case> cases = {
        {"target to the right", "100,100", "400,120", 1, 3},
        {"target to the left", "400,100", "100,120", 3, 1},
        {"target above", "100,300", "120,100", 0, 2},
        {"target below", "100,100", "120,300", 2, 0},
        {"same point", "100,100", "100,100", 0, 2},
        {"equal distances: vertical", "0,0", "10,10", 2, 0},
        {"equal distances, target up and left", "10,10", "0,0", 0, 2},
    };
    // Splits "x,y" at the comma into the two coordinate attributes of the activity.
    const auto point = [](const std::string& id, const std::string& xy) {
        const size_t comma = xy.find(',');
        return Activity(id, xy.substr(0, comma), xy.substr(comma + 1));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Conversion conversion =
            ConvertWith(Process(Transition(""), point("A1", c.source) + point("A2", c.target)));
        ASSERT_TRUE(conversion.transition) << conversion.attempt.error;
        const auto uiInfo = GetJsonObject(*conversion.transition, "ui_info");
        EXPECT_EQ(uiInfo->GetInt64Value("sourceAnchor"), c.sourceAnchor);
        EXPECT_EQ(uiInfo->GetInt64Value("targetAnchor"), c.targetAnchor);
    }
}

TEST(WfMetaTransition, FailuresAreLoggedWithTheirTextsOrThrownByTheJsonAccessors)
{
    // Failures the conversion logs carry the operation in logged, and their error text excludes
    // the code suffix. Failures thrown by the JSON accessors have an empty logged and the
    // JsonMemberNotExist code.
    struct Case {
        std::string label;
        std::string process;
        int32_t code;
        std::string error;   // without the code suffix for logged failures
        std::string logged;  // "CWfMetaTransition::" + operation; "" when unlogged
    };
    const int32_t fail = KELCode::GeneralFailure;
    // Builds T1 with a script condition named script, whose parameter list holds the given <V>
    // items.
    const auto application = [](const std::string& script, const std::string& values) {
        return Transition(R"(<ConditionApplication Condition="c" Id=")" + script + R"("><L>)" + values +
                          "</L></ConditionApplication>");
    };
    // A single "'" cannot lose a pair of quotes, so a STRING or available-transition value of one
    // character fails. "quoted" reads old position 2, so one value is out of range. The "notify"
    // mapping entry lacks oldParameter2NewParameter, and the accessor throws without a log entry.
    // A3 has no coordinates, so either end at A3 fails on ui_info in the second pass.
    const std::vector<Case> cases = {
        {"no source activity", Process(Transition("", "A404")), fail,
         "transition  from activity not exist,activity id is  >>A404", "CreateFromXmlNode"},
        {"no target activity", Process(Transition("", "A1", "A404")), fail,
         "transition  to activity not exist,activity id is  >>A404", "CreateFromXmlNode"},
        {"an activity of another process", Process(Transition("", "A1", "B1")), fail,
         "transition  to activity not exist,activity id is  >>B1", "CreateFromXmlNode"},
        {"object event without child",
         Process(Transition(R"(<ObjectEvents><ObjectEvent Id="quoted"><P/></ObjectEvent><ObjectEvent/>
                               </ObjectEvents>)")),
         fail, "transition ObjectEvent ActualParameters empty", "ParseEvent"},
        {"script condition without parameter list",
         Process(Transition(R"(<ConditionApplication Condition="c" Id="quoted"/>)")), fail,
         "transition ConditionApplication ActualParameters empty", "ParseConditionApplication"},
        // Without its script the condition cannot be computed.
        {"script condition naming no script", Process(application("S404", "<V>a</V>")), fail,
         "script not exist,id is S404", "OldParamsToNew"},
        {"old position beyond the parameters", Process(application("quoted", "<V>'a'</V>")), fail,
         "script mapping position out of range,key is old,position is 2,script key is params.js_quoted",
         "OldParamsToNew"},
        {"new position beyond the parameters", Process(application("newbeyond", "<V>a</V>")), fail,
         "script mapping position out of range,key is new,position is 3,script key is bad.js_newbeyond",
         "OldParamsToNew"},
        {"STRING value of one character", Process(application("quoted", "<V>'</V><V>1</V>")), fail,
         "script parameter has no quotes to remove,key is old,position is 1,script key is params.js_quoted",
         "OldParamsToNew"},
        {"available transition beyond the parameters", Process(application("alltransitions", "<V>'v'</V>")), fail,
         "script mapping position out of range,key is available_transition,position is 3,"
         "script key is params.js_alltransitions",
         "OldParamsToNew"},
        {"available transition of one character", Process(application("transitions", "<V>t</V>")), fail,
         "script parameter has no quotes to remove,key is available_transition,position is 1,"
         "script key is params.js_transitions",
         "OldParamsToNew"},
        {"mapping entry without pairs", Process(application("notify", "<V>a</V>")), KELCode::JsonMemberNotExist,
         "json member [oldParameter2NewParameter] not exist!", ""},
        // The second pass needs the coordinates of both ends.
        {"source without coordinates", Process(Transition("", "A3", "A2")), KELCode::JsonMemberNotExist,
         "json member [ui_info] not exist!", ""},
        {"target without coordinates", Process(Transition("", "A1", "A3")), KELCode::JsonMemberNotExist,
         "json member [ui_info] not exist!", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        // An empty operation is passed when no log entry is expected for the failure.
        ExpectFailure(ConvertWith(c.process).attempt, log, c.code, c.error,
                      c.logged.empty() ? "" : "CWfMetaTransition::" + c.logged);
    }
}

TEST(WfMetaTransition, SecondPassFailsWithoutItsActivitiesAndNeedsTheMappingForScripts)
{
    LogCapture log;
    // An activity id changed after the first pass: nothing is written.
    const Conversion conversion = ConvertWith(Process(Transition("")), [](const Converted& c) {
        const auto process = c.extendData->FindElement("process", c.element.get(), "P1");
        c.extendData->FindElement("transition", process.get(), "T1")->SetStringValue("__to_activity_id__", "A404");
    });
    EXPECT_EQ(conversion.attempt.code, KELCode::GeneralFailure);
    EXPECT_TRUE(log.Has("CWfMetaTransition::FillCouplingData", "from or to activity not exist" + kGeneralFailure));
    const auto a1 = conversion.converted.extendData->FindElement("activity", conversion.process.get(), "A1");
    // The failed second pass left A1 without a transition link: its last item is still its process
    // link.
    EXPECT_EQ(GetJsonObjectList(*a1, "content").back()->GetStringValue("element_type"), "activity_process");

    // Without the script mapping a script condition cannot be converted.
    auto [element, extendData] = NewTemplate();
    // This extend data receives the template and the organization middle table but no script
    // mapping. Converting a ConditionApplication then fails in GetScriptMappingInfo.
    auto withoutMapping = std::make_shared<CWfMetaTemplateExtendData>();
    withoutMapping->SetTemplate(element);
    withoutMapping->SetMidTable("organization", extendData->GetMidTable("organization"));
    const std::string xml = "<Package><WorkflowProcesses>" +
                            Process(Transition(R"(<ConditionApplication Id="x"><L/></ConditionApplication>)")) +
                            "</WorkflowProcesses></Package>";
    // Structured bindings cannot be captured by a C++17 lambda, so element is captured through an
    // init-capture.
    EXPECT_EQ(testsupport::CodeOf([&, &element = element] {
                  element->CreateFromXmlNode(nullptr, withoutMapping, RootOf(xml), false);
              }),
              KELCode::GeneralFailure);
    EXPECT_TRUE(log.Has("CWfMetaTemplateExtendData::GetScriptMappingInfo", "script info is nullptr" + kGeneralFailure));
}

}  // namespace
