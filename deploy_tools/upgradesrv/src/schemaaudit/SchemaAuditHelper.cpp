/*
 * Runs the class, link and behaviour checks through two shared walks. Each walk is parametrised by
 * a small kind struct that supplies the element type, its dictionary calls, its element check, its
 * JSON form, its result keys and its error texts. Every public check first makes sure both
 * dictionaries are loaded. It then hands them to Collect, which gathers inserted, updated and
 * deleted entries into the check result, or to CheckFailFast, which throws at the first
 * difference.
 */
#include "SchemaAuditHelper.h"

#include "CheckBehavior2024Helper.h"
#include "CheckClass2024Helper.h"
#include "CheckLink2024Helper.h"
#include "CheckResultKeys.h"
#include "LoggedFailure.h"
#include "Meta2024ToJsonConverter.h"
#include "MetaBehavior2024.h"
#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaLink2024.h"
#include "MetaMgr2024.h"
#include "ResultObject.h"
#include "SchemaAuditCodes.h"
#include "kel/json.h"

#include <string>
#include <vector>

namespace {

// What differs between the three element types; the walks below are shared.
struct ClassKind {
    using Element = CMetaClass2024;
    // The member names come from CheckResultKeys.h, so the report converter reads back exactly the
    // names written here.
    static constexpr const CheckResultKeys& kKeys = kClassResultKeys;
    static constexpr const char* kFunction = "CSchemaAuditHelper::CheckMetaClasses";
    // The fail-fast error text is followed by the element's name, e.g. "meta check class
    // error.class:Part" for a class named Part.
    static constexpr const char* kErrorText = "meta check class error.class:";
    static constexpr int32_t kCode = SchemaAuditCode::ClassCheckError;

    static std::vector<std::shared_ptr<Element>> List(const CMetaDictionary2024& d) { return d.GetClasses(); }
    // This Exist form also hands out the original element for the collecting walk; the form
    // without it serves the deletion pass, which needs only a yes or no.
    static bool Exist(const CMetaDictionary2024& d, const std::string& name, std::shared_ptr<Element>& e)
    {
        return d.ExistClass(name, e);
    }
    static bool Exist(const CMetaDictionary2024& d, const std::string& name) { return d.ExistClass(name); }
    static std::shared_ptr<Element> Get(const CMetaDictionary2024& d, const std::string& name) { return d.GetClass(name); }
    // Record flavour: the element check writes its differences into `record`; the other Check form
    // only answers true or false.
    static bool Check(const Element& client, const Element& original, std::shared_ptr<CJsonObject>& record)
    {
        return CCheckClass2024Helper(client, original).CheckClass(record);
    }
    static bool Check(const Element& client, const Element& original)
    {
        return CCheckClass2024Helper(client, original).CheckClass();
    }
    static void Form(const Element& e, std::shared_ptr<CJsonObject>& json)
    {
        CMeta2024ToJsonConverter::ConversionClass2024ToJson(e, json);
    }
};

// Same shape as ClassKind, with the link calls, keys and code.
struct LinkKind {
    using Element = CMetaLink2024;
    static constexpr const CheckResultKeys& kKeys = kLinkResultKeys;
    static constexpr const char* kFunction = "CSchemaAuditHelper::CheckMetaLinks";
    static constexpr const char* kErrorText = "meta check link error.link:";
    static constexpr int32_t kCode = SchemaAuditCode::LinkCheckError;

