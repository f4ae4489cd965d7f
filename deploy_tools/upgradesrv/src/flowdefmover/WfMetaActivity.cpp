/*
 * Turns one activity node of an old workflow process XML into an activity element in two passes.
 * CreateFromXmlNode reads the id and name, then walks the child nodes in document order through
 * the Parse helpers. Those helpers fill content objects such as "participants", "submit_strategy",
 * "loop_configuration", "join", "split" and "complete_time", and append link items for performers,
 * event scripts and the parent process; the decided type is written last. References to elements
 * that are looked up later (sub-process, split transitions, vote transition, join start activity)
 * are stored under double-underscore keys and mark the activity through m_isCouplingElement.
 * FillCouplingData resolves them through the shared extend data, so it must run only after the
 * named elements exist. Event parameters are rewritten from the old call layout to the new one by
 * the mapping entry of each event's script.
 */
#include "WfMetaActivity.h"

#include "MetaSupport2024.h"
#include "WfMetaEventMapping.h"
#include "WfMetaFailure.h"
#include "WfMetaTemplateExtendData.h"
#include "kel/string.h"
#include "kel/xml.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace {
// Function names handed to WFMETA_FAIL, so a logged failure shows which parsing step stopped the
// conversion.
const char* const kImplementationFunction = "CWfMetaActivity::ParaseImplementation";
const char* const kLoopFunction = "CWfMetaActivity::ParseLoop";
const char* const kRestrictionsFunction = "CWfMetaActivity::ParseTransitionRestrictions";
const char* const kCouplingFunction = "CWfMetaActivity::FillCouplingData";
const char* const kTaskManualFunction = "CWfMetaActivity::ParaseTaskManualNode";
const char* const kDeadlinesFunction = "CWfMetaActivity::ParseDeadlines";
const char* const kEventFunction = "CWfMetaActivity::ParseEvent";

// Keys that carry raw XML ids from the first pass to FillCouplingData, which turns them into link
// items or names; each is written only when the matching construct appears in the XML.
const char* const kSubprocessLegacyId = "__activity_subprocess_legacy_id__";
const char* const kSplitLines = "__activity_split_line_list__";
const char* const kVoteTransitionId = "__submit_strategy_transition_id__";
const char* const kJoinActivityId = "__activity_join_activity_link_roleb_id__";

// Where a performer names no participant of the definition.
const char* const kUnknownParticipantId = "8c912ce7-d58a-481e-8887-eb5561079afa";

// A flag attribute counts only when present and "true".
bool Flag(const CXmlNode& node, const char* name)
{
    return CWfMetaElement::SameText(CWfMetaElement::GetNodeAttribute(node, name), "true");
}

// An integer attribute of "performers": 0 when absent; a present one must be a number.
int32_t OptionalNumber(const CXmlNode& node, const char* name)
{
    std::string text;
    // Presence is checked separately, so only a missing attribute yields 0; an empty or
    // non-numeric value is still handed to ParseInt32.
    if (!node.ReadAttributeByNoCase(name, text)) return 0;
    return meta2024::ParseInt32(text, "stol");
}

// There is no absent case here: whatever text GetNodeAttribute returns goes straight to
// ParseInt32.
int32_t RequiredNumber(const CXmlNode& node, const char* name)
{
    return meta2024::ParseInt32(CWfMetaElement::GetNodeAttribute(node, name));
}

// A coordinate, converted as the standard "stod" does.
double ParseCoordinate(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // errno is cleared first so that an ERANGE left by an earlier library call is not read as an
    // overflow of this conversion.
    errno = 0;
    const double value = std::strtod(begin, &end);
    // strtod consumed nothing, as with "" or "abc". Leading blanks are skipped and trailing text
    // is ignored, so "12.5px" yields 12.5.
    if (end == begin) throw std::invalid_argument("invalid stod argument");
    if (errno == ERANGE) throw std::out_of_range("stod argument out of range");
    return value;
}

// A duration in hours as [days, hours].
std::vector<int32_t> DaysAndHours(int32_t hours) { return {hours / 24, hours % 24}; }

// Two pairs writing one new parameter: "all" gives way to the other value,
// otherwise the choices of the incoming value that the current one allows,
// in the incoming order.
std::string MergeChoices(const std::string& current, const std::string& incoming)
{
    // Examples: current "all" with "a|b" gives "a|b"; "a|b|c" with "c|x|a" gives "c|a". Disjoint
    // choices give "", and a choice repeated in the incoming value is kept each time it appears.
    if (current == "all") return incoming;
    if (incoming == "all") return current;
    const std::vector<std::string> allowed = CStringHelper::SplitWithChar(current, '|');
    std::string merged;
    bool first = true;
    for (const std::string& choice : CStringHelper::SplitWithChar(incoming, '|')) {
        if (std::find(allowed.begin(), allowed.end(), choice) == allowed.end()) continue;
        if (!first) merged += '|';
        merged += choice;
        first = false;
    }
    return merged;
}

