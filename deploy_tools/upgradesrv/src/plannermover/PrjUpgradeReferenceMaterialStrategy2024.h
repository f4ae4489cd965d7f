#pragma once
// The reference material of projects and project templates: each migrated
// document that a 2024 reference-material object held under a migrated owner
// becomes a referable object linked directly to that owner
// ("project_to_referable_object", "project_template_to_referable_object").
// The documents are found through the middle tables "u_drawing",
// "u_document" and "u_3ddocument"; a document two of them record is taken
// once, from the first that holds it.
//
// Per owner kind: its pairs are recorded, each with a new link id, in the
// kind's middle table ("U_PROJECT_TO_REFERABLE_OBJECT",
// "U_PROJECT_TEMPLATE_TO_REFERABLE_OBJECT", which the version's database
// scripts create) and the links are inserted from it, in one transaction; a
// kind whose middle table holds rows is done and is passed over, and a
// failure keeps nothing of its kind. A missing document middle table ends the
// step with the "errormsg" record "<table> not exist!<hr=0xA4C00000>";
// without "u_pmtemplate" (an installation without templates) the template
// kind is passed over with the record "u_pmtemplate not exist!", and without
// "u_pmproject" (no 2024 projects) the project kind with an "infomsg" record.
#include "UpgradeStrategy.h"

#include <string>

class CUpgradeDatabase2024;

class CPrjUpgradeReferenceMaterialStrategy2024 : public CUpgradeStrategy {
public:
    CPrjUpgradeReferenceMaterialStrategy2024() = default;
    ~CPrjUpgradeReferenceMaterialStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

protected:
    // The statements, built for a SQL layer.
    static std::string InsertMiddleTableSql(CUpgradeDatabase2024& layer, const std::string& dbName,
                                            const std::string& dbUser, const std::string& ownerLinkTable,
                                            const std::string& newLinkName, const std::string& middleTable,
                                            const std::string& ownerMiddleTable);
    static std::string InsertLinkSql(const std::string& newLinkTable, const std::string& middleTable);

private:
    void InsertDataToMiddleTable(CHandlerContext& handlerContext, const std::string& dbName,
                                 const std::string& dbUser, const std::string& ownerLinkTable,
                                 const std::string& newLinkName, const std::string& middleTable,
                                 const std::string& ownerMiddleTable);
    void UpgradeLink(CHandlerContext& handlerContext, const std::string& dbName, const std::string& dbUser,
                     const std::string& newLinkTable, const std::string& middleTable);
};
