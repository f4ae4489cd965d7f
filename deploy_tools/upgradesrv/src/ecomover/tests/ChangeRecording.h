#pragma once
// A change handler of one database type on a recording connection, its table
// names and property map filled as the change data manager fills them for the
// 2024 database "PLM2024" of the user "plmuser"; and what its operations ran.
#include "ChangeDatabaseHandler2024.h"
#include "ChangeOracleHandler2024.h"
#include "ChangePGHandler2024.h"
#include "ChangeSQLServerHandler2024.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "kel/database.h"
#include "kel/database_recording.h"
#include "kel/json.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ecomovertest {

class RecordedHandler {
public:
    explicit RecordedHandler(DBType type)
        : connection(CRecordingConnection::Create(type)),
          layer(CUpgradeDatabase2024Factory::CreateUpgradeDatabase(type))
    {
        if (type == DBTYPE_SQLSERVER)
            handler = std::make_shared<CChangeSQLServerHandler2024>(layer, nullptr, connection, "PLM2024", "plmuser");
        else if (type == DBTYPE_ORACLE)
            handler = std::make_shared<CChangeOracleHandler2024>(layer, nullptr, connection, "PLM2024", "plmuser");
        else
            handler = std::make_shared<CChangePGHandler2024>(layer, nullptr, connection, "PLM2024", "plmuser");
        handler->m_personTable = "plm_person";
        handler->m_departmentTable = "t_department";
        handler->SetLegacyTableNames();
        const auto scratch = CRecordingConnection::Create(type);
        layer->ExistTable(scratch, "U_ecn");
        m_existSql = scratch->Texts().at(0);
    }

    // The next table test finds the table.
    void Present() { connection->PushResult({"name"}, {{std::string("U_ecn")}}); }

    // The statements `operation` ran, table tests left out, one a line, each
    // followed by its bound values in brackets. Answers queued before stay
    // queued for it.
    std::string Run(const std::function<void()>& operation)
    {
        m_from = connection->Statements().size();
        operation();
        std::string out;
        for (const RecordedStatement& s : Ran()) {
            if (s.sql == m_existSql) continue;
            if (!out.empty()) out += "\n";
            out += s.sql;
            for (const DBParameter& p : s.parameters) out += " [" + CDBVariantHelper::VariantToString(p.value) + "]";
        }
        return out;
    }

    // The statements of the last Run.
    std::vector<RecordedStatement> Ran() const
    {
        const std::vector<RecordedStatement> all = connection->Statements();
        return std::vector<RecordedStatement>(all.begin() + static_cast<std::ptrdiff_t>(m_from), all.end());
    }

    // The names the table tests of the last Run asked for, in order.
    std::vector<std::string> TablesTested() const
    {
        std::vector<std::string> names;
        for (const RecordedStatement& s : Ran())
            if (s.sql == m_existSql) names.push_back(CDBVariantHelper::VariantToString(s.parameters.at(0).value));
        return names;
    }

    std::shared_ptr<CRecordingConnection> connection;
    std::shared_ptr<CUpgradeDatabase2024> layer;
    std::shared_ptr<CChangeDatabaseHandler2024> handler;

private:
    std::string m_existSql;
    size_t m_from = 0;
};

}  // namespace ecomovertest
