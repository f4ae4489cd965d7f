// Database type names, connection configurations, variant values, dates and buffered record sets.
#include "kel/database.h"
#include "kel/date.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DatabaseMgr, ParseDBTypeKnowsTheSpellingsOfEveryPiece)
{
    // Parsing ignores case and surrounding spaces and knows the short form POSTGRES; anything
    // else, including empty text and near misses such as postgres9, yields DBTYPE_UNKNOWN rather
    // than throwing.
    const std::vector<std::pair<std::string, DBType>> cases = {
        {"PostgreSQL", DBTYPE_POSTGRESQL}, {"postgres", DBTYPE_POSTGRESQL}, {"POSTGRESQL", DBTYPE_POSTGRESQL},
        {"POSTGRES", DBTYPE_POSTGRESQL},   {" postgresql ", DBTYPE_POSTGRESQL}, {"SQLServer", DBTYPE_SQLSERVER},
        {"sqlserver", DBTYPE_SQLSERVER},   {"SQLSERVER", DBTYPE_SQLSERVER},     {"ORACLE", DBTYPE_ORACLE},
        {"oracle", DBTYPE_ORACLE},         {"DM", DBTYPE_UNKNOWN},              {"", DBTYPE_UNKNOWN},
        {"postgres9", DBTYPE_UNKNOWN},
    };
    for (const auto& [text, type] : cases) EXPECT_EQ(CDatabaseMgr::ParseDBType(text), type) << "[" << text << "]";
    // These pin the enum's numeric values, so reordering or renumbering the enum fails the test.
    EXPECT_EQ(static_cast<int>(DBTYPE_SQLSERVER), 1);
    EXPECT_EQ(static_cast<int>(DBTYPE_ORACLE), 2);
    EXPECT_EQ(static_cast<int>(DBTYPE_POSTGRESQL), 3);
}

TEST(DatabaseMgr, ConnectionStringFromTheConfiguration)
{
    DBConnectionConfig c;
    c.databaseType = "PostgreSQL";
    c.windowsConnectionString = "Driver={${WINDOWS_DRIVER}};Server=h;Port=5432;Database=plm;";
    c.linuxConnectionString = "Driver=/usr/lib/psqlodbcw.so;Server=other";
    c.dsn = "PLM";
    c.uid = "plm";
    // The password holds a closing brace and a semicolon; it is written as pwd={...} with the
    // brace doubled, so s}cr;t becomes {s}}cr;t} and can neither end the value early nor start a
    // new key.
    c.pwd = "s}cr;t";
    // The Windows string wins, its placeholder takes the installation's driver, the password is quoted.
    EXPECT_EQ(CDatabaseMgr::BuildConnectionString(c, "PostgreSQL Unicode"),
              "Driver={PostgreSQL Unicode};Server=h;Port=5432;Database=plm;uid=plm;pwd={s}}cr;t}");
    // Without an installation driver the configuration's own "driver" serves.
    c.driver = "PG Own";
    EXPECT_EQ(CDatabaseMgr::BuildConnectionString(c, ""),
              "Driver={PG Own};Server=h;Port=5432;Database=plm;uid=plm;pwd={s}}cr;t}");
    c.driver.clear();
    try {
        // With the placeholder present but neither driver set, building fails with
        // ConnectionConfigError, and the message must not contain the password.
        CDatabaseMgr::BuildConnectionString(c, "");
        FAIL() << "a placeholder without a driver was accepted";
    } catch (const CKELException& e) {
        EXPECT_EQ(e.GetCode(), KELDBCode::ConnectionConfigError);
        EXPECT_EQ(e.GetDescription().find("s}cr;t"), std::string::npos);
    }

    c.windowsConnectionString.clear();
    // With no Windows string, the Linux string is used verbatim, still followed by uid and the
    // quoted pwd.
    EXPECT_EQ(CDatabaseMgr::BuildConnectionString(c, ""), "Driver=/usr/lib/psqlodbcw.so;Server=other;uid=plm;pwd={s}}cr;t}");
    c.linuxConnectionString.clear();
    // With neither string, the DSN form is built, and for PostgreSQL it adds MaxVarCharSize=0.
    EXPECT_EQ(CDatabaseMgr::BuildConnectionString(c, ""), "dsn=PLM;MaxVarCharSize=0;uid=plm;pwd={s}}cr;t}");
    c.databaseType = "DM";
    c.characterCode = "PG_UTF8";
    // For a type that parses as unknown, such as DM, the DSN form carries character_code instead
    // of the PostgreSQL option.
    EXPECT_EQ(CDatabaseMgr::BuildConnectionString(c, ""), "dsn=PLM;character_code=PG_UTF8;uid=plm;pwd={s}}cr;t}");

    DBConnectionConfig bad = c;
    // A semicolon in uid would add another key, here Database, so the value is refused rather than
    // quoted.
    bad.uid = "plm;Database=other";
    EXPECT_THROW(CDatabaseMgr::BuildConnectionString(bad, ""), CKELException);
    bad = c;
    // Only ODBC is accepted as the connection mode, compared without regard to case.
    bad.connectionMode = "JDBC";
    EXPECT_THROW(CDatabaseMgr::BuildConnectionString(bad, ""), CKELException);
    bad = c;
    bad.connectionMode = "odbc";
    EXPECT_NO_THROW(CDatabaseMgr::BuildConnectionString(bad, ""));
    bad.dsn.clear();
    // Without any connection string, a DSN is required.
    EXPECT_THROW(CDatabaseMgr::BuildConnectionString(bad, ""), CKELException);
}

