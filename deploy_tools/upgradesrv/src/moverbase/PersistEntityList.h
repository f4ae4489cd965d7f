#pragma once
// Stores records of the new model in one batch of the platform's persistence.
// PersistEntityList stores new ones: each record as a new object when the
// metadata element of its internal name is a class, as a new link otherwise.
// UpdateEntityList writes the members set on existing ones (same internal name
// and object id), leaving their other columns as they are: as an object update
// for a class, as a link update otherwise. PersistMarkedEntityList stores each
// record with the operation its member "__Persist__" (kPersistMarker) holds,
// a PersistOperation: 1 new object, 4 object update, 16 new link, 64 link update.
//
//   CObjectPersistenceMgr persistence(handlerContext);
//   PersistEntityList(persistence, links.begin(), links.end());
//   UpdateEntityList(persistence, changedRules);
//   PersistMarkedEntityList(persistence, {newLink, newObject});
//
// The batch runs in the handler context's transaction (one unit of its own
// when none is open). An internal name the metadata does not know, a null
// record, a record without its marker (0xA4C0003E) or with an operation that
// is none, or a record the persistence refuses throws CKELException before
// anything of the batch is kept; new records get their object ids written back.
#include <memory>
#include <vector>

class CEntity;
class CSupportHandler;

using EntityListIterator = std::vector<std::shared_ptr<CEntity>>::const_iterator;

void PersistEntityList(CSupportHandler& handler, EntityListIterator first, EntityListIterator last);
void UpdateEntityList(CSupportHandler& handler, const std::vector<std::shared_ptr<CEntity>>& list);
void PersistMarkedEntityList(CSupportHandler& handler, const std::vector<std::shared_ptr<CEntity>>& list);
