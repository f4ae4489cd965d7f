#include "PrjUpgradeOracle2024.h"

void CPrjUpgradeOracle2024::UpdateWorkReportHours(const ConnectionPtr& connection, const std::string& fromTable,
                                                  const std::string& dbUser, const std::string& dbName,
                                                  const std::string& targetTable, const std::string& middleTable)
{
    const WorkReportNames n = CheckWorkReportNames(fromTable, dbUser, dbName, targetTable, middleTable);
    // Oracle has no UPDATE ... FROM: the hours come from a correlated query,
    // and the EXISTS keeps the rows it finds nothing for from becoming NULL.
    const std::string workload = " ud INNER JOIN " + n.source +
                                 " tp ON ud.source_class_id = tp.class_id AND ud.source_object_id = tp.obj_id "
                                 "WHERE ud.internal_name = tw.internal_name AND ud.object_id = tw.object_id "
                                 "AND tp.workloadunit = '" +
                                 kHourUnit + "')";
    Execute(connection, "UPDATE " + n.target + " tw SET tw.work_hours = (SELECT tp.workloadcount * 8 FROM " +
                            n.middle + workload + " WHERE EXISTS (SELECT 1 FROM " + n.middle + workload);
}
