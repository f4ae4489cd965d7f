// The template element: the root record of a converted definition, its ids,
// its header and classification, the order of its children and its failures.
#include "WfMetaTestKinds.h"

#include <gtest/gtest.h>

using namespace wfmetatest;
using testsupport::CodeOf;
using testsupport::LogCapture;

namespace {

// The endings expected on failure texts under the generic code and under the flow-def conversion
// code.
const std::string kGeneralFailure = "<hr=0xA4C00001>";
const std::string kConversionFailure = "<hr=0xA4C00000>";

// One HUMAN participant, giving a package something in its participants group that converts.
const std::string kParticipants =
    R"(<Participants><Participant Id="PT1" Name="7"><ParticipantType Type="HUMAN"/></Participant></Participants>)";
// One application naming a script file and function, which becomes an entry of the template's
// "scripts".
const std::string kApplications = R"(<Applications><Application Id="S1"><Type><R><l>notify.js</l><n>send</n></R>
                                     </Type></Application></Applications>)";

// Returns a record's keys in the order GetAllKey yields them; the tests compare that order
// directly.
std::vector<std::string> Keys(const CJsonObject& record)
{
    std::vector<std::string> keys;
    record.GetAllKey(keys);
    return keys;
}

// Appends the keys written after a template's own keys: type, coupling elements, coupling flag and
// creation date.
std::vector<std::string> WithCommonKeys(std::vector<std::string> keys)
{
    for (const char* key : {"element_type", "__coupling_elements__", "__coupling_element_flag__", "creation_date"})
        keys.push_back(key);
    return keys;
}

TEST(WfMetaTemplate, ChildrenInDocumentOrderProcessesLast)
{
    // The processes come first in the XML, yet "processes" is written last, and the process can
    // still see the participant.
    const Converted converted = Convert(RootOf(R"(<Package Name="Review">
        <WorkflowProcesses><WorkflowProcess Id="P1"/></WorkflowProcesses>
        <RedefinableHeader><Author>admin</Author><version>2.1</version></RedefinableHeader>)" +
                                               kApplications + "<Other/>" + kParticipants + "</Package>"),
                                        false);
    // The ids and name come first, then the header's content and creator, then scripts and
    // participants in document order, and processes last. <Other/> writes nothing.
    EXPECT_EQ(Keys(*converted.element),
              WithCommonKeys({"__raw_id__", "name", "id", "__legacy_id__", "content", "creator", "scripts",
                              "participants", "processes"}));
    EXPECT_EQ(converted.element->GetStringValue("name"), "Review");
    // With no classification info, classification and use_type fall back to "normal". State is 0,
    // used is 1, and version comes from the header.
    EXPECT_EQ(converted.element->GetStringValue("content"),
              Compact(R"({"classification": "normal", "use_type": "normal", "state": 0, "used": 1,
                          "version": "2.1"})"));
    EXPECT_EQ(converted.element->GetStringValue("creator"), "admin");
    EXPECT_EQ(converted.element->GetStringValue("element_type"), "template");
    // The process found the participant although it came later in the document.
    EXPECT_EQ(converted.extendData->GetElements("participant").size(), 1u);
    EXPECT_EQ(converted.extendData->GetElements("process").size(), 1u);
}