    static std::vector<std::shared_ptr<Element>> List(const CMetaDictionary2024& d) { return d.GetLinks(); }
    static bool Exist(const CMetaDictionary2024& d, const std::string& name, std::shared_ptr<Element>& e)
    {
        return d.ExistLink(name, e);
    }
    static bool Exist(const CMetaDictionary2024& d, const std::string& name) { return d.ExistLink(name); }
    static std::shared_ptr<Element> Get(const CMetaDictionary2024& d, const std::string& name) { return d.GetLink(name); }
    static bool Check(const Element& client, const Element& original, std::shared_ptr<CJsonObject>& record)
    {
        return CCheckLink2024Helper(client, original).CheckLink(record);
    }
    static bool Check(const Element& client, const Element& original)
    {
        return CCheckLink2024Helper(client, original).CheckLink();
    }
    static void Form(const Element& e, std::shared_ptr<CJsonObject>& json)
    {
        CMeta2024ToJsonConverter::ConversionLink2024ToJson(e, json);
    }
};

// Same shape as ClassKind, with the behaviour calls, keys and code.
struct BehaviorKind {
    using Element = CMetaBehavior2024;
    static constexpr const CheckResultKeys& kKeys = kBehaviorResultKeys;
    static constexpr const char* kFunction = "CSchemaAuditHelper::CheckMetaBehaviors";
    static constexpr const char* kErrorText = "meta check behavior error.behavior:";
    static constexpr int32_t kCode = SchemaAuditCode::BehaviorCheckError;

    static std::vector<std::shared_ptr<Element>> List(const CMetaDictionary2024& d) { return d.GetBehaviors(); }
    static bool Exist(const CMetaDictionary2024& d, const std::string& name, std::shared_ptr<Element>& e)
    {
        return d.ExistBehavior(name, e);
    }
    static bool Exist(const CMetaDictionary2024& d, const std::string& name) { return d.ExistBehavior(name); }
    static std::shared_ptr<Element> Get(const CMetaDictionary2024& d, const std::string& name)
    {
        return d.GetBehavior(name);
    }
    static bool Check(const Element& client, const Element& original, std::shared_ptr<CJsonObject>& record)
    {
        return CCheckBehavior2024Helper(client, original).CheckBehavior(record);
    }
    static bool Check(const Element& client, const Element& original)
    {
        return CCheckBehavior2024Helper(client, original).CheckBehavior();
    }
    static void Form(const Element& e, std::shared_ptr<CJsonObject>& json)
    {
        CMeta2024ToJsonConverter::ConversionBehavior2024ToJson(e, json);
    }
};

template <class Kind>
std::shared_ptr<CJsonObject> FormOf(const typename Kind::Element& element)
{
    // A fresh object for each element, so no members carry over from one form to the next.
    auto json = std::make_shared<CJsonObject>();
    Kind::Form(element, json);
    return json;
}

template <class Kind>
bool Collect(const CMetaDictionary2024& client, const CMetaDictionary2024& original,
             std::shared_ptr<CJsonObject>& checkResult)
{
    // passes turns false only for an updated or deleted element; inserted ones are listed but
    // never fail the type by themselves.
    bool passes = true;
    std::vector<std::shared_ptr<CJsonObject>> inserted, updated, deleted;
    for (const auto& clientElement : Kind::List(client)) {
        std::shared_ptr<typename Kind::Element> originalElement;
        // An element counts as inserted both when the name is missing and when the lookup answers
        // yes but hands back no element.
        if (!Kind::Exist(original, clientElement->GetInternalName(), originalElement) || !originalElement) {
            inserted.push_back(FormOf<Kind>(*clientElement));
            continue;
        }
        // A new record for each pair; it is kept only when the pair fails, so passing pairs leave
        // nothing in the result.
        auto record = std::make_shared<CJsonObject>();
        if (!Kind::Check(*clientElement, *originalElement, record)) {
            passes = false;
            updated.push_back(record);
        }
    }
    // Second pass over the shipped dictionary: any name the upload lacks is a deleted entry, and
    // its form is built from the original element.
    for (const auto& originalElement : Kind::List(original)) {
        if (Kind::Exist(client, originalElement->GetInternalName())) continue;
        passes = false;
        deleted.push_back(FormOf<Kind>(*originalElement));
    }
    // On a pass the check result is left untouched even if inserted elements were found; e.g. one
    // extra uploaded class gives true and no "class" member.
    if (passes) return true;

    // Only non-empty arrays go into the type record, which is then set under the type's key,
    // creating the result object first when the pointer is empty.
    CJsonObject typeRecord;
    if (!inserted.empty()) SetJsonObjectList(typeRecord, Kind::kKeys.inserted, inserted);
    if (!updated.empty()) SetJsonObjectList(typeRecord, Kind::kKeys.updated, updated);
    if (!deleted.empty()) SetJsonObjectList(typeRecord, Kind::kKeys.deleted, deleted);
    SetJsonObject(ResultObject(checkResult), Kind::kKeys.type, typeRecord);
    return false;
}

template <class Kind>
[[noreturn]] void FailFast(const std::string& name)
{
    // Declared [[noreturn]], so the first failing element ends the whole walk.
    FailLogged(Kind::kFunction, Kind::kErrorText + name, Kind::kCode);
}

// A name the other dictionary lacks throws that dictionary's own error first.
template <class Kind>
bool CheckFailFast(const CMetaDictionary2024& client, const CMetaDictionary2024& original)
{
    // Client side first: each uploaded element must exist in the original and pass its check.
    for (const auto& clientElement : Kind::List(client)) {
        const auto originalElement = Kind::Get(original, clientElement->GetInternalName());
        if (!originalElement || !Kind::Check(*clientElement, *originalElement))
            FailFast<Kind>(clientElement->GetInternalName());
    }
    // Then each shipped name must exist in the upload; unlike Collect, a name only one side has
    // fails here in either direction.
    for (const auto& originalElement : Kind::List(original)) {
        if (!Kind::Get(client, originalElement->GetInternalName())) FailFast<Kind>(originalElement->GetInternalName());
    }
    // Reached only when nothing differed, so the fail-fast forms answer true or throw.
    return true;
}

}  // namespace

