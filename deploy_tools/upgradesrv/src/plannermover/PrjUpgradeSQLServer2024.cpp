/*
 * Sets the hours of migrated work reports on SQL Server in one UPDATE ... FROM statement, joining
 * each target report through its middle-table row to its source workload.
 */
#include "PrjUpgradeSQLServer2024.h"

void CPrjUpgradeSQLServer2024::UpdateWorkReportHours(const ConnectionPtr& connection, const std::string& fromTable,
                                                     const std::string& dbUser, const std::string& dbName,
                                                     const std::string& targetTable, const std::string& middleTable)
{
    const WorkReportNames n = CheckWorkReportNames(fromTable, dbUser, dbName, targetTable, middleTable);
    // The table names come from CheckWorkReportNames' result. Only rows whose workloadunit equals
    // kHourUnit change; for example, a workloadcount of 3 gives work_hours 24.
    Execute(connection, "UPDATE tw SET work_hours = tp.workloadcount * 8  FROM " + n.target + " tw INNER JOIN " +
                            n.middle +
                            " ud  ON tw.internal_name = ud.internal_name  AND tw.object_id = ud.object_id  "
                            "INNER JOIN " +
                            n.source +
                            " tp  ON ud.source_class_id = tp.class_id  AND ud.source_object_id = tp.obj_id  "
                            "WHERE tw.internal_name = ud.internal_name  AND tw.object_id = ud.object_id  "
                            "AND tp.workloadunit = '" +
                            kHourUnit + "'");
}
