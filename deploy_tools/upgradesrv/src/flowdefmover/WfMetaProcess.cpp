/*
 * Converts one "WorkflowProcess" node into a process element. CreateFromXmlNode sets the base
 * fields and an untimed launch setting, then walks the children in document order. Headers,
 * events, security, data fields and the timer go to the Parse helpers, which write into the list
 * content or into named content objects. "FormalParameters", "Activities" and "Transitions" are
 * only remembered during the walk: the parameters are read when a later "DataFields" arrives, and
 * activities and then transitions are built after the walk. Responsibles and events look up
 * participants and scripts that the template's extend data must already hold under the parent
 * template. Activities and transitions with the coupling flag are collected in m_couplingElements.
 */
#include "WfMetaProcess.h"

#include "MetaSupport2024.h"
#include "WfMetaActivity.h"
#include "WfMetaEventMapping.h"
#include "WfMetaFailure.h"
#include "WfMetaTemplateExtendData.h"
#include "WfMetaTransition.h"
#include "kel/string.h"
#include "kel/xml.h"

#include <set>

namespace {
// Function names that WFMETA_FAIL reports with the message and code.
const char* const kEventsFunction = "CWfMetaProcess::ParseEvents";
const char* const kTriggerTimerFunction = "CWfMetaProcess::ParseTriggerTimer";

// A process that no timer starts.
const char* const kNoTime = "0001-01-01T00:00:00Z";

// Writes all five launch fields together, so each call replaces the whole previous setting. Type 0
// is the untimed default, 1 a fixed date and 2 a cycle, as ParseTriggerTimer uses them; the
// interval goes into "internal_time".
void SetLaunchSetting(CJsonObject& launch, int32_t type, const std::string& start, const std::string& end,
                      int32_t interval, const std::string& unit)
{
    launch.SetInt32Value("launch_type", type);
    launch.SetStringValue("start_time", start);
    launch.SetStringValue("end_time", end);
    launch.SetInt32Value("internal_time", interval);
    launch.SetStringValue("unit", unit);
}
}  // namespace

CWfMetaProcess::CWfMetaProcess(JsonDocumentPtr document, JsonValuePtr value)
    : CWfMetaElement(std::move(document), std::move(value))
{
}

CWfMetaProcess::~CWfMetaProcess() = default;

void CWfMetaProcess::SetElementType() { m_elementType = "process"; }

void CWfMetaProcess::CreateFromXmlNode(CWfMetaElement* parent,
                                       const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                                       const CXmlNode& node, bool isInstance)
{
    CWfMetaElement::CreateFromXmlNode(parent, extendData, node, isInstance);
    // Read now but written to the list content only after the children loop and the activities and
    // transitions are done.
    const std::string accessLevel = GetNodeAttribute(node, "AccessLevel");
    // The old "Id" becomes the legacy id under which other elements find this process, while "id"
    // below takes the new raw id.
    SetLegacyId(GetNodeAttribute(node, "Id"));
    SetStringValue("name", GetNodeAttribute(node, "Name"));
    SetStringValue("id", GetRawId());
    // The default is untimed, with both times kNoTime; a "TriggerTimer" child later overwrites all
    // five fields.
    SetLaunchSetting(*GetContentObject("launch_setting"), 0, kNoTime, kNoTime, 0, "");

    // These stay empty when the child is absent. When a child name repeats, the later node
    // replaces the earlier one.
    CXmlNode formalParameters;
    CXmlNode activities;
    CXmlNode transitions;
    // Document order matters: a "FormalParameters" affects only "DataFields" that follow it, and
    // repeated headers or event lists are processed again, each adding to what came before.
    for (const CXmlNode& child : GetChildNodes(node)) {
        if (IsNamed(child, "ProcessHeader"))
            ParseProcessHeader(child);
        else if (IsNamed(child, "RedefinableHeader"))
            ParseRedefinableHeader(child);
        else if (IsNamed(child, "ObjectEvents"))
            ParseEvents(child);
        else if (IsNamed(child, "ModifyFlag"))
            GetListContent()->SetStringValue("modify_flag", GetNodeAttribute(child, "Value"));
        else if (IsNamed(child, "DynamicSecurity"))
            ParseDynamicSecurity(child);
        else if (IsNamed(child, "FormalParameters"))
            formalParameters = child;
        else if (IsNamed(child, "DataFields"))
            ParseDataFields(child, formalParameters);
        else if (IsNamed(child, "TriggerTimer"))
            ParseTriggerTimer(child);
        else if (IsNamed(child, "Activities"))
            activities = child;
        else if (IsNamed(child, "Transitions"))
            transitions = child;
    }
    // Transitions look up their activities, so all activities come first.
    CreateActivities(activities);
    CreateTransitions(transitions);

    // Set after the children and the activities and transitions have written their data.
    GetListContent()->SetStringValue("access_level", accessLevel);
    FillCommonData();
}

