#pragma once
// A "Participant" of an old workflow definition as a participant element: the
// department, role or person it names becomes an entity record with the new
// internal name and object id under "content" ({"entity": {"internal_name",
// "object_id"}, "type": "entity"}).
//   "ORGANIZATIONAL_UNIT" -> "department", id from the "organization" middle table
//   "ROLE"                -> "role", id from the "role" middle table
//   "HUMAN"               -> "person", the old id ("Name") kept
// The kind is the "Type" of "ParticipantType", which must be the only child.
// Other kinds are not converted (IsSupportedParticipant is false; converting
// one fails). Failures of the definition are logged and thrown with 0xA4C00000;
// a "Name" that is no 32-bit number throws the standard argument errors.
#include "WfMetaElement.h"

class CWfMetaParticipant : public CWfMetaElement {
public:
    CWfMetaParticipant(JsonDocumentPtr document, JsonValuePtr value);
    ~CWfMetaParticipant() override;

    // True when the first child is "ParticipantType" with a supported "Type".
    static bool IsSupportedParticipant(const CXmlNode& node);

    void CreateFromXmlNode(CWfMetaElement* parent, const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                           const CXmlNode& node, bool isInstance) override;
    void SetElementType() override;

private:
    // Resolves the new object id of the kind ("department", "role", "person")
    // and writes the entity into "content".
    void FillParticipantEntity(const std::string& kind, const std::string& participantId, const std::string& name);
};
