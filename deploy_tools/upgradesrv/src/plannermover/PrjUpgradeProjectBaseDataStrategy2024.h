#pragma once
// The project base data: every class mapping file and then every link mapping
// file of the version folder's "projectmanagement/basedata" (folders "class"
// and "link"), through the data migrator, as the base-data step walks its
// folders. Then the classification repair: a 2024 project (or project
// template) that stood in no classification arrives linked to object id 0;
// such links are pointed at a default classification at the top of the tree,
// "历史根项目" (or "历史根模板"), found by its name or created with a link
// from the classification root (object id 0).
//
// The two repairs run in a transaction each, after the migrations, whenever
// the middle table of their link exists and records links without role-A
// object; run again they find the classification and change no row.
// Failures are the data migrator's, the platform's and the database's; a
// failed repair keeps nothing of itself and leaves the other one as it ended.
#include "UpgradeStrategy.h"

#include <cstdint>
#include <memory>

class CDBConnection;
class CEntity;

class CPrjUpgradeProjectBaseDataStrategy2024 : public CUpgradeStrategy {
public:
    CPrjUpgradeProjectBaseDataStrategy2024() = default;
    ~CPrjUpgradeProjectBaseDataStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

    using ConnectionPtr = std::shared_ptr<CDBConnection>;
    // Whether the classification link's middle table records a 2024 link
    // without role-A object.
    bool CheckProjectInZero(const ConnectionPtr& connection);
    bool CheckPrjTemplateInZero(const ConnectionPtr& connection);
    // The default classification, found by its name or created.
    std::shared_ptr<CEntity> ObtainDefaultProjectClassification(CHandlerContext& handlerContext);
    std::shared_ptr<CEntity> ObtainDefaultPrjTemplateClassification(CHandlerContext& handlerContext);
    // Points the links at object id 0 (new link table and middle table) at the classification.
    void MoveProjectFromZeroToSpecialClassify(const ConnectionPtr& connection,
                                              const std::shared_ptr<CEntity>& classification);
    void MovePrjTemplateFromZeroToSpecialClassify(const ConnectionPtr& connection,
                                                  const std::shared_ptr<CEntity>& classification);

    // What the repair of one classification tree works on.
    struct Classification {
        const char* middleTable;  // the classification link's middle table
        const char* linkTable;    // the new classification link's table
        const char* className;    // the classification class
        const char* name;         // the default classification's name
        const char* childLink;    // the link from a classification to a child
    };

private:
    static bool InZero(const ConnectionPtr& connection, const Classification& tree);
    static std::shared_ptr<CEntity> ObtainDefault(CHandlerContext& handlerContext, const Classification& tree);
    static void MoveFromZero(const ConnectionPtr& connection, const Classification& tree,
                             const std::shared_ptr<CEntity>& classification);
};
