#pragma once
// Helpers of the code-data SQL layer's tests: a layer of each database type,
// its GenerateFromTableSQL, what a recording connection received, and a field
// dictionary of the new model's "code_material" ("spec" string, "qty" int32).
#include "UpgradeCodeDataStrategy2024.h"
#include "UpgradeCodeDatabase2024.h"
#include "UpgradeCodeOracle2024.h"
#include "UpgradeCodePG2024.h"
#include "UpgradeCodeSQLServer2024.h"

#include "kel/database.h"
#include "kel/database_recording.h"
#include "kel/meta.h"

#include <memory>
#include <string>

namespace numberingmovertest {

inline std::shared_ptr<CUpgradeCodeDatabase2024> MakeLayer(DBType type)
{
    return CUpgradeCodeDataStrategy2024().CreateUpgradeDatabase(type);
}

// GenerateFromTableSQL of the layer's dialect, with the alias "f".
inline std::string FromTable(CUpgradeCodeDatabase2024& layer, DBType type,
                             const CUpgradeCodeDatabase2024::ConnectionPtr& connection,
                             const std::shared_ptr<CJsonObject>& item)
{
    switch (type) {
    case DBTYPE_SQLSERVER:
        return static_cast<CUpgradeCodeSQLServer2024&>(layer).GenerateFromTableSQL(connection, "f", item);
    case DBTYPE_ORACLE:
        return static_cast<CUpgradeCodeOracle2024&>(layer).GenerateFromTableSQL(connection, "f", item);
    default:
        return static_cast<CUpgradeCodePG2024&>(layer).GenerateFromTableSQL(connection, "f", item);
    }
}

// The statements received, one a line, each followed by " <- " and its bound
// texts when it has any.
inline std::string Recorded(const CRecordingConnection& connection)
{
    std::string out;
    for (const RecordedStatement& s : connection.Statements()) {
        if (!out.empty()) out += "\n";
        out += s.sql;
        for (size_t i = 0; i < s.parameters.size(); ++i)
            out += (i == 0 ? " <- " : ", ") + CDBVariantHelper::VariantToString(s.parameters[i].value);
    }
    return out;
}

inline CUpgradeCodeDatabase2024::FieldDict FieldsOf()
{
    CMetaDictionary dictionary;
    dictionary.LoadRows({{"class", "code_material", 0,
                          R"({"meta_type": "class", "internal_name": "code_material", "table_name": "t_code_material",
                              "behaviors": [], "concepts": [], "property_sets": [],
                              "properties": [{"meta_type": "property", "internal_name": "spec", "field": "spec", "data_type": "string", "length": 64},
                                             {"meta_type": "property", "internal_name": "qty", "field": "qty", "data_type": "int32"}]})"}});
    return dictionary.GetTableFieldDict(dictionary.QueryTableDescriptor("code_material"));
}

}  // namespace numberingmovertest
