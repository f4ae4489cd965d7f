#pragma once
// What the current and the history document managers share: the kind of
// document class a new class is, the 2024 family of a mapping file's class,
// the two SQL layers of a call, and the file-type and redline updates of a
// mapping file's new class.
//
// A 2024 document family with base name B is the class B, the link B +
// "mascmp" (document to revision), the class B + "rev", the link B + "revcmp"
// (revision to iteration) and the class B + "itr". In the new model a
// document class T has the links T + "_to_revision", T +
// "_revision_to_iteration" and T + "_iteration_to_file"; an iteration class
// T the link T + "_to_file" to the class "file".
#include <functional>
#include <memory>
#include <string>

class CDBConnection;
class CHandlerContext;
class CMetaDictionary2024;
class CMigrationState;
class CUpgradeDatabase2024;
class CUpgradeDatabaseDocument2024;

class CDocumentFamily2024 {
public:
    enum class Kind { Document, Revision, Iteration };

    // "is_revision", then "is_iteration" of the new class; a query that fails
    // counts as a no.
    static Kind KindOf(const std::string& toClass);
    static bool HasConcept(const std::string& element, const char* conceptName);
    // "from_class" less its last three characters for a revision or an
    // iteration class (all of it when shorter); "from_class" otherwise.
    static std::string BaseName(const std::string& fromClass, Kind kind);

    // The tables (history tables with `history`) of the family's five 2024
    // elements; an element the 2024 model lacks fails as the model reports it.
    struct Tables {
        std::string document, docToRev, revision, revToItr, iteration;
    };
    static Tables TablesOf(const CMetaDictionary2024& meta, const std::string& base, bool history);

    // The general SQL layer and the document SQL layer of the handler
    // context's database type, on its connection.
    struct Layers {
        std::shared_ptr<CUpgradeDatabase2024> general;
        std::shared_ptr<CUpgradeDatabaseDocument2024> document;
    };
    static Layers MakeLayers(CHandlerContext& handlerContext, CMigrationState& migrationState);

    // The update of a mapping file's new class, ready to run in a
    // transaction; empty when the class lacks the concept it needs
    // ("is_iteration" for the file types, "is_documentation" for the
    // redline files). With `history` it runs on the history tables. Every
    // new-model element it names is looked up first: one the model lacks
    // fails naming it; with `history`, one that keeps no history leaves
    // nothing to update (an "infomsg" record names it).
    static std::function<void()> FileTypeUpdate(CHandlerContext& handlerContext, CMigrationState& migrationState,
                                                const std::string& configFile, bool history);
    static std::function<void()> RedlineUpdate(CHandlerContext& handlerContext, CMigrationState& migrationState,
                                               const std::string& configFile, bool history);
};
