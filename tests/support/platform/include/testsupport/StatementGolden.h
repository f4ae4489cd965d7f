#pragma once
// Golden texts of statements that strategies build per database type: each
// test builds its statements by label for every type, and every case
// compares the text of one label and type.
//
//   coremovertest::ExpectStatements(Statements, Cases());
#include "kel/database.h"
#include "kel/json.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace coremovertest {

constexpr DBType SQLServer = DBTYPE_SQLSERVER;
constexpr DBType Oracle = DBTYPE_ORACLE;
constexpr DBType PG = DBTYPE_POSTGRESQL;

struct GoldenCase {
    DBType type;
    std::string label;  // as the test's builder names it
    std::string sql;
};

// The statements of one database type, by label.
using StatementsOf = std::function<std::map<std::string, std::string>(DBType)>;

inline void ExpectStatements(const StatementsOf& build, const std::vector<GoldenCase>& cases)
{
    std::map<DBType, std::map<std::string, std::string>> built;
    for (DBType type : {SQLServer, Oracle, PG}) built[type] = build(type);
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.label);
        ASSERT_EQ(built[c.type].count(c.label), 1u);
        EXPECT_EQ(built[c.type][c.label], c.sql);
    }
}

// A property item or rule entry written in the test.
inline std::shared_ptr<CJsonObject> Json(const std::string& text)
{
    auto object = std::make_shared<CJsonObject>();
    object->CreateFrom(text);
    return object;
}

}  // namespace coremovertest