std::shared_ptr<CJsonObject> NewLinkContent(CJsonObject& linkItem)
{
    // Creates the "linkcontent" object inside a link item and returns it under shared ownership so
    // the caller can fill it.
    return std::shared_ptr<CJsonObject>(AllocateObjectValueUniquePtr(linkItem, "linkcontent"));
}
}  // namespace

CWfMetaActivity::CWfMetaActivity(JsonDocumentPtr document, JsonValuePtr value)
    : CWfMetaElement(std::move(document), std::move(value))
{
}

CWfMetaActivity::~CWfMetaActivity() = default;

void CWfMetaActivity::SetElementType() { m_elementType = "activity"; }

void CWfMetaActivity::CreateFromXmlNode(CWfMetaElement* parent,
                                        const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                                        const CXmlNode& node, bool isInstance)
{
    CWfMetaElement::CreateFromXmlNode(parent, extendData, node, isInstance);
    const std::string id = GetNodeAttribute(node, "Id");
    SetStringValue("name", GetNodeAttribute(node, "Name"));
    SetIdAndLegacyId(id);
    // Ids "0" and "1" decide Start and End before the children are read, so a later Event or
    // Implementation child can still replace the type.
    if (id == "0")
        m_activityType = "Start";
    else if (id == "1")
        m_activityType = "End";
    // Runs every child before the process link and the type are written, because children may
    // change m_activityType.
    ParseChildNodes(node);
    AddProcessLink();
    // Written only here, after all children, so the stored type is the last rule that applied.
    GetListContent()->SetStringValue("type", m_activityType);
    FillCommonData();
}

void CWfMetaActivity::ParseChildNodes(const CXmlNode& node)
{
    // The list content is fetched once; only "Priority" writes into it during the walk.
    const std::shared_ptr<CJsonObject> content = GetListContent();
    bool implementationMet = false;
    // Children are handled in document order; repeated children of the same name each apply, so
    // for single values the later one wins.
    for (const CXmlNode& child : GetChildNodes(node)) {
        if (IsNamed(child, "Priority")) {
            SetPriority(*content, GetNodeText(child));
        } else if (IsNamed(child, "Description")) {
            SetStringValue("description", GetNodeText(child));
        } else if (IsNamed(child, "Event")) {
            const std::vector<CXmlNode> events = GetChildNodes(child);
            // An Event child without children is ignored; only its first child decides Start or
            // End, and other names leave the type as it was.
            if (events.empty()) continue;
            if (IsNamed(events.front(), "StartEvent"))
                m_activityType = "Start";
            else if (IsNamed(events.front(), "EndEvent"))
                m_activityType = "End";
        } else if (IsNamed(child, "NodeGraphicsInfo")) {
            ParseNodeGraphicsInfo(child);
        } else if (IsNamed(child, "Deadlines")) {
            ParseDeadlines(child);
        } else if (IsNamed(child, "TransitionRestrictions")) {
            ParseTransitionRestrictions(child);
        } else if (IsNamed(child, "Implementation")) {
            ParaseImplementation(child);
            implementationMet = true;
        } else if (IsNamed(child, "ObjectEvents")) {
            ParseEvent(child);
        } else if (IsNamed(child, "ExtendedAttributes")) {
            ParseExtendedAttributes(child);
        } else if (IsNamed(child, "Loop")) {
            ParseLoop(child);
        }
    }
    // "Virtual" only when no Implementation child was seen and neither the Id nor an Event set a
    // type. An Implementation that sets nothing, such as a Task with neither TaskManual nor
    // TaskApplication, leaves the type "".
    if (!implementationMet && m_activityType.empty()) m_activityType = "Virtual";
}

