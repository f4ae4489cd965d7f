/*
 * Fetches the metadata dictionary from the global context and turns an empty one into a logged
 * NotInitialized failure, so callers never test for null.
 */
#include "NewMetaDictionary.h"

#include "LoggedFailure.h"

#include "kel/context.h"
#include "kel/exception.h"
#include "kel/meta.h"

std::shared_ptr<CMetaDictionary> CNewMetaDictionary::Get()
{
    std::shared_ptr<CMetaDictionary> dictionary = CGlobalContext::Instance().GetMetaDictionary();
    if (!dictionary)
        FailLogged("CNewMetaDictionary::Get",
                   "CGlobalContext::GetMetaDictionary: the server engine is not initialized", KELCode::NotInitialized);
    return dictionary;
}
