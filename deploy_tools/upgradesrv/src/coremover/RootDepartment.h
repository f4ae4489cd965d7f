#pragma once
// The installation's root department, the department named "VORN PLM", under
// which the organisation and person steps link what has no parent: the tops of
// the 2024 organisation trees and the persons of no organisation.
//
//   std::shared_ptr<CEntity> root = CRootDepartment::Find(handlerContext);
//   if (root) CRootDepartment::LinkRows(handlerContext, root, "department_to_child", rows);
//
// Both run on the handler context's connection, inside its open transaction;
// platform failures pass on as its exceptions.
#include <memory>
#include <string>

class CEntity;
class CHandlerContext;
class CRecordsetWrapper;

class CRootDepartment {
public:
    static constexpr const char* kName = "VORN PLM";

    // The first department of that name the context's query gives (the lowest
    // object id), or an empty pointer when there is none.
    static std::shared_ptr<CEntity> Find(CHandlerContext& handlerContext);
    // One new link of class `link` per remaining row of `rows` (column 0 the
    // object id, column 1 the internal name of the role-B object), role A the
    // root, stored in one batch.
    static void LinkRows(CHandlerContext& handlerContext, const std::shared_ptr<CEntity>& root, const std::string& link,
                         CRecordsetWrapper& rows);
};