void CWfMetaActivity::ParseNodeGraphicsInfo(const CXmlNode& node)
{
    // Each Coordinates child whose first child is a Coordinate rewrites "ui_info", so the last
    // such child wins; other Coordinates are skipped.
    for (const CXmlNode& coordinates : GetChildNodes(node)) {
        if (!IsNamed(coordinates, "Coordinates")) continue;
        const std::vector<CXmlNode> points = GetChildNodes(coordinates);
        if (points.empty() || !IsNamed(points.front(), "Coordinate")) continue;
        const double x = ParseCoordinate(GetNodeAttribute(points.front(), "XCoordinate"));
        const double y = ParseCoordinate(GetNodeAttribute(points.front(), "YCoordinate"));
        // The new designer's canvas: its own origin and a larger scale.
        CJsonObject uiInfo;
        // Example: x = 50, y = 300 maps to (303, 300); x = 150, y = 400 maps to (466.4, 463.4).
        uiInfo.SetDoubleValue("x", (x - 50) * 1.634 + 303);
        uiInfo.SetDoubleValue("y", (y - 300) * 1.634 + 300);
        SetJsonObject(*this, "ui_info", uiInfo);
    }
}

void CWfMetaActivity::ParseExtendedAttributes(const CXmlNode& node)
{
    for (const CXmlNode& attribute : GetChildNodes(node)) {
        // Only the "QuickSetting_Must_Reassign_Performer" attribute matters; if it appears more
        // than once, the last one's value stays in "reset_performer".
        if (!IsNamed(attribute, "ExtendedAttribute") ||
            !SameText(GetNodeAttribute(attribute, "name"), "QuickSetting_Must_Reassign_Performer"))
            continue;
        GetContentObject("participants")->SetBoolValue("reset_performer", Flag(attribute, "value"));
    }
}

void CWfMetaActivity::ParaseImplementation(const CXmlNode& node)
{
    // Only the first child of Implementation is examined; an Implementation without children stops
    // the conversion.
    const std::vector<CXmlNode> children = GetChildNodes(node);
    if (children.empty())
        WFMETA_FAIL(kImplementationFunction, "activity Implementation empty", KELCode::GeneralFailure);
    const CXmlNode& implementation = children.front();
    if (IsNamed(implementation, "Task")) {
        CXmlNode taskManual;
        bool hasTaskManual = false;
        bool hasTaskApplication = false;
        for (const CXmlNode& task : GetChildNodes(implementation)) {
            if (IsNamed(task, "TaskManual")) {
                taskManual = task;  // the last one counts
                hasTaskManual = true;
            } else if (IsNamed(task, "TaskApplication")) {
                hasTaskApplication = true;
            }
        }
        // A TaskManual takes precedence over a TaskApplication whatever their order; with neither,
        // the type is left unchanged.
        if (hasTaskManual)
            m_activityType = ParaseTaskManualNode(taskManual);
        else if (hasTaskApplication)
            m_activityType = "Application";
    } else if (IsNamed(implementation, "SubFlow")) {
        // A sub-flow marks the activity for the second pass, which resolves the stored sub-process
        // id into a link.
        ParseSubFlow(implementation);
        m_activityType = "Subflow";
        m_isCouplingElement = true;
    }
}

void CWfMetaActivity::ParseSubFlow(const CXmlNode& node)
{
    SetStringValue(kSubprocessLegacyId, GetNodeAttribute(node, "id"));
}

void CWfMetaActivity::ParseLoop(const CXmlNode& node)
{
    const std::shared_ptr<CJsonObject> loop = GetContentObject("loop_configuration");
    // The loop type text is stored as given. Only "Standard" and "MultiInstance" fill maximum, way
    // and split; any other type leaves them empty but still needs a definition and a condition.
    const std::string loopType = GetNodeAttribute(node, "LoopType");
    const std::vector<CXmlNode> definitions = GetChildNodes(node);
    if (definitions.empty()) WFMETA_FAIL(kLoopFunction, "activity Loop children empty", KELCode::GeneralFailure);
    const CXmlNode& definition = definitions.front();

    std::string maximum;
    std::string way;
    std::string split;
    if (SameText(loopType, "Standard")) {
        maximum = GetNodeAttribute(definition, "LoopMaximum");
        way = GetNodeAttribute(definition, "test_time");
    } else if (SameText(loopType, "MultiInstance")) {
        way = GetNodeAttribute(definition, "MI_Ordering");
        split = GetNodeAttribute(definition, "MI_FlowCondition");
    }
    const std::vector<CXmlNode> conditions = GetChildNodes(definition);
    if (conditions.empty())
        WFMETA_FAIL(kLoopFunction, "activity LoopCondition empty", KELCode::GeneralFailure);
    // The condition is the text of the definition's first child, whatever that child is named.
    const std::string condition = GetNodeText(conditions.front());
    // An empty maximum gives 0, so multi-instance loops always store 0; any other text is handed
    // to ParseInt32.
    const int32_t maxLoopTime = maximum.empty() ? 0 : meta2024::ParseInt32(maximum);

    loop->SetStringValue("loop_type", loopType);
    loop->SetStringValue("creation_way", way);
    loop->SetStringValue("split_condition", split);
    loop->SetStringValue("loopCondition", condition);
    loop->SetInt32Value("max_loop_time", maxLoopTime);
}

