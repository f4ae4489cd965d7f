#include "PersistEntityList.h"

#include "LoggedFailure.h"
#include "NewMetaDictionary.h"

#include "kel/entity.h"
#include "kel/exception.h"
#include "kel/meta.h"
#include "kel/persistence.h"

namespace {

// One batch of the list, each record added with the operation its element's
// kind asks for.
void StoreBatch(CSupportHandler& handler, EntityListIterator first, EntityListIterator last, PersistOperation onClass,
                PersistOperation onOther, const char* function)
{
    const std::shared_ptr<CMetaDictionary> meta = CNewMetaDictionary::Get();
    CBatchPersistenceHelper batch(handler.GetHandlerContext());
    batch.Init(false);
    for (auto it = first; it != last; ++it) {
        const std::shared_ptr<CEntity>& entity = *it;
        if (!entity) FailLogged(function, "no record to store", KELCode::GeneralFailure);
        const bool isClass = meta->QueryElement(entity->GetInternalName())->GetType() == MetaKindClass;
        batch.AddObject(isClass ? onClass : onOther, entity);
    }
    batch.Execute();
}

}  // namespace

void PersistEntityList(CSupportHandler& handler, EntityListIterator first, EntityListIterator last)
{
    StoreBatch(handler, first, last, PERSIST_NEW_OBJECT, PERSIST_NEW_LINK, "PersistEntityList");
}

void UpdateEntityList(CSupportHandler& handler, const std::vector<std::shared_ptr<CEntity>>& list)
{
    StoreBatch(handler, list.begin(), list.end(), PERSIST_UPDATE_OBJECT, PERSIST_UPDATE_LINK, "UpdateEntityList");
}
