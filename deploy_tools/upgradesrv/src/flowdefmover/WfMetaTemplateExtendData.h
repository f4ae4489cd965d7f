#pragma once
// Side data of one template or template-instance conversion: the registry of
// its elements, the lookup tables the element kinds read (script mapping,
// organisation and role middle-table data, template classification), a copy
// of the 2024 record being converted, and a weak reference to the template
// element. Nothing of it reaches the template file.
//
// Typical use (one conversion):
//     auto ext = std::make_shared<CWfMetaTemplateExtendData>();
//     ext->SetTemplate(templateElement); ext->SetEntityOwner(record); ...
//     // elements are converted and registered with AddElement
//     ext->FillAllCouplingData();
//     ext->ApplyMarks(nullptr);              // a template
//     instanceExt->ApplyMarks(ext);           // an instance of it
//
// The registry maps the lower-cased element type, then the element key
// (MakeElementKey), to the element; both levels order their keys byte-wise.
// A duplicate key and a missing script mapping are logged and thrown with the
// generic failure code; the owner record fails as the platform JSON does.
#include <map>
#include <memory>
#include <string>

#include "kel/json.h"

class CEntity2024;
class CWfMetaElement;

class CWfMetaTemplateExtendData : public CJsonObject {
public:
    using ElementMap = std::map<std::string, std::shared_ptr<CWfMetaElement>>;

    CWfMetaTemplateExtendData();
    CWfMetaTemplateExtendData(const CWfMetaTemplateExtendData&) = delete;
    CWfMetaTemplateExtendData& operator=(const CWfMetaTemplateExtendData&) = delete;
    ~CWfMetaTemplateExtendData() override;

    void SetTemplate(const std::weak_ptr<CWfMetaElement>& templateElement);
    const std::weak_ptr<CWfMetaElement>& GetTemplate() const { return m_template; }
    // "__entity_owner__" holds a deep copy of the record.
    void SetEntityOwner(const std::shared_ptr<CEntity2024>& owner);
    // A new record holding a deep copy of "__entity_owner__"; 0xA4C0003E when
    // absent, 0xA4C00004 when not an object.
    std::shared_ptr<CEntity2024> GetEntityOwner() const;
    void SetScriptMappingInfo(const std::shared_ptr<CJsonObject>& mapping);
    // Fails ("script info is nullptr") when none was set.
    std::shared_ptr<CJsonObject> GetScriptMappingInfo() const;
    // "organization" or "role": old object id (decimal member name) -> new object id.
    void SetMidTable(const std::string& name, const std::shared_ptr<CJsonObject>& data);
    std::shared_ptr<CJsonObject> GetMidTable(const std::string& name) const;  // empty when unknown
    void SetClassificationInfo(const std::shared_ptr<CJsonObject>& classification);
    std::shared_ptr<CJsonObject> GetClassificationInfo() const { return m_classification; }

    // The parent's type, "_", the parent's legacy id, "_", the legacy id
    // ("process_P1_A1"); the legacy id alone without a parent.
    static std::string MakeElementKey(const CWfMetaElement* parent, const std::string& legacyId);
    // Registers the element under its lower-cased type and its key; fails
    // (type + " element " + legacy id + " already exist") when the key is taken.
    void AddElement(const std::shared_ptr<CWfMetaElement>& element);
    // The element registered for the lower-cased type under
    // MakeElementKey(parent, legacyId), or empty.
    std::shared_ptr<CWfMetaElement> FindElement(const std::string& type, const CWfMetaElement* parent,
                                                const std::string& legacyId) const;
    // A copy of the map of the lower-cased type (empty when none).
    ElementMap GetElements(const std::string& type) const;

    // Second pass: FillCouplingData on the elements of "template" (or
    // "templateins" for an instance), "activity", "transition", "process", in
    // this order and each type in key order, walking copies of the maps.
    void FillAllCouplingData();
    // Sets "mark" on every registered element. Without a source: each
    // element's own new id. With the extend data of an instance's source
    // template: an element that the source registers under the same type and
    // key takes that element's mark, the others their own new ids; since keys
    // hold the parent's old id, only activities and transitions (parent: a
    // process) can match. With a source, a template's elements get no mark.
    void ApplyMarks(const std::shared_ptr<CWfMetaTemplateExtendData>& source);

private:
    std::shared_ptr<CWfMetaElement> LockTemplate(const char* function) const;

    std::weak_ptr<CWfMetaElement> m_template;
    std::map<std::string, ElementMap> m_elements;
    std::shared_ptr<CJsonObject> m_scriptMapping;
    std::map<std::string, std::shared_ptr<CJsonObject>> m_midTables;
    std::shared_ptr<CJsonObject> m_classification;
};
