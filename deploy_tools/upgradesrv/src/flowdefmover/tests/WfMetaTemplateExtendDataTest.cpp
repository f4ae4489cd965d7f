// The extend data of one conversion: the element registry, the second pass,
// the marks an instance takes from its template, and the lookup tables.
#include "Entity2024.h"
#include "WfMetaTestKinds.h"

#include <gtest/gtest.h>

using namespace wfmetatest;
using testsupport::CodeOf;
using testsupport::LogCapture;

namespace {

// Wraps the given process elements in the package and process-group nodes, so a test can convert a
// package that holds only those processes.
std::string Processes(const std::string& processes)
{
    return "<Package><WorkflowProcesses>" + processes + "</WorkflowProcesses></Package>";
}

// Returns a registry's keys in the map's own iteration order, so the vector shows how the registry
// sorts its keys.
std::vector<std::string> KeysOf(const CWfMetaTemplateExtendData::ElementMap& elements)
{
    std::vector<std::string> keys;
    for (const auto& [key, element] : elements) keys.push_back(key);
    return keys;
}

// An activity's key is "process_<process old id>_<activity old id>". A1 under P1 and A1 under P2
// therefore get different keys, and only a second element with the same full key is refused.
TEST(WfMetaTemplateExtendData, DuplicateKeyRefusedSameOldIdUnderTwoProcessesAccepted)
{
    const Converted converted = Convert(RootOfFile(Fixture("marks_template.xml")), false);
    EXPECT_EQ(KeysOf(converted.extendData->GetElements("activity")),
              (std::vector<std::string>{"process_P1_A1", "process_P1_A2", "process_P2_A1"}));
    // The template is keyed by its new raw id alone, and each process by "template_<raw id>_<old
    // id>". The expected process keys must be built from this run's raw id.
    const std::string templateKey = converted.element->GetRawId();
    EXPECT_EQ(KeysOf(converted.extendData->GetElements("template")), std::vector<std::string>{templateKey});
    EXPECT_EQ(KeysOf(converted.extendData->GetElements("process")),
              (std::vector<std::string>{"template_" + templateKey + "_P1", "template_" + templateKey + "_P2"}));

    // Captures the log from here on, so the record that AddElement writes on the refusal can be
    // checked.
    LogCapture log;
    auto [element, extendData] = NewTemplate();
    std::string error;
    // Init-captures bind element and extendData by reference, because structured bindings cannot
    // be named in a capture list before C++20.
    EXPECT_EQ(CodeOf([&, &element = element, &extendData = extendData] {
                  // Both activities have Id A1 under P1, so both get the key process_P1_A1. Each
                  // activity is registered as it converts, so the second one throws.
                  element->CreateFromXmlNode(
                      nullptr, extendData,
                      RootOf(Processes(R"(<WorkflowProcess Id="P1"><Activities><Activity Id="A1"/>
                                          <Activity Id="A1"/></Activities></WorkflowProcess>)")),
                      false);
              }, &error),
              KELCode::GeneralFailure);
    // The thrown text is the message followed by the generic failure ending.
    EXPECT_EQ(error, "activity element A1 already exist" + kGeneralFailure);
    EXPECT_TRUE(log.Has("CWfMetaTemplateExtendData::AddElement", error));
    // The refusal neither removes nor replaces the A1 already registered, so one activity remains.
    EXPECT_EQ(extendData->GetElements("activity").size(), 1u);  // the first stays registered
}

// Type names are lowercased before lookup, keys compare by byte, and GetElements returns a copy of
// the map.
TEST(WfMetaTemplateExtendData, RegistryIsByteOrderedTypesLowerCasedCopiesHandedOut)
{
    const Converted converted = Convert(
        RootOf(Processes(R"(<WorkflowProcess Id="P1"><Activities><Activity Id="a1"/><Activity Id="B1"/>
                            <Activity Id="A1"/></Activities></WorkflowProcess>)")),
        false);
    // Byte order puts 'A' (0x41) and 'B' (0x42) before 'a' (0x61), giving A1, B1, a1 whatever the
    // document order.
    const auto& extendData = converted.extendData;
    // Capitals sort before small letters.
    EXPECT_EQ(KeysOf(extendData->GetElements("Activity")),
              (std::vector<std::string>{"process_P1_A1", "process_P1_B1", "process_P1_a1"}));

    // FindElement builds the key from the parent's id and the old id. "PROCESS" still finds the
    // process map.
    const auto process = extendData->FindElement("PROCESS", converted.element.get(), "P1");
    ASSERT_TRUE(process);
    const auto a1 = extendData->FindElement("Activity", process.get(), "A1");
    ASSERT_TRUE(a1);
    EXPECT_EQ(a1->GetLegacyId(), "A1");
    // An unknown old id, or a type with nothing registered, yields nullptr rather than an
    // exception.
    EXPECT_EQ(extendData->FindElement("activity", process.get(), "C1"), nullptr);
    EXPECT_EQ(extendData->FindElement("transition", process.get(), "A1"), nullptr);
    EXPECT_TRUE(extendData->GetElements("transition").empty());

    // An element registered later is not in a map handed out before.
    const auto before = extendData->GetElements("activity");
    // CreateFromXmlNode receives P1 as the parent, so the new activity is keyed process_P1_Z9.
    auto late = std::make_shared<CWfMetaActivity>(nullptr, nullptr);
    late->CreateFromXmlNode(process.get(), extendData, RootOf(R"(<Activity Id="Z9"/>)"), false);
    // `before` was copied before this registration, so it keeps 3 entries while a fresh call sees
    // 4.
    extendData->AddElement(late);
    EXPECT_EQ(before.size(), 3u);
    EXPECT_EQ(extendData->GetElements("activity").size(), 4u);
}

TEST(WfMetaTemplateExtendData, SecondPassRunsActivitiesBeforeTransitionsEachInKeyOrder)
{
    // A graphics block with one coordinate, given to each activity below.
    const std::string at = R"(<NodeGraphicsInfo><Coordinates><Coordinate XCoordinate="1" YCoordinate="1"/>
                              </Coordinates></NodeGraphicsInfo>)";
    // The same definition is converted once as a template and once as an instance.
    for (const bool isInstance : {false, true}) {
        SCOPED_TRACE(isInstance ? "instance" : "template");
        // An instance's participants are flagged; a visit would fail, since
        // their kind has no second pass.
        const Converted converted = Convert(RootOf(R"(<Package>
            <Participants><Participant Id="PT1" Name="7"><ParticipantType Type="HUMAN"/></Participant></Participants>
            <WorkflowProcesses><WorkflowProcess Id="P1">
              <Activities>
                <Activity Id="A1">)" + at + R"(<TransitionRestrictions><TransitionRestriction>
                  <Join Type="AND" JoinStrategy="1" JoinStartNode="A2"/></TransitionRestriction></TransitionRestrictions>
                </Activity>
                <Activity Id="A2">)" + at + R"(</Activity>
              </Activities>
              <Transitions><Transition Id="a1" From="A1" To="A2"/><Transition Id="B1" From="A1" To="A2"/></Transitions>
            </WorkflowProcess></WorkflowProcesses></Package>)"),
                                            isInstance);
        const auto& extendData = converted.extendData;
        const auto participant = extendData->GetElements("participant").begin()->second;
        // The participant's coupling flag is set exactly when the conversion is an instance.
        EXPECT_EQ(participant->GetCouplingElementFlag(), isInstance);
        // The second pass appends link items to the records' "content" lists.
        extendData->FillAllCouplingData();

        // The source activity shows the order: its own second-pass link, then
        // one item per transition, capitals sorting before small letters.
        const auto process = extendData->FindElement("process", converted.element.get(), "P1");
        // A1 carries the AND join whose start node is A2, so its own second pass adds a join link
        // as well as its process link.
        const auto a1 = extendData->FindElement("activity", process.get(), "A1");
        std::vector<std::string> links;
        // Items without "element_type" are the activity's own content. Link items have that
        // member, and a transition link also has "objid" holding the transition's new id.
        for (const auto& item : GetJsonObjectList(*a1, "content")) {
            if (!item->IsExist("element_type")) continue;  // its own content
            const std::string type = item->GetStringValue("element_type");
            links.push_back(type == "transition" ? type + " " + item->GetStringValue("objid") : type);
        }
        // Transition ids are new on each run, so the expected entries are built from the registry.
        const auto transitionId = [&](const std::string& id) {
            return "transition " + extendData->FindElement("transition", process.get(), id)->GetRawId();
        };
        // Activities run first, giving A1's own two links. Transitions follow in key order:
        // process_P1_B1 sorts before process_P1_a1, so B1's item comes first although a1 is first
        // in the document.
        EXPECT_EQ(links, (std::vector<std::string>{"activity_process", "activity_join_activity", transitionId("B1"),
                                                   transitionId("a1")}));
    }
}

TEST(WfMetaTemplateExtendData, MarksWithoutSourceAreTheElementsOwnIds)
{
    const Converted converted = Convert(RootOfFile(Fixture("marks_template.xml")), false);
    // With no source, each element's mark is set to its own raw id.
    converted.extendData->ApplyMarks(nullptr);
    size_t marked = 0;
    for (const char* type : {"template", "participant", "process", "activity"}) {
        for (const auto& [key, element] : converted.extendData->GetElements(type)) {
            SCOPED_TRACE(key);
            EXPECT_FALSE(element->GetRawId().empty());
            EXPECT_EQ(element->GetMark(), element->GetRawId());
            ++marked;
        }
    }
    // The fixture yields 1 template, 2 participants, 2 processes and 3 activities, so 8 elements
    // must have been checked.
    EXPECT_EQ(marked, 1u + 2u + 2u + 3u);
}

TEST(WfMetaTemplateExtendData, InstanceTakesTheTemplatesMarksUnderAProcessOnly)
{
    // The source is marked first, so the instance has marks to copy.
    const Converted source = Convert(RootOfFile(Fixture("marks_template.xml")), false);
    source.extendData->ApplyMarks(nullptr);
    const Converted instance = Convert(RootOfFile(Fixture("marks_instance.xml")), true);
    // An instance activity takes the mark of the source activity with the same old id under a
    // process with the same old id.
    instance.extendData->ApplyMarks(source.extendData);

    const auto templateProcess = [&](const std::string& id) {
        return source.extendData->FindElement("process", source.element.get(), id);
    };
    const auto instanceProcess = [&](const std::string& id) {
        return instance.extendData->FindElement("process", instance.element.get(), id);
    };
    const auto markOf = [](const Converted& c, const std::shared_ptr<CWfMetaElement>& process, const std::string& id) {
        return c.extendData->FindElement("activity", process.get(), id)->GetMark();
    };
    // Same old ids under the same old process: the template's marks.
    EXPECT_EQ(markOf(instance, instanceProcess("P1"), "A1"), markOf(source, templateProcess("P1"), "A1"));
    EXPECT_EQ(markOf(instance, instanceProcess("P2"), "A1"), markOf(source, templateProcess("P2"), "A1"));
    // The two source A1 marks differ. The matches above therefore go through the process, not
    // through the activity id alone.
    EXPECT_NE(markOf(source, templateProcess("P1"), "A1"), markOf(source, templateProcess("P2"), "A1"));

    // Everything else: its own new id.
    std::vector<std::shared_ptr<CWfMetaElement>> own = {
        instance.element,
        instance.extendData->FindElement("participant", instance.element.get(), "PT1"),
        instanceProcess("P1"),
        instanceProcess("P2"),
        instanceProcess("P3"),
        instance.extendData->FindElement("activity", instanceProcess("P1").get(), "A3"),
        instance.extendData->FindElement("activity", instanceProcess("P3").get(), "A1"),
    };
    for (const auto& element : own) {
        ASSERT_TRUE(element);
        SCOPED_TRACE(element->GetElementType() + " " + element->GetLegacyId());
        EXPECT_EQ(element->GetMark(), element->GetRawId());
    }

    // A source handed to a template's extend data marks nothing.
    const Converted other = Convert(RootOfFile(Fixture("marks_template.xml")), false);
    // Passing a source to a template's extend data writes no "mark" member at all.
    other.extendData->ApplyMarks(source.extendData);
    for (const auto& [key, element] : other.extendData->GetElements("activity")) EXPECT_FALSE(element->IsExist("mark"));
}

TEST(WfMetaTemplateExtendData, LookupTablesAndOwnerRecord)
{
    // A bare extend data: no template, owner, tables or mapping are set.
    auto extendData = std::make_shared<CWfMetaTemplateExtendData>();
    LogCapture log;
    // A missing script mapping throws, while a missing classification (checked below) yields
    // nullptr.
    EXPECT_EQ(CodeOf([&] { extendData->GetScriptMappingInfo(); }), KELCode::GeneralFailure);
    EXPECT_TRUE(log.Has("CWfMetaTemplateExtendData::GetScriptMappingInfo", "script info is nullptr" + kGeneralFailure));
    // The second pass and the marks need the template element.
    EXPECT_EQ(CodeOf([&] { extendData->FillAllCouplingData(); }), KELCode::GeneralFailure);
    EXPECT_TRUE(
        log.Has("CWfMetaTemplateExtendData::FillAllCouplingData", "template element is not set" + kGeneralFailure));
    // Passing itself as the source still fails, because no template element is set.
    EXPECT_EQ(CodeOf([&] { extendData->ApplyMarks(extendData); }), KELCode::GeneralFailure);

    // A middle table that was never set yields nullptr.
    EXPECT_EQ(extendData->GetMidTable("organization"), nullptr);
    extendData->SetMidTable("role", JsonOf(R"({"1": 10})"));
    // Setting the same table name again replaces the whole table rather than merging, so only "2"
    // remains.
    extendData->SetMidTable("role", JsonOf(R"({"2": 20})"));
    EXPECT_EQ(extendData->GetMidTable("role")->ToJson(), R"({"2":20})");
    EXPECT_EQ(extendData->GetClassificationInfo(), nullptr);

    std::string error;
    // With no owner set, the getter throws a missing-member error that names "__entity_owner__".
    EXPECT_EQ(CodeOf([&] { extendData->GetEntityOwner(); }, &error), KELCode::JsonMemberNotExist);
    EXPECT_EQ(error, "json member [__entity_owner__] not exist!");
    auto owner = std::make_shared<CEntity2024>();
    owner->SetClassID(2463);
    owner->SetObjID(501);
    extendData->SetEntityOwner(owner);
    owner->SetObjID(999);  // the extend data holds its own copy
    const auto copy = extendData->GetEntityOwner();
    EXPECT_EQ(copy->GetObjID(), 501u);
    // Each GetEntityOwner call returns a fresh copy, so changing it leaves the stored owner at
    // 501.
    copy->SetObjID(777);
    EXPECT_EQ(extendData->GetEntityOwner()->GetObjID(), 501u);
    EXPECT_EQ(extendData->GetEntityOwner()->GetClassID(), 2463u);
}

}  // namespace
