/*
 * Implements the base workflow element as a typed handle on a JSON record, together with static
 * helpers that read nodes of the old XML definition. Each kind's CreateFromXmlNode first runs the
 * base step. That step gives the record a raw id and a weak extend-data reference only when it has
 * no id yet, then calls the virtual SetElementType and stores the parent. FillCommonData closes
 * the first pass by stamping the type, coupled copies, the flag and the creation time. Content is
 * kept as an array whose item 0 is the element's own object, and link items are appended behind
 * it. Children are written into the parent's record and registered in the shared extend data.
 */
#include "WfMetaElement.h"

#include "WfMetaFailure.h"
#include "WfMetaTemplateExtendData.h"
#include "kel/string.h"
#include "kel/xml.h"

#include <cstdio>

namespace {
// Generated by InitElement; its presence is what lets CreateFromXmlNode skip re-initialising a
// record that already has an id.
const char* const kRawId = "__raw_id__";
const char* const kLegacyId = "__legacy_id__";
const char* const kMark = "mark";
const char* const kContent = "content";
// Written by FillCommonData from m_isCouplingElement and read back by GetCouplingElementFlag, so
// the second pass sees the flag through the record itself.
const char* const kCouplingFlag = "__coupling_element_flag__";
}  // namespace

CWfMetaElement::CWfMetaElement() = default;

CWfMetaElement::CWfMetaElement(JsonDocumentPtr document, JsonValuePtr value)
    : CJsonObject(std::move(document), std::move(value))
{
}

CWfMetaElement::~CWfMetaElement() = default;

void CWfMetaElement::CreateFromXmlNode(CWfMetaElement* parent,
                                       const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                                       const CXmlNode& /*node*/, bool isInstance)
{
    // A record that already has its id keeps it (and the extend data its
    // owner gave it).
    if (!IsExist(kRawId)) InitElement(extendData);
    // The instance flag is stored before SetElementType so a kind's override can already consult
    // it.
    m_isInstance = isInstance;
    // The base version fails, so on a plain CWfMetaElement the conversion stops here; a kind sets
    // m_elementType here, before FillCommonData writes it out.
    SetElementType();
    // AppendParentLink later reads this pointer to fill "roleb_objid" with the parent's raw id.
    m_parent = parent;
}

void CWfMetaElement::FillCouplingData()
{
    // Returning early for unflagged records means kinds that never set the flag need no override.
    if (!GetCouplingElementFlag()) return;
    WFMETA_FAIL("CWfMetaElement::FillCouplingData", "should call base class function, element type is " + m_elementType,
                KELCode::GeneralFailure);
}

void CWfMetaElement::SetElementType()
{
    WFMETA_FAIL("CWfMetaElement::SetElementType", "shouldn't call this function", KELCode::GeneralFailure);
}

void CWfMetaElement::FillCommonData()
{
    SetStringValue("element_type", m_elementType);
    // Copies are taken at this call, so m_couplingElements must be complete before FillCommonData
    // runs.
    SetJsonObjectList(*this, "__coupling_elements__", m_couplingElements);
    SetBoolValue(kCouplingFlag, m_isCouplingElement);
    SetStringValue("creation_date", GetCurrentTimeText());
}

std::shared_ptr<CWfMetaTemplateExtendData> CWfMetaElement::GetExtendData() const
{
    // Locking yields an empty pointer both when the extend data was destroyed and when no
    // reference was ever set, for example on a template that skipped InitElement.
    std::shared_ptr<CWfMetaTemplateExtendData> extendData = m_extendData.lock();
    if (!extendData) {
        WFMETA_FAIL("CWfMetaElement::GetExtendData", "get extend data fail,element type" + m_elementType,
                    KELCode::GeneralFailure);
    }
    return extendData;
}

void CWfMetaElement::SetExtendData(const std::shared_ptr<CWfMetaTemplateExtendData>& extendData)
{
    m_extendData = extendData;
    // Checking right after assignment makes an empty argument fail when it is set, rather than at
    // the first GetExtendData.
    if (m_extendData.expired()) {
        WFMETA_FAIL("CWfMetaElement::SetExtendData", "get extend data fail,element type" + m_elementType,
                    KELCode::GeneralFailure);
    }
}

void CWfMetaElement::InitElement(const std::shared_ptr<CWfMetaTemplateExtendData>& extendData)
{
    // A fresh UUID on every call, so calling InitElement again would replace the id;
    // CreateFromXmlNode avoids this with its IsExist check.
    SetStringValue(kRawId, CStringHelper::CreateUUIDString());
    SetExtendData(extendData);
}

