#pragma once
// Shared by the element tests: small element kinds that stand in for the
// template, process and activity kinds (they use the element base as those
// kinds do), XML from text, the fixtures of tests/fixtures/flowdef, and the
// masking of the per-run values of a record.
#include "WfMetaElement.h"
#include "WfMetaFailure.h"
#include "WfMetaParticipant.h"
#include "WfMetaScript.h"
#include "WfMetaTemplateExtendData.h"
#include "kel/string.h"
#include "kel/xml.h"
#include "testsupport/KelTest.h"
#include "testsupport/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace wfmetatest {

inline std::string Fixture(const std::string& name) { return std::string(UPGRADE_FIXTURES_DIR) + "/flowdef/" + name; }

inline CXmlNode RootOf(const std::string& xml)
{
    CXmlReader reader;
    reader.LoadFromString(xml);
    CXmlNode root;
    reader.GetRootNode(root);
    return root;
}

inline std::shared_ptr<CJsonObject> JsonOf(const std::string& text)
{
    auto json = std::make_shared<CJsonObject>();
    json->CreateFrom(text);
    return json;
}

inline CXmlNode RootOfFile(const std::string& path) { return RootOf(testsupport::ReadFile(path)); }

inline std::shared_ptr<CJsonObject> JsonOfFile(const std::string& path) { return JsonOf(testsupport::ReadFile(path)); }

// A JSON text in the compact form ToJson writes, members in their order.
inline std::string Compact(const std::string& text) { return JsonOf(text)->ToJson(); }

inline bool SameName(const CXmlNode& node, const char* name)
{
    return CStringHelper::StringCompare(node.GetNodeName(), name, false) == 0;
}

inline std::vector<CXmlNode> Children(const CXmlNode& node)
{
    std::vector<CXmlNode> out;
    CXmlNodeList list;
    node.GetChilds(list);
    for (int32_t i = 0; i < list.GetLength(); ++i) {
        CXmlNode child;
        list.GetNode(i, child);
        out.push_back(child);
    }
    return out;
}

// The record as compact JSON with its new id written "<raw>" and its
// "creation_date" written "<date>" (both differ on every run).
inline std::string Masked(const CWfMetaElement& element)
{
    std::string text = element.ToJson();
    const std::string rawId = element.GetRawId();
    if (!rawId.empty()) CStringHelper::ReplaceStringNoCase(text, "\"" + rawId + "\"", "\"<raw>\"");
    const std::string date = element.GetStringValue("creation_date");
    if (!date.empty()) CStringHelper::ReplaceStringNoCase(text, "\"" + date + "\"", "\"<date>\"");
    return text;
}

// Second-pass calls in the order they happened (element keys; "template").
inline std::vector<std::string>& CouplingCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Base of the stand-ins: the first pass begins and ends as every kind's does.
class CTestKind : public CWfMetaElement {
public:
    using CWfMetaElement::CWfMetaElement;
    void CreateFromXmlNode(CWfMetaElement* parent, const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                           const CXmlNode& node, bool isInstance) override
    {
        CWfMetaElement::CreateFromXmlNode(parent, extendData, node, isInstance);
        SetIdAndLegacyId(LegacyIdOf(node));
        Convert(node);
        FillCommonData();
    }

protected:
    virtual std::string LegacyIdOf(const CXmlNode& node) { return GetNodeAttribute(node, "Id"); }
    virtual void Convert(const CXmlNode& node) = 0;
};

// Activity stand-in: "Id" is its old id; Coupled="true" flags it for the
// second pass, which its parent then carries a copy of.
class CTestActivity : public CTestKind {
public:
    using CTestKind::CTestKind;
    void SetElementType() override { m_elementType = "activity"; }
    void FillCouplingData() override
    {
        CouplingCalls().push_back(CWfMetaTemplateExtendData::MakeElementKey(GetParent(), GetLegacyId()));
    }

protected:
    void Convert(const CXmlNode& node) override
    {
        GetListContent()->SetStringValue("name", GetLegacyId());
        m_isCouplingElement = GetNodeAttribute(node, "Coupled") == "true";
    }
};

// Process stand-in: "Id" is its old id; the "Activity" children of
// "Activities" become activities, the flagged ones coupled to the process.
class CTestProcess : public CTestKind {
public:
    using CTestKind::CTestKind;
    void SetElementType() override { m_elementType = "process"; }
    void FillCouplingData() override { CouplingCalls().push_back(GetLegacyId()); }

protected:
    void Convert(const CXmlNode& node) override
    {
        for (const CXmlNode& group : Children(node)) {
            if (!SameName(group, "Activities")) continue;
            for (const CXmlNode& activity : Children(group)) {
                auto element = AddChildElement<CTestActivity>("activities", activity);
                if (element->GetCouplingElementFlag()) m_couplingElements.push_back(element);
            }
        }
    }
};

// Template stand-in: owns the document; its legacy id is its own new id;
// converts "Participants" (supported kinds only), "Applications" and
// "WorkflowProcesses" as the template kind does.
class CTestTemplate : public CTestKind {
public:
    CTestTemplate() = default;
    void SetElementType() override { m_elementType = m_isInstance ? "templateins" : "template"; }
    void FillCouplingData() override { CouplingCalls().push_back("template"); }

    // Starts a conversion as the run does: a new extend data that knows this
    // template, with the fixture's middle tables and script mapping.
    static std::pair<std::shared_ptr<CTestTemplate>, std::shared_ptr<CWfMetaTemplateExtendData>> New()
    {
        auto element = std::make_shared<CTestTemplate>();
        auto extendData = std::make_shared<CWfMetaTemplateExtendData>();
        extendData->SetTemplate(element);
        extendData->SetMidTable("organization", JsonOfFile(Fixture("midtable_organization.json")));
        extendData->SetMidTable("role", JsonOfFile(Fixture("midtable_role.json")));
        extendData->SetScriptMappingInfo(JsonOfFile(Fixture("Mapping.json")));
        return {element, extendData};
    }

protected:
    std::string LegacyIdOf(const CXmlNode&) override { return GetRawId(); }
    void Convert(const CXmlNode& node) override
    {
        for (const CXmlNode& group : Children(node)) {
            for (const CXmlNode& child : Children(group)) {
                if (SameName(group, "Participants") && CWfMetaParticipant::IsSupportedParticipant(child))
                    AddChildElement<CWfMetaParticipant>("participants", child);
                else if (SameName(group, "Applications"))
                    AddChildElement<CWfMetaScript>("scripts", child);
                else if (SameName(group, "WorkflowProcesses"))
                    AddChildElement<CTestProcess>("processes", child);
            }
        }
    }
};

// A template converted from its root node and registered, as the file
// transfer does.
struct Converted {
    std::shared_ptr<CTestTemplate> element;
    std::shared_ptr<CWfMetaTemplateExtendData> extendData;
};

inline Converted Convert(const CXmlNode& root, bool isInstance)
{
    auto [element, extendData] = CTestTemplate::New();
    element->CreateFromXmlNode(nullptr, extendData, root, isInstance);
    extendData->AddElement(element);
    return {element, extendData};
}

}  // namespace wfmetatest