TEST(WfMetaTemplate, AbsentGroupsWriteNoKeys)
{
    struct Case {
        std::string label;
        std::string children;
        std::vector<std::string> keys;
    };
    // Empty or unsupported groups (a SYSTEM participant, an application with an unknown child, an
    // empty WorkflowProcesses) add no keys. A header adds content and creator even when it has
    // neither version nor author.
    const std::vector<Case> cases = {
        {"nothing", "", {"__raw_id__", "name", "id", "__legacy_id__"}},
        {"empty groups; an unsupported participant",
         R"(<Participants><Participant Id="S" Name="1"><ParticipantType Type="SYSTEM"/></Participant></Participants>
            <Applications><Other/></Applications><WorkflowProcesses/>)",
         {"__raw_id__", "name", "id", "__legacy_id__"}},
        {"header without version and author", "<RedefinableHeader><Other/></RedefinableHeader>",
         {"__raw_id__", "name", "id", "__legacy_id__", "content", "creator"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Converted converted = Convert(RootOf("<Package>" + c.children + "</Package>"), false);
        EXPECT_EQ(Keys(*converted.element), WithCommonKeys(c.keys));
        // Without a Name attribute, "name" is still written, as an empty string.
        EXPECT_EQ(converted.element->GetStringValue("name"), "");
    }
    // With two version elements the later one wins ("2"), and unknown header children are ignored.
    const Converted header = Convert(RootOf(R"(<Package><RedefinableHeader><version>1</version><Author>a</Author>
        <version>2</version><Other>x</Other></RedefinableHeader></Package>)"), false);
    EXPECT_EQ(GetJsonObject(*header.element, "content")->GetStringValue("version"), "2");
    const Converted noHeader = Convert(RootOf("<Package/>"), false);
    // Without a header, no content is written, so no classification is set.
    EXPECT_EQ(noHeader.element->GetClassification(), "");
    const Converted plainHeader = Convert(RootOf("<Package><RedefinableHeader/></Package>"), false);
    // An empty header still writes version and creator, both as empty strings.
    EXPECT_EQ(GetJsonObject(*plainHeader.element, "content")->GetStringValue("version"), "");
    EXPECT_EQ(plainHeader.element->GetStringValue("creator"), "");
}

TEST(WfMetaTemplate, OneNewIdForTheTemplateAnInstanceHasItsOwn)
{
    const std::string xml = "<Package>" + kParticipants + "</Package>";
    const Converted first = Convert(RootOf(xml), false);
    const Converted second = Convert(RootOf(xml), false);
    const Converted instance = Convert(RootOf(xml), true);
    // For template and instance alike, "id" and "__legacy_id__" both hold the new raw id.
    for (const Converted* c : {&first, &second, &instance}) {
        EXPECT_FALSE(c->element->GetRawId().empty());
        EXPECT_EQ(c->element->GetStringValue("id"), c->element->GetRawId());
        EXPECT_EQ(c->element->GetLegacyId(), c->element->GetRawId());
    }
    // The same XML converted twice gets two different new ids.
    EXPECT_NE(first.element->GetRawId(), second.element->GetRawId());
    EXPECT_NE(first.element->GetRawId(), instance.element->GetRawId());

    EXPECT_EQ(instance.element->GetStringValue("element_type"), "templateins");
    EXPECT_TRUE(instance.element->IsInstance());
    // Everything below an instance converts as part of an instance.
    EXPECT_TRUE(instance.extendData->GetElements("participant").begin()->second->IsInstance());
    // The instance flag reaches the children: the instance's participant is an instance and
    // carries the coupling flag, while the template's participant does not.
    EXPECT_TRUE(instance.extendData->GetElements("participant").begin()->second->GetCouplingElementFlag());
    EXPECT_FALSE(first.extendData->GetElements("participant").begin()->second->GetCouplingElementFlag());

    // A template always gets a new id; an instance keeps one its record has.
    auto [kept, extendData] = NewTemplate();
    kept->SetStringValue("__raw_id__", "given");
    // An instance keeps the raw id already in its record.
    kept->CreateFromXmlNode(nullptr, extendData, RootOf("<Package/>"), true);
    EXPECT_EQ(kept->GetRawId(), "given");
    auto [renewed, otherData] = NewTemplate();
    renewed->SetStringValue("__raw_id__", "given");
    // A template replaces a preset raw id with a new one.
    renewed->CreateFromXmlNode(nullptr, otherData, RootOf("<Package/>"), false);
    EXPECT_NE(renewed->GetRawId(), "given");
    // SetElementType reads the instance flag when it is called, so setting the flag first yields
    // "templateins".
    renewed->SetInstanceFlag(true);
    renewed->SetElementType();
    EXPECT_EQ(renewed->GetElementType(), "templateins");
}

TEST(WfMetaTemplate, ClassificationByTheTemplatesIdOrTheInstancesSourceTemplate)
{
    struct Case {
        std::string label;
        bool isInstance;
        std::string sourceTemplateId;  // of the instance record
        std::string classification;    // the file's text; "" for none
        std::string expected;          // "classification/use_type"
    };
    // Classification entries are keyed by an object id written as text; entry 700 stands for an
    // instance's source template.
    const std::string file = R"({"501": {"object_id": 501, "classification": "change", "use_type": "ecn"},
                                 "700": {"classification": "doc", "use_type": "release"}})";
    // A member with neither key gives empty strings, not the "normal" defaults. An instance looks
    // up its record's source_template_id (700), never its own object id 501, and gets the defaults
    // when that id is absent.
    const std::vector<Case> cases = {
        {"no classification file", false, "", "", "normal/normal"},
        {"the template's own id", false, "", file, "change/ecn"},
        {"no member for the id", false, "", R"({"502": {"classification": "x", "use_type": "y"}})", "normal/normal"},
        {"a member without the keys", false, "", R"({"501": {}})", "/"},
        // The instance's own 2024 id (501) is not used.
        {"an instance takes its template's", true, "700", file, "doc/release"},
        {"an instance without source template", true, "", file, "normal/normal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto [element, extendData] = NewTemplate();
        // The owner is a copy, so the instance cases change its class id and source id and then
        // set it back.
        auto owner = extendData->GetEntityOwner();
        if (c.isInstance) {
            owner->SetClassID(2464);
            if (!c.sourceTemplateId.empty()) owner->SetStringValue("source_template_id", c.sourceTemplateId);
            extendData->SetEntityOwner(owner);
        }
        if (!c.classification.empty()) extendData->SetClassificationInfo(JsonOf(c.classification));
        // The empty header makes the conversion write content, which is where the classification
        // is looked up.
        element->CreateFromXmlNode(nullptr, extendData, RootOf("<Package><RedefinableHeader/></Package>"),
                                   c.isInstance);
        EXPECT_EQ(element->GetClassification() + "/" + element->GetUseType(), c.expected);
    }

    auto [element, extendData] = NewTemplate();
    // The member for 501 is a string rather than an object, so reading its keys fails.
    extendData->SetClassificationInfo(JsonOf(R"({"501": "change"})"));
    std::string error;
    EXPECT_EQ(CodeOf([&, &element = element, &extendData = extendData] {
                  element->CreateFromXmlNode(nullptr, extendData, RootOf("<Package><RedefinableHeader/></Package>"),
                                             false);
              }, &error),
              KELCode::JsonMemberTypeMismatch);
    // This error comes from the JSON access itself, so it has no failure-code ending.
    EXPECT_EQ(error, "json member [501] is not Object!");
}

TEST(WfMetaTemplate, OnlyTheLastWorkflowProcessesConverts)
{
    const Converted converted = Convert(RootOf(R"(<Package>
        <WorkflowProcesses><WorkflowProcess Id="P1"/><WorkflowProcess Id="P2"/></WorkflowProcesses>
        <WorkflowProcesses><WorkflowProcess Id="P3"/></WorkflowProcesses></Package>)"), false);
    // A later WorkflowProcesses group replaces an earlier one, so P1 and P2 are neither written
    // nor registered.
    const auto processes = GetJsonObjectList(*converted.element, "processes");
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_EQ(processes[0]->GetStringValue("__legacy_id__"), "P3");
    EXPECT_EQ(converted.extendData->GetElements("process").size(), 1u);
}

TEST(WfMetaTemplate, FailuresAreLoggedAndThrown)
{
    struct Case {
        std::string label;
        std::string children;
        int32_t code;
        std::string error;
        std::string function;
    };
    // An unknown Participants child gives the generic code. An unknown WorkflowProcesses child
    // gives the conversion code. A process's own failure passes through unchanged, with the
    // process's function as the logger.
    const std::vector<Case> cases = {
        {"a Participants child of another name",
         R"(<Participants><Participant Id="PT1" Name="7"><ParticipantType Type="HUMAN"/></Participant>
            <Role Id="R1"/></Participants>)",
         KELCode::GeneralFailure, "unkonwn node nameRole" + kGeneralFailure,
         "CWfMetaTemplate::TransferParticipants"},
        {"a WorkflowProcesses child of another name",
         R"(<WorkflowProcesses><WorkflowProcess Id="P1"/><Process Id="P2"/></WorkflowProcesses>)",
         FlowDefCode::ConversionFailure, "unkonwn node name Process" + kConversionFailure,
         "CWfMetaTemplate::TransferProcesses"},
        {"a child's failure passes through", R"(<WorkflowProcesses><WorkflowProcess Id="P1"><TriggerTimer/>
                                                </WorkflowProcess></WorkflowProcesses>)",
         KELCode::GeneralFailure, "process TriggerTimer empty" + kGeneralFailure,
         "CWfMetaProcess::ParseTriggerTimer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        auto [element, extendData] = NewTemplate();
        std::string error;
        EXPECT_EQ(CodeOf([&, &element = element, &extendData = extendData] {
                      element->CreateFromXmlNode(nullptr, extendData, RootOf("<Package>" + c.children + "</Package>"),
                                                 false);
                  }, &error),
                  c.code);
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(log.Has(c.function, c.error));
    }

    LogCapture log;
    CWfMetaTemplate element;
    // Converting with no extend data is refused and logged under CreateFromXmlNode.
    EXPECT_EQ(CodeOf([&] { element.CreateFromXmlNode(nullptr, nullptr, RootOf("<Package/>"), false); }),
              KELCode::GeneralFailure);
    EXPECT_TRUE(log.Has("CWfMetaTemplate::CreateFromXmlNode", "_extendData shouldn't be nullptr" + kGeneralFailure));
    // The refusal happens before any id is assigned, so the record has no "__raw_id__".
    EXPECT_FALSE(element.IsExist("__raw_id__"));
}

}  // namespace
