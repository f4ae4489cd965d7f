/*
 * Stores record lists through one batch routine that differs only in how each record's operation
 * is chosen: by the kind of its metadata element, or by its marker member. Each call builds a
 * fresh batch on the handler's context, adds every record, then executes once.
 */
#include "PersistEntityList.h"

#include "LoggedFailure.h"
#include "NewMetaDictionary.h"

#include "kel/entity.h"
#include "kel/exception.h"
#include "kel/meta.h"
#include "kel/persistence.h"

#include <functional>

namespace {

// One batch of the list, each record added with the operation operationOf
// gives it.
void StoreBatch(CSupportHandler& handler, EntityListIterator first, EntityListIterator last,
                const std::function<int32_t(const CEntity&)>& operationOf, const char* function)
{
    CBatchPersistenceHelper batch(handler.GetHandlerContext());
    batch.Init(false);
    for (auto it = first; it != last; ++it) {
        const std::shared_ptr<CEntity>& entity = *it;
        // Records are only added in the loop and execution comes after it, so a null record throws
        // before the batch runs.
        if (!entity) FailLogged(function, "no record to store", KELCode::GeneralFailure);
        batch.AddObject(operationOf(*entity), entity);
    }
    batch.Execute();
}

// The operation the kind of a record's metadata element asks for.
std::function<int32_t(const CEntity&)> ByElementKind(PersistOperation onClass, PersistOperation onOther)
{
    // The dictionary is fetched once when the chooser is built, not per record. Because this
    // happens while the arguments are evaluated, an uninitialised engine throws before any batch
    // exists.
    return [meta = CNewMetaDictionary::Get(), onClass, onOther](const CEntity& entity) {
        // Any element kind other than a class gets onOther.
        return meta->QueryElement(entity.GetInternalName())->GetType() == MetaKindClass ? onClass : onOther;
    };
}

}  // namespace

void PersistEntityList(CSupportHandler& handler, EntityListIterator first, EntityListIterator last)
{
    StoreBatch(handler, first, last, ByElementKind(PERSIST_NEW_OBJECT, PERSIST_NEW_LINK), "PersistEntityList");
}

void UpdateEntityList(CSupportHandler& handler, const std::vector<std::shared_ptr<CEntity>>& list)
{
    StoreBatch(handler, list.begin(), list.end(), ByElementKind(PERSIST_UPDATE_OBJECT, PERSIST_UPDATE_LINK),
               "UpdateEntityList");
}

void PersistMarkedEntityList(CSupportHandler& handler, const std::vector<std::shared_ptr<CEntity>>& list)
{
    // The operation comes straight from each record's marker member, with no metadata lookup.
    StoreBatch(
        handler, list.begin(), list.end(), [](const CEntity& entity) { return entity.GetInt32Value(kPersistMarker); },
        "PersistMarkedEntityList");
}
