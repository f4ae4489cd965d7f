#include "DocumentFamily2024.h"

#include "NewMetaDictionary.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeDatabaseDocument2024.h"
#include "UpgradeDatabaseDocument2024Factory.h"

#include "LoggedFailure.h"
#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaLink2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/json.h"
#include "kel/meta.h"

namespace {

// The table of a new-model class or link, or its history table.
std::string TableOf(const CMetaClass& element, bool history)
{
    if (!history) return element.GetTableName();
    const std::string& table = element.GetHistoryTableName();
    if (table.empty())
        FailLogged("CDocumentFamily2024::TableOf", "meta element keeps no history. element=" + element.GetInternalName(),
                   KELCode::MetaClassNotExist);
    return table;
}

std::string ToClassOf(const std::string& configFile)
{
    CJsonObject config;
    config.CreateFromFile(configFile);
    return config.GetStringValue("to_class");
}

}  // namespace

bool CDocumentFamily2024::HasConcept(const std::string& element, const char* conceptName)
{
    bool has = false;
    // A failed query (an unknown element) leaves `has` false.
    (void)CNewMetaDictionary::Get()->QueryConceptOfElement(element, conceptName, has);
    return has;
}

CDocumentFamily2024::Kind CDocumentFamily2024::KindOf(const std::string& toClass)
{
    const bool revision = HasConcept(toClass, "is_revision");
    const bool iteration = HasConcept(toClass, "is_iteration");
    if (revision) return Kind::Revision;
    return iteration ? Kind::Iteration : Kind::Document;
}

std::string CDocumentFamily2024::BaseName(const std::string& fromClass, Kind kind)
{
    if (kind == Kind::Document || fromClass.size() < 3) return fromClass;
    return fromClass.substr(0, fromClass.size() - 3);
}

CDocumentFamily2024::Tables CDocumentFamily2024::TablesOf(const CMetaDictionary2024& meta, const std::string& base,
                                                          bool history)
{
    auto table = [history](const CMetaClass2024& element) {
        return history ? element.GetHistoryTableName() : element.GetTableName();
    };
    Tables tables;
    tables.document = table(*meta.GetClass(base));
    tables.docToRev = table(*meta.GetLink(base + "mascmp"));
    tables.revision = table(*meta.GetClass(base + "rev"));
    tables.revToItr = table(*meta.GetLink(base + "revcmp"));
    tables.iteration = table(*meta.GetClass(base + "itr"));
    return tables;
}

CDocumentFamily2024::Layers CDocumentFamily2024::MakeLayers(CHandlerContext& handlerContext,
                                                            CMigrationState& migrationState)
{
    Layers layers;
    layers.general = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    layers.document = CUpgradeDatabaseDocument2024Factory::CreateUpgradeDatabase(
        handlerContext.GetDatabaseType(), layers.general, handlerContext.GetDatabaseConnection(),
        migrationState.GetDBName(), migrationState.GetDBUser());
    return layers;
}

std::function<void()> CDocumentFamily2024::FileTypeUpdate(CHandlerContext& handlerContext,
                                                          CMigrationState& migrationState,
                                                          const std::string& configFile, bool history)
{
    const std::string toClass = ToClassOf(configFile);
    if (!HasConcept(toClass, "is_iteration")) return {};
    const Layers layers = MakeLayers(handlerContext, migrationState);
    const auto meta = CNewMetaDictionary::Get();
    const std::string fileTable = TableOf(*meta->QueryClass("file"), history);
    const std::string iterationTable = TableOf(*meta->QueryClass(toClass), history);
    const std::string linkTable = TableOf(*meta->QueryLink(toClass + "_to_file"), history);
    return [=] {
        if (history) layers.document->UpdateHFileType(fileTable, iterationTable, linkTable);
        else layers.document->UpdateFileType(fileTable, iterationTable, linkTable);
    };
}

std::function<void()> CDocumentFamily2024::RedlineUpdate(CHandlerContext& handlerContext,
                                                         CMigrationState& migrationState,
                                                         const std::string& configFile, bool history)
{
    const std::string toClass = ToClassOf(configFile);
    if (!HasConcept(toClass, "is_documentation")) return {};
    const Layers layers = MakeLayers(handlerContext, migrationState);
    const auto meta = CNewMetaDictionary::Get();
    const std::string redlineTable = TableOf(*meta->QueryClass("redline_markup_file"), history);
    const std::string documentTable = TableOf(*meta->QueryClass(toClass), history);
    const std::string docToRevTable = TableOf(*meta->QueryLink(toClass + "_to_revision"), history);
    const std::string revToItrTable = TableOf(*meta->QueryLink(toClass + "_revision_to_iteration"), history);
    const std::string itrToFileTable = TableOf(*meta->QueryLink(toClass + "_iteration_to_file"), history);
    return [=] {
        if (history)
            layers.document->UpdateHRedlineFile(redlineTable, itrToFileTable, revToItrTable, docToRevTable,
                                                documentTable);
        else
            layers.document->UpdateRedlineFile(redlineTable, itrToFileTable, revToItrTable, docToRevTable,
                                               documentTable);
    };
}
