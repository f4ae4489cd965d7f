/*
 * Holds entity objects as JSON, with fixed keys for the class name and object id written through
 * the CJsonObject setters. CEntity::RawCreate stamps the class's internal name from the metadata
 * dictionary. It then fills each property that has a default text and is not yet present,
 * converting the text by the property's value kind. CLink adds role A and role B names and ids.
 * Its RawCreate checks both ends for an object id first, then applies the link's own defaults
 * through CEntity::RawCreate, and only then writes the role fields.
 */
#include "kel/entity.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/meta.h"
#include "object_sql.h"

namespace {
// These keys name the fields in the underlying JSON, so stored documents depend on their exact
// spelling.
const char* const kInternalName = "internal_name";
const char* const kObjectId = "object_id";
const char* const kRoleAInternalName = "rolea_internal_name";
const char* const kRoleAObjectId = "rolea_object_id";
const char* const kRoleBInternalName = "roleb_internal_name";
const char* const kRoleBObjectId = "roleb_object_id";
}  // namespace

CEntity::CEntity() = default;
CEntity::CEntity(JsonDocumentPtr document, JsonValuePtr value) : CJsonObject(std::move(document), std::move(value)) {}
CEntity::~CEntity() = default;

void CEntity::SetInternalName(const std::string& name) { SetStringValue(kInternalName, name); }
std::string CEntity::GetInternalName() const { return GetStringValue(kInternalName); }
void CEntity::SetObjectId(int64_t id) { SetInt64Value(kObjectId, id); }
// Returns the value part of the pair from GetPropertyInt64Value and ignores the other part.
int64_t CEntity::GetObjectId() const { return GetPropertyInt64Value(kObjectId).second; }
std::string CEntity::GetObjectIdString() const { return std::to_string(GetObjectId()); }
std::string CEntity::GetLookupValue(const std::string& property) const { return GetStringValue(property); }

// Properties with no default, or already present, are skipped. Values set before the call survive,
// and a second call changes nothing already filled.
void CEntity::RawCreate(const std::string& className)
{
    std::shared_ptr<CMetaClass> cls = kelobj::Dictionary("CEntity::RawCreate")->QueryClass(className);
    SetInternalName(cls->GetInternalName());
    std::shared_ptr<CPropertyTypeConfig> configured = CGlobalContext::Instance().GetDatabasMgr()->GetPropertyTypeConfig();
    for (const auto& p : cls->GetProperties()) {
        const std::string& text = p->GetDefaultValue();
        if (text.empty() || IsExist(p->GetInternalName())) continue;
        const kelobj::ValueKind kind = kelobj::KindOfType(p->GetType(), configured.get());
        // Primary-key properties never take a default here, even when one is configured.
        if (kind == kelobj::ValueKind::Int64 && p->GetType() == "primary_key") continue;
        DBVariantValue v;
        try {
            // A default that fails to convert for its kind throws a CKELException, which is caught
            // below, so that property is left absent.
            switch (kind) {
                case kelobj::ValueKind::Int32:
                case kelobj::ValueKind::Int64:
                    // Both integer kinds parse as 64-bit values; the Int32 kind is then cast down.
                    CDBVariantHelper::StringToVariant(text, DBVT_I8, v);
                    if (kind == kelobj::ValueKind::Int32) SetInt32Value(p->GetInternalName(), static_cast<int32_t>(v.intVal));
                    else SetInt64Value(p->GetInternalName(), v.intVal);
                    break;
                case kelobj::ValueKind::Bool:
                    CDBVariantHelper::StringToVariant(text, DBVT_BOOL, v);
                    SetBoolValue(p->GetInternalName(), v.boolVal);
                    break;
                case kelobj::ValueKind::Double:
                    CDBVariantHelper::StringToVariant(text, DBVT_R8, v);
                    SetDoubleValue(p->GetInternalName(), v.dblVal);
                    break;
                // Date and DateTime defaults both go through StringToDate, so either may carry a
                // time in the text.
                case kelobj::ValueKind::Date: SetDateValue(p->GetInternalName(), CDBVariantHelper::StringToDate(text)); break;
                case kelobj::ValueKind::DateTime:
                    SetDateTimeValue(p->GetInternalName(), CDBVariantHelper::StringToDate(text));
                    break;
                case kelobj::ValueKind::Json:
                case kelobj::ValueKind::Text: SetStringValue(p->GetInternalName(), text); break;
            }
        } catch (const CKELException&) {
            // an expression of the database ("getdate()", ...): its column default applies
        }
    }
}

CLink::CLink() = default;
CLink::CLink(JsonDocumentPtr document, JsonValuePtr value) : CEntity(std::move(document), std::move(value)) {}
CLink::~CLink() = default;

void CLink::SetRoleAInternalName(const std::string& name) { SetStringValue(kRoleAInternalName, name); }
std::string CLink::GetRoleAInternalName() const { return GetStringValue(kRoleAInternalName); }
void CLink::SetRoleAId(int64_t id) { SetInt64Value(kRoleAObjectId, id); }
int64_t CLink::GetRoleAId() const { return GetPropertyInt64Value(kRoleAObjectId).second; }
void CLink::SetRoleBInternalName(const std::string& name) { SetStringValue(kRoleBInternalName, name); }
std::string CLink::GetRoleBInternalName() const { return GetStringValue(kRoleBInternalName); }
void CLink::SetRoleBId(int64_t id) { SetInt64Value(kRoleBObjectId, id); }
int64_t CLink::GetRoleBId() const { return GetPropertyInt64Value(kRoleBObjectId).second; }

// Both ends are checked before anything is written. Each failure names role A or B and whether the
// object is missing or only lacks an object id, and is reported through kelobj::Fail with
// GeneralFailure.
void CLink::RawCreate(const std::string& linkName, const std::shared_ptr<CEntity>& roleA, const std::shared_ptr<CEntity>& roleB)
{
    std::shared_ptr<CMetaLink> link = kelobj::Dictionary("CLink::RawCreate")->QueryLink(linkName);
    // Iterates over the addresses of the two parameters; comparing end with &roleA tells the roles
    // apart in the message.
    for (const auto* end : {&roleA, &roleB})
        if (!*end || !(*end)->IsExist(kObjectId))
            kelobj::Fail("CLink::RawCreate",
                         "link [" + linkName + "]: the object in role " + (end == &roleA ? "A" : "B") +
                             (*end ? " has no object id" : " is missing"),
                         KELCode::GeneralFailure);
    // Defaults come first and the role fields are written after them, so the role values override
    // any default on the same keys.
    CEntity::RawCreate(link->GetInternalName());
    SetRoleAInternalName(roleA->GetInternalName());
    SetRoleAId(roleA->GetObjectId());
    SetRoleBInternalName(roleB->GetInternalName());
    SetRoleBId(roleB->GetObjectId());
}
