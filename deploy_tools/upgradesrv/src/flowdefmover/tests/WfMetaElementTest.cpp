// The element base: ids, the common keys, the content shapes, node texts, the
// conversion time and the failures every kind shares.
#include "WfMetaTestKinds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>

using namespace wfmetatest;
using testsupport::CodeOf;
using testsupport::LogCapture;

namespace {

// A kind that sets its type and nothing more: the base's own behaviour.
class CPlainActivity : public CWfMetaElement {
public:
    using CWfMetaElement::CWfMetaElement;
    // Setting the type is all a kind needs for the base's first pass to run; the base's own setter
    // logs and throws instead, as the "base type" case below shows.
    void SetElementType() override { m_elementType = "activity"; }
};

// Runs with the process's time zone set to `zone`, restored afterwards.
class TimeZone {
public:
    // Saves any existing TZ before overriding it, so the destructor can put the process back
    // exactly as it found it for the next test.
    explicit TimeZone(const char* zone)
    {
        // Only a TZ that is actually set is remembered; when it was unset, m_old stays empty and
        // the destructor unsets TZ again instead of setting it to some text.
        if (const char* old = std::getenv("TZ")) m_old = old;
        setenv("TZ", zone, 1);
        // tzset makes the C library reread TZ; without it, local-time conversions would keep using
        // the zone in force before the change.
        tzset();
    }
    ~TimeZone()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was unset on entry.
    std::optional<std::string> m_old;
};

// Returns the keys in the order GetAllKey reports them; the key-order checks below compare against
// this order as the record's write order.
std::vector<std::string> Keys(const CJsonObject& record)
{
    std::vector<std::string> keys;
    record.GetAllKey(keys);
    return keys;
}

TEST(WfMetaElement, CommonKeysComeLastAndCouplingCopiesAreTakenThen)
{
    // A1 carries a Join restriction and comes back flagged as a coupled element; A2 has no
    // restriction and stays an ordinary activity.
    const Converted converted = Convert(RootOf(R"(<Package><WorkflowProcesses>
        <WorkflowProcess Id="P1">
          <Activities>
            <Activity Id="A1"><TransitionRestrictions><TransitionRestriction><Join Type="AND" JoinStrategy="1"/>
            </TransitionRestriction></TransitionRestrictions></Activity>
            <Activity Id="A2"/>
          </Activities>
        </WorkflowProcess>
        </WorkflowProcesses></Package>)"), false);
    // FindElement looks an element up by its type, its owning element and its legacy id.
    const auto process = converted.extendData->FindElement("process", converted.element.get(), "P1");
    const auto coupled = converted.extendData->FindElement("activity", process.get(), "A1");
    ASSERT_TRUE(process && coupled);

    // These four keys follow each kind's own keys, for the process as well as the template.
    const std::vector<std::string> common = {"element_type", "__coupling_elements__", "__coupling_element_flag__",
                                             "creation_date"};
    std::vector<std::string> expected = {"__raw_id__", "__legacy_id__", "name", "id", "content", "activities"};
    expected.insert(expected.end(), common.begin(), common.end());
    EXPECT_EQ(Keys(*process), expected);
    // The template writes id after name and its legacy id after id, an order that differs from the
    // process's.
    expected = {"__raw_id__", "name", "id", "__legacy_id__", "processes"};
    expected.insert(expected.end(), common.begin(), common.end());
    EXPECT_EQ(Keys(*converted.element), expected);
    // Read as a string, an empty array member gives its JSON text "[]".
    EXPECT_EQ(converted.element->GetStringValue("__coupling_elements__"), "[]");
    EXPECT_FALSE(converted.element->GetBoolValue("__coupling_element_flag__"));
    EXPECT_TRUE(coupled->GetBoolValue("__coupling_element_flag__"));
    EXPECT_EQ(converted.element->GetStringValue("element_type"), "template");
    EXPECT_EQ(coupled->GetStringValue("element_type"), "activity");

    // The process carries the coupled activity as it stood when the process
    // finished; what the activity gains later stays out of the copy.
    const std::string before = coupled->ToJson();
    // Changing the live activity after conversion shows whether the process holds a snapshot of it
    // or a reference to it.
    coupled->SetStringValue("from_second_pass", "x");
    // The copy still matches the text taken before the change, so it was taken when the process
    // finished, not shared with the live activity.
    const auto copies = GetJsonObjectList(*process, "__coupling_elements__");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->ToJson(), before);
    // The "activities" entry, by contrast, is the live record itself and shows the new key.
    EXPECT_EQ(GetJsonObjectList(*process, "activities")[0]->GetStringValue("from_second_pass"), "x");
}

TEST(WfMetaElement, NewIdUnlessTheRecordHasOne)
{
    const std::string human = R"(<Participant Id="PT1" Name="7"><ParticipantType Type="HUMAN"/></Participant>)";
    auto [owner, extendData] = NewTemplate();

    // A __raw_id__ set before the first pass is kept, and "id" is filled from it instead of a
    // generated value.
    auto kept = std::make_shared<CWfMetaParticipant>(nullptr, nullptr);
    kept->SetStringValue("__raw_id__", "kept-id");
    kept->CreateFromXmlNode(owner.get(), extendData, RootOf(human), false);
    EXPECT_EQ(kept->GetRawId(), "kept-id");
    EXPECT_EQ(kept->GetStringValue("id"), "kept-id");

    // A version-4 UUID in lower case: the third group starts with 4 and the fourth with 8, 9, a or
    // b.
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    auto first = std::make_shared<CWfMetaParticipant>(nullptr, nullptr);
    auto second = std::make_shared<CWfMetaParticipant>(nullptr, nullptr);
    first->CreateFromXmlNode(owner.get(), extendData, RootOf(human), false);
    second->CreateFromXmlNode(owner.get(), extendData, RootOf(human), false);
    EXPECT_TRUE(std::regex_match(first->GetRawId(), uuid)) << first->GetRawId();
    // Two conversions of the same node still get distinct generated ids.
    EXPECT_NE(first->GetRawId(), second->GetRawId());
    // The element keeps the extend data it was created with.
    EXPECT_EQ(first->GetExtendData(), extendData);
}

// On a fresh element the raw id and the mark read as "", and the coupling flag reads false until
// something sets it.
TEST(WfMetaElement, IdsAndMarksReadBack)
{
    CPlainActivity element(nullptr, nullptr);
    element.SetElementType();
    EXPECT_EQ(element.GetRawId(), "");
    EXPECT_EQ(element.GetMark(), "");
    element.SetStringValue("__raw_id__", "r1");
    // SetMarkToRawId copies the current raw id into the mark; a later SetMark overwrites it.
    element.SetMarkToRawId();
    EXPECT_EQ(element.GetMark(), "r1");
    element.SetMark("m2");
    EXPECT_EQ(element.GetMark(), "m2");
    element.SetLegacyId("A9");
    EXPECT_EQ(element.GetLegacyId(), "A9");
    EXPECT_FALSE(element.GetCouplingElementFlag());
}

TEST(WfMetaElement, ListContentKeepsOwnContentFirst)
{
    // GetListContent creates "content" as an array holding a single empty object when it is
    // missing, and returns that first item.
    CPlainActivity element(nullptr, nullptr);
    element.GetListContent()->SetStringValue("name", "own");
    EXPECT_EQ(element.GetStringValue("content"), R"([{"name":"own"}])");

    // A link item appended behind item 0 leaves item 0 where it is.
    AllocateObjectListValueUniquePtr(element, "content")->SetStringValue("element_type", "activity_event");
    element.GetListContent()->SetStringValue("more", "x");
    // GetContentObject creates a nested object under item 0 of the content list.
    element.GetContentObject("deadline")->SetInt32Value("days", 2);
    EXPECT_EQ(element.GetStringValue("content"),
              R"([{"name":"own","more":"x","deadline":{"days":2}},{"element_type":"activity_event"}])");

    struct Case {
        std::string label;
        std::string record;
        std::string content;  // "content" after GetListContent; "" when it throws
        std::string error;
    };
    // An empty array or a null "content" is replaced by [{}]; an object, or an array whose items
    // are not objects, throws JsonMemberTypeMismatch with the text given.
    const std::vector<Case> cases = {
        {"empty array", R"({"content": []})", R"([{}])", ""},
        {"null", R"({"content": null})", R"([{}])", ""},
        {"object", R"({"content": {"a": 1}})", "", "json member [content] is not Array!"},
        {"array of texts", R"({"content": ["a"]})", "", "json member [content] is not Array Object!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CPlainActivity record(nullptr, nullptr);
        record.CreateFrom(c.record);
        std::string error;
        // CodeOf runs the call and returns the thrown CKELException's code, storing its
        // description in error; when nothing is thrown both stay 0 and "".
        const int32_t code = CodeOf([&] { record.GetListContent(); }, &error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(code, c.error.empty() ? 0 : KELCode::JsonMemberTypeMismatch);
        if (c.error.empty()) {
            EXPECT_EQ(record.GetStringValue("content"), c.content);
        }
    }
}

TEST(WfMetaElement, ContentObjectsAndObjectContent)
{
    CPlainActivity element(nullptr, nullptr);
    element.CreateFrom(R"({"content": [{"none": null, "count": 5}]})");
    // A null member reads as nullptr, while a member of another type, such as the number 5 here,
    // throws.
    EXPECT_EQ(element.GetContentObject("none"), nullptr);
    EXPECT_EQ(CodeOf([&] { element.GetContentObject("count"); }), KELCode::JsonMemberTypeMismatch);

    CPlainActivity participant(nullptr, nullptr);
    // GetContent makes "content" a plain object, unlike GetListContent's array.
    participant.GetContent()->SetStringValue("type", "entity");
    participant.GetContent()->SetInt32Value("n", 1);
    EXPECT_EQ(participant.ToJson(), R"({"content":{"type":"entity","n":1}})");
    // Once "content" has been replaced by an array, GetContent refuses it.
    participant.CreateFrom(R"({"content": [1]})");
    EXPECT_EQ(CodeOf([&] { participant.GetContent(); }), KELCode::JsonMemberTypeMismatch);
}

// GetNodeText strips carriage returns, line feeds, tabs and vertical tabs wherever they appear,
// but keeps ordinary spaces, so the leading blanks of "  Jane Doe" survive; text that sits only
// inside a child element gives "".
TEST(WfMetaElement, NodeTextDropsLineBreaksAndTabs)
{
    EXPECT_EQ(CWfMetaElement::GetNodeText(RootOf("<n>a&#13;&#10;&#9;\vb</n>")), "ab");
    EXPECT_EQ(CWfMetaElement::GetNodeText(RootOf("<n>\n  Jane Doe\r\n</n>")), "  Jane Doe");
    EXPECT_EQ(CWfMetaElement::GetNodeText(RootOf("<n><child>x</child></n>")), "");
}

TEST(WfMetaElement, BaseFailuresAreLoggedAndThrown)
{
    struct Case {
        std::string label;
        std::function<void()> call;
        std::string function;
        std::string text;
    };
    auto extendData = std::make_shared<CWfMetaTemplateExtendData>();
    auto orphan = std::make_shared<CPlainActivity>(nullptr, nullptr);
    orphan->SetElementType();
    // orphan is bound to extendData without keeping it alive: once the last case resets the test's
    // pointer, orphan's GetExtendData fails.
    orphan->InitElement(extendData);
    auto flagged = std::make_shared<CPlainActivity>(nullptr, nullptr);
    flagged->SetElementType();
    flagged->SetBoolValue("__coupling_element_flag__", true);
    auto plain = std::make_shared<CPlainActivity>(nullptr, nullptr);
    plain->SetElementType();
    // An unflagged element's FillCouplingData returns without doing anything, so only the flagged
    // one throws.
    plain->FillCouplingData();  // unflagged: nothing to do

    // The release case must stay last, because it resets extendData, which the earlier "base first
    // pass" case also uses; the first-pass case is logged under SetElementType because the base's
    // first pass calls that setter.
    const std::vector<Case> cases = {
        {"no legacy id", [&] { plain->GetLegacyId(); }, "CWfMetaElement::GetLegacyId", "element type is activity"},
        {"base type", [&] { CWfMetaElement(nullptr, nullptr).SetElementType(); }, "CWfMetaElement::SetElementType",
         "shouldn't call this function"},
        {"base first pass",
         [&] { CWfMetaElement(nullptr, nullptr).CreateFromXmlNode(nullptr, extendData, RootOf("<a/>"), false); },
         "CWfMetaElement::SetElementType", "shouldn't call this function"},
        {"flagged without a second pass of its own", [&] { flagged->FillCouplingData(); },
         "CWfMetaElement::FillCouplingData", "should call base class function, element type is activity"},
        {"no extend data given", [&] { plain->SetExtendData(nullptr); }, "CWfMetaElement::SetExtendData",
         "get extend data fail,element typeactivity"},
        {"extend data released", [&] { extendData.reset(); orphan->GetExtendData(); }, "CWfMetaElement::GetExtendData",
         "get extend data fail,element typeactivity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        std::string error;
        // Each base failure is a GeneralFailure whose description is the text plus
        // kGeneralFailure, logged under the function that raised it.
        EXPECT_EQ(CodeOf(c.call, &error), KELCode::GeneralFailure);
        EXPECT_EQ(error, c.text + kGeneralFailure);
        EXPECT_TRUE(log.Has(c.function, c.text + kGeneralFailure));
    }
}

TEST(WfMetaElement, CreationDateIsLocalTimeWithTheRealOffset)
{
    struct Case {
        const char* zone;
        std::string winter;  // 2024-01-15 12:00:00 UTC
        std::string summer;  // 2024-07-15 12:00:00 UTC
    };
    // New York shows why the offset is computed per moment: -05:00 in January gives 07:00, but
    // daylight saving gives -04:00 and 08:00 in July; Kolkata checks a half-hour offset.
    const std::vector<Case> cases = {
        {"UTC", "2024-01-15T12:00:00+00:00", "2024-07-15T12:00:00+00:00"},
        {"Asia/Shanghai", "2024-01-15T20:00:00+08:00", "2024-07-15T20:00:00+08:00"},
        {"America/New_York", "2024-01-15T07:00:00-05:00", "2024-07-15T08:00:00-04:00"},
        {"Asia/Kolkata", "2024-01-15T17:30:00+05:30", "2024-07-15T17:30:00+05:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        TimeZone zone(c.zone);
        // GetTimeText formats the given epoch second as local time followed by a signed hh:mm
        // offset.
        EXPECT_EQ(CWfMetaElement::GetTimeText(1705320000), c.winter);
        EXPECT_EQ(CWfMetaElement::GetTimeText(1721044800), c.summer);

        // A record's date read back as RFC 3339 is the moment it was written.
        const std::time_t before = std::time(nullptr);
        const Converted converted = Convert(RootOf("<Package/>"), false);
        const std::time_t after = std::time(nullptr);
        const std::string date = converted.element->GetStringValue("creation_date");
        std::tm local{};
        char sign = 0;
        int offsetHours = 0, offsetMinutes = 0, length = 0;
        // The %n directive stores how many characters were consumed and adds nothing to the count
        // of nine; the length check then rejects any trailing text.
        ASSERT_EQ(std::sscanf(date.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d%n", &local.tm_year, &local.tm_mon,
                              &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &sign, &offsetHours,
                              &offsetMinutes, &length),
                  9)
            << date;
        EXPECT_EQ(static_cast<size_t>(length), date.size());
        EXPECT_TRUE(sign == '+' || sign == '-');
        // std::tm counts years from 1900 and months from 0.
        local.tm_year -= 1900;
        local.tm_mon -= 1;
        const long offset = (sign == '-' ? -1 : 1) * (offsetHours * 3600L + offsetMinutes * 60L);
        // timegm reads the fields as UTC, and subtracting the offset turns local time back into
        // UTC: 08:00 at -04:00 gives 08:00 + 4 h = 12:00 UTC.
        const std::time_t written = timegm(&local) - offset;
        EXPECT_GE(written, before);
        EXPECT_LE(written, after);
    }
}

}  // namespace
