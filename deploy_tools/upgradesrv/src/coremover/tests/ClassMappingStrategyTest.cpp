// The class-mapping step end to end: the strategy runner builds the contexts
// from the upgrade context, loads "coremover" as the version's strategy
// configuration names it, and the strategy rebuilds U_CLASS_MAPPING of the
// target database from class_mapping.json.
#include "testsupport/MappingFixture.h"

#include "kel/meta.h"

namespace {

using testsupport::Rows;

class ClassMappingStrategyTest : public coremovertest::MappingFixture {
protected:
    void SetUp() override
    {
        MappingFixture::SetUp();
        // The version's database scripts create the table; the step only fills it.
        db.Target().Exec("CREATE TABLE U_CLASS_MAPPING (SOURCE_CLASS_ID int NOT NULL, INTERNAL_NAME varchar(56) NOT NULL)");
        db.Target().Exec("INSERT INTO U_CLASS_MAPPING VALUES (5, 'old')");
    }

    int32_t Invoke(std::string* text = nullptr) { return InvokeStep("UpgradeClassMapping", text); }

    Rows Mapping() { return db.Target().Query("SELECT source_class_id, internal_name FROM u_class_mapping ORDER BY 1"); }
};

TEST_F(ClassMappingStrategyTest, RebuildsTheTableFromTheFileAndAgainToTheSameRows)
{
    // "Part" and "part" name one class: the first counts. A name the 2024 model
    // lacks is passed over. The new model's spelling is written.
    const Rows expected = {{"1000", "item"}, {"1001", "part"}, {"1003", "Document"}};
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(result, "{}");  // the strategy gives no result
    EXPECT_EQ(Mapping(), expected);

    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Mapping(), expected);
}

TEST_F(ClassMappingStrategyTest, AFileOfUnknownClassesEmptiesTheTable)
{
    testsupport::WriteFile(Version() / "class_mapping.json", R"({"NoSuchClass": "part", "Other": "item"})");
    ASSERT_EQ(Invoke(), 200);
    EXPECT_TRUE(Mapping().empty());
}

// A failure before the table is touched, and one in the middle of the rewrite:
// either way the table keeps its former rows.
TEST_F(ClassMappingStrategyTest, AFailedStepKeepsTheFormerRows)
{
    struct Case {
        const char* label;
        std::string file;
        const char* alter;  // applied to the table first, when given
        int32_t code;
    };
    const Case cases[] = {
        {"a new class the new model does not know", R"({"Part": "no_such_class"})", nullptr, KELCode::MetaClassNotExist},
        {"a file that is not JSON", "{", nullptr, KELCode::JsonFormatError},
        {"an insert the database refuses", R"({"Item": "item", "Document": "Document"})",
         "ALTER TABLE u_class_mapping ALTER COLUMN internal_name TYPE varchar(4)", KELCode::DatabaseError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::WriteFile(Version() / "class_mapping.json", c.file);
        if (c.alter) db.Target().Exec(c.alter);
        EXPECT_EQ(Invoke(), c.code);
        EXPECT_EQ(Mapping(), (Rows{{"5", "old"}}));
    }
}

}  // namespace