void CWfMetaActivity::ParseTransitionRestrictions(const CXmlNode& node)
{
    const std::vector<CXmlNode> restrictions = GetChildNodes(node);
    if (restrictions.empty())
        WFMETA_FAIL(kRestrictionsFunction, "activity TransitionRestrictions empty", KELCode::GeneralFailure);
    // Only the first child of TransitionRestrictions is read; its Join and Split children are the
    // actual restrictions.
    for (const CXmlNode& restriction : GetChildNodes(restrictions.front())) {
        if (IsNamed(restriction, "Join")) {
            const std::string type = GetNodeAttribute(restriction, "type");
            // JoinStrategy has no default; its text always goes through ParseInt32.
            const int32_t strategy = RequiredNumber(restriction, "JoinStrategy");
            const std::shared_ptr<CJsonObject> join = GetContentObject("join");
            join->SetStringValue("type", type);
            join->SetInt32Value("join_strategy", strategy);
            join->SetStringArrayValue("sink_node_scope", {});
            // Every Join marks the activity for the second pass, even without a JoinStartNode;
            // "sink_node_scope" always starts empty.
            m_isCouplingElement = true;
            std::string startNode;
            if (restriction.ReadAttributeByNoCase("JoinStartNode", startNode))
                join->SetStringValue(kJoinActivityId, startNode);
        } else if (IsNamed(restriction, "Split")) {
            const std::string type = GetNodeAttribute(restriction, "type");
            const std::shared_ptr<CJsonObject> split = GetContentObject("split");
            split->SetStringValue("type", type);
            // Any split stores its type, but only an exclusive one records its transition ids and
            // marks the activity for the second pass.
            if (!SameText(type, "Exclusive")) continue;
            const std::vector<CXmlNode> references = GetChildNodes(restriction);
            if (references.empty()) {
                WFMETA_FAIL(kRestrictionsFunction, "activity TransitionRestrictions.Split.TransitionRefs empty",
                            KELCode::GeneralFailure);
            }
            m_isCouplingElement = true;
            std::vector<std::string> lines;
            // The transition ids come from the children of the split's first child, in document
            // order.
            for (const CXmlNode& line : GetChildNodes(references.front()))
                lines.push_back(GetNodeAttribute(line, "id"));
            split->SetStringArrayValue(kSplitLines, lines);
        }
    }
}

void CWfMetaActivity::AddProcessLink() { AppendParentLink("activity_process"); }

void CWfMetaActivity::FillCouplingData()
{
    // Activities that were not marked skip the whole second pass.
    if (!GetCouplingElementFlag()) return;
    const std::shared_ptr<CWfMetaTemplateExtendData> extendData = GetExtendData();

    // The sub-process is searched in the template, while transitions and the join activity are
    // searched in the parent process.
    if (SameText(m_activityType, "SubFlow")) {
        const std::string legacyId = GetStringValue(kSubprocessLegacyId);
        const std::shared_ptr<CWfMetaElement> process =
            extendData->FindElement("process", GetTemplateElement(), legacyId);
        // A missing sub-process or split transition stops the conversion; a missing vote
        // transition or join activity below is skipped silently.
        if (!process) WFMETA_FAIL(kCouplingFunction, "sub process not found" + legacyId, KELCode::GeneralFailure);
        AppendLinkItem("subprocess_activity", process->GetRawId());
    }

    const std::shared_ptr<CJsonObject> split = GetContentObject("split");
    if (SameText(split->GetStringValue("type"), "Exclusive")) {
        // Indexes are 1-based and follow the stored order: ids ["t7", "t3"] give t7 index 1 and t3
        // index 2.
        int32_t index = 0;
        for (const std::string& id : split->GetPropertyStringArrayValue(kSplitLines).second) {
            const std::shared_ptr<CWfMetaElement> transition = extendData->FindElement("transition", m_parent, id);
            if (!transition) WFMETA_FAIL(kCouplingFunction, "transition not found" + id, KELCode::GeneralFailure);
            NewLinkContent(*AppendLinkItem("activity_split_transition", transition->GetRawId()))
                ->SetInt32Value("index", ++index);
        }
    }

    const std::shared_ptr<CJsonObject> strategy = GetContentObject("submit_strategy");
    // Copies the vote transition's name into the strategy's "name"; the raw id stays under its
    // key.
    if (strategy->IsExist(kVoteTransitionId)) {
        const std::shared_ptr<CWfMetaElement> transition =
            extendData->FindElement("transition", m_parent, strategy->GetStringValue(kVoteTransitionId));
        if (transition) strategy->SetStringValue("name", transition->GetStringValue("name"));
    }

    const std::shared_ptr<CJsonObject> join = GetContentObject("join");
    if (join->IsExist(kJoinActivityId)) {
        const std::shared_ptr<CWfMetaElement> activity =
            extendData->FindElement("activity", m_parent, join->GetStringValue(kJoinActivityId));
        // The join link gets an empty link content.
        if (activity) NewLinkContent(*AppendLinkItem("activity_join_activity", activity->GetRawId()));
    }
}