CSchemaAuditHelper::CSchemaAuditHelper(CHandlerContext& handlerContext, CMigrationState& migrationState)
    : CSupportUpgradeHandler(handlerContext, migrationState)
{
}

CSchemaAuditHelper::CSchemaAuditHelper(const CSchemaAuditHelper& other) = default;

// Members go in reverse order: the client dictionary first, then the original.
CSchemaAuditHelper::~CSchemaAuditHelper() = default;

bool CSchemaAuditHelper::CheckMetaClasses(std::shared_ptr<CJsonObject>& checkResult)
{
    // Every check loads on demand, so the checks may run in any order and any number of times on
    // one driver.
    InitMetaDictionary();
    return Collect<ClassKind>(*m_clientDictionary, *m_originalDictionary, checkResult);
}

bool CSchemaAuditHelper::CheckMetaLinks(std::shared_ptr<CJsonObject>& checkResult)
{
    InitMetaDictionary();
    return Collect<LinkKind>(*m_clientDictionary, *m_originalDictionary, checkResult);
}

bool CSchemaAuditHelper::CheckMetaBehaviors(std::shared_ptr<CJsonObject>& checkResult)
{
    InitMetaDictionary();
    return Collect<BehaviorKind>(*m_clientDictionary, *m_originalDictionary, checkResult);
}

bool CSchemaAuditHelper::CheckMetaClasses()
{
    InitMetaDictionary();
    return CheckFailFast<ClassKind>(*m_clientDictionary, *m_originalDictionary);
}

bool CSchemaAuditHelper::CheckMetaLinks()
{
    InitMetaDictionary();
    return CheckFailFast<LinkKind>(*m_clientDictionary, *m_originalDictionary);
}

bool CSchemaAuditHelper::CheckMetaBehaviors()
{
    InitMetaDictionary();
    return CheckFailFast<BehaviorKind>(*m_clientDictionary, *m_originalDictionary);
}

void CSchemaAuditHelper::InitMetaDictionary()
{
    // Loading is skipped only when both dictionaries are present; if either is missing, both are
    // loaded again.
    if (m_originalDictionary && m_clientDictionary) return;
    CMetaMgr2024& mgr = CMetaMgr2024::Instance();
    m_clientDictionary = mgr.LoadClientMeta(GetMigrationState());
    m_originalDictionary = mgr.LoadOriginalMeta(GetMigrationState());
}
