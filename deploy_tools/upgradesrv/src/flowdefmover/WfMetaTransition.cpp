/*
 * Turns one old workflow "Transition" XML node into a transition element and later links it to its
 * source activity in a second pass. CreateFromXmlNode runs first. It resolves the From and To
 * activities in the parent process, sends each known child node to a parser that fills "content",
 * and then writes the ids and the process link. FillCouplingData runs afterwards. It finds the two
 * activities again through the old ids kept under internal keys, appends a link item to the source
 * activity and picks connector anchors from the activities' coordinates. Those internal keys are
 * the only state the two passes share.
 */
#include "WfMetaTransition.h"

#include "WfMetaEventMapping.h"
#include "WfMetaFailure.h"
#include "WfMetaTemplateExtendData.h"
#include "kel/xml.h"

namespace {
// Origin names passed to WFMETA_FAIL, FindEventScript and TranslateInOrder, so each failure names
// the step that raised it.
const char* const kCreateFunction = "CWfMetaTransition::CreateFromXmlNode";
const char* const kConditionApplicationFunction = "CWfMetaTransition::ParseConditionApplication";
const char* const kOldParamsFunction = "CWfMetaTransition::OldParamsToNew";
const char* const kEventFunction = "CWfMetaTransition::ParseEvent";
const char* const kCouplingFunction = "CWfMetaTransition::FillCouplingData";

// Internal keys that store the old XML From/To ids. CreateFromXmlNode writes them and
// FillCouplingData reads them to find the activities again.
const char* const kFromLegacyId = "__from_activity_id__";
const char* const kToLegacyId = "__to_activity_id__";

struct Point {
    double x;
    double y;
};

// The designer coordinates of an activity record; its "ui_info" must be an object.
Point PointOf(const CJsonObject& activity)
{
    const std::shared_ptr<CJsonObject> uiInfo = GetJsonObject(activity, "ui_info");
    return {uiInfo->GetPropertyDoubleValue("x").second, uiInfo->GetPropertyDoubleValue("y").second};
}
}  // namespace

CWfMetaTransition::CWfMetaTransition(JsonDocumentPtr document, JsonValuePtr value)
    : CWfMetaElement(std::move(document), std::move(value))
{
}

CWfMetaTransition::~CWfMetaTransition() = default;

void CWfMetaTransition::SetElementType() { m_elementType = "transition"; }

void CWfMetaTransition::CreateFromXmlNode(CWfMetaElement* parent,
                                          const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                                          const CXmlNode& node, bool isInstance)
{
    // Runs before the lookups below, which read m_parent and GetExtendData().
    CWfMetaElement::CreateFromXmlNode(parent, extendData, node, isInstance);
    GetListContent();  // item 0 before any link item
    const std::string id = GetNodeAttribute(node, "Id");
    const std::string name = GetNodeAttribute(node, "Name");
    const std::string from = GetNodeAttribute(node, "From");
    const std::string to = GetNodeAttribute(node, "To");

    // Both activities are looked up by old id in this transition's own process. A missing one
    // throws before any child node is parsed.
    const std::shared_ptr<CWfMetaElement> source = FindActivity(from);
    if (!source) {
        WFMETA_FAIL(kCreateFunction, "transition  from activity not exist,activity id is  >>" + from,
                    KELCode::GeneralFailure);
    }
    const std::shared_ptr<CWfMetaElement> target = FindActivity(to);
    if (!target) {
        WFMETA_FAIL(kCreateFunction, "transition  to activity not exist,activity id is  >>" + to,
                    KELCode::GeneralFailure);
    }

    // Children are handled in document order and unknown names are ignored. Condition and
    // ConditionApplication both write "transfer_condition", and the later one wins only for the
    // keys it sets. For example, a ConditionApplication followed by an empty Condition leaves
    // condition_type 0 and the Condition's Type attribute as the transfer type, but keeps the
    // ConditionApplication's expression.
    for (const CXmlNode& child : GetChildNodes(node)) {
        if (IsNamed(child, "Condition"))
            ParseCondition(child);
        else if (IsNamed(child, "ObjectEvents"))
            ParseEvent(child);
        else if (IsNamed(child, "Description"))
            SetStringValue("description", GetNodeText(child));
        else if (IsNamed(child, "ConditionApplication"))
            ParseConditionApplication(child);
    }

    // "id" is the element's new raw id, and the XML Id is kept only as the legacy id. The activity
    // ids are the new raw ids of the resolved activities.
    SetStringValue("name", name);
    SetStringValue("id", GetRawId());
    SetLegacyId(id);
    SetStringValue(kFromLegacyId, from);
    SetStringValue(kToLegacyId, to);
    SetStringValue("from_activity_id", source->GetRawId());
    SetStringValue("to_activity_id", target->GetRawId());
    // Sets the coupling flag. FillCouplingData returns at once when GetCouplingElementFlag() is
    // false.
    m_isCouplingElement = true;
    AddProcessLink();
    FillCommonData();
}

