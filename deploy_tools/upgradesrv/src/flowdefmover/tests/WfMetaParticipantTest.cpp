// Participants of the old definitions converted into participant records.
#include "WfMetaTestKinds.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

using namespace wfmetatest;
using testsupport::LogCapture;

namespace {

// The function names under which the participant's own failures, and those of its entity-filling
// step, are logged.
const char* const kCreate = "CWfMetaParticipant::CreateFromXmlNode";
const char* const kFill = "CWfMetaParticipant::CreateFromXmlNode::FillParticipantEntity";
// The suffix every conversion-failure description ends with.
const std::string kConversionFailure = "<hr=0xA4C00000>";

// Builds a participant with Id PT1 whose Name holds the old id; more is appended after the
// ParticipantType child.
std::string Participant(const std::string& name, const std::string& type, const std::string& more = "")
{
    return "<Participant Id=\"PT1\" Name=\"" + name + "\"><ParticipantType Type=\"" + type + "\"/>" + more +
           "</Participant>";
}

// The masked record of participant PT1.
std::string Record(const std::string& internalName, const std::string& objectId, bool flagged = false)
{
    // The expected masked record, with placeholders for the generated id and the creation date,
    // the key order fixed as shown and the coupling flag set only for instances.
    return R"({"__raw_id__":"<raw>","content":{"entity":{"internal_name":")" + internalName + R"(","object_id":)" +
           objectId + R"(},"type":"entity"},"id":"<raw>","__legacy_id__":"PT1","element_type":"participant",)" +
           R"("__coupling_elements__":[],"__coupling_element_flag__":)" + (flagged ? "true" : "false") +
           R"(,"creation_date":"<date>"})";
}

struct Case {
    std::string label;
    std::string participant;
    std::string record;  // "" when nothing is created or the conversion fails
    int32_t code;        // a CKELException's code; 0 for none or a standard error
    std::string error;   // what is thrown
    std::string logged;  // the function that logs the failure, "" when it is not logged
};

Case Converts(std::string label, std::string participant, std::string record)
{
    return {std::move(label), std::move(participant), std::move(record), 0, "", ""};
}

Case Fails(std::string label, std::string participant, int32_t code, std::string error, std::string logged = "")
{
    return {std::move(label), std::move(participant), "", code, std::move(error), std::move(logged)};
}

struct Outcome {
    std::string record;  // the masked record, "" when none was made
    int32_t code = 0;    // of a CKELException
    std::string error;   // text of what was thrown
};

// Wraps the participants in a Package, converts it as a template and collects either the
// CKELException's code and text or a standard exception's text, then checks which participants
// ended up registered.
Outcome ConvertParticipants(const std::string& participants, bool isInstance = false)
{
    auto [element, extendData] = NewTemplate();
    Outcome outcome;
    try {
        element->CreateFromXmlNode(nullptr, extendData, RootOf("<Package><Participants>" + participants +
                                                                "</Participants></Package>"),
                                   isInstance);
    } catch (const CKELException& e) {
        outcome.code = e.GetCode();
        outcome.error = e.GetDescription();
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    const auto registered = extendData->GetElements("participant");
    if (!outcome.error.empty()) {
        EXPECT_TRUE(registered.empty());  // a failed participant is never registered
    } else if (registered.empty()) {
        EXPECT_FALSE(element->IsExist("participants"));  // nor is a record left for a skipped one
    } else {
        EXPECT_EQ(registered.size(), 1u);
        // A successful conversion here registers exactly one participant, whose masked record is
        // the outcome.
        outcome.record = Masked(*registered.begin()->second);
    }
    return outcome;
}

TEST(WfMetaParticipant, KindsConvertToEntityRecords)
{
    // Departments and roles take their object ids from the middle tables NewTemplate provides; a
    // person keeps the number parsed from Name, which may have leading blanks and a plus sign,
    // drops trailing letters and must fit in 32 bits, so -2147483648 passes while -2147483649
    // fails; SYSTEM, VIRTUAL and a node without a leading ParticipantType are skipped without a
    // record.
    const std::vector<Case> cases = {
        Converts("department found", Participant("1001", "ORGANIZATIONAL_UNIT"), Record("department", "70001")),
        Converts("role found", Participant("42", "ROLE"), Record("role", "80042")),
        Converts("person keeps the old id", Participant("42", "HUMAN"), Record("person", "42")),
        Converts("person negative", Participant("-5", "HUMAN"), Record("person", "-5")),
        Converts("leading blanks and plus sign", Participant("  +17", "HUMAN"), Record("person", "17")),
        Converts("digits then letters", Participant("42abc", "HUMAN"), Record("person", "42")),
        Converts("32-bit limits", Participant("-2147483648", "HUMAN"), Record("person", "-2147483648")),
        Converts("element and attribute names in any case",
                 R"(<participant id="PT1" name="7"><participanttype type="ROLE"/></participant>)",
                 Record("role", "80007")),
        // No row: the organisation or role step has not migrated the object yet.
        Fails("department not in its middle table", Participant("1002", "ORGANIZATIONAL_UNIT"),
              FlowDefCode::ConversionFailure,
              "midtable row is not exist,classname is department,participant id is PT1,old id is 1002" +
                  kConversionFailure,
              kFill),
        // The middle table is looked up by the text as written.
        Fails("role name with letters", Participant("42abc", "ROLE"), FlowDefCode::ConversionFailure,
              "midtable row is not exist,classname is role,participant id is PT1,old id is 42abc" + kConversionFailure,
              kFill),
        Fails("no digits", Participant("abc", "ROLE"), 0, "invalid stol argument"),
        Fails("no Name", R"(<Participant Id="PT1"><ParticipantType Type="HUMAN"/></Participant>)", 0,
              "invalid stol argument"),
        Fails("above the 32-bit range", Participant("3000000000", "HUMAN"), 0, "stol argument out of range"),
        Fails("below the 32-bit range", Participant("-2147483649", "HUMAN"), 0, "stol argument out of range"),
        Fails("far outside any range", Participant("99999999999999999999999", "HUMAN"), 0,
              "stol argument out of range"),
        Converts("system participant", Participant("1", "SYSTEM"), ""),
        Converts("virtual participant", Participant("1", "VIRTUAL"), ""),
        Converts("first child not ParticipantType",
                 R"(<Participant Id="PT1" Name="42"><Description/><ParticipantType Type="HUMAN"/></Participant>)", ""),
        Converts("no child", R"(<Participant Id="PT1" Name="42"/>)", ""),
        Fails("second child", Participant("42", "HUMAN", "<Description>x</Description>"),
              FlowDefCode::ConversionFailure,
              "multipy participant node child,participant id is PT1" + kConversionFailure, kCreate),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        const Outcome outcome = ConvertParticipants(c.participant);
        EXPECT_EQ(outcome.record, c.record);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.error, c.error);
        if (c.logged.empty()) {
            // Successes, skips and standard-library errors leave no errormsg entry in the log.
            EXPECT_TRUE(log.WithKey("errormsg").empty());
        } else {
            EXPECT_TRUE(log.Has(c.logged, c.error));
        }
    }
}

TEST(WfMetaParticipant, InstanceParticipantsAreFlagged)
{
    // With isInstance set, the participant record comes out flagged as a coupling element.
    const Outcome outcome = ConvertParticipants(Participant("1001", "ORGANIZATIONAL_UNIT"), true);
    EXPECT_EQ(outcome.record, Compact(R"({
        "__raw_id__": "<raw>",
        "content": {"entity": {"internal_name": "department", "object_id": 70001}, "type": "entity"},
        "id": "<raw>",
        "__legacy_id__": "PT1",
        "element_type": "participant",
        "__coupling_elements__": [],
        "__coupling_element_flag__": true,
        "creation_date": "<date>"
    })"));
}

TEST(WfMetaParticipant, UnsupportedKindOrMissingMiddleTableFails)
{
    auto owner = std::make_shared<CWfMetaTemplate>();
    // Bare extend data without middle tables, so every department or role lookup fails.
    auto extendData = std::make_shared<CWfMetaTemplateExtendData>();  // no middle tables
    LogCapture log;

    // A kind the template would have skipped, converted all the same.
    auto virtualOne = std::make_shared<CWfMetaParticipant>(nullptr, nullptr);
    EXPECT_EQ(testsupport::CodeOf([&] {
                  virtualOne->CreateFromXmlNode(owner.get(), extendData, RootOf(Participant("1", "VIRTUAL")), false);
              }),
              FlowDefCode::ConversionFailure);
    EXPECT_TRUE(log.Has(kCreate, "participant parase failed,type is VIRTUAL" + kConversionFailure));

    for (const auto& [type, kind] : std::vector<std::pair<std::string, std::string>>{
             {"ORGANIZATIONAL_UNIT", "department"}, {"ROLE", "role"}}) {
        SCOPED_TRACE(type);
        auto element = std::make_shared<CWfMetaParticipant>(nullptr, nullptr);
        // The structured binding is captured through a named copy, because a C++17 lambda cannot
        // capture a structured binding directly.
        EXPECT_EQ(testsupport::CodeOf([&, &type = type] {
                      element->CreateFromXmlNode(owner.get(), extendData, RootOf(Participant("1001", type)), false);
                  }),
                  FlowDefCode::ConversionFailure);
        EXPECT_TRUE(log.Has(kFill, "midtable data is not exist,classname is " + kind + kConversionFailure));
    }
}

TEST(WfMetaParticipant, ThousandHandlesOnOneTemplateEachWriteTheirOwnRecord)
{
    // A thousand participants, each named with its own index, so the expected object id of each
    // can be checked.
    constexpr int kCount = 1000;
    std::string participants;
    for (int i = 0; i < kCount; ++i)
        participants += "<Participant Id=\"PT" + std::to_string(i) + "\" Name=\"" + std::to_string(i) +
                        "\"><ParticipantType Type=\"HUMAN\"/></Participant>";
    const Converted converted =
        Convert(RootOf("<Package><Participants>" + participants + "</Participants></Package>"), false);

    const auto handles = converted.extendData->GetElements("participant");
    ASSERT_EQ(handles.size(), static_cast<size_t>(kCount));
    // Written only now, after every sibling was appended.
    for (const auto& [key, handle] : handles) {
        EXPECT_EQ(handle->Share(), converted.element->Share());
        handle->SetMark("mark-" + handle->GetLegacyId());
    }

    const auto records = GetJsonObjectList(*converted.element, "participants");
    ASSERT_EQ(records.size(), static_cast<size_t>(kCount));
    std::set<std::string> rawIds;
    // The records keep document order, so record i belongs to PT<i> and its object id is i.
    for (int i = 0; i < kCount; ++i) {
        const CJsonObject& record = *records[static_cast<size_t>(i)];
        const std::string legacyId = "PT" + std::to_string(i);
        ASSERT_EQ(record.GetStringValue("__legacy_id__"), legacyId);
        EXPECT_EQ(record.GetStringValue("mark"), "mark-" + legacyId);
        EXPECT_EQ(GetJsonObject(*GetJsonObject(record, "content"), "entity")->GetInt64Value("object_id"), i);
        EXPECT_EQ(record.GetStringValue("id"), record.GetStringValue("__raw_id__"));
        const auto handle = converted.extendData->FindElement("participant", converted.element.get(), legacyId);
        EXPECT_EQ(handle->GetRawId(), record.GetStringValue("__raw_id__"));
        rawIds.insert(record.GetStringValue("__raw_id__"));
    }
    // The raw ids are all distinct, so no two handles share a record.
    EXPECT_EQ(rawIds.size(), static_cast<size_t>(kCount));
}

}  // namespace
