/*
 * Builds the root template element from the package node. CreateFromXmlNode refuses a missing
 * extend data and initialises the element: through the base setup for an instance, or through
 * InitElement plus an explicit type for a template. It then sets the name and ids and walks the
 * children in document order, converting participants and applications at once and keeping the
 * processes for last. ReadRedefinableHeader fills "content" from the extend data's classification
 * table and the header children.
 */
#include "WfMetaTemplate.h"

#include "Entity2024.h"
#include "WfMetaFailure.h"
#include "WfMetaParticipant.h"
#include "WfMetaProcess.h"
#include "WfMetaScript.h"
#include "WfMetaTemplateExtendData.h"
#include "kel/xml.h"

namespace {
const char* const kNormal = "normal";
}  // namespace

CWfMetaTemplate::CWfMetaTemplate() = default;

CWfMetaTemplate::~CWfMetaTemplate() = default;

void CWfMetaTemplate::SetElementType() { m_elementType = m_isInstance ? "templateins" : "template"; }

void CWfMetaTemplate::CreateFromXmlNode(CWfMetaElement* parent,
                                        const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                                        const CXmlNode& node, bool isInstance)
{
    if (!extendData) {
        WFMETA_FAIL("CWfMetaTemplate::CreateFromXmlNode", "_extendData shouldn't be nullptr",
                    KELCode::GeneralFailure);
    }
    m_extendData = extendData;
    if (isInstance) {
        CWfMetaElement::CreateFromXmlNode(parent, extendData, node, true);
    } else {
        // For a template, m_isInstance is reset before SetElementType, so the type is "template"
        // even after SetInstanceFlag(true).
        InitElement(extendData);
        m_isInstance = false;
        SetElementType();
    }
    SetStringValue("name", GetNodeAttribute(node, "Name"));
    // A template's old id is its own new id.
    SetStringValue("id", GetRawId());
    // Because the legacy id is this new id, keys of the template's direct children carry an id
    // that differs between a template and its instance.
    SetLegacyId(GetRawId());

    CXmlNode processes;
    for (const CXmlNode& child : GetChildNodes(node)) {
        if (IsNamed(child, "WorkflowProcesses"))
            processes = child;
        else if (IsNamed(child, "Participants"))
            TransferParticipants(child);
        else if (IsNamed(child, "Applications"))
            TransferApplications(child);
        else if (IsNamed(child, "RedefinableHeader"))
            ReadRedefinableHeader(child);
    }
    // Processes find the participants and scripts by their old ids.
    TransferProcesses(processes);
    FillCommonData();
}

namespace {
// A content text; "" for a definition without header, which has no content.
std::string ContentText(const CJsonObject& record, const char* key)
{
    // When the record has no "content", the result is an empty string rather than a failure.
    const std::shared_ptr<CJsonObject> content = TryGetJsonObject(record, "content");
    return content ? content->GetStringValue(key) : "";
}
}  // namespace

std::string CWfMetaTemplate::GetClassification() const { return ContentText(*this, "classification"); }

std::string CWfMetaTemplate::GetUseType() const { return ContentText(*this, "use_type"); }

void CWfMetaTemplate::TransferParticipants(const CXmlNode& node)
{
    for (const CXmlNode& child : GetChildNodes(node)) {
        // Any child other than "Participant" aborts the conversion. Participants of unsupported
        // kinds are skipped without a failure.
        if (!IsNamed(child, "Participant")) {
            WFMETA_FAIL("CWfMetaTemplate::TransferParticipants", "unkonwn node name" + child.GetNodeName(),
                        KELCode::GeneralFailure);
        }
        if (CWfMetaParticipant::IsSupportedParticipant(child)) AddChildElement<CWfMetaParticipant>("participants", child);
    }
}

void CWfMetaTemplate::TransferApplications(const CXmlNode& node)
{
    // Children other than "Application" are ignored here, unlike under "Participants".
    for (const CXmlNode& child : GetChildNodes(node))
        if (IsNamed(child, "Application")) AddChildElement<CWfMetaScript>("scripts", child);
}

void CWfMetaTemplate::TransferProcesses(const CXmlNode& node)
{
    for (const CXmlNode& child : GetChildNodes(node)) {
        // Fails with the flow-definition conversion code, not the generic code used for
        // participants.
        if (!IsNamed(child, "WorkflowProcess")) {
            WFMETA_FAIL("CWfMetaTemplate::TransferProcesses", "unkonwn node name " + child.GetNodeName(),
                        FlowDefCode::ConversionFailure);
        }
        AddChildElement<CWfMetaProcess>("processes", child);
    }
}

void CWfMetaTemplate::ReadRedefinableHeader(const CXmlNode& node)
{
    const std::shared_ptr<CJsonObject> content = GetContent();
    const std::shared_ptr<CWfMetaTemplateExtendData> extendData = GetExtendData();
    // The owner record must have been set in the extend data; GetEntityOwner returns a copy of it.
    const std::shared_ptr<CEntity2024> owner = extendData->GetEntityOwner();
    // An instance is classified as its template is.
    const std::string key = m_isInstance ? owner->GetStringValue("source_template_id") : owner->GetObjIDString();
    const std::shared_ptr<CJsonObject> classifications = extendData->GetClassificationInfo();
    // A missing table, or a key absent from it, gives "normal" for both fields.
    if (classifications && classifications->IsExist(key)) {
        const std::shared_ptr<CJsonObject> classification = GetJsonObject(*classifications, key);
        content->SetStringValue("classification", classification->GetStringValue("classification"));
        content->SetStringValue("use_type", classification->GetStringValue("use_type"));
    } else {
        content->SetStringValue("classification", kNormal);
        content->SetStringValue("use_type", kNormal);
    }
    // "state" and "used" are fixed and not taken from the definition.
    content->SetInt64Value("state", 0);
    content->SetInt64Value("used", 1);

    std::string version;
    std::string author;
    // When "version" or "Author" repeats, the last one wins; a missing one is still written, as an
    // empty string.
    for (const CXmlNode& child : GetChildNodes(node)) {
        if (IsNamed(child, "version"))
            version = GetNodeText(child);
        else if (IsNamed(child, "Author"))
            author = GetNodeText(child);
    }
    content->SetStringValue("version", version);
    // "creator" goes onto the record, while "version" goes into "content".
    SetStringValue("creator", author);
}
