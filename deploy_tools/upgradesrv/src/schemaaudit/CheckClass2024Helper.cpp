/*
 * Implements the class comparison in the same two flavours as the behaviour helper. Behaviour
 * names are compared without regard to letter case, then properties are compared, and the two
 * answers combine. The result flavour writes the client class's form at most once per helper, then
 * the lists of names that only the original or only the client has. The logging flavour writes one
 * error record per failing check.
 */
#include "CheckClass2024Helper.h"

#include "ElementPropertyCheck.h"
#include "Meta2024ToJsonConverter.h"
#include "MetaClass2024.h"
#include "ResultObject.h"
#include "SchemaAuditCodes.h"
#include "kel/log.h"
#include "kel/string.h"

#include <set>

namespace {

std::vector<std::string> LowerNames(std::vector<std::string> names)
{
    // Works on the by-value copy, so the classes' own lists stay untouched; these lowered names
    // are the ones that end up in the result arrays.
    for (std::string& name : names) CStringHelper::ToLower(name);
    return names;
}

// Appends each name of `names` that `other` lacks, repeats included.
bool AppendMissing(const std::vector<std::string>& names, const std::set<std::string>& other,
                   std::vector<std::string>& missing)
{
    bool any = false;
    for (const std::string& name : names) {
        // Looks names up in the set but walks the vector, so names keep the order of `names` and a
        // repeat is appended once per occurrence.
        if (other.count(name) != 0) continue;
        missing.push_back(name);
        any = true;
    }
    return any;
}

}  // namespace

CCheckClass2024Helper::CCheckClass2024Helper(const CMetaClass2024& clientClass, const CMetaClass2024& originalClass)
    : m_clientClass(clientClass), m_originalClass(originalClass)
{
}

bool CCheckClass2024Helper::CheckClass(std::shared_ptr<CJsonObject>& result)
{
    CJsonObject& target = ResultObject(result);
    std::vector<std::string> deletedNames;
    std::vector<std::string> insertedNames;
    const bool sameBehaviors = CheckBehaviorsOfClass(deletedNames, insertedNames);
    if (!sameBehaviors) {
        WriteClass(result);
        // Names are written lowered, as CheckBehaviorsOfClass compares them; an empty list leaves
        // its member out.
        if (!deletedNames.empty()) target.SetStringArrayValue("deleted_behaviors", deletedNames);
        if (!insertedNames.empty()) target.SetStringArrayValue("inserted_behaviors", insertedNames);
    }
    // Runs whatever the behaviour check found, so both kinds of difference reach the result.
    const bool sameProperties = CheckPropertiesOfClass(result);
    return sameBehaviors && sameProperties;
}

bool CCheckClass2024Helper::CheckClass()
{
    const char* function = "CCheckClass2024Helper::CheckClass";
    std::vector<std::string> deletedNames;
    std::vector<std::string> insertedNames;
    const bool sameBehaviors = CheckBehaviorsOfClass(deletedNames, insertedNames);
    if (!sameBehaviors) {
        KEL_LOG_ERROR(function, "class check CheckBehaviorsOfClass error.class:" + m_clientClass.GetInternalName(),
                      SchemaAuditCode::ClassCheckError);
    }
    const bool sameProperties = CheckPropertiesOfClass();
    if (!sameProperties) {
        KEL_LOG_ERROR(function, "class check CheckPropertiesOfClass error.class:" + m_clientClass.GetInternalName(),
                      SchemaAuditCode::ClassCheckError);
    }
    return sameBehaviors && sameProperties;
}

bool CCheckClass2024Helper::CheckBehaviorsOfClass(std::vector<std::string>& deletedNames,
                                                  std::vector<std::string>& insertedNames) const
{
    const std::vector<std::string> original = LowerNames(m_originalClass.GetBehaviors());
    const std::vector<std::string> client = LowerNames(m_clientClass.GetBehaviors());
    // Example: original Lock, Sign and client lock, Print lower to {lock, sign} and {lock, print},
    // giving deleted [sign], inserted [print] and false; Lock and lock count as one behaviour.
    const std::set<std::string> originalSet(original.begin(), original.end());
    const std::set<std::string> clientSet(client.begin(), client.end());
    const bool anyDeleted = AppendMissing(original, clientSet, deletedNames);
    const bool anyInserted = AppendMissing(client, originalSet, insertedNames);
    return !anyDeleted && !anyInserted;
}

bool CCheckClass2024Helper::CheckPropertiesOfClass(std::shared_ptr<CJsonObject>& result)
{
    const bool same = CheckElementProperties(m_clientClass, m_originalClass, result);
    if (!same) WriteClass(result);
    return same;
}

bool CCheckClass2024Helper::CheckPropertiesOfClass() const
{
    return LogElementPropertyDifferences(m_clientClass, m_originalClass, "CCheckClass2024Helper::CheckPropertiesOfClass",
                                         "class", SchemaAuditCode::ClassCheckError);
}

void CCheckClass2024Helper::WriteClass(std::shared_ptr<CJsonObject>& result)
{
    // Both the behaviour and the property check call this; the flag keeps the class form from
    // being converted a second time.
    if (m_classConverted) return;
    CMeta2024ToJsonConverter::ConversionClass2024ToJson(m_clientClass, result);
    m_classConverted = true;
}
