#pragma once
// The check driver of one metadata check run: compares every class, link or
// behaviour of the uploaded (client) metadata with the shipped (original) 2024
// metadata of the version folder. Both dictionaries come from legacymodel's
// cache at the first check and are kept for the driver's life, so every check
// of one run compares the same metadata.
//
// Collecting checks (CheckMetaClasses(result), ...) answer true when the type
// passes. When it fails they set the check result's member "class", "link" or
// "behavior" to {"inserted_...", "updated_...", "deleted_..."} (each array only
// when not empty, entries in dictionary order): inserted and deleted entries
// are the element forms, updated ones the element checks' records. An element
// only the upload has never fails the type by itself; one only the shipped
// metadata has always does. Nothing is thrown for a difference.
//
// Fail-fast checks (CheckMetaClasses(), ...) throw at the first difference:
// a name the other dictionary lacks with the dictionary's own error, a pair
// that differs with an error record and CKELException 0xA4520005 (class),
// 0xA4520006 (link) or 0xA4520004 (behaviour).
#include <memory>

#include "SupportUpgradeHandler.h"

class CJsonObject;
class CMetaDictionary2024;

class CSchemaAuditHelper : public CSupportUpgradeHandler {
public:
    CSchemaAuditHelper(CHandlerContext& handlerContext, CMigrationState& migrationState);
    // Shares the other driver's dictionaries.
    CSchemaAuditHelper(const CSchemaAuditHelper& other);
    ~CSchemaAuditHelper() override;

    bool CheckMetaClasses(std::shared_ptr<CJsonObject>& checkResult);
    bool CheckMetaLinks(std::shared_ptr<CJsonObject>& checkResult);
    bool CheckMetaBehaviors(std::shared_ptr<CJsonObject>& checkResult);

    bool CheckMetaClasses();
    bool CheckMetaLinks();
    bool CheckMetaBehaviors();

private:
    void InitMetaDictionary();

    std::shared_ptr<CMetaDictionary2024> m_originalDictionary;
    std::shared_ptr<CMetaDictionary2024> m_clientDictionary;
};
