#pragma once
// The table test of the change migration: a table counts as present when the
// SQL layer finds it under its name or, failing that, under its upper-case
// form (Oracle keeps unquoted names in upper case).
#include <memory>
#include <string>

class CDBConnection;
class CUpgradeDatabase2024;

class CTablePresence {
public:
    static bool Exists(CUpgradeDatabase2024& layer, const std::shared_ptr<CDBConnection>& connection,
                       const std::string& table);
};
