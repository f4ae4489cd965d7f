/*
 * Holds the lookup state of one conversion. Setters store the shared tables and getters return
 * them; only a missing script mapping fails. The element registry, keyed by lower-cased type and
 * then by MakeElementKey, lets elements find each other by their old ids. FillAllCouplingData and
 * ApplyMarks run after every element is registered. FillAllCouplingData needs the template set
 * through SetTemplate and still alive, and so does ApplyMarks when given a source.
 */
#include "WfMetaTemplateExtendData.h"

#include "Entity2024.h"
#include "WfMetaElement.h"
#include "WfMetaFailure.h"
#include "kel/string.h"

namespace {
const char* const kEntityOwner = "__entity_owner__";

// Lower-cases a copy, so "Process" and "process" reach the same map.
std::string Lower(std::string text)
{
    CStringHelper::ToLower(text);
    return text;
}
}  // namespace

CWfMetaTemplateExtendData::CWfMetaTemplateExtendData() = default;

CWfMetaTemplateExtendData::~CWfMetaTemplateExtendData() = default;

void CWfMetaTemplateExtendData::SetTemplate(const std::weak_ptr<CWfMetaElement>& templateElement)
{
    m_template = templateElement;
}

void CWfMetaTemplateExtendData::SetEntityOwner(const std::shared_ptr<CEntity2024>& owner)
{
    SetJsonObject(*this, kEntityOwner, *owner);
}

std::shared_ptr<CEntity2024> CWfMetaTemplateExtendData::GetEntityOwner() const
{
    return GetJsonObject<CEntity2024>(*this, kEntityOwner);
}

void CWfMetaTemplateExtendData::SetScriptMappingInfo(const std::shared_ptr<CJsonObject>& mapping)
{
    m_scriptMapping = mapping;
}

std::shared_ptr<CJsonObject> CWfMetaTemplateExtendData::GetScriptMappingInfo() const
{
    if (!m_scriptMapping) {
        WFMETA_FAIL("CWfMetaTemplateExtendData::GetScriptMappingInfo", "script info is nullptr",
                    KELCode::GeneralFailure);
    }
    return m_scriptMapping;
}

void CWfMetaTemplateExtendData::SetMidTable(const std::string& name, const std::shared_ptr<CJsonObject>& data)
{
    // A second table under the same name replaces the first.
    m_midTables[name] = data;
}

std::shared_ptr<CJsonObject> CWfMetaTemplateExtendData::GetMidTable(const std::string& name) const
{
    auto found = m_midTables.find(name);
    return found == m_midTables.end() ? nullptr : found->second;
}

void CWfMetaTemplateExtendData::SetClassificationInfo(const std::shared_ptr<CJsonObject>& classification)
{
    m_classification = classification;
}

std::string CWfMetaTemplateExtendData::MakeElementKey(const CWfMetaElement* parent, const std::string& legacyId)
{
    if (!parent) return legacyId;
    // For example, a participant "42" under a template of type "template" with legacy id "T9" gets
    // the key "template_T9_42".
    return parent->GetElementType() + "_" + parent->GetLegacyId() + "_" + legacyId;
}

void CWfMetaTemplateExtendData::AddElement(const std::shared_ptr<CWfMetaElement>& element)
{
    const std::string type = Lower(element->GetElementType());
    // operator[] creates the type's map on its first registration.
    ElementMap& elements = m_elements[type];
    const std::string legacyId = element->GetLegacyId();
    const std::string key = MakeElementKey(element->GetParent(), legacyId);
    // On a duplicate, emplace keeps the first element and the call fails.
    if (!elements.emplace(key, element).second) {
        WFMETA_FAIL("CWfMetaTemplateExtendData::AddElement", type + " element " + legacyId + " already exist",
                    KELCode::GeneralFailure);
    }
}

std::shared_ptr<CWfMetaElement> CWfMetaTemplateExtendData::FindElement(const std::string& type,
                                                                       const CWfMetaElement* parent,
                                                                       const std::string& legacyId) const
{
    // find is used rather than operator[], so a lookup of an unknown type creates nothing and
    // returns empty.
    auto elements = m_elements.find(Lower(type));
    if (elements == m_elements.end()) return nullptr;
    auto found = elements->second.find(MakeElementKey(parent, legacyId));
    return found == elements->second.end() ? nullptr : found->second;
}

CWfMetaTemplateExtendData::ElementMap CWfMetaTemplateExtendData::GetElements(const std::string& type) const
{
    auto elements = m_elements.find(Lower(type));
    return elements == m_elements.end() ? ElementMap() : elements->second;
}

void CWfMetaTemplateExtendData::FillAllCouplingData()
{
    const bool isInstance = LockTemplate("CWfMetaTemplateExtendData::FillAllCouplingData")->IsInstance();
    const char* const firstType = isInstance ? "templateins" : "template";
    // Participants and scripts get no FillCouplingData, and processes come after their activities
    // and transitions.
    for (const char* type : {firstType, "activity", "transition", "process"}) {
        // A copy: the walk stays stable should the registry change meanwhile.
        const ElementMap elements = m_elements[type];
        for (const auto& [key, element] : elements) element->FillCouplingData();
    }
}

void CWfMetaTemplateExtendData::ApplyMarks(const std::shared_ptr<CWfMetaTemplateExtendData>& source)
{
    // Without a source, every element of every type takes its own raw id as its mark.
    if (!source) {
        for (const auto& [type, elements] : m_elements)
            for (const auto& [key, element] : elements) element->SetMarkToRawId();
        return;
    }
    // With a source, a template that is not an instance returns here before any mark is set.
    if (!LockTemplate("CWfMetaTemplateExtendData::ApplyMarks")->IsInstance()) return;
    for (const auto& [type, elements] : m_elements) {
        for (const auto& [key, element] : elements) {
            // The counterpart is searched in the source registry by this element's type, parent
            // and legacy id.
            const std::shared_ptr<CWfMetaElement> counterpart =
                source->FindElement(type, element->GetParent(), element->GetLegacyId());
            if (counterpart)
                element->SetMark(counterpart->GetMark());
            else
                element->SetMarkToRawId();
        }
    }
}

std::shared_ptr<CWfMetaElement> CWfMetaTemplateExtendData::LockTemplate(const char* function) const
{
    std::shared_ptr<CWfMetaElement> templateElement = m_template.lock();
    // Fails when no template was set or the template element has already been destroyed.
    if (!templateElement) WFMETA_FAIL(function, "template element is not set", KELCode::GeneralFailure);
    return templateElement;
}
