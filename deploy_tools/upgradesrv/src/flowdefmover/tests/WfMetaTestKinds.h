#pragma once
// Shared by the element tests: small element kinds that stand in for the
// template, process, activity and transition kinds (they use the element
// base as those kinds do), XML from text, the fixtures of
// tests/fixtures/flowdef, and the masking of the per-run values of a record.
#include "WfMetaActivity.h"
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

inline bool SameName(const CXmlNode& node, const char* name) { return CWfMetaElement::IsNamed(node, name); }

inline std::vector<CXmlNode> Children(const CXmlNode& node) { return CWfMetaElement::GetChildNodes(node); }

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

// Transition stand-in: "Id" is its old id, "Name" its "name".
class CTestTransition : public CTestKind {
public:
    using CTestKind::CTestKind;
    void SetElementType() override { m_elementType = "transition"; }

protected:
    void Convert(const CXmlNode& node) override
    {
        SetStringValue("name", GetNodeAttribute(node, "Name"));
        GetListContent();
    }
};

// Process stand-in around real activities: the "activity" children of
// "Activities" become activity elements, then the "Transition" children of
// "Transitions" transition stand-ins; flagged activities are coupled to it.
class CTestActivityProcess : public CTestKind {
public:
    using CTestKind::CTestKind;
    void SetElementType() override { m_elementType = "process"; }
    void FillCouplingData() override {}

protected:
    void Convert(const CXmlNode& node) override
    {
        CXmlNode activities;
        CXmlNode transitions;
        for (const CXmlNode& group : Children(node)) {
            if (SameName(group, "Activities")) activities = group;
            if (SameName(group, "Transitions")) transitions = group;
        }
        for (const CXmlNode& activity : Children(activities)) {
            if (!SameName(activity, "activity")) continue;
            auto element = AddChildElement<CWfMetaActivity>("activities", activity);
            if (element->GetCouplingElementFlag()) m_couplingElements.push_back(element);
        }
        for (const CXmlNode& transition : Children(transitions))
            if (SameName(transition, "Transition")) AddChildElement<CTestTransition>("transitions", transition);
    }
};

// Template stand-in: owns the document; its legacy id is its own new id;
// converts "Participants" (supported kinds only), "Applications" and
// "WorkflowProcesses" (as Process) as the template kind does.
template <class Process>
class CTestTemplateOf : public CTestKind {
public:
    CTestTemplateOf() = default;
    void SetElementType() override { m_elementType = m_isInstance ? "templateins" : "template"; }
    void FillCouplingData() override { CouplingCalls().push_back("template"); }

    // Starts a conversion as the run does: a new extend data that knows this
    // template, with the fixture's middle tables and script mapping.
    static std::pair<std::shared_ptr<CTestTemplateOf>, std::shared_ptr<CWfMetaTemplateExtendData>> New()
    {
        auto element = std::make_shared<CTestTemplateOf>();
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
                    AddChildElement<Process>("processes", child);
            }
        }
    }
};

using CTestTemplate = CTestTemplateOf<CTestProcess>;

// A template converted from its root node and registered, as the file
// transfer does.
struct Converted {
    std::shared_ptr<CWfMetaElement> element;
    std::shared_ptr<CWfMetaTemplateExtendData> extendData;
};

template <class Process = CTestProcess>
Converted Convert(const CXmlNode& root, bool isInstance)
{
    auto [element, extendData] = CTestTemplateOf<Process>::New();
    element->CreateFromXmlNode(nullptr, extendData, root, isInstance);
    extendData->AddElement(element);
    return {element, extendData};
}

}  // namespace wfmetatest