TEST(DatabaseMgr, DbCfgJsonIsReadWithoutRegardToMemberCase)
{
    // Member names at every level match without regard to case, and connection_timeout given as
    // the numeric string "30" is read as the number 30.
    DBConnectionConfig c = DBConnectionConfig::FromJson(R"({"Connection_Mode": "ODBC", "database_type": "SQLServer",
        "CONNECTION_PARAM": {"windows_connection_string": "Driver={${windows_driver}};Server=db,1433;Database=plm;",
                             "UID": "sa", "pwd": "pw", "connection_timeout": "30", "query_timeout": 120, "dsn": "PLM"}})");
    EXPECT_EQ(c.connectionMode, "ODBC");
    EXPECT_EQ(c.databaseType, "SQLServer");
    EXPECT_EQ(c.windowsConnectionString, "Driver={${windows_driver}};Server=db,1433;Database=plm;");
    EXPECT_EQ(c.uid, "sa");
    EXPECT_EQ(c.pwd, "pw");
    EXPECT_EQ(c.dsn, "PLM");
    EXPECT_EQ(c.connectionTimeout, 30);
    EXPECT_EQ(c.queryTimeout, 120);

    struct Bad {
        const char* json;
        int32_t code;
        const char* text;
    };
    // A missing or non-object connection_param gets the generic JSON codes and fixed messages; a
    // bad value, a top-level array or truncated text all become ConnectionConfigError, whose text
    // is not checked.
    const std::vector<Bad> cases = {
        {R"({"database_type": "PostgreSQL"})", KELCode::JsonMemberNotExist, "json member [connection_param] not exist!"},
        {R"({"connection_param": null})", KELCode::JsonMemberTypeMismatch, "json member [connection_param] is not Object!"},
        {R"({"connection_param": "x"})", KELCode::JsonMemberTypeMismatch, "json member [connection_param] is not Object!"},
        {R"({"connection_param": {"connection_timeout": "soon"}})", KELDBCode::ConnectionConfigError, nullptr},
        {R"({"connection_param": {"uid": {"a": 1}}})", KELDBCode::ConnectionConfigError, nullptr},
        {R"([1, 2])", KELDBCode::ConnectionConfigError, nullptr},
        {R"({"connection_param": )", KELDBCode::ConnectionConfigError, nullptr},
    };
    for (const Bad& b : cases) {
        try {
            DBConnectionConfig::FromJson(b.json);
            ADD_FAILURE() << "accepted: " << b.json;
        } catch (const CKELException& e) {
            EXPECT_EQ(e.GetCode(), b.code) << b.json;
            if (b.text) {
                EXPECT_EQ(e.GetDescription(), b.text);
            }
        }
    }
}

TEST(DBVariantHelper, StringToVariantReadsBooleansAndRefusesOtherText)
{
    // Accepted spellings ignore case and surrounding spaces, may carry a leading $, and include
    // t/f, yes/no and on/off; a nonzero number such as -1 reads as true.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"true", true},  {"TRUE", true},   {"$true", true},   {"$False", false}, {"1", true},   {"-1", true},
        {"0", false},    {" yes ", true},  {"no", false},     {"t", true},       {"F", false},  {"on", true},
        {"off", false},  {"false", false},
    };
    for (const auto& [text, expected] : cases) {
        DBVariantValue v;
        CDBVariantHelper::StringToVariant(text, 11, v);
        EXPECT_EQ(v.vt, DBVT_BOOL);
        EXPECT_EQ(CDBVariantHelper::VariantToBool(v), expected) << text;
    }
    DBVariantValue v;
    // Text outside these spellings, the empty string included, throws rather than defaulting to
    // false.
    EXPECT_THROW(CDBVariantHelper::StringToVariant("maybe", DBVT_BOOL, v), CKELException);
    EXPECT_THROW(CDBVariantHelper::StringToVariant("", DBVT_BOOL, v), CKELException);
    // 70000 is refused for DBVT_I2, and a trailing character such as the x in 12x makes the whole
    // text invalid.
    EXPECT_THROW(CDBVariantHelper::StringToVariant("70000", DBVT_I2, v), CKELException);
    EXPECT_THROW(CDBVariantHelper::StringToVariant("12x", DBVT_I8, v), CKELException);

    std::shared_ptr<DBVariantValue> shared;
    // The shared_ptr overload fills the empty pointer with a new value of the requested kind.
    CDBVariantHelper::StringToVariant("42", DBVT_I4, shared);
    ASSERT_TRUE(shared);
    EXPECT_EQ(CDBVariantHelper::VariantToInt64(shared), 42);
}

