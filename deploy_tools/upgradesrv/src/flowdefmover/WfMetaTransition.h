#pragma once
// A "Transition" of an old workflow process as a transition element: its
// record in the process's "transitions", tied to its two activities (looked
// up in its own process only) by their new ids, with the old ids kept for the
// second pass. "content" holds the transfer condition (from "Condition" and
// "ConditionApplication"; a later child overwrites only the keys it writes),
// a "transition_event" link per "ConditionApplication" and the
// "transition_process" link.
//
// Every transition takes the second pass: it adds a "transition" link item to
// its source activity and chooses the connector anchors ("ui_info"
// "sourceAnchor"/"targetAnchor": 0 the side facing smaller y, 1 larger x, 2
// larger y, 3 smaller x) from the activities' coordinates; an activity
// without "ui_info" fails it (0xA4C0003E, unlogged).
//
// Failures the transition detects are logged and thrown with the generic
// failure code, among them a "ConditionApplication" that names no script and
// mapping data it cannot apply (a position outside the parameters, a "STRING"
// value of one character).
#include "WfMetaElement.h"

class CWfMetaTransition : public CWfMetaElement {
public:
    CWfMetaTransition(JsonDocumentPtr document, JsonValuePtr value);
    ~CWfMetaTransition() override;

    void CreateFromXmlNode(CWfMetaElement* parent, const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                           const CXmlNode& node, bool isInstance) override;
    void FillCouplingData() override;
    void SetElementType() override;

private:
    void ParseCondition(const CXmlNode& node);
    void ParseConditionApplication(const CXmlNode& node);
    // Translates the old actual parameters of script `scriptId` and appends the
    // "transition_event" link.
    void OldParamsToNew(const CXmlNode& list, const std::string& scriptId, const std::string& eventType);
    void ParseEvent(const CXmlNode& node);
    void AddProcessLink();
    // The activity of this transition's process registered under the old id.
    std::shared_ptr<CWfMetaElement> FindActivity(const std::string& legacyId) const;
};
