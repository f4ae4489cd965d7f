#pragma once
// One element of a converted workflow definition, as a typed handle on its own
// JSON record. The template element owns the document (default constructor);
// every other element views a new object that its parent appended to an array
// of the parent's record (AddChildElement), so the handle stays valid and
// writes into that record while siblings are appended.
//
// Conversion runs in two passes: CreateFromXmlNode builds the record from one
// node of the old XML definition (base part first, FillCommonData last), the
// parent registers the element in the template's extend data, and later
// FillCouplingData completes the elements flagged as needing others.
//
// An element refers to the extend data weakly and to its parent by a plain
// pointer; the extend data's registry owns the elements, so nothing cycles.
// Failures are logged ("errormsg", 40000) and thrown as CKELException with
// the generic failure code; JSON accessors fail as the platform's do, unlogged.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kel/json.h"

class CWfMetaTemplateExtendData;
class CXmlNode;

class CWfMetaElement : public CJsonObject {
public:
    // An empty record with a document of its own (the template).
    CWfMetaElement();
    // A handle on `value` inside the shared `document` (every other element).
    CWfMetaElement(JsonDocumentPtr document, JsonValuePtr value);
    CWfMetaElement(const CWfMetaElement&) = delete;
    CWfMetaElement& operator=(const CWfMetaElement&) = delete;
    // The record stays in its document.
    ~CWfMetaElement() override;

    // First pass, base part: a new "__raw_id__" when the record has none (and
    // then the extend data reference), the instance flag, the element type and
    // the parent. Each kind calls it first and FillCommonData last.
    virtual void CreateFromXmlNode(CWfMetaElement* parent, const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                                   const CXmlNode& node, bool isInstance);
    // Second pass: nothing unless the record's coupling flag is set, which
    // fails here ("should call base class function, element type is " + type);
    // kinds that flag themselves override it.
    virtual void FillCouplingData();
    // Sets the element type; the base fails ("shouldn't call this function").
    virtual void SetElementType();
    // Writes, in this order: "element_type", "__coupling_elements__" (deep
    // copies of the coupled records taken now), "__coupling_element_flag__",
    // "creation_date".
    virtual void FillCommonData();

    // Fails ("get extend data fail,element type" + type) when it no longer exists.
    std::shared_ptr<CWfMetaTemplateExtendData> GetExtendData() const;
    // Fails as GetExtendData when the reference cannot be locked.
    void SetExtendData(const std::shared_ptr<CWfMetaTemplateExtendData>& extendData);
    // A new "__raw_id__" (UUID text), then SetExtendData.
    void InitElement(const std::shared_ptr<CWfMetaTemplateExtendData>& extendData);

    std::string GetRawId() const;  // "" when absent
    // The element's id in the old definition; fails ("element type is " + type)
    // when the record has none.
    std::string GetLegacyId() const;
    void SetLegacyId(const std::string& legacyId);
    // "id" = the new id, then "__legacy_id__" = legacyId: the ids every kind writes.
    void SetIdAndLegacyId(const std::string& legacyId);
    std::string GetMark() const;  // "" when absent
    void SetMark(const std::string& mark);
    void SetMarkToRawId();

    // "content" as an object, created empty when absent.
    std::shared_ptr<CJsonObject> GetContent();
    // Item 0 of the "content" array: the element's own content, ahead of its
    // link items. Created when "content" is absent or holds no object yet, so
    // call it before appending a link item.
    std::shared_ptr<CJsonObject> GetListContent();
    // Object member `key` of GetListContent's object, created empty when
    // absent; an empty pointer when it holds null.
    std::shared_ptr<CJsonObject> GetContentObject(const std::string& key);

    // The node's attribute `name` (letter case ignored); "" when absent.
    static std::string GetNodeAttribute(const CXmlNode& node, const std::string& name);
    // The node's text without carriage returns, line feeds, tabs and vertical tabs.
    static std::string GetNodeText(const CXmlNode& node);
    // The child elements of the node in document order.
    static std::vector<CXmlNode> GetChildNodes(const CXmlNode& node);
    // "priority" of a content object from the old priority text: "0" and "1"
    // give 2, "2" gives 1, "3" gives 3; any other text writes nothing.
    static void SetPriority(CJsonObject& content, const std::string& text);
    // Names and attribute values of the old definitions compare with letter case ignored.
    static bool SameText(const std::string& a, const std::string& b);
    static bool IsNamed(const CXmlNode& node, const std::string& name);
    // Conversion time: local time as "%Y-%m-%dT%H:%M:%S" followed by the
    // machine's UTC offset at that instant ("+08:00", "-05:00"), an RFC 3339
    // date-time.
    static std::string GetCurrentTimeText();
    static std::string GetTimeText(std::time_t time);

    bool IsInstance() const { return m_isInstance; }
    // "__coupling_element_flag__" of the record; false when absent.
    bool GetCouplingElementFlag() const;
    const std::string& GetElementType() const { return m_elementType; }
    CWfMetaElement* GetParent() const { return m_parent; }

protected:
    // Appends a link item behind the content object (item 0 of "content",
    // created first when missing): {"element_type": linkType} alone, or with
    // "objid" (a new UUID text) and "roleb_objid" = rolebId. Returns the item.
    std::shared_ptr<CJsonObject> AppendLinkItem(const std::string& linkType);
    std::shared_ptr<CJsonObject> AppendLinkItem(const std::string& linkType, const std::string& rolebId);
    // A link item whose "linkcontent" holds the relation flags "allow",
    // "allow_agent", "default_performer", "must_allocate" and "must_submit",
    // all false.
    void AppendRelationLink(const std::string& linkType, const std::string& rolebId);
    // The link to the parent that activities and transitions carry: a relation
    // link as above, with "objid" and "roleb_objid" only when there is a parent.
    void AppendParentLink(const std::string& linkType);
    // The link of an event to its script: "linkcontent" holds "type",
    // "available_transition" when given, and "actual_parameters".
    void AppendEventLink(const std::string& linkType, const std::string& scriptId, const std::string& eventType,
                         const std::vector<std::string>* availableTransition,
                         const std::vector<std::string>& actualParameters);
    // The script element that an event of this element's definition names
    // (registered under the template); fails ("script not exist,id is " + id)
    // under `function` when there is none.
    std::shared_ptr<CWfMetaElement> FindEventScript(const CWfMetaElement* templateElement, const std::string& scriptId,
                                                    const char* function) const;

    // Appends a new object to this record's array `arrayKey`, converts `node`
    // into it as a T whose parent is this element (same extend data, same
    // instance flag) and registers it in the extend data. T needs the
    // (document, value) constructor.
    template <class T>
    std::shared_ptr<T> AddChildElement(const std::string& arrayKey, const CXmlNode& node)
    {
        std::unique_ptr<T> owned = AllocateObjectListValueUniquePtr<T>(*this, arrayKey);
        std::shared_ptr<T> child(std::move(owned));
        ConvertAndRegisterChild(child, node);
        return child;
    }

    std::vector<std::shared_ptr<CWfMetaElement>> m_couplingElements;
    bool m_isCouplingElement = false;
    std::string m_elementType;
    bool m_isInstance = false;
    std::weak_ptr<CWfMetaTemplateExtendData> m_extendData;
    CWfMetaElement* m_parent = nullptr;

private:
    void ConvertAndRegisterChild(const std::shared_ptr<CWfMetaElement>& child, const CXmlNode& node);
};