TEST(DBVariantHelper, ConversionsBetweenKinds)
{
    struct Case {
        DBVariantValue value;
        std::string text;
        double number;
    };
    // NULL gives empty text and 0, true gives "1", spaces around a number in text are ignored when
    // it is read as a double, and a date prints as calendar text: 45351.5 is noon on 2024-02-29.
    const std::vector<Case> cases = {
        {DBVariantValue(), "", 0.0},
        {DBVariantValue(true), "1", 1.0},
        {DBVariantValue(int32_t(-5)), "-5", -5.0},
        {DBVariantValue(int64_t(9007199254740991)), "9007199254740991", 9007199254740991.0},
        {DBVariantValue(2.5), "2.5", 2.5},
        {DBVariantValue(std::string(" 17 ")), " 17 ", 17.0},
        {DBVariantValue::Date(45351.5), "2024-02-29 12:00:00", 45351.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDBVariantHelper::VariantToString(c.value), c.text);
        EXPECT_DOUBLE_EQ(CDBVariantHelper::VariantToDouble(c.value), c.number) << c.text;
    }
    EXPECT_EQ(CDBVariantHelper::VariantToInt64(DBVariantValue(std::string("17"))), 17);
    // A double converts to an integer only when it has no fractional part: 4.0 gives 4, while 2.5
    // throws below.
    EXPECT_EQ(CDBVariantHelper::VariantToInt64(DBVariantValue(4.0)), 4);
    // 4294967295 is the largest value that fits a uint32; 4294967296 and -1 throw below.
    EXPECT_EQ(CDBVariantHelper::VariantToUInt32(DBVariantValue(int64_t(4294967295))), 4294967295u);
    // No silent truncation or wrap-around.
    EXPECT_THROW(CDBVariantHelper::VariantToInt64(DBVariantValue(2.5)), CKELException);
    EXPECT_THROW(CDBVariantHelper::VariantToInt64(DBVariantValue(std::string("abc"))), CKELException);
    EXPECT_THROW(CDBVariantHelper::VariantToUInt32(DBVariantValue(int64_t(-1))), CKELException);
    EXPECT_THROW(CDBVariantHelper::VariantToUInt32(DBVariantValue(int64_t(4294967296))), CKELException);
    EXPECT_THROW(CDBVariantHelper::VariantToBool(DBVariantValue(std::string("abc"))), CKELException);
    // An empty pointer reads as NULL.
    std::shared_ptr<DBVariantValue> none;
    EXPECT_FALSE(CDBVariantHelper::VariantToBool(none));
    EXPECT_EQ(CDBVariantHelper::VariantToString(none), "");
}

TEST(DBVariantHelper, StringToDateGivesTheDateNumber)
{
    // Date numbers count days from 1899-12-30 as 0, with the time as a fraction of a day: 06:00
    // adds 0.25, so 2024-02-29 06:00:00 is 45351.25.
    const std::vector<std::pair<std::string, double>> cases = {
        {"1899-12-30", 0.0},
        {"1900-01-01", 2.0},
        {"2024-02-29", 45351.0},
        {"2024-02-29 06:00:00", 45351.25},
        {"2024-02-29T12:00:00Z", 45351.5},
        {"2024/02/29 18:00", 45351.75},
        {"2024-2-9", 45331.0},
        {"1899-12-29 06:00:00", -0.75},
        {"2000-01-01 00:00:00.5", 36526.0 + 0.5 / 86400.0},
    };
    // Before that day, day and fraction add: 1899-12-29 is day -1, plus 0.25 for 06:00, gives
    // -0.75, not -1.25.
    for (const auto& [text, number] : cases) {
        EXPECT_NEAR(CDBVariantHelper::StringToDate(text), number, 1e-9) << text;
    }
    // These are refused because 2023 is not a leap year, month 13, hour 24 and minute 61 are out
    // of range, and the rest have trailing text, mixed separators or a two-digit year.
    for (const char* bad : {"", "abc", "2023-02-29", "2024-13-01", "2024-02-29 24:00", "2024-02-29 10:61", "2024-02-29x",
                            "2024-02/29", "24-02-29"}) {
        EXPECT_THROW(CDBVariantHelper::StringToDate(bad), CKELException) << bad;
    }
    // Text and number agree both ways, before 1899 as well, and with the platform's date helpers.
    for (const char* text : {"2024-02-29 13:14:15.250", "1899-12-29 06:00:00", "1800-07-04 23:59:59", "9999-12-31 00:00:01"}) {
        const double number = CDBVariantHelper::StringToDate(text);
        // The printed form shows milliseconds, as three digits, only when there are any, so each
        // text comes back unchanged.
        EXPECT_EQ(CDBVariantHelper::VariantToString(DBVariantValue::Date(number)), text);
        double shared = 0;
        // KELDateFromText must give exactly the same number for the same text.
        ASSERT_TRUE(KELDateFromText(text, shared)) << text;
        EXPECT_DOUBLE_EQ(number, shared) << text;
    }
}

