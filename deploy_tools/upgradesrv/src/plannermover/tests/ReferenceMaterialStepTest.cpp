// The reference-material strategy through the step "UpgradeProjectData": each
// migrated document of a 2024 reference material linked to the material's
// migrated owners, a document two middle tables record taken once, each
// owner kind in one transaction, and the missing document middle tables.
#include "ProjectFixture.h"

#include "kel/log.h"

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

const char* const kFunction = "CPrjUpgradeReferenceMaterialStrategy2024::Invoke";

class ReferenceMaterialStepTest : public plannermovertest::ProjectFixture {
protected:
    // Each recorded pair with the link made from it (same id and ends).
    Rows ProjectLinks()
    {
        return Query("SELECT m.source_link_object_id, m.source_owner_class_id, m.source_owner_object_id, "
                     "m.source_doc_class_id, m.source_doc_object_id, l.internal_name, l.rolea_internal_name, "
                     "l.rolea_object_id, l.roleb_internal_name, l.roleb_object_id FROM U_PROJECT_TO_REFERABLE_OBJECT m "
                     "JOIN t_project_to_referable_object l ON l.object_id = m.object_id AND l.internal_name = "
                     "m.internal_name AND l.rolea_object_id = m.owner_object_id AND l.rolea_internal_name = "
                     "m.owner_internal_name AND l.roleb_object_id = m.documentation_object_id AND "
                     "l.roleb_internal_name = m.documentation_internal_name ORDER BY 3, 5");
    }
    Rows TemplateLinks()
    {
        return Query("SELECT l.internal_name, l.rolea_internal_name, l.rolea_object_id, l.roleb_internal_name, "
                     "l.roleb_object_id FROM U_PROJECT_TEMPLATE_TO_REFERABLE_OBJECT m JOIN "
                     "t_project_template_to_referable_object l ON l.object_id = m.object_id ORDER BY 3, 5");
    }
    std::string Counts()
    {
        return Count("U_PROJECT_TO_REFERABLE_OBJECT") + Count("t_project_to_referable_object") +
               Count("U_PROJECT_TEMPLATE_TO_REFERABLE_OBJECT") + Count("t_project_template_to_referable_object");
    }

    const Rows kProjectLinks = {
        {"191", "1712", "31", "1003", "201", "project_to_referable_object", "project", "31", "document", "201"},
        {"192", "1712", "31", "1003", "202", "project_to_referable_object", "project", "31", "document", "202"},
        {"194", "1712", "31", "1010", "211", "project_to_referable_object", "project", "31", "drawing", "211"},
        {"193", "1712", "31", "1030", "221", "project_to_referable_object", "project", "31", "model", "221"},
        {"194", "1712", "32", "1010", "211", "project_to_referable_object", "project", "32", "drawing", "211"}};
    const Rows kTemplateLinks = {{"project_template_to_referable_object", "project_template", "41", "document", "203"}};
};

TEST_F(ReferenceMaterialStepTest, EachMigratedDocumentIsLinkedOnceToEachOwnerOfItsMaterial)
{
    std::string result;
    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    // Material 171's three documents under project 31; 172's drawing under
    // both its projects, once each although two middle tables record it; its
    // document 299 was never migrated.
    EXPECT_EQ(ProjectLinks(), kProjectLinks);
    EXPECT_EQ(Count("(SELECT DISTINCT object_id FROM t_project_to_referable_object) ids"), "5");
    EXPECT_EQ(TemplateLinks(), kTemplateLinks);
    EXPECT_EQ(Counts(), "5511");

    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    EXPECT_EQ(ProjectLinks(), kProjectLinks);
    EXPECT_EQ(Counts(), "5511");
}

// A kind's middle rows and links are one unit: a refused link keeps neither,
// and the next run completes the kind.
TEST_F(ReferenceMaterialStepTest, ARefusedLinkKeepsNothingOfItsKindAndTheNextRunCompletesIt)
{
    db.Target().Exec("CREATE FUNCTION refuse_insert() RETURNS trigger LANGUAGE plpgsql AS "
                     "$$ BEGIN RAISE EXCEPTION 'refused by the test'; END $$");
    db.Target().Exec("CREATE TRIGGER refuse BEFORE INSERT ON t_project_to_referable_object FOR EACH ROW "
                     "EXECUTE FUNCTION refuse_insert()");
    EXPECT_EQ(InvokeProjectData(), static_cast<int32_t>(0xA4C00200));
    EXPECT_EQ(Counts(), "0000");

    db.Target().Exec("DROP TRIGGER refuse ON t_project_to_referable_object");
    std::string result;
    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    EXPECT_EQ(ProjectLinks(), kProjectLinks);
    EXPECT_EQ(Counts(), "5511");
}

TEST_F(ReferenceMaterialStepTest, AMissingDocumentMiddleTableEndsTheStrategyWithItsRecord)
{
    for (const char* table : {"u_drawing", "u_document", "u_3ddocument"}) {
        SCOPED_TRACE(table);
        db.Target().Exec(std::string("ALTER TABLE ") + table + " RENAME TO later");
        LogCapture log;
        std::string result;
        EXPECT_EQ(InvokeProjectData(&result), 200) << result;
        EXPECT_TRUE(log.Has(kFunction, std::string(table) + " not exist!<hr=0xA4C00000>"));
        EXPECT_EQ(Counts(), "0000");
        db.Target().Exec(std::string("ALTER TABLE later RENAME TO ") + table);
    }
}

}  // namespace
