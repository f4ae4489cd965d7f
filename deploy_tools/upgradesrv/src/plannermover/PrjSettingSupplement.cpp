/*
 * Adds a default settings object to each migrated owner row that lacks one. Each Kind pairs an
 * owner selection with the class, name and link of the object to create, and Run walks the rows
 * that selection returns. For every owner row it builds an entity that carries only the owner's
 * key, a new object of the settings class, and a link from the owner to that object. It then hands
 * the link and the object to PersistMarkedEntityList together.
 */
#include "PrjSettingSupplement.h"

#include "PersistEntityList.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/persistence.h"

// Unlike the two category kinds, this selection does not check the linked object's name: a
// template that is linked to any delivery location template is skipped.
const CPrjSettingSupplement::Kind CPrjSettingSupplement::kDeliveryLocationTemplate{
    "SELECT up.internal_name, up.object_id FROM u_pmtemplate up WHERE NOT EXISTS (  SELECT 1   FROM "
    "t_project_template_to_delivery_location_template tpttc   INNER JOIN t_delivery_location_template ttc     ON "
    "tpttc.roleb_internal_name = ttc.internal_name     AND tpttc.roleb_object_id = ttc.object_id   WHERE "
    "tpttc.rolea_internal_name = up.internal_name     AND tpttc.rolea_object_id = up.object_id )",
    "delivery_location_template", "default_delivery_location_template",
    "project_template_to_delivery_location_template"};

// Only a linked task category named 'projectmgr_default_task_category' counts, so a project that
// has other categories still gets the default one.
const CPrjSettingSupplement::Kind CPrjSettingSupplement::kProjectCategory{
    "SELECT up.internal_name, up.object_id FROM u_pmproject up WHERE NOT EXISTS (  SELECT 1   FROM "
    "t_project_to_task_category tpttc   INNER JOIN t_task_category ttc     ON tpttc.roleb_internal_name = "
    "ttc.internal_name     AND tpttc.roleb_object_id = ttc.object_id   WHERE tpttc.rolea_internal_name = "
    "up.internal_name     AND tpttc.rolea_object_id = up.object_id     AND ttc.name = "
    "'projectmgr_default_task_category')",
    "task_category", "projectmgr_default_task_category", "project_to_task_category"};

const CPrjSettingSupplement::Kind CPrjSettingSupplement::kProjectTemplateCategory{
    "SELECT up.internal_name, up.object_id FROM u_pmtemplate up WHERE NOT EXISTS (  SELECT 1   FROM "
    "t_project_template_to_task_category tpttc   INNER JOIN t_task_category ttc     ON tpttc.roleb_internal_name = "
    "ttc.internal_name     AND tpttc.roleb_object_id = ttc.object_id   WHERE tpttc.rolea_internal_name = "
    "up.internal_name     AND tpttc.rolea_object_id = up.object_id     AND ttc.name = "
    "'projectmgr_default_task_category')",
    "task_category", "projectmgr_default_task_category", "project_template_to_task_category"};

void CPrjSettingSupplement::Run(CHandlerContext& handlerContext, const Kind& kind)
{
    CDatabaseWrapper db(handlerContext.GetDatabaseConnection());
    db.InitializeSQL(kind.selection);
    CRecordsetWrapper owner(db.ExecuteSQLResult());
    CObjectPersistenceMgr persistence(handlerContext);
    CLinkFactory links(handlerContext);
    // The selection runs once before the loop, and an empty result creates nothing.
    for (; !owner.IsEof(); owner.MoveNext()) {
        auto ownerEntity = std::make_shared<CEntity>();
        // The owner entity is built only from the selection row's object_id and internal_name,
        // which is all the link needs to point at it.
        ownerEntity->SetObjectId(owner.GetInt64Field("object_id"));
        ownerEntity->SetInternalName(owner.GetStringField("internal_name"));
        auto object = std::make_shared<CEntity>();
        object->SetInternalName(kind.objectClass);
        object->SetStringValue("name", kind.name);
        object->RawCreate(kind.objectClass);
        object->SetInt32Value(kPersistMarker, PERSIST_NEW_OBJECT);
        std::shared_ptr<CLink> link;
        // The link is marked as new only when RawCreate gives one back.
        links.RawCreate(kind.link, ownerEntity, object, false, link);
        if (link) link->SetInt32Value(kPersistMarker, PERSIST_NEW_LINK);
        // Each owner's link and object go out in one call, with the link listed first.
        PersistMarkedEntityList(persistence, {link, object});
    }
}