std::string CWfMetaActivity::ParaseTaskManualNode(const CXmlNode& node)
{
    const std::shared_ptr<CJsonObject> participants = GetContentObject("participants");
    const std::shared_ptr<CJsonObject> strategy = GetContentObject("submit_strategy");

    // A missing CC attribute defaults to "false", giving "Task"; "true" gives "CC"; any other
    // value stops the conversion.
    std::string cc = "false";
    node.ReadAttributeByNoCase("CC", cc);
    std::string type;
    if (SameText(cc, "true"))
        type = "CC";
    else if (SameText(cc, "false"))
        type = "Task";
    else
        WFMETA_FAIL(kTaskManualFunction, "unkonw CC flag" + cc, KELCode::GeneralFailure);

    for (const CXmlNode& performers : GetChildNodes(node))
        if (IsNamed(performers, "performers")) ParsePerformers(performers, *participants, *strategy);
    return type;
}

void CWfMetaActivity::ParsePerformers(const CXmlNode& performers, CJsonObject& participants, CJsonObject& strategy)
{
    // All three numbers are optional and default to 0.
    const int32_t assignType = OptionalNumber(performers, "AssignType");
    const int32_t assignTypeParam = OptionalNumber(performers, "AssignTypeParam");
    const int32_t dynamicType = OptionalNumber(performers, "DynamicAssignType");

    participants.SetBoolValue("allow_auto_multi_branch", Flag(performers, "allow_auto_multi_split"));
    participants.SetBoolValue("allow_change_template", Flag(performers, "AllowChangeTemplate"));
    // "allow_confirm_opinion" and "assign_choice" are fixed, whatever the XML holds.
    participants.SetBoolValue("allow_confirm_opinion", true);
    participants.SetBoolValue("allow_delegate", Flag(performers, "AllowAgent"));
    participants.SetBoolValue("allow_distribute_task", Flag(performers, "allow_circulate"));
    participants.SetBoolValue("allow_multi_branch", Flag(performers, "allow_multi_split"));
    participants.SetBoolValue("allow_quick_setting", Flag(performers, "allow_quick_setting"));
    participants.SetInt64Value("assign_choice", 0);
    participants.SetBoolValue("assign_processable_object_to_performer",
                              Flag(performers, "assign_associateobject_to_performer"));
    participants.SetInt64Value("staffing_strategy", assignType);
    participants.SetInt64Value("staffing_strategy_param", assignTypeParam);
    // Example: DynamicAssignType 1 gives "dynamic_assign_performer" true and "dynamic_assign"
    // false, and 2 gives both true. A value of 3 fails only after the flags above are already
    // written.
    participants.SetBoolValue("dynamic_assign_performer", dynamicType != 0);
    if (dynamicType == 0 || dynamicType == 1)
        participants.SetBoolValue("dynamic_assign", false);
    else if (dynamicType == 2)
        participants.SetBoolValue("dynamic_assign", true);
    else
        WFMETA_FAIL(kTaskManualFunction, "unknown dynamic type >> " + std::to_string(dynamicType),
                    KELCode::GeneralFailure);

    // Only MergeWorkItem and Performer children are handled, in document order; other children are
    // ignored.
    for (const CXmlNode& child : GetChildNodes(performers)) {
        if (IsNamed(child, "MergeWorkItem"))
            ParseMergeWorkItem(child, participants, strategy);
        else if (IsNamed(child, "Performer"))
            AddPerformerLink(child);
    }
}