std::string CWfMetaElement::GetRawId() const { return GetStringValue(kRawId); }

std::string CWfMetaElement::GetLegacyId() const
{
    if (!IsExist(kLegacyId)) {
        WFMETA_FAIL("CWfMetaElement::GetLegacyId", "element type is " + m_elementType, KELCode::GeneralFailure);
    }
    return GetStringValue(kLegacyId);
}

void CWfMetaElement::SetLegacyId(const std::string& legacyId) { SetStringValue(kLegacyId, legacyId); }

void CWfMetaElement::SetIdAndLegacyId(const std::string& legacyId)
{
    // "id" copies the raw id, so this has to follow the base CreateFromXmlNode step that generated
    // it.
    SetStringValue("id", GetRawId());
    SetLegacyId(legacyId);
}

std::string CWfMetaElement::GetMark() const { return GetStringValue(kMark); }

void CWfMetaElement::SetMark(const std::string& mark) { SetStringValue(kMark, mark); }

void CWfMetaElement::SetMarkToRawId() { SetMark(GetRawId()); }

std::shared_ptr<CJsonObject> CWfMetaElement::GetContent()
{
    // Treats "content" as a single object (participants use this); GetListContent and the link
    // helpers treat the same key as an array.
    return std::shared_ptr<CJsonObject>(AllocateObjectValueUniquePtr(*this, kContent));
}

std::shared_ptr<CJsonObject> CWfMetaElement::GetListContent()
{
    // Reuses item 0 when the array has at least one object; otherwise appends a new empty object,
    // so an absent "content" becomes [{}] and that object is returned.
    if (IsExist(kContent)) {
        std::vector<std::shared_ptr<CJsonObject>> items = GetJsonObjectList(*this, kContent);
        if (!items.empty()) return items.front();
    }
    std::unique_ptr<CJsonObject> created = AllocateObjectListValueUniquePtr(*this, kContent);
    return std::shared_ptr<CJsonObject>(std::move(created));
}

std::shared_ptr<CJsonObject> CWfMetaElement::GetContentObject(const std::string& key)
{
    std::shared_ptr<CJsonObject> content = GetListContent();
    // A missing key gets a fresh empty object; an existing key is returned as a handle on the
    // stored object.
    if (!content->IsExist(key)) return std::shared_ptr<CJsonObject>(AllocateObjectValueUniquePtr(*content, key));
    return GetSharedJsonObject(*content, key);
}

std::shared_ptr<CJsonObject> CWfMetaElement::AppendLinkItem(const std::string& linkType)
{
    // Example: on a record without "content", the first call yields [{}, {"element_type":
    // linkType}] instead of putting the link at index 0.
    GetListContent();  // the element's own content stays item 0
    std::unique_ptr<CJsonObject> appended = AllocateObjectListValueUniquePtr(*this, kContent);
    std::shared_ptr<CJsonObject> item(std::move(appended));
    item->SetStringValue("element_type", linkType);
    return item;
}

std::shared_ptr<CJsonObject> CWfMetaElement::AppendLinkItem(const std::string& linkType, const std::string& rolebId)
{
    std::shared_ptr<CJsonObject> item = AppendLinkItem(linkType);
    // Each link item gets its own new UUID, even when several items point to the same
    // "roleb_objid".
    item->SetStringValue("objid", CStringHelper::CreateUUIDString());
    item->SetStringValue("roleb_objid", rolebId);
    return item;
}

namespace {
void WriteClosedRelation(CJsonObject& linkItem)
{
    // The "linkcontent" object is created on the link item and every flag is written as false.
    std::unique_ptr<CJsonObject> relation = AllocateObjectValueUniquePtr(linkItem, "linkcontent");
    for (const char* flag : {"allow", "allow_agent", "default_performer", "must_allocate", "must_submit"})
        relation->SetBoolValue(flag, false);
}
}  // namespace

void CWfMetaElement::AppendRelationLink(const std::string& linkType, const std::string& rolebId)
{
    WriteClosedRelation(*AppendLinkItem(linkType, rolebId));
}

void CWfMetaElement::AppendParentLink(const std::string& linkType)
{
    // Without a parent there is no raw id to point at, so the item carries only its type and the
    // closed relation flags.
    if (m_parent)
        AppendRelationLink(linkType, m_parent->GetRawId());
    else
        WriteClosedRelation(*AppendLinkItem(linkType));
}

