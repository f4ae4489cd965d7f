/*
 * Records and checks done-markers in the table u_upgrade_info. IsUpgraded runs a select bound to
 * the name and reports whether any row came back, and RecordUpgradeInfo inserts one row, both on
 * the caller's connection and inside its transaction.
 */
#include "UpgradeInfoHelper2024.h"

#include "kel/database.h"

bool CUpgradeInfoHelper2024::IsUpgraded(const std::shared_ptr<CDBConnection>& connection,
                                        const std::string& name) const
{
    CDatabaseWrapper db(connection);
    db.InitializeSQL("SELECT * FROM u_upgrade_info where name=?");
    db.AddParameter("name", name);
    const CRecordsetWrapper rs(db.ExecuteSQLResult());
    return !rs.IsEof();
}

void CUpgradeInfoHelper2024::RecordUpgradeInfo(const std::shared_ptr<CDBConnection>& connection,
                                               const std::string& name) const
{
    CDatabaseWrapper db(connection);
    db.InitializeSQL("INSERT INTO u_upgrade_info(name) VALUES(?)");
    db.AddParameter("name", name);
    db.ExecuteSQL();
}
