/*
 * Reports which kind of 2024 class a mapping file's new class is, names the tables of a 2024
 * document family, builds the pair of SQL layers for one call, and prepares the file-type and
 * redline updates as callables. Each update reads "to_class" from the mapping file's JSON and
 * checks the concept it needs in the new meta dictionary. It then builds the layers, looks up the
 * new-model elements and takes their table names. It returns a closure only when every table name
 * is non-empty; otherwise it returns an empty std::function, which the caller must test before
 * calling.
 */
#include "DocumentFamily2024.h"

#include "NewMetaDictionary.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeDatabaseDocument2024.h"
#include "UpgradeDatabaseDocument2024Factory.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaLink2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/meta.h"

#include <utility>
#include <vector>

namespace {

// The table of a new-model class or link, or its history table.
std::string TableOf(const CMetaClass& element, bool history)
{
    // With `history` the element's history table is used. An element without one gives an empty
    // name, which AllKept then catches.
    return history ? element.GetHistoryTableName() : element.GetTableName();
}

// Whether every table is there. An element that keeps no history has no
// history rows to update: the update is passed over with an "infomsg" record.
bool AllKept(const std::vector<std::pair<const CMetaClass*, std::string>>& tables, const char* function)
{
    // Stops at the first element with an empty table, so only that element is logged and the ones
    // after it are not checked.
    for (const auto& [element, table] : tables) {
        if (!table.empty()) continue;
        CLog::Print(__FILE__, __LINE__, function, "infomsg", KELLogLevel::Info,
                    "meta element keeps no history, update passed over. element=" + element->GetInternalName());
        return false;
    }
    return true;
}

// The class name comes from the "to_class" string of the mapping file's JSON.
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
    // Both concepts are queried every time. If a class is flagged both ways, revision wins:
    // is_revision and is_iteration both true gives Kind::Revision.
    const bool revision = HasConcept(toClass, "is_revision");
    const bool iteration = HasConcept(toClass, "is_iteration");
    if (revision) return Kind::Revision;
    return iteration ? Kind::Iteration : Kind::Document;
}

std::string CDocumentFamily2024::BaseName(const std::string& fromClass, Kind kind)
{
    // For a revision or iteration class, the last three characters are dropped to reach the family
    // base. For example, "partrev" with Kind::Revision gives "part", and TablesOf then names
    // "part", "partmascmp", "partrev", "partrevcmp" and "partitr". Names under three characters
    // are returned whole.
    if (kind == Kind::Document || fromClass.size() < 3) return fromClass;
    return fromClass.substr(0, fromClass.size() - 3);
}

CDocumentFamily2024::Tables CDocumentFamily2024::TablesOf(const CMetaDictionary2024& meta, const std::string& base,
                                                          bool history)
{
    // This is the same choice TableOf makes, but over the 2024 model's classes rather than the new
    // model's.
    auto table = [history](const CMetaClass2024& element) {
        return history ? element.GetHistoryTableName() : element.GetTableName();
    };
    Tables tables;
    // Each lookup result is dereferenced at once, so the five names must exist in the 2024 model.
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
    // The general layer must be built first, because the document layer is created on top of it
    // and keeps it.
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
    // A class without "is_iteration" has no file-type update; the empty function tells the caller
    // to skip it.
    if (!HasConcept(toClass, "is_iteration")) return {};
    const Layers layers = MakeLayers(handlerContext, migrationState);
    const auto meta = CNewMetaDictionary::Get();
    const auto file = meta->QueryClass("file");
    const auto iteration = meta->QueryClass(toClass);
    const auto link = meta->QueryLink(toClass + "_to_file");
    const std::string fileTable = TableOf(*file, history);
    const std::string iterationTable = TableOf(*iteration, history);
    const std::string linkTable = TableOf(*link, history);
    // The three elements are checked in the order file, iteration, link, so the first one with an
    // empty table is the one logged.
    if (!AllKept({{file.get(), fileTable}, {iteration.get(), iterationTable}, {link.get(), linkTable}},
                 "CDocumentFamily2024::FileTypeUpdate"))
        return {};
    // The closure copies the layers' shared pointers and the table names, so it can run later,
    // inside a transaction, after this call has returned. `history` is fixed when the closure is
    // built.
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
    // Only classes with "is_documentation" get a redline update.
    if (!HasConcept(toClass, "is_documentation")) return {};
    const Layers layers = MakeLayers(handlerContext, migrationState);
    const auto meta = CNewMetaDictionary::Get();
    const auto redline = meta->QueryClass("redline_markup_file");
    const auto document = meta->QueryClass(toClass);
    const auto docToRev = meta->QueryLink(toClass + "_to_revision");
    const auto revToItr = meta->QueryLink(toClass + "_revision_to_iteration");
    const auto itrToFile = meta->QueryLink(toClass + "_iteration_to_file");
    const std::string redlineTable = TableOf(*redline, history);
    const std::string documentTable = TableOf(*document, history);
    const std::string docToRevTable = TableOf(*docToRev, history);
    const std::string revToItrTable = TableOf(*revToItr, history);
    const std::string itrToFileTable = TableOf(*itrToFile, history);
    if (!AllKept({{redline.get(), redlineTable},
                  {document.get(), documentTable},
                  {docToRev.get(), docToRevTable},
                  {revToItr.get(), revToItrTable},
                  {itrToFile.get(), itrToFileTable}},
                 "CDocumentFamily2024::RedlineUpdate"))
        return {};
    // The tables are passed from the file upward: redline file, iteration-to-file,
    // revision-to-iteration, document-to-revision, document. This is not the order in which they
    // were looked up.
    return [=] {
        if (history)
            layers.document->UpdateHRedlineFile(redlineTable, itrToFileTable, revToItrTable, docToRevTable,
                                                documentTable);
        else
            layers.document->UpdateRedlineFile(redlineTable, itrToFileTable, revToItrTable, docToRevTable,
                                               documentTable);
    };
}
