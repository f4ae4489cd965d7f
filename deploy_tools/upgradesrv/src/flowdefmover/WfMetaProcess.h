#pragma once
// A "WorkflowProcess" of an old workflow definition as a process element: its
// record in the template's "processes", with "content" in the array form (the
// process content, then one "process_participant" link per responsible
// participant found and one "process_event" link per object event, in the
// order of the definition), and the activities and transitions it holds.
//
// The template creates the process after all participants and scripts, which
// the process looks up by their old ids. Only the last "Activities" and the
// last "Transitions" count; every activity exists before the first transition,
// and the flagged ones of both go into "__coupling_elements__". The process
// itself takes no second pass.
//
// Failures the process detects are logged and thrown with the generic failure
// code, among them mapping data its events cannot apply (a position outside
// the parameters, a "STRING" value without its two quotes). A "Length" or
// "TimeCycle" that is no 32-bit number throws the standard argument errors
// ("invalid stoi argument", "stoi argument out of range"), unlogged.
#include "WfMetaElement.h"

class CWfMetaProcess : public CWfMetaElement {
public:
    CWfMetaProcess(JsonDocumentPtr document, JsonValuePtr value);
    ~CWfMetaProcess() override;

    void CreateFromXmlNode(CWfMetaElement* parent, const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                           const CXmlNode& node, bool isInstance) override;
    void SetElementType() override;

private:
    void ParseProcessHeader(const CXmlNode& node);
    void ParseRedefinableHeader(const CXmlNode& node);
    void ParseEvents(const CXmlNode& node);
    // `formalParameters` is the last "FormalParameters" met before, or empty.
    void ParseDataFields(const CXmlNode& node, const CXmlNode& formalParameters);
    void ParseTriggerTimer(const CXmlNode& node);
    void ParseDynamicSecurity(const CXmlNode& node);
    void CreateActivities(const CXmlNode& activities);
    void CreateTransitions(const CXmlNode& transitions);
};