void CWfMetaActivity::ParseMergeWorkItem(const CXmlNode& mergeWorkItem, CJsonObject& participants,
                                         CJsonObject& strategy)
{
    participants.SetBoolValue("allow_multitasking_activity", Flag(mergeWorkItem, "Merge"));
    // The attribute text is used as given, possibly several ids joined by '|'.
    const std::string importantPersons = GetNodeAttribute(mergeWorkItem, "ImportentPerson");

    strategy.SetBoolValue("allow_opinion_empty", true);
    // 64-bit arithmetic: the smallest 32-bit strategy number minus one stays exact.
    strategy.SetInt64Value("complete_strategy", int64_t{RequiredNumber(mergeWorkItem, "SubmitStrategy")} - 1);
    // Only the first id of the list is looked up among the template's participants: "p1|p2" looks
    // up p1. If it is not found, "id" stays unset.
    if (!importantPersons.empty()) {
        const std::vector<std::string> ids = CStringHelper::SplitWithChar(importantPersons, '|');
        const std::shared_ptr<CWfMetaElement> person =
            ids.empty() ? nullptr : GetExtendData()->FindElement("participant", GetTemplateElement(), ids.front());
        if (person) strategy.SetStringValue("id", person->GetRawId());
    }
    m_isCouplingElement = true;  // the vote transition's name comes in the second pass
    // The raw transition id is stored here; FillCouplingData later replaces it with a name.
    strategy.SetStringValue(kVoteTransitionId, GetNodeAttribute(mergeWorkItem, "VoteTransition"));
    strategy.SetInt32Value("number", RequiredNumber(mergeWorkItem, "SubmitStrategyData"));
    strategy.SetStringValue("store_data", GetNodeAttribute(mergeWorkItem, "VoteStrategyData"));
    // The same minus-one shift as "complete_strategy": VoteStrategy 1 becomes 0.
    strategy.SetInt64Value("treatment_strategy", int64_t{RequiredNumber(mergeWorkItem, "VoteStrategy")} - 1);
}

void CWfMetaActivity::AddPerformerLink(const CXmlNode& performer)
{
    const std::string requestType = GetNodeAttribute(performer, "RequestType");
    // The performer's text names the participant. When it is not found, the fixed unknown id is
    // linked instead, so a link is still created.
    const std::shared_ptr<CWfMetaElement> participant =
        GetExtendData()->FindElement("participant", GetTemplateElement(), GetNodeText(performer));
    const std::shared_ptr<CJsonObject> relation = NewLinkContent(
        *AppendLinkItem("activity_participant", participant ? participant->GetRawId() : kUnknownParticipantId));
    // A RequestType other than "0" or "1" leaves "allow" unset.
    if (requestType == "0")
        relation->SetBoolValue("allow", true);
    else if (requestType == "1")
        relation->SetBoolValue("allow", false);
    relation->SetBoolValue("allow_delegate", Flag(performer, "AllowAgent"));
    relation->SetBoolValue("default_performer", Flag(performer, "defaultperformer"));
    relation->SetBoolValue("must_assign", Flag(performer, "mustallocate"));
    relation->SetBoolValue("must_submit", Flag(performer, "MustSubmit"));
}