void CWfMetaElement::AppendEventLink(const std::string& linkType, const std::string& scriptId,
                                     const std::string& eventType, const std::vector<std::string>* availableTransition,
                                     const std::vector<std::string>& actualParameters)
{
    std::shared_ptr<CJsonObject> item = AppendLinkItem(linkType, scriptId);
    // "roleb_objid" is the script id; "actual_parameters" is written even when empty, while
    // "available_transition" is omitted for a null pointer.
    std::unique_ptr<CJsonObject> linkContent = AllocateObjectValueUniquePtr(*item, "linkcontent");
    linkContent->SetStringValue("type", eventType);
    if (availableTransition) linkContent->SetStringArrayValue("available_transition", *availableTransition);
    linkContent->SetStringArrayValue("actual_parameters", actualParameters);
}

std::shared_ptr<CWfMetaElement> CWfMetaElement::FindEventScript(const CWfMetaElement* templateElement,
                                                                const std::string& scriptId,
                                                                const char* function) const
{
    // Scripts are looked up by kind "script" under the given template; the caller's function name
    // goes into the failure so the log shows which event failed.
    std::shared_ptr<CWfMetaElement> script = GetExtendData()->FindElement("script", templateElement, scriptId);
    if (!script) WFMETA_FAIL(function, "script not exist,id is " + scriptId, KELCode::GeneralFailure);
    return script;
}

std::string CWfMetaElement::GetNodeAttribute(const CXmlNode& node, const std::string& name)
{
    std::string value;
    // The read's result is ignored: an absent attribute leaves the value empty.
    node.ReadAttributeByNoCase(name, value);
    return value;
}

std::string CWfMetaElement::GetNodeText(const CXmlNode& node)
{
    std::string text = node.GetNodeValue();
    // Only control characters are removed and spaces stay, so "\r\n  a\tb\n" becomes "  ab".
    for (const char* blank : {"\r", "\n", "\t", "\v"}) CStringHelper::ReplaceStringNoCase(text, blank, "");
    return text;
}

std::vector<CXmlNode> CWfMetaElement::GetChildNodes(const CXmlNode& node)
{
    std::vector<CXmlNode> children;
    CXmlNodeList list;
    node.GetChilds(list);
    // The vector is sized first and then filled by index, which keeps the list order.
    children.resize(static_cast<size_t>(list.GetLength()));
    for (int32_t i = 0; i < list.GetLength(); ++i) list.GetNode(i, children[static_cast<size_t>(i)]);
    return children;
}

void CWfMetaElement::SetPriority(CJsonObject& content, const std::string& text)
{
    // Text outside these four, such as "4" or "", leaves any existing "priority" untouched.
    if (text == "0" || text == "1")
        content.SetInt32Value("priority", 2);
    else if (text == "2")
        content.SetInt32Value("priority", 1);
    else if (text == "3")
        content.SetInt32Value("priority", 3);
}

bool CWfMetaElement::SameText(const std::string& a, const std::string& b)
{
    return CStringHelper::StringCompare(a, b, false) == 0;
}

bool CWfMetaElement::IsNamed(const CXmlNode& node, const std::string& name)
{
    return SameText(node.GetNodeName(), name);
}

std::string CWfMetaElement::GetCurrentTimeText() { return GetTimeText(std::time(nullptr)); }

std::string CWfMetaElement::GetTimeText(std::time_t time)
{
    std::tm local{};
    // tm_gmtoff, filled by localtime_r, is the zone offset in seconds east of UTC at that instant.
    localtime_r(&time, &local);
    char text[40];
    // The date-time takes 19 characters, which leaves room in the 40-byte buffer for the
    // six-character offset and the terminator.
    const size_t length = std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &local);
    // Offsets of the zones in use today are whole minutes.
    const long minutes = local.tm_gmtoff / 60;
    // Example: tm_gmtoff -18000 gives minutes -300 and magnitude 300, which prints "-05:00";
    // +19800 gives 330, which prints "+05:30".
    const long magnitude = minutes < 0 ? -minutes : minutes;
    std::snprintf(text + length, sizeof(text) - length, "%c%02ld:%02ld", minutes < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
    return text;
}

bool CWfMetaElement::GetCouplingElementFlag() const
{
    // first tells whether the member exists and second holds its value; an absent member counts as
    // false.
    const std::pair<bool, bool> flag = GetPropertyBoolValue(kCouplingFlag);
    return flag.first && flag.second;
}

void CWfMetaElement::ConvertAndRegisterChild(const std::shared_ptr<CWfMetaElement>& child, const CXmlNode& node)
{
    std::shared_ptr<CWfMetaTemplateExtendData> extendData = GetExtendData();
    // The child gets this element as parent and the same extend data and instance flag; if
    // conversion throws, AddElement is never reached and the child stays unregistered.
    child->CreateFromXmlNode(this, extendData, node, m_isInstance);
    extendData->AddElement(child);
}
