#pragma once
// The root of a converted workflow definition: the template (or template
// instance) record that the template file holds. Its record owns the document
// every element of the definition shares. From the package node it takes the
// name, the header ("content" "version", "creator") and, in document order,
// the participants (supported kinds only) and scripts; the processes of the
// last "WorkflowProcesses" come after all of them.
//
// "id", "__raw_id__" and "__legacy_id__" are one new id; an instance gets its
// own. "content" "classification" and "use_type" come from the classification
// file's member of the template's 2024 id (for an instance: of its record's
// "source_template_id"), else "normal"; "state" is 0 and "used" 1.
//
// A child of "Participants" other than "Participant" fails with the generic
// failure code, a child of "WorkflowProcesses" other than "WorkflowProcess"
// with 0xA4C00000, both logged ("unkonwn node name"); the children's failures
// pass through.
#include "WfMetaElement.h"

class CWfMetaTemplate : public CWfMetaElement {
public:
    CWfMetaTemplate();
    ~CWfMetaTemplate() override;

    void CreateFromXmlNode(CWfMetaElement* parent, const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                           const CXmlNode& node, bool isInstance) override;
    // "templateins" for an instance, else "template".
    void SetElementType() override;

    // "content" "classification" and "use_type"; "" when there is no content.
    std::string GetClassification() const;
    std::string GetUseType() const;
    void SetInstanceFlag(bool isInstance) { m_isInstance = isInstance; }

private:
    void TransferParticipants(const CXmlNode& node);
    void TransferApplications(const CXmlNode& node);
    // `node` is the last "WorkflowProcesses", or empty.
    void TransferProcesses(const CXmlNode& node);
    void ReadRedefinableHeader(const CXmlNode& node);
};
