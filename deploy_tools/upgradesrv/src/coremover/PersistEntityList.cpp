/*
 * Stores a range of records in one batch, each as a new object or a new link according to its kind
 * in the new model's meta dictionary.
 */
#include "PersistEntityList.h"

#include "LoggedFailure.h"
#include "NewMetaDictionary.h"

#include "kel/entity.h"
#include "kel/exception.h"
#include "kel/meta.h"
#include "kel/persistence.h"

void PersistEntityList(CSupportHandler& handler, EntityListIterator first, EntityListIterator last)
{
    const std::shared_ptr<CMetaDictionary> meta = CNewMetaDictionary::Get();
    CBatchPersistenceHelper batch(handler.GetHandlerContext());
    batch.Init(false);
    for (auto it = first; it != last; ++it) {
        const std::shared_ptr<CEntity>& entity = *it;
        if (!entity) FailLogged("PersistEntityList", "no record to store", KELCode::GeneralFailure);
        // Only a meta element of kind class is stored as an object; any other kind is stored as a
        // link.
        const bool isClass = meta->QueryElement(entity->GetInternalName())->GetType() == MetaKindClass;
        batch.AddObject(isClass ? PERSIST_NEW_OBJECT : PERSIST_NEW_LINK, entity);
    }
    // The batch runs only after the whole range is added, so a record that fails in the loop means
    // none of the range is executed.
    batch.Execute();
}
