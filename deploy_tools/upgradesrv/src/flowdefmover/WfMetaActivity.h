#pragma once
// An "activity" of an old workflow process as an activity element: its record
// in the process's "activities", with "content" in the array form (the
// activity's own content, then link items to its participants, the scripts
// of its events, its process and, from the second pass, its sub-process, the
// transitions of its exclusive split and its join activity).
//
// The type ("Start", "End", "Task", "CC", "Application", "Subflow",
// "Virtual" or "") follows the "Id" first, then the children in document
// order, a later rule replacing an earlier one. A sub-flow, a join, an
// exclusive split and a manual task with a "MergeWorkItem" flag the activity
// for the second pass, which looks up the elements they name; a flagged
// activity always ends with the content objects "split", "submit_strategy"
// and "join".
//
// Failures the activity detects are logged and thrown with the generic failure
// code, among them mapping data that its events cannot apply (a position
// outside the parameters, a "STRING" value without its two quotes). Numbers
// that do not convert throw the standard argument errors ("invalid stoi
// argument", "stod argument out of range", ...), unlogged.
#include "WfMetaElement.h"

class CWfMetaEventMapping;

class CWfMetaActivity : public CWfMetaElement {
public:
    CWfMetaActivity(JsonDocumentPtr document, JsonValuePtr value);
    ~CWfMetaActivity() override;

    void CreateFromXmlNode(CWfMetaElement* parent, const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                           const CXmlNode& node, bool isInstance) override;
    void FillCouplingData() override;
    void SetElementType() override;

    // The type the first pass decided.
    std::string GetActivityType() const { return m_activityType; }

private:
    void ParseChildNodes(const CXmlNode& node);
    void ParseNodeGraphicsInfo(const CXmlNode& node);
    void ParseExtendedAttributes(const CXmlNode& node);
    void ParaseImplementation(const CXmlNode& node);
    void ParseSubFlow(const CXmlNode& node);
    void ParseLoop(const CXmlNode& node);
    void ParseTransitionRestrictions(const CXmlNode& node);
    void AddProcessLink();

    // "TaskManual": participants, submit strategy and performer links;
    // returns the type, "CC" or "Task".
    std::string ParaseTaskManualNode(const CXmlNode& node);
    void ParsePerformers(const CXmlNode& performers, CJsonObject& participants, CJsonObject& strategy);
    void ParseMergeWorkItem(const CXmlNode& mergeWorkItem, CJsonObject& participants, CJsonObject& strategy);
    void AddPerformerLink(const CXmlNode& performer);

    // "Deadlines": the content object "complete_time".
    void ParseDeadlines(const CXmlNode& node);
    // The events of a time-out that runs them (its first child).
    void ParseTimeOutEvents(const CXmlNode& timeOut);
    // One "activity_event" link per "ObjectEvent" child of the node.
    void ParseEvent(const CXmlNode& node);
    // The activity's translation of an event's old parameters (quotes are
    // removed from `oldValues` in place); returns the new parameters.
    std::vector<std::string> TranslateParameters(const CWfMetaEventMapping& mapping,
                                                 std::vector<std::string>& oldValues) const;
    // "available_transition" of an event link.
    std::vector<std::string> AvailableTransitions(const CWfMetaEventMapping& mapping,
                                                  const std::vector<std::string>& oldValues) const;

    // The template: the parent process's parent.
    CWfMetaElement* GetTemplateElement() const;

    std::string m_activityType;
};
