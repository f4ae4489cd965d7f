/*
 * Implements the two flavours of the behaviour comparison. Each first collects the methods only
 * the original has (deleted) and only the client has (inserted), then compares properties, and
 * combines both answers. The result flavour writes the client behaviour's form at most once per
 * helper through WriteBehavior, whichever check differs first, followed by the method lists. The
 * logging flavour writes one error record per failing check.
 */
#include "CheckBehavior2024Helper.h"

#include "ElementPropertyCheck.h"
#include "Meta2024ToJsonConverter.h"
#include "MetaBehavior2024.h"
#include "MetaMethod2024.h"
#include "ResultObject.h"
#include "SchemaAuditCodes.h"
#include "kel/log.h"

namespace {

// Appends each method of `methods` that `other` has no method of its name for,
// repeats included.
bool AppendMissing(const std::vector<std::shared_ptr<CMetaMethod2024>>& methods, const CMetaBehavior2024& other,
                   std::vector<std::shared_ptr<CMetaMethod2024>>& missing)
{
    // Keeps the order of `methods` and appends to `missing` without clearing it; the return tells
    // only whether this call added anything.
    bool any = false;
    for (const auto& method : methods) {
        if (other.ExistMethod(method->GetInternalName())) continue;
        missing.push_back(method);
        any = true;
    }
    return any;
}

}  // namespace

CCheckBehavior2024Helper::CCheckBehavior2024Helper(const CMetaBehavior2024& clientBehavior,
                                                   const CMetaBehavior2024& originalBehavior)
    : m_clientBehavior(clientBehavior), m_originalBehavior(originalBehavior)
{
}

bool CCheckBehavior2024Helper::CheckBehavior(std::shared_ptr<CJsonObject>& result)
{
    ResultObject(result);
    MethodList deletedMethods;
    MethodList insertedMethods;
    // Methods are checked first, so a method difference places the behaviour's form ahead of the
    // method lists and the property members.
    const bool sameMethods = CheckMethodsOfBehavior(deletedMethods, insertedMethods);
    if (!sameMethods) {
        WriteBehavior(result);
        GetMethodChekResult("deleted_methods", deletedMethods, result);
        GetMethodChekResult("inserted_methods", insertedMethods, result);
    }
    // Runs even when the methods already differ, so one call reports both kinds of difference.
    const bool sameProperties = CheckPropertiesOfBehavior(result);
    return sameMethods && sameProperties;
}

bool CCheckBehavior2024Helper::CheckBehavior()
{
    const char* function = "CCheckBehavior2024Helper::CheckBehavior";
    MethodList deletedMethods;
    MethodList insertedMethods;
    const bool sameMethods = CheckMethodsOfBehavior(deletedMethods, insertedMethods);
    if (!sameMethods) {
        KEL_LOG_ERROR(function,
                      "behavior check CheckMethodsOfBehavior error.behavior:" + m_clientBehavior.GetInternalName(),
                      SchemaAuditCode::BehaviorCheckError);
    }
    // The property check is not skipped after a method difference, so up to two error records are
    // written, both with the behaviour check code.
    const bool sameProperties = CheckPropertiesOfBehavior();
    if (!sameProperties) {
        KEL_LOG_ERROR(function,
                      "behavior check CheckPropertiesOfBehavior error.behavior:" + m_clientBehavior.GetInternalName(),
                      SchemaAuditCode::BehaviorCheckError);
    }
    return sameMethods && sameProperties;
}

bool CCheckBehavior2024Helper::CheckMethodsOfBehavior(MethodList& deletedMethods, MethodList& insertedMethods) const
{
    // Example: original methods Open, Close and client methods Open, Print give deleted [Close],
    // inserted [Print] and a false result.
    const bool anyDeleted = AppendMissing(m_originalBehavior.GetMethods(), m_clientBehavior, deletedMethods);
    const bool anyInserted = AppendMissing(m_clientBehavior.GetMethods(), m_originalBehavior, insertedMethods);
    return !anyDeleted && !anyInserted;
}

void CCheckBehavior2024Helper::GetMethodChekResult(const std::string& member, const MethodList& methods,
                                                   std::shared_ptr<CJsonObject>& result)
{
    // An empty list leaves `member` out of the result instead of writing an empty array.
    if (methods.empty()) return;
    std::vector<std::shared_ptr<CJsonObject>> forms;
    for (const auto& method : methods) {
        std::shared_ptr<CJsonObject> form;
        CMeta2024ToJsonConverter::ConversionMethod2024ToJson(*method, form);
        forms.push_back(form);
    }
    SetJsonObjectList(ResultObject(result), member, forms);
}

bool CCheckBehavior2024Helper::CheckPropertiesOfBehavior(std::shared_ptr<CJsonObject>& result)
{
    const bool same = CheckElementProperties(m_clientBehavior, m_originalBehavior, result);
    if (!same) WriteBehavior(result);
    return same;
}

bool CCheckBehavior2024Helper::CheckPropertiesOfBehavior() const
{
    return LogElementPropertyDifferences(m_clientBehavior, m_originalBehavior,
                                         "CCheckBehavior2024Helper::CheckPropertiesOfBehavior", "behavior",
                                         SchemaAuditCode::BehaviorCheckError);
}

void CCheckBehavior2024Helper::WriteBehavior(std::shared_ptr<CJsonObject>& result)
{
    // Both the method and the property paths call this; the flag stops a second conversion when
    // both find a difference.
    if (m_behaviorConverted) return;
    CMeta2024ToJsonConverter::ConversionBehavior2024ToJson(m_clientBehavior, result);
    m_behaviorConverted = true;
}
