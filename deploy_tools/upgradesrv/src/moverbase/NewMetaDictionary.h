#pragma once
// The new model's metadata dictionary, as the platform's global context holds
// it once the server engine is initialised.
#include <memory>

class CMetaDictionary;

class CNewMetaDictionary {
public:
    // Never empty: before the engine is initialised it writes an error record
    // and throws CKELException (KELCode::NotInitialized).
    static std::shared_ptr<CMetaDictionary> Get();
};