// "DurationUnit", the priority and the validity times go into the list content. "Description" goes
// onto the element record itself, not into the content, and the dates are stored as text without
// checks.
void CWfMetaProcess::ParseProcessHeader(const CXmlNode& node)
{
    const std::shared_ptr<CJsonObject> content = GetListContent();
    content->SetStringValue("unit", GetNodeAttribute(node, "DurationUnit"));
    for (const CXmlNode& child : GetChildNodes(node)) {
        if (IsNamed(child, "Description"))
            SetStringValue("description", GetNodeText(child));
        else if (IsNamed(child, "Priority"))
            SetPriority(*content, GetNodeText(child));
        else if (IsNamed(child, "ValidFrom"))
            content->SetStringValue("start_time", GetNodeText(child));
        else if (IsNamed(child, "ValidTo"))
            content->SetStringValue("end_time", GetNodeText(child));
    }
}

void CWfMetaProcess::ParseRedefinableHeader(const CXmlNode& node)
{
    for (const CXmlNode& child : GetChildNodes(node)) {
        // "Author" sets the record's "creator"; the template's header sets its own "creator" in
        // the same way.
        if (IsNamed(child, "Author")) {
            SetStringValue("creator", GetNodeText(child));
        } else if (IsNamed(child, "Responsibles")) {
            for (const CXmlNode& responsible : GetChildNodes(child)) {
                if (!IsNamed(responsible, "Responsible")) continue;
                // A participant of a kind the template does not convert has no element.
                const std::shared_ptr<CWfMetaElement> participant =
                    GetExtendData()->FindElement("participant", m_parent, GetNodeText(responsible));
                if (participant) AppendRelationLink("process_participant", participant->GetRawId());
            }
        }
    }
}

// For each "ObjectEvent" this reads the old parameter values from the first child and finds the
// script by its "Id" under the template. It then uses the script's "__script_key__" to find the
// mapping entry, translates the values into the new order and appends one "process_event" link.
// For example, a Type of "OnStart" is stored as "onstart".
void CWfMetaProcess::ParseEvents(const CXmlNode& node)
{
    const std::shared_ptr<CJsonObject> mappings = GetExtendData()->GetScriptMappingInfo();
    for (const CXmlNode& event : GetChildNodes(node)) {
        if (!IsNamed(event, "ObjectEvent")) continue;
        const std::string scriptId = GetNodeAttribute(event, "Id");
        const std::string name = GetNodeAttribute(event, "Name");
        std::string type = GetNodeAttribute(event, "Type");
        CStringHelper::ToLower(type);

        const std::vector<CXmlNode> lists = GetChildNodes(event);
        // An event with no children fails before any lookup; only the first child is read as its
        // parameter list.
        if (lists.empty())
            WFMETA_FAIL(kEventsFunction, "process ObjectEvent ActualParameters empty", KELCode::GeneralFailure);
        std::vector<std::string> oldValues = CWfMetaEventMapping::ReadOldParameters(lists.front());

        const std::shared_ptr<CWfMetaElement> script = FindEventScript(m_parent, scriptId, kEventsFunction);
        const std::string scriptKey = script->GetStringValue("__script_key__");
        // The mapping entry is looked up by the script's key, not by the event's name; the name
        // appears only in the failure message.
        const std::shared_ptr<CJsonObject> entry = TryGetJsonObject(*mappings, scriptKey);
        if (!entry) {
            WFMETA_FAIL(kEventsFunction, "script mapping info is not exist,name is" + name,
                        KELCode::GeneralFailure);
        }
        const CWfMetaEventMapping mapping(scriptKey, *entry);
        const std::vector<std::string> newValues = mapping.TranslateInOrder(oldValues, false, kEventsFunction);
        // Only when the entry declares an available transition does the link get a one-value
        // transition list; otherwise nullptr is passed and only the translated values go in.
        if (mapping.GetAvailableTransition().first) {
            // Quotes come off once more, also from a value the pairs declared "STRING".
            const std::vector<std::string> transitions = {
                mapping.UnquotedAvailableTransition(oldValues, kEventsFunction)};
            AppendEventLink("process_event", script->GetRawId(), type, &transitions, newValues);
        } else {
            AppendEventLink("process_event", script->GetRawId(), type, nullptr, newValues);
        }
    }
}

// A value other than "YES" or "NO" leaves "dynamic_flag" unchanged, and the "permission" object is
// fetched even then.
void CWfMetaProcess::ParseDynamicSecurity(const CXmlNode& node)
{
    const std::shared_ptr<CJsonObject> permission = GetContentObject("permission");
    const std::string value = GetNodeAttribute(node, "Value");
    if (SameText(value, "YES"))
        permission->SetBoolValue("dynamic_flag", true);
    else if (SameText(value, "NO"))
        permission->SetBoolValue("dynamic_flag", false);
}

