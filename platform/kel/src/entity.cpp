#include "kel/entity.h"

namespace {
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
int64_t CEntity::GetObjectId() const { return GetPropertyInt64Value(kObjectId).second; }
std::string CEntity::GetObjectIdString() const { return std::to_string(GetObjectId()); }
std::string CEntity::GetLookupValue(const std::string& property) const { return GetStringValue(property); }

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