void CWfMetaActivity::ParseDeadlines(const CXmlNode& node)
{
    const std::shared_ptr<CJsonObject> completeTime = GetContentObject("complete_time");
    const std::vector<CXmlNode> deadlines = GetChildNodes(node);
    // A Deadlines node without children writes the time-limit defaults and returns, so "caution"
    // and "lead_time" are not written.
    if (deadlines.empty()) {
        completeTime->SetInt32Value("timeout_set", 0);
        completeTime->SetInt32ArrayValue("time_interval", {0, 0});
        completeTime->SetStringValue("set_time", "");
        completeTime->SetStringValue("timeout_exception", "");
        return;
    }

    // The time limit; the children's document order decides between their writes.
    for (const CXmlNode& child : GetChildNodes(deadlines[0])) {
        if (IsNamed(child, "DeadlineDuration")) {
            const std::string duration = GetNodeText(child);
            // "0" means no limit and an empty interval. Digits give type 1 with [days, hours], so
            // "50" becomes [2, 2]. Any other text gives type 2 and is kept in "set_time".
            if (duration == "0") {
                completeTime->SetInt32Value("timeout_set", 0);
                completeTime->SetInt32ArrayValue("time_interval", {});
                completeTime->SetStringValue("set_time", "");
            } else if (CStringHelper::IsDigital(duration)) {
                const int32_t hours = meta2024::ParseInt32(duration);
                completeTime->SetInt32Value("timeout_set", 1);
                completeTime->SetInt32ArrayValue("time_interval", DaysAndHours(hours));
                completeTime->SetStringValue("set_time", "");
            } else {
                completeTime->SetInt32Value("timeout_set", 2);
                completeTime->SetInt32ArrayValue("time_interval", {0, 0});
                completeTime->SetStringValue("set_time", duration);
            }
        } else if (IsNamed(child, "TimeOut")) {
            const std::string execution = GetNodeAttribute(child, "ExecutionType");
            // "Exception" writes only "overtime_work" 0, leaving "timeout_exception" to a later
            // exception_name child; other execution types write nothing.
            if (SameText(execution, "None")) {
                completeTime->SetStringValue("timeout_exception", "");
            } else if (SameText(execution, "Exception")) {
                completeTime->SetInt32Value("overtime_work", 0);
            } else if (SameText(execution, "Application")) {
                // The time-out's events become "activity_event" links before "overtime_work" is
                // set to 1.
                ParseTimeOutEvents(child);
                completeTime->SetInt32Value("overtime_work", 1);
                completeTime->SetStringValue("timeout_exception", "");
            }
        } else if (IsNamed(child, "exception_name")) {
            completeTime->SetStringValue("timeout_exception", GetNodeText(child));
        }
    }

    // With a single Deadline there is no warning, so the warning defaults are written.
    if (deadlines.size() < 2) {
        completeTime->SetInt32Value("caution", 0);
        completeTime->SetInt32ArrayValue("lead_time", {0, 0});
        return;
    }
    // The warning.
    for (const CXmlNode& child : GetChildNodes(deadlines[1])) {
        if (IsNamed(child, "DeadlineDuration")) {
            const std::string duration = GetNodeText(child);
            // "0" turns the warning off; digits set only "lead_time", such as "26" giving [1, 2],
            // leaving "caution" to the TimeOut child; other text is ignored.
            if (duration == "0") {
                completeTime->SetInt32Value("caution", 0);
                completeTime->SetInt32ArrayValue("lead_time", {});
            } else if (CStringHelper::IsDigital(duration)) {
                completeTime->SetInt32ArrayValue("lead_time", DaysAndHours(meta2024::ParseInt32(duration)));
            }
        } else if (IsNamed(child, "TimeOut")) {
            const std::string execution = GetNodeAttribute(child, "ExecutionType");
            // "None" sets caution 1 only if nothing has written caution yet, so a preceding
            // DeadlineDuration "0" keeps 0. "Application" always overwrites it with 2.
            if (SameText(execution, "None") && !completeTime->IsExist("caution")) {
                completeTime->SetInt32Value("caution", 1);
            } else if (SameText(execution, "Application")) {
                completeTime->SetInt32Value("caution", 2);
                ParseTimeOutEvents(child);
            }
        }
    }
}

void CWfMetaActivity::ParseTimeOutEvents(const CXmlNode& timeOut)
{
    const std::vector<CXmlNode> events = GetChildNodes(timeOut);
    // Events are taken from the first child of the TimeOut only; a TimeOut without children stops
    // the conversion.
    if (events.empty()) WFMETA_FAIL(kDeadlinesFunction, "activity Warning Event empty", KELCode::GeneralFailure);
    ParseEvent(events.front());
}

void CWfMetaActivity::ParseEvent(const CXmlNode& node)
{
    // One mapping table from the extend data serves all events of the node.
    const std::shared_ptr<CJsonObject> mappings = GetExtendData()->GetScriptMappingInfo();
    for (const CXmlNode& event : GetChildNodes(node)) {
        if (!IsNamed(event, "ObjectEvent")) continue;
        const std::string scriptId = GetNodeAttribute(event, "Id");
        std::string type = GetNodeAttribute(event, "Type");
        // The type is lowercased, so case variants of the same type give the same link type.
        CStringHelper::ToLower(type);

        const std::vector<CXmlNode> lists = GetChildNodes(event);
        if (lists.empty())
            WFMETA_FAIL(kEventFunction, "activity ObjectEvent ActualParameters empty", KELCode::GeneralFailure);
        // The old call's parameter values come from the first child of the ObjectEvent.
        std::vector<std::string> oldValues = CWfMetaEventMapping::ReadOldParameters(lists.front());

        const std::shared_ptr<CWfMetaElement> script = FindEventScript(GetTemplateElement(), scriptId, kEventFunction);
        // The script's key selects the mapping entry; an unmapped key stops the conversion.
        const std::string scriptKey = script->GetStringValue("__script_key__");
        const std::shared_ptr<CJsonObject> entry = TryGetJsonObject(*mappings, scriptKey);
        if (!entry) {
            WFMETA_FAIL(kEventFunction, "script mapping info is not exist,key is" + scriptKey,
                        KELCode::GeneralFailure);
        }
        const CWfMetaEventMapping mapping(scriptKey, *entry);
        // TranslateParameters may strip quotes from oldValues in place before AvailableTransitions
        // reads the same vector.
        const std::vector<std::string> newValues = TranslateParameters(mapping, oldValues);

        // The link gets a transition list only when the mapping names an available-transition
        // position; otherwise a null list is passed.
        if (mapping.GetAvailableTransition().first) {
            const std::vector<std::string> transitions = AvailableTransitions(mapping, oldValues);
            AppendEventLink("activity_event", script->GetRawId(), type, &transitions, newValues);
        } else {
            AppendEventLink("activity_event", script->GetRawId(), type, nullptr, newValues);
        }
    }
}

