/*
 * Returns the new model's meta dictionary from the global context, and never hands back an empty
 * pointer.
 */
#include "NewMetaDictionary.h"

#include "kel/context.h"
#include "kel/exception.h"
#include "kel/log.h"
#include "kel/meta.h"

std::shared_ptr<CMetaDictionary> CNewMetaDictionary::Get()
{
    std::shared_ptr<CMetaDictionary> dictionary = CGlobalContext::Instance().GetMetaDictionary();
    // An empty pointer means the engine is not started yet; the error is logged and then thrown as
    // NotInitialized.
    if (!dictionary) {
        const std::string text = "CGlobalContext::GetMetaDictionary: the server engine is not initialized";
        KEL_LOG_ERROR("CNewMetaDictionary::Get", text, KELCode::NotInitialized);
        throw CKELException(KELCode::NotInitialized, text + KELHrText(KELCode::NotInitialized));
    }
    return dictionary;
}
