// The default-settings strategies through the step "UpgradeProjectData": a
// delivery location template for each template lacking one, the default task
// category for each project and template lacking it, and an installation
// without 2024 templates.
#include "ProjectFixture.h"

#include "kel/log.h"

#include <filesystem>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

class SettingsStepTest : public plannermovertest::ProjectFixture {
protected:
    Rows DeliveryTemplates()
    {
        return Query("SELECT t.name, d.name FROM t_project_template t JOIN "
                     "t_project_template_to_delivery_location_template l ON l.rolea_internal_name = t.internal_name "
                     "AND l.rolea_object_id = t.object_id JOIN t_delivery_location_template d ON "
                     "d.internal_name = l.roleb_internal_name AND d.object_id = l.roleb_object_id ORDER BY 1, 2");
    }
    Rows ProjectCategories()
    {
        return Query("SELECT p.name, c.name FROM t_project p JOIN t_project_to_task_category l ON "
                     "l.rolea_internal_name = p.internal_name AND l.rolea_object_id = p.object_id JOIN t_task_category "
                     "c ON c.internal_name = l.roleb_internal_name AND c.object_id = l.roleb_object_id ORDER BY 1, 2");
    }
    Rows TemplateCategories()
    {
        return Query("SELECT t.name, c.name FROM t_project_template t JOIN t_project_template_to_task_category l ON "
                     "l.rolea_internal_name = t.internal_name AND l.rolea_object_id = t.object_id JOIN "
                     "t_task_category c ON c.internal_name = l.roleb_internal_name AND c.object_id = "
                     "l.roleb_object_id ORDER BY 1, 2");
    }
};

TEST_F(SettingsStepTest, ProjectsAndTemplatesLackingTheDefaultsGetThemOnce)
{
    const char* const category = "projectmgr_default_task_category";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        std::string result;
        ASSERT_EQ(InvokeProjectData(&result), 200) << result;
        // Waterfall keeps its own delivery location template, whatever its name.
        EXPECT_EQ(DeliveryTemplates(),
                  (Rows{{"Agile", "default_delivery_location_template"}, {"Waterfall", "custom location"}}));
        // Beta's other category does not count.
        EXPECT_EQ(ProjectCategories(),
                  (Rows{{"Alpha", category}, {"Beta", category}, {"Beta", "special"}, {"Gamma", category}}));
        EXPECT_EQ(TemplateCategories(), (Rows{{"Agile", category}, {"Waterfall", category}}));
        EXPECT_EQ(Count("t_task_category"), "6");
        EXPECT_EQ(Count("t_delivery_location_template"), "2");
    }
}

// Without 2024 templates there is no template middle table: the template
// kinds are passed over with a record, the workflow settings add nothing at
// all, and the step goes on.
TEST_F(SettingsStepTest, WithoutTemplatesMigratedTheTemplateKindsArePassedOver)
{
    std::filesystem::remove(ProjectManagementFile("basedata/class/pmtemplate.json"));
    LogCapture log;
    std::string result;
    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    for (const char* function : {"CPrjUpgradeReferenceMaterialStrategy2024::Invoke",
                                 "CPrjUpgradeDeliverySettingStrategy2024::Invoke",
                                 "CPrjUpgradeWorkflowSettingStrategy2024::Invoke"}) {
        SCOPED_TRACE(function);
        EXPECT_TRUE(log.Has(function, "u_pmtemplate not exist!<hr=0xA4C00000>"));
    }
    EXPECT_EQ(Count("t_project_to_referable_object"), "5");
    EXPECT_EQ(Count("t_project_template_to_referable_object"), "0");
    EXPECT_EQ(Count("t_delivery_location_template"), "1");
    EXPECT_EQ(Count("t_task_category"), "3");
}

}  // namespace