std::vector<std::string> CWfMetaActivity::TranslateParameters(const CWfMetaEventMapping& mapping,
                                                              std::vector<std::string>& oldValues) const
{
    // Starts from the mapping's default parameters; pair positions are 1-based.
    std::vector<std::string> newValues = mapping.GetActualParameters();
    std::vector<bool> assigned(newValues.size(), false);
    for (const CWfMetaEventMapping::Pair& pair : mapping.GetPairs()) {
        const int32_t oldPosition = pair.oldPosition;
        const int32_t newPosition = pair.newPosition;
        // An old call with fewer parameters: the new one keeps its default.
        if (oldPosition > 0 && static_cast<size_t>(oldPosition) > oldValues.size()) continue;
        // Any other position, including 0 and negative ones, must pass InRange before position - 1
        // is used as an index.
        if (!CWfMetaEventMapping::InRange(oldPosition, oldValues.size()))
            WFMETA_FAIL(kEventFunction, mapping.PositionOutOfRangeText("old", oldPosition),
                        KELCode::GeneralFailure);
        if (!CWfMetaEventMapping::InRange(newPosition, newValues.size()))
            WFMETA_FAIL(kEventFunction, mapping.PositionOutOfRangeText("new", newPosition),
                        KELCode::GeneralFailure);

        std::string& oldValue = oldValues[static_cast<size_t>(oldPosition - 1)];
        // Old values of a string type must carry their quotes, which are removed in place.
        if (CWfMetaEventMapping::IsStringType(pair.oldType) && !CWfMetaEventMapping::StripQuotes(oldValue))
            WFMETA_FAIL(kEventFunction, mapping.ValueTooShortText("old", oldPosition), KELCode::GeneralFailure);

        const size_t target = static_cast<size_t>(newPosition - 1);
        // Bool targets take BoolText of the old value; a null result keeps the current value.
        if (CWfMetaEventMapping::IsBoolType(pair.newType)) {
            if (const char* flag = CWfMetaEventMapping::BoolText(oldValue)) newValues[target] = flag;
        } else if (!assigned[target]) {
            newValues[target] = oldValue;
        } else {
            newValues[target] = MergeChoices(newValues[target], oldValue);
        }
        // A bool write also marks the target, so a later non-bool pair for that target merges
        // instead of replacing.
        assigned[target] = true;
    }
    return newValues;
}

std::vector<std::string> CWfMetaActivity::AvailableTransitions(const CWfMetaEventMapping& mapping,
                                                               const std::vector<std::string>& oldValues) const
{
    const int32_t position = mapping.GetAvailableTransition().second;
    // A position below 1 stops the conversion.
    if (position < 1)
        WFMETA_FAIL(kEventFunction, mapping.PositionOutOfRangeText("available_transition", position),
                    KELCode::GeneralFailure);
    // An old call without that parameter allows every transition.
    if (static_cast<size_t>(position) > oldValues.size()) return {"_all"};
    // A copy is taken so stripping its quotes leaves oldValues as they are; a quoted "t1|t2" gives
    // ["t1", "t2"].
    std::string transitions = oldValues[static_cast<size_t>(position - 1)];
    if (!CWfMetaEventMapping::StripQuotes(transitions))
        WFMETA_FAIL(kEventFunction, mapping.ValueTooShortText("available_transition", position),
                    KELCode::GeneralFailure);
    return CStringHelper::SplitWithChar(transitions, '|');
}

// Without a parent this is null, and the lookups that use it receive null as their scope.
CWfMetaElement* CWfMetaActivity::GetTemplateElement() const { return m_parent ? m_parent->GetParent() : nullptr; }
