/*
 * Implements the 2024 record over CJsonObject with typed accessors for its reserved members.
 * Identity rests on IsExistObjID, which treats ObjectID 0 as an object only for two classes.
 * IsProperty separates the property members from the reserved ones for GetPropertyMemberName.
 */
#include "Entity2024.h"

#include "kel/string.h"

namespace {
const char* const kClassId = "ClassID";
const char* const kObjectId = "ObjectID";
const char* const kRawId = "__RawID__";
const char* const kKeyWord = "__KeyWord__";

// The two classes whose object id 0 names a real object.
bool ZeroIdIsObject(int64_t classId)
{
    // Any other class with ObjectID 0 counts as having no object id.
    return classId == 3211 || classId == 3278;
}
}  // namespace

CEntity2024::CEntity2024() = default;

CEntity2024::CEntity2024(JsonDocumentPtr document, JsonValuePtr value)
    : CJsonObject(std::move(document), std::move(value))
{
}

CEntity2024::~CEntity2024() = default;

uint32_t CEntity2024::GetClassID() const
{
    // A missing ClassID yields whatever GetInt64Value gives; GetClassIDString tells a missing id
    // apart by returning "".
    return static_cast<uint32_t>(GetInt64Value(kClassId));
}

void CEntity2024::SetClassID(uint32_t classId)
{
    // Widened as unsigned, so 3000000000 stays positive in the JSON, unlike its signed SQL form.
    SetInt64Value(kClassId, static_cast<int64_t>(classId));
}

std::string CEntity2024::GetClassIDString() const
{
    const auto [found, value] = GetPropertyInt64Value(kClassId);
    return found ? std::to_string(value) : std::string();
}

uint32_t CEntity2024::GetObjID() const
{
    return static_cast<uint32_t>(GetInt64Value(kObjectId));
}

void CEntity2024::SetObjID(uint32_t objId)
{
    SetInt64Value(kObjectId, static_cast<int64_t>(objId));
}

std::string CEntity2024::GetObjIDString() const
{
    const auto [found, value] = GetPropertyInt64Value(kObjectId);
    return found ? std::to_string(value) : std::string();
}

bool CEntity2024::IsExistObjID(uint32_t& objId) const
{
    const auto [found, value] = GetPropertyInt64Value(kObjectId);
    if (!found) return false;
    // Example: ObjectID 42 sets objId to 42 and returns true. -1 returns false. 0 returns true
    // only with ClassID 3211 or 3278.
    if (value > 0) {
        objId = static_cast<uint32_t>(value);
        return true;
    }
    if (value < 0) return false;
    const auto [classFound, classId] = GetPropertyInt64Value(kClassId);
    if (classFound && ZeroIdIsObject(classId)) {
        objId = 0;
        return true;
    }
    return false;
}

bool CEntity2024::Identify(const CEntity2024& other) const
{
    uint32_t mine = 0;
    uint32_t theirs = 0;
    if (!IsExistObjID(mine)) return false;
    if (!other.IsExistObjID(theirs)) return false;
    // Two records without object ids never identify, even when their raw ids match.
    return other.GetClassID() == GetClassID() && mine == theirs;
}

std::string CEntity2024::GetRawID() const
{
    auto [found, value] = GetPropertyStringValue(kRawId);
    return found ? value : std::string();
}

void CEntity2024::SetRawID(std::string rawId)
{
    SetStringValue(kRawId, rawId);
}

void CEntity2024::GenerateRawID()
{
    SetRawID(CStringHelper::CreateUUIDString());
}

std::vector<std::string> CEntity2024::GetMatchKey() const
{
    // Tested first so that a record without a match key returns empty rather than reading a
    // missing member.
    if (!IsExist(kKeyWord)) return {};
    return GetStringArrayValue(kKeyWord);
}

void CEntity2024::SetMatchKey(const std::vector<std::string>& keys)
{
    SetStringArrayValue(kKeyWord, keys);
}

void CEntity2024::GetPropertyMemberName(std::vector<std::string>& names) const
{
    std::vector<std::string> keys;
    GetAllKey(keys);
    // Keys come in member order, and reserved names are dropped whatever their letter case.
    for (const std::string& key : keys)
        if (IsProperty(key)) names.push_back(key);
}

void CEntity2024::SetDatePropertyValue(const std::string& name, double date)
{
    SetDoubleValue(name, date);
}

void CEntity2024::RawCreate(uint32_t classId)
{
    // The raw id is set first, then the class id; no object id is set.
    GenerateRawID();
    SetClassID(classId);
}

bool CEntity2024::IsProperty(const std::string& name) const
{
    if (name.empty()) return false;
    std::string lower = name;
    CStringHelper::ToLower(lower);
    // Compared in lower case, so "ObjectId" and "OBJECTID" both count as reserved.
    return lower != "objectid" && lower != "classid" && lower != "__rawid__" && lower != "__keyword__";
}