// With no child nodes the condition is condition_type 0 with no expression written. Otherwise it
// is type 1, whose expression is the text of the first child only. Later children are not read.
// Type is copied as given, even when empty.
void CWfMetaTransition::ParseCondition(const CXmlNode& node)
{
    const std::shared_ptr<CJsonObject> condition = GetContentObject("transfer_condition");
    condition->SetStringValue("transfer_type", GetNodeAttribute(node, "Type"));
    const std::vector<CXmlNode> children = GetChildNodes(node);
    if (children.empty()) {
        condition->SetInt32Value("condition_type", 0);
        return;
    }
    condition->SetInt32Value("condition_type", 1);
    condition->SetStringValue("expression", GetNodeText(children.front()));
}

// Marks the condition as a script condition (type 2, "CONDITION"). The Id attribute names the
// script, and the first child must hold its actual parameters, or the conversion fails.
void CWfMetaTransition::ParseConditionApplication(const CXmlNode& node)
{
    const std::shared_ptr<CJsonObject> condition = GetContentObject("transfer_condition");
    const std::string expression = GetNodeAttribute(node, "Condition");
    const std::string scriptId = GetNodeAttribute(node, "Id");
    condition->SetStringValue("transfer_type", "CONDITION");
    condition->SetInt32Value("condition_type", 2);
    condition->SetStringValue("expression", expression);

    const std::vector<CXmlNode> lists = GetChildNodes(node);
    if (lists.empty()) {
        WFMETA_FAIL(kConditionApplicationFunction, "transition ConditionApplication ActualParameters empty",
                    KELCode::GeneralFailure);
    }
    // An empty event type is passed because a condition has no event.
    OldParamsToNew(lists.front(), scriptId, "");
}

// Reads the old parameter values, finds the script element and its mapping entry by the script's
// "__script_key__", and translates the values in order. It then appends one "transition_event"
// link to the script's raw id.
void CWfMetaTransition::OldParamsToNew(const CXmlNode& list, const std::string& scriptId, const std::string& eventType)
{
    const std::shared_ptr<CJsonObject> mappings = GetExtendData()->GetScriptMappingInfo();
    std::vector<std::string> oldValues = CWfMetaEventMapping::ReadOldParameters(list);
    // Without its script the condition could not be computed: the template fails.
    const std::shared_ptr<CWfMetaElement> script =
        FindEventScript(m_parent ? m_parent->GetParent() : nullptr, scriptId, kOldParamsFunction);
    const std::string scriptKey = script->GetStringValue("__script_key__");
    const std::shared_ptr<CJsonObject> entry = TryGetJsonObject(*mappings, scriptKey);
    // A script whose key has no entry in the extend data's mapping info ends the conversion.
    if (!entry) {
        WFMETA_FAIL(kOldParamsFunction, "script mapping info is not exist,key is" + scriptKey,
                    KELCode::GeneralFailure);
    }
    const CWfMetaEventMapping mapping(scriptKey, *entry);
    // An empty "STRING" value has no quotes to lose and stays empty.
    const std::vector<std::string> newValues = mapping.TranslateInOrder(oldValues, true, kOldParamsFunction);

    // The available-transition position is 1-based. For example, position 2 with three old values
    // passes InRange and reads oldValues[1]. Position 0 or 4 fails.
    const std::pair<bool, int32_t> available = mapping.GetAvailableTransition();
    if (available.first) {
        if (!CWfMetaEventMapping::InRange(available.second, oldValues.size())) {
            WFMETA_FAIL(kOldParamsFunction, mapping.PositionOutOfRangeText("available_transition", available.second),
                        KELCode::GeneralFailure);
        }
        // Only a non-empty value at that position yields a one-element transition list. An empty
        // value, or no position at all, appends the link with no transition list.
        if (!oldValues[static_cast<size_t>(available.second - 1)].empty()) {
            const std::vector<std::string> transitions = {
                mapping.UnquotedAvailableTransition(oldValues, kOldParamsFunction)};
            AppendEventLink("transition_event", script->GetRawId(), eventType, &transitions, newValues);
            return;
        }
    }
    AppendEventLink("transition_event", script->GetRawId(), eventType, nullptr, newValues);
}