// Each "DataField" becomes one entry of "data_declarations". Its "index" is 1 when its Id matches
// a "FormalParameter" Id: with parameters "p1" and fields "p1" and "d2", the indexes are 1 and 0.
void CWfMetaProcess::ParseDataFields(const CXmlNode& node, const CXmlNode& formalParameters)
{
    std::set<std::string> parameterIds;
    for (const CXmlNode& parameter : GetChildNodes(formalParameters))
        if (IsNamed(parameter, "FormalParameter")) parameterIds.insert(GetNodeAttribute(parameter, "Id"));

    const std::shared_ptr<CJsonObject> content = GetListContent();
    for (const CXmlNode& field : GetChildNodes(node)) {
        if (!IsNamed(field, "DataField")) continue;
        std::unique_ptr<CJsonObject> declaration = AllocateObjectListValueUniquePtr(*content, "data_declarations");
        const std::string id = GetNodeAttribute(field, "Id");
        std::string description;
        std::string initialValue;
        std::string length;
        std::string type;
        // A missing child leaves its value as an empty string. When a child repeats, the last one
        // wins.
        for (const CXmlNode& child : GetChildNodes(field)) {
            if (IsNamed(child, "Description"))
                description = GetNodeText(child);
            else if (IsNamed(child, "InitialValue"))
                initialValue = GetNodeText(child);
            else if (IsNamed(child, "Length"))
                length = GetNodeText(child);
            else if (IsNamed(child, "BasicType"))
                type = GetNodeAttribute(child, "Type");
        }
        declaration->SetStringValue("name", GetNodeAttribute(field, "Name"));
        declaration->SetStringValue("type", type);
        declaration->SetInt32Value("length", meta2024::ParseInt32(length));
        declaration->SetStringValue("initial_value", initialValue);
        declaration->SetStringValue("description", description);
        declaration->SetInt32Value("index", parameterIds.count(id) ? 1 : 0);
    }
    // A "DataFields" with no "DataField" still leaves an empty array, so the member is present
    // either way.
    if (!content->IsExist("data_declarations")) content->CreateArrayFrom("[]", "data_declarations");
}

// Only the first child counts. For example, <TimeCycle StartTime="s" EndTime="e"
// interval_type="day">3</TimeCycle> gives launch_type 2, internal_time 3 and unit "day". A first
// child that is neither "TimeDate" nor "TimeCycle" keeps the current setting.
void CWfMetaProcess::ParseTriggerTimer(const CXmlNode& node)
{
    const std::shared_ptr<CJsonObject> launch = GetContentObject("launch_setting");
    const std::vector<CXmlNode> timers = GetChildNodes(node);
    if (timers.empty())
        WFMETA_FAIL(kTriggerTimerFunction, "process TriggerTimer empty", KELCode::GeneralFailure);
    const CXmlNode& timer = timers.front();
    if (IsNamed(timer, "TimeDate")) {
        // For a fixed date, the node text is the start time and the "EndTime" attribute is the
        // end; the interval is 0 and the unit empty.
        SetLaunchSetting(*launch, 1, GetNodeText(timer), GetNodeAttribute(timer, "EndTime"), 0, "");
    } else if (IsNamed(timer, "TimeCycle")) {
        const int32_t interval = meta2024::ParseInt32(GetNodeText(timer));
        SetLaunchSetting(*launch, 2, GetNodeAttribute(timer, "StartTime"), GetNodeAttribute(timer, "EndTime"), interval,
                         GetNodeAttribute(timer, "interval_type"));
    }
}

void CWfMetaProcess::CreateActivities(const CXmlNode& activities)
{
    for (const CXmlNode& child : GetChildNodes(activities)) {
        // Children with any other name are skipped without failure. Each activity is added under
        // "activities"; flagged ones are also kept for the coupling pass.
        if (!IsNamed(child, "activity")) continue;
        std::shared_ptr<CWfMetaActivity> activity = AddChildElement<CWfMetaActivity>("activities", child);
        if (activity->GetCouplingElementFlag()) m_couplingElements.push_back(activity);
    }
}

void CWfMetaProcess::CreateTransitions(const CXmlNode& transitions)
{
    for (const CXmlNode& child : GetChildNodes(transitions)) {
        // As with activities, other children are skipped, and flagged transitions are kept for the
        // coupling pass.
        if (!IsNamed(child, "Transition")) continue;
        std::shared_ptr<CWfMetaTransition> transition = AddChildElement<CWfMetaTransition>("transitions", child);
        if (transition->GetCouplingElementFlag()) m_couplingElements.push_back(transition);
    }
}
