#pragma once
// Done-markers of migration work in the target database: one row of
// "u_upgrade_info" whose name identifies a finished piece, so that a step run
// again can skip what an earlier run committed.
//
//   CUpgradeInfoHelper2024 info;
//   if (!info.IsUpgraded(connection, "recycle_link_2002")) {
//       ...the work...
//       info.RecordUpgradeInfo(connection, "recycle_link_2002");
//   }
//   transaction.CommitTrans();   // the marker lasts only with the work it marks
//
// Neither operation begins, commits or rolls back: both run inside whatever
// transaction the connection carries. The table belongs to the version's
// database scripts (only its text column "name" is used). Database failures,
// a missing table among them, are the platform's exceptions, passed on.
#include <memory>
#include <string>

class CDBConnection;

class CUpgradeInfoHelper2024 {
public:
    // True when a row of that name exists (the database's collation compares).
    bool IsUpgraded(const std::shared_ptr<CDBConnection>& connection, const std::string& name) const;
    // Adds one row of that name; an existing one is not looked for.
    void RecordUpgradeInfo(const std::shared_ptr<CDBConnection>& connection, const std::string& name) const;
};
