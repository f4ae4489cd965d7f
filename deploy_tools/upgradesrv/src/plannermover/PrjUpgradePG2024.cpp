/*
 * PostgreSQL form of the work hour update: one UPDATE ... FROM statement joins the target table to
 * the middle table and the 2024 table.
 */
#include "PrjUpgradePG2024.h"

void CPrjUpgradePG2024::UpdateWorkReportHours(const ConnectionPtr& connection, const std::string& fromTable,
                                              const std::string& dbUser, const std::string& dbName,
                                              const std::string& targetTable, const std::string& middleTable)
{
    const WorkReportNames n = CheckWorkReportNames(fromTable, dbUser, dbName, targetTable, middleTable);
    // Only target rows matched through the join with the hour unit are updated, so other rows keep
    // their work_hours without any EXISTS guard.
    Execute(connection, "UPDATE " + n.target + " tw SET work_hours = tp.workloadcount * 8 FROM " + n.middle +
                            " ud INNER JOIN " + n.source +
                            " tp ON ud.source_class_id = tp.class_id  AND ud.source_object_id = tp.obj_id "
                            "WHERE tw.internal_name = ud.internal_name  AND tw.object_id = ud.object_id "
                            "AND tp.workloadunit = '" +
                            kHourUnit + "' ");
}