TEST(RecordsetWrapper, BufferedRowsAndColumnLookup)
{
    // Two labels differ only in case, OBJ_ID and obj_id, and the Stamp column holds a date value
    // in one row and date text in the other.
    auto rs = std::make_shared<CDBRecordset>(
        std::vector<std::string>{"OBJ_ID", "Name", "obj_id", "Stamp"},
        std::vector<std::vector<DBVariantValue>>{
            {int64_t(1), "a", int64_t(100), DBVariantValue::Date(45351.75)},
            {int64_t(2), nullptr, int64_t(200), "2024-02-29 06:00:00"},
        });
    CRecordsetWrapper w(rs);
    EXPECT_EQ(w.GetRecordCount(), 2);
    EXPECT_EQ(w.GetInt64Field("obj_id"), 1);  // the first of two equal labels wins
    // Lookups by name ignore case.
    EXPECT_EQ(w.GetStringField("NAME"), "a");
    EXPECT_DOUBLE_EQ(w.GetDateTimeField("stamp"), 45351.75);
    // GetDateField keeps only the whole day: 45351.75 becomes 45351.0.
    EXPECT_DOUBLE_EQ(w.GetDateField("stamp"), 45351.0);
    EXPECT_EQ(w.GetInt64FieldByIndex(2), 100);
    w.MoveNext();
    EXPECT_TRUE(w.GetField("name")->IsNull());
    EXPECT_DOUBLE_EQ(w.GetDateTimeFieldByIndex(3), 45351.25);  // date text read as a date
    w.MoveNext();
    EXPECT_TRUE(w.IsEof());
    w.MoveNext();  // stays at the end
    EXPECT_TRUE(w.IsEof());
    // Reading a field at the end throws instead of returning a value.
    EXPECT_THROW(w.GetStringFieldByIndex(0), CKELException);

    // Each row must have as many cells as there are columns.
    EXPECT_THROW(CDBRecordset({"a", "b"}, {{int64_t(1)}}), CKELException);
    // A null record set counts as empty and already at its end.
    CRecordsetWrapper none(nullptr);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(none.IsEof());
}

TEST(RecordsetWrapper, ConversionFailuresNameTheColumn)
{
    auto rs = std::make_shared<CDBRecordset>(std::vector<std::string>{"code", "big"},
                                             std::vector<std::vector<DBVariantValue>>{{"A-17", int64_t(70000)}});
    CRecordsetWrapper w(rs);
    try {
        // The error message must name the column as the caller spelled it, CODE, not as it is
        // stored.
        w.GetInt64Field("CODE");
        FAIL() << "converted";
    } catch (const CKELException& e) {
        EXPECT_NE(e.GetDescription().find("column [CODE]"), std::string::npos) << e.GetDescription();
    }
    // 70000 fits the Int32 getter, but the Int16 getter throws rather than truncating.
    EXPECT_EQ(w.GetInt32Field("big"), 70000);
    EXPECT_THROW(w.GetInt16Field("big"), CKELException);
}

TEST(PropertyTypeConfig, FindsConfiguredTypesByExactName)
{
    CPropertyTypeConfig config;
    config.AddPropertyType("money", "int64");
    config.AddPropertyType("Boolean", "boolean");
    ASSERT_TRUE(config.FindPropertyTypeConfig("money"));
    EXPECT_EQ(config.FindPropertyTypeConfig("money")->base_type, "int64");
    EXPECT_EQ(config.FindPropertyTypeConfig("Boolean")->name, "Boolean");
    // Lookup matches the exact name, case included, so boolean and MONEY find nothing and return
    // an empty result, not an exception.
    EXPECT_FALSE(config.FindPropertyTypeConfig("boolean"));
    EXPECT_FALSE(config.FindPropertyTypeConfig("MONEY"));
}

}  // namespace
