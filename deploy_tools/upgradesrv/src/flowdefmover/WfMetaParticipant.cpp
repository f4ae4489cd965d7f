/*
 * Converts one participant node of the old definition into a participant element whose content
 * refers to an entity. The type attribute of a first child named "ParticipantType" gives the
 * participant kind, which maps to department, role or person. Departments and roles get their new
 * object id from the extend data's organization or role mid table, keyed by the old name; a
 * person's id is parsed from the name itself. IsSupportedParticipant lets callers skip kinds that
 * CreateFromXmlNode would reject. A node with more than one child fails as well, after its entity
 * is written.
 */
#include "WfMetaParticipant.h"

#include "MetaSupport2024.h"
#include "WfMetaFailure.h"
#include "WfMetaTemplateExtendData.h"
#include "kel/entity.h"
#include "kel/xml.h"

namespace {
const char* const kCreateFunction = "CWfMetaParticipant::CreateFromXmlNode";
const char* const kFillFunction = "CWfMetaParticipant::CreateFromXmlNode::FillParticipantEntity";

// The "Type" of the first child when that child is "ParticipantType"; "" otherwise.
std::string ParticipantKind(const CXmlNode& node, CXmlNodeList& children)
{
    // Only the first child is inspected; if reading children fails or there is no first child, the
    // kind is empty.
    CXmlNode first;
    if (node.GetChilds(children) && children.GetNode(0, first) &&
        CWfMetaElement::IsNamed(first, "ParticipantType"))
        return CWfMetaElement::GetNodeAttribute(first, "Type");
    return "";
}

// Entity internal name of a participant kind; "" for one that is not converted.
std::string EntityName(const std::string& kind)
{
    // Exact comparison here, unlike the case-insensitive node-name check.
    if (kind == "ORGANIZATIONAL_UNIT") return "department";
    if (kind == "ROLE") return "role";
    if (kind == "HUMAN") return "person";
    return "";
}
}  // namespace

CWfMetaParticipant::CWfMetaParticipant(JsonDocumentPtr document, JsonValuePtr value)
    : CWfMetaElement(std::move(document), std::move(value))
{
}

CWfMetaParticipant::~CWfMetaParticipant() = default;

bool CWfMetaParticipant::IsSupportedParticipant(const CXmlNode& node)
{
    CXmlNodeList children;
    // The child list is needed only because ParticipantKind fills it.
    return !EntityName(ParticipantKind(node, children)).empty();
}

void CWfMetaParticipant::CreateFromXmlNode(CWfMetaElement* parent,
                                           const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                                           const CXmlNode& node, bool isInstance)
{
    // The base step runs first so the raw id, type and parent exist before the ids and content are
    // written.
    CWfMetaElement::CreateFromXmlNode(parent, extendData, node, isInstance);
    const std::string id = GetNodeAttribute(node, "Id");
    const std::string name = GetNodeAttribute(node, "Name");

    CXmlNodeList children;
    const std::string kind = ParticipantKind(node, children);
    const std::string entityName = EntityName(kind);
    // The failure text shows the kind, which is empty when the first child is not
    // "ParticipantType".
    if (entityName.empty())
        WFMETA_FAIL(kCreateFunction, "participant parase failed,type is " + kind, FlowDefCode::ConversionFailure);
    FillParticipantEntity(entityName, id, name);
    // Checked after FillParticipantEntity, so a missing mid-table row is reported before a surplus
    // child.
    if (children.GetLength() > 1) {
        WFMETA_FAIL(kCreateFunction, "multipy participant node child,participant id is " + id,
                    FlowDefCode::ConversionFailure);
    }

    // "id" takes the new raw id and "__legacy_id__" takes the old "Id" attribute.
    SetIdAndLegacyId(id);
    // Instance participants are flagged although no second pass visits them.
    if (isInstance) m_isCouplingElement = true;
    // FillCommonData runs last so the flag set just above is written into the record.
    FillCommonData();
}

void CWfMetaParticipant::SetElementType() { m_elementType = "participant"; }

void CWfMetaParticipant::FillParticipantEntity(const std::string& kind, const std::string& participantId,
                                               const std::string& name)
{
    // For a person the parsed name is the object id; for a department or role this value is
    // replaced from the mid table below.
    int64_t objectId = meta2024::ParseInt32(name, "stol");
    if (kind != "person") {
        // A "department" reads the "organization" table and a "role" reads the "role" table.
        const std::string table = kind == "department" ? "organization" : "role";
        const std::shared_ptr<CJsonObject> midTable = GetExtendData()->GetMidTable(table);
        if (!midTable) {
            WFMETA_FAIL(kFillFunction, "midtable data is not exist,classname is " + kind,
                        FlowDefCode::ConversionFailure);
        }
        // An object the organisation or role step has not migrated yet must not
        // become object id 0: the template fails and converts on a later run.
        if (!midTable->IsExist(name)) {
            WFMETA_FAIL(kFillFunction,
                        "midtable row is not exist,classname is " + kind + ",participant id is " + participantId +
                            ",old id is " + name,
                        FlowDefCode::ConversionFailure);
        }
        // The mid-table row keyed by the old name holds the migrated object id.
        objectId = midTable->GetInt64Value(name);
    }

    CEntity entity;
    entity.SetInternalName(kind);
    entity.SetObjectId(objectId);
    // The content object ends up with "entity" holding the kind and object id, and with "type" set
    // to "entity".
    const std::shared_ptr<CJsonObject> content = GetContent();
    SetJsonObject(*content, "entity", entity);
    content->SetStringValue("type", "entity");
}
