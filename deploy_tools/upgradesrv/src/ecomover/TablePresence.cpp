/*
 * Tests whether a table is present through the SQL layer. It asks a second time, with an
 * upper-cased copy of the name, only when the first lookup fails.
 */
#include "TablePresence.h"

#include "UpgradeDatabase2024.h"

#include "kel/string.h"

bool CTablePresence::Exists(CUpgradeDatabase2024& layer, const std::shared_ptr<CDBConnection>& connection,
                            const std::string& table)
{
    if (layer.ExistTable(connection, table)) return true;
    std::string upper = table;
    CStringHelper::ToUpper(upper);
    return layer.ExistTable(connection, upper);
}