// Each "ObjectEvent" child must have at least one child node, or the conversion fails. Other
// children are not inspected.
void CWfMetaTransition::ParseEvent(const CXmlNode& node)
{
    for (const CXmlNode& event : GetChildNodes(node)) {
        if (IsNamed(event, "ObjectEvent") && GetChildNodes(event).empty())
            WFMETA_FAIL(kEventFunction, "transition ObjectEvent ActualParameters empty", KELCode::GeneralFailure);
    }
}

void CWfMetaTransition::AddProcessLink() { AppendParentLink("transition_process"); }

// The second pass. Both activities are found again through the old ids stored during
// CreateFromXmlNode, so it must run after that method and after the activities are registered.
void CWfMetaTransition::FillCouplingData()
{
    if (!GetCouplingElementFlag()) return;
    const std::string toActivityId = GetStringValue("to_activity_id");
    const std::shared_ptr<CWfMetaElement> source = FindActivity(GetStringValue(kFromLegacyId));
    const std::shared_ptr<CWfMetaElement> target = FindActivity(GetStringValue(kToLegacyId));
    if (!source || !target)
        WFMETA_FAIL(kCouplingFunction, "from or to activity not exist", KELCode::GeneralFailure);

    // Makes sure the source's list content exists before the link item is appended to its
    // "content".
    source->GetListContent();
    std::unique_ptr<CJsonObject> item = AllocateObjectListValueUniquePtr(*source, "content");
    item->SetStringValue("element_type", "transition");
    item->SetStringValue("objid", GetRawId());
    // The item points at the target activity by its new id.
    item->SetStringValue("roleb_objid", toActivityId);

    // Both activities need a "ui_info" object. A missing one fails inside PointOf.
    const Point from = PointOf(*source);
    const Point to = PointOf(*target);
    // Squared distances are compared, so the signs do not matter. For example, from (0,0) to
    // (100,30) gives dx=10000 > dy=900, and since from.x < to.x the anchors are source 1 and
    // target 3.
    const double dx = (from.x - to.x) * (from.x - to.x);
    const double dy = (from.y - to.y) * (from.y - to.y);
    int64_t sourceAnchor = 0;
    int64_t targetAnchor = 2;
    // The farther direction picks the sides; equal distances take top and bottom.
    if (dx > dy) {
        sourceAnchor = from.x < to.x ? 1 : 3;
        targetAnchor = from.x < to.x ? 3 : 1;
    } else if (from.y < to.y) {
        sourceAnchor = 2;
        targetAnchor = 0;
    }
    // The anchors go into this transition's own "ui_info", not into the activities.
    std::unique_ptr<CJsonObject> uiInfo = AllocateObjectValueUniquePtr(*this, "ui_info");
    uiInfo->SetInt64Value("sourceAnchor", sourceAnchor);
    uiInfo->SetInt64Value("targetAnchor", targetAnchor);
}

// Returns null when no activity with that old id is registered under this transition's parent.
// Callers check for null and fail.
std::shared_ptr<CWfMetaElement> CWfMetaTransition::FindActivity(const std::string& legacyId) const
{
    return GetExtendData()->FindElement("activity", m_parent, legacyId);
}
