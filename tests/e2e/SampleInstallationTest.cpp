// The whole system on the sample installation, as an administrator runs it: the
// README's "Try it" calls in its order against the built panel, the strategy
// steps through the runner and the plug-ins, PostgreSQL in the installation's
// shape, a private etcd and the services stand-in. Each installation runs every
// step twice; the second run must change no table and no stored file.
#include "SampleInstallation.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <string>
#include <vector>

namespace {

using e2e::Call;
using e2e::Reply;
using e2e::SampleInstallation;
using e2e::Snapshot;

// The areas an installation may have left unused.
enum Area : unsigned {
    // kNoArea means nothing was emptied: every check runs against its full expectation.
    kNoArea = 0,
    // Each area is its own bit, so dependsOn can combine areas with |; for example, kPersons |
    // kOrganisations is 3.
    kPersons = 1,
    kOrganisations = 2,
    kRoles = 4,
    kProjects = 8,
    kWorkflow = 16,
};

// A handful of rows per area that the steps move from the sample's 2024 data
// (ids are kept). `dependsOn`: the areas whose 2024 rows they come from or are
// bound to; `otherwise`: what an installation without one of those areas holds.
struct KeyCheck {
    // Shown in SCOPED_TRACE, and the name by which ExpectKeyRows' `only` selects checks.
    const char* what;
    // A mask of Area bits; 0 means the rows come from no emptiable area, so the check runs in
    // every test.
    unsigned dependsOn;
    const char* sql;
    // The exact output of SampleInstallation::Text for sql: columns joined by "|", rows by "\n",
    // and NULL written as "NULL".
    const char* expected;
    // Each pair replaces expected when its area is the emptied one. Checks without a pair are
    // skipped when an area they depend on is emptied.
    std::vector<std::pair<Area, const char*>> otherwise = {};
};

// Built once and shared by every test in this file.
const std::vector<KeyCheck>& KeyChecks()
{
    // Every query that can return several rows has an ORDER BY, so the joined text is stable. The
    // few queries without one expect a single row.
    static const std::vector<KeyCheck> checks = {
        {"class mapping", kNoArea, "SELECT * FROM u_class_mapping ORDER BY 1",
         "1002|person\n1003|standard_part\n1004|product\n1005|department\n1006|file\n1019|part"},
        {"persons fitted to the platform", kPersons,
         "SELECT object_id, login_name, person_state, admin_flag FROM plm_person WHERE object_id BETWEEN 1200001 AND 1200007 "
         "ORDER BY 1",
         "1200001|admin|active|1\n1200002|jchen|active|0\n1200003|lwang|active|0\n1200004|mzhao|disabled|0"},
        {"departments", kOrganisations,
         "SELECT p.name, c.name FROM plm_department_to_child l JOIN plm_department p ON p.object_id = l.rolea_object_id "
         "JOIN plm_department c ON c.object_id = l.roleb_object_id ORDER BY 1, 2",
         "Manufacturing|Tooling\nVORN PLM|Design\nVORN PLM|Manufacturing"},
        {"members", kPersons | kOrganisations,
         "SELECT d.name, p.login_name, p.person_state FROM plm_person_set_to_member m "
         "JOIN plm_department d ON d.object_id = m.rolea_object_id JOIN plm_person p ON p.object_id = m.roleb_object_id "
         "ORDER BY 1, 2",
         "Design|lwang|active\nTooling|mzhao|disabled\nVORN PLM|jchen|active",
         // Every ordinary person of no 2024 organisation joins the root department.
         {{kOrganisations, "VORN PLM|jchen|active\nVORN PLM|lwang|active\nVORN PLM|mzhao|disabled"}}},
        {"roles", kRoles, "SELECT object_id, name FROM plm_role ORDER BY 1", "1008001|Designers\n1008002|Reviewers"},
        {"vault mapping", kNoArea, "SELECT * FROM u_vault", "1007001|1007|vault01|vault01"},
        {"vault paths", kNoArea, "SELECT * FROM u_vault_path", "1007001|1007|/vault01/files|vault01|disk01|/vault01/files"},
        {"files", kNoArea,
         "SELECT f.object_id, f.name, f.file_type, f.vault, f.virtual_disk, f.path, u.compressflag, u.file_name "
         "FROM plm_file f JOIN u_file u ON u.source_object_id = f.object_id ORDER BY 1",
         "1006001|bracket-notes.txt|txt|vault01|disk01|/vault01/files|0|f1006001.bin\n"
         "1006002|bracket.dwg|dwg|vault01|disk01|/vault01/files|0|f1006002.lzma\n"
         "1006003|hinge.step|step|vault01|disk01|/vault01/files|0|f1006003.lz4"},
        {"workflow templates", kWorkflow, "SELECT source_class_id, source_object_id FROM u_workflow_meta_template ORDER BY 1, 2",
         "2463|9001\n2463|9002\n2464|9101\n2464|9201"},
        {"parts", kNoArea,
         "SELECT object_id, internal_name, code, name, quantity, status, finish, master_object_id, valid_flag FROM plm_part "
         "ORDER BY 1",
         "1001001|part|P-1001|Bracket|4|released|zinc|1001001|-1\n1001002|part|P-1002|Hinge|2|draft|NULL|1001002|-1\n"
         "1001003|part|P-1003|Cover plate|1|released|anodised|1001003|-1\n"
         "1003001|part|S-2001|Hex bolt M8x20|8|released|zinc|1003001|-1"},
        {"standard part", kNoArea, "SELECT object_id, internal_name, code, status, standard_no FROM plm_standard_part",
         "1003001|standard_part|S-2001|released|ISO 4017"},
        {"part owners", kPersons, "SELECT object_id, rolea_object_id, roleb_object_id, owner_role FROM plm_part_owner ORDER BY 1",
         "2001001|1001001|1200002|designer\n2001002|1001003|1200001|reviewer\n2001003|1003001|1200001|designer"},
        {"CAD BOM", kNoArea,
         "SELECT pr.name, b.name, p.code, i.quantity, i.find_number FROM plm_product pr "
         "JOIN plm_product_to_bom pb ON pb.rolea_object_id = pr.object_id JOIN plm_cad_bom b ON b.object_id = pb.roleb_object_id "
         "JOIN plm_cad_bom_to_bom_item i ON i.rolea_object_id = b.object_id JOIN plm_part p ON p.object_id = i.roleb_object_id "
         "UNION ALL SELECT a.code, '', c.code, l.quantity, l.find_number FROM plm_cad_bom_item_to_child l "
         "JOIN plm_part a ON a.object_id = l.rolea_object_id JOIN plm_part c ON c.object_id = l.roleb_object_id ORDER BY 5, 3",
         "Door module|CAD物料清单|P-1001|2|10\nP-1001||P-1002|1|10\nDoor module|CAD物料清单|P-1003|1|20"},
        {"documents and revisions", kNoArea,
         "SELECT d.object_id, d.name, d.current_revision_number, r.object_id, r.revision_number, r.latest_flag, r.valid_flag, "
         "r.lifecycle_state, r.release_description FROM plm_document d "
         "JOIN plm_document_revision r ON r.master_object_id = d.object_id ORDER BY 4",
         "1030001|bracket.dwg|B|1031001|A|0|0|release|First issue \n1030001|bracket.dwg|B|1031002|B|-1|-1|release|Holes moved \n"
         "1030002|hinge.step|A|1031003|A|-1|0|design|NULL"},
        {"releasers", kPersons, "SELECT object_id, releaser_object_id FROM plm_document_revision ORDER BY 1",
         "1031001|1200002\n1031002|1200003\n1031003|1200002"},
        {"iteration files", kNoArea,
         "SELECT i.object_id, i.file_type, i.file_type_number, f.name, f.file_type, f.file_type_number "
         "FROM plm_document_iteration i JOIN plm_document_iteration_to_file l ON l.rolea_object_id = i.object_id "
         "JOIN plm_file f ON f.object_id = l.roleb_object_id ORDER BY 1",
         "1032002|dwg|3|bracket.dwg|dwg|3\n1032003|step|7|hinge.step|step|7"},
        {"seal images", kNoArea, "SELECT object_id, internal_name, name FROM plm_seal_image ORDER BY 1",
         "1012001|seal_image|Company seal\n1012002|seal_image|Quality stamp"},
        {"signatures bound to template activities", kWorkflow,
         "SELECT source_object_id, workflow_meta_template_name, workflow_meta_activity_name FROM u_signature UNION ALL "
         "SELECT source_object_id, workflow_meta_template_name, workflow_meta_activity_name FROM u_signaturelocationcfg "
         "ORDER BY 1",
         "1010001|Part release|Review\n1010002|Part release|Approve\n1011001|Part release|Review"},
        {"workflow processes", kWorkflow,
         "SELECT p.object_id, p.name, p.state, u.source_object_id FROM t_workflow_process p "
         "LEFT JOIN u_workflow_meta_template u ON u.workflow_meta_template_id = p.workflow_meta_template_id ORDER BY 1",
         "5001|Review P-1001|2|9001\n5002|Release P-1002|1|9002"},
        {"workflow activities and tasks", kWorkflow,
         "SELECT p.name, a.name, a.workflow_meta_activity_id IS NOT NULL FROM t_workflow_activity a "
         "JOIN t_workflow_process p ON p.object_id = a.process_object_id UNION ALL "
         "SELECT p.name, t.name, true FROM t_workflow_task t JOIN t_workflow_process p ON p.object_id = t.root_process_object_id "
         "ORDER BY 1, 2",
         "Release P-1002|Prepare the hinge release|1\nRelease P-1002|Start|1\nReview P-1001|Review|1\n"
         "Review P-1001|Review the bracket|1\nReview P-1001|Start|1"},
        {"opinions", kWorkflow,
         "SELECT o.object_id, o.content, o.creator, o.lastmodifier, l.rolea_object_id, l.workflow_task_object_id "
         "FROM t_opinion o LEFT JOIN t_workflow_process_to_opinion l ON l.roleb_object_id = o.object_id ORDER BY 1",
         "1101|Dimensions checked, tolerances fine|Li Wang|Li Wang|5001|7001\n1301|Review sheet|Li Wang|Jia Chen|5001|7001"},
        {"delegation to the new template", kWorkflow,
         "SELECT s.object_id, s.delegator, u.source_object_id FROM t_delegate_strategy s "
         "LEFT JOIN u_workflow_meta_template u ON u.workflow_meta_template_id = s.workflow_meta_template_ids",
         "1601|Jia Chen|9001"},
        {"review object links", kWorkflow,
         "SELECT rolea_object_id, roleb_internal_name, roleb_object_id, note FROM t_workflow_task_to_review_object",
         "7001|part|1001001|the bracket under review"},
        {"opinion handlers", kWorkflow | kPersons, "SELECT object_id, handler_object_id FROM t_opinion ORDER BY 1",
         "1101|1200003\n1301|1200002"},
        {"template files", kNoArea, "SELECT object_id, name, file_type, crc, vault, virtual_disk FROM plm_template_file ORDER BY 1",
         "1|Assembly.xml|xml|1866880465|vault01|disk01\n2|Weld.txp|txp|2784939295|vault01|disk01\n"
         "3|Inspect.txp|txp|3522535536|vault01|disk01"},
        {"code materials and shared codes", kNoArea,
         "SELECT object_id, code, name, state, spec FROM t_code_material UNION ALL "
         "SELECT object_id, name, code_rule_segment_content, '', '' FROM t_enum_code_segment ORDER BY 2",
         "1|MAT-0001|Zinc bracket blank|released|60x40x3\n2|MAT-0002|Hinge pin|draft|D6x40\n"
         "1|colours|{\"values\":[{\"name\":\"grey\",\"value\":\"GY\"},{\"name\":\"black\",\"value\":\"BK\"}]}||\n"
         "2|finishes|{\"values\":[{\"name\":\"zinc\",\"value\":\"ZN\"}]}||"},
        {"coding rule", kNoArea,
         "SELECT r.name, r.code_rule_type, s.name, s.code_rule_segment_type, e.name FROM t_code_rule r "
         "JOIN t_code_rule_to_code_rule_segment l ON l.rolea_object_id = r.object_id "
         "JOIN t_code_rule_segment s ON s.object_id = l.roleb_object_id "
         "LEFT JOIN t_code_rule_segment_to_enum_code_segment se ON se.rolea_object_id = s.object_id "
         "LEFT JOIN t_enum_code_segment e ON e.object_id = se.roleb_object_id ORDER BY s.object_id",
         "10_upgrade_code_rule|code_material|prefix|fixed_code|NULL\n10_upgrade_code_rule|code_material|colours|enum_code|colours\n"
         "10_upgrade_code_rule|code_material|serial|serial_code|NULL\n10_upgrade_code_rule|code_material|date|date_code|NULL"},
        {"class permission rules", kNoArea,
         "SELECT rbac_meta_internal_name, name, permission_rule_expression FROM plm_class_permission_rule ORDER BY 2",
         "product|product1|<exp><seg vr=\"code\" cop=\"4\" var1=\"PR-100\"/></exp>\n"
         "part|等于已发布|<exp><seg vr=\"status\" cop=\"4\" var1=\"released\" lop=\"\"/></exp>\n"
         "part|编码前包含BR-并且名称包含Bracket|<exp><seg vr=\"code\" cop=\"9\" var1=\"BR-\" lop=\"0\"/>"
         "<seg vr=\"name\" cop=\"7\" var1=\"Bracket\" lop=\"\"/></exp>"},
        {"role permissions", kRoles,
         "SELECT r.name, s.permission_item_class_name, s.permission_item_behavior_name, s.permission_item_method_name, "
         "s.enable_flag FROM plm_role_permission_setting s JOIN plm_role r ON r.object_id = s.role_object_id ORDER BY 1, 2, 3, 4, 5",
         "Designers||system|login|-1\nDesigners||system|logout|-1\nDesigners|part|object_manage|read|-1\n"
         "Designers|part|object_manage|read|-1\nDesigners|part|NULL|NULL|0\nReviewers||system|logout|-1\n"
         "Reviewers|part|object_manage|create|-1\nReviewers|part|object_manage|read|-1\nReviewers|part|NULL|NULL|0"},
        {"workflow permissions", kWorkflow,
         "SELECT rolea_internal_name, rolea_object_id, roleb_internal_name FROM t_tbac_object_to_task_role ORDER BY 2",
         "workflow_process|5001|task_role\nworkflow_activity|6001|task_role\nworkflow_activity|6002|task_role"},
        {"project and template classifications", kProjects,
         "SELECT c.name, p.code FROM t_project_classification_to_project l "
         "JOIN t_project_classification c ON c.object_id = l.rolea_object_id JOIN t_project p ON p.object_id = l.roleb_object_id "
         "UNION ALL SELECT c.name, t.name FROM t_project_template_classification_to_project_template l "
         "JOIN t_project_template_classification c ON c.object_id = l.rolea_object_id "
         "JOIN t_project_template t ON t.object_id = l.roleb_object_id ORDER BY 2",
         "Standard templates|New part\nBody projects|PRJ-001\n历史根项目|PRJ-002\n历史根模板|Quick change"},
        {"task managers", kProjects | kPersons,
         "SELECT t.name, t.owner_project_internal_name, p.name, m.name FROM t_project_task t "
         "JOIN t_project p ON p.object_id = t.owner_project_object_id "
         "JOIN t_project_task_to_manager l ON l.rolea_object_id = t.object_id JOIN plm_person m ON m.object_id = l.roleb_object_id "
         "ORDER BY 1",
         "Design the bracket|project|Door module|Jia Chen\nRelease the drawings|project|Door module|Li Wang\n"
         "Test the hinge|project|Hinge redesign|Jia Chen"},
        {"task change requests", kProjects,
         "SELECT r.name, t.name, i.change_content::json->>'task_code' FROM t_task_change_request_item i "
         "JOIN t_task_change_request r ON r.object_id = i.owner_task_change_request_object_id "
         "JOIN t_project_task t ON t.object_id = i.task_object_id ORDER BY 2",
         "Later drawing release|Release the drawings|PT_1705002\nLater drawing release|Test the hinge|PT_1705003"},
        {"project managers and scheduling", kProjects | kPersons,
         "SELECT code, name, manager, scheduling_mode, aggregation_mode FROM t_project ORDER BY 1",
         "PRJ-001|Door module|Jia Chen|fixed_scheduling|include_subtask\nPRJ-002|Hinge redesign|Li Wang|fixed_scheduling|include_subtask"},
        {"work reports", kProjects, "SELECT name, work_hours FROM t_work_report ORDER BY 1",
         "Bracket design review|12\nHinge test bench|6"},
        {"team actors", kProjects | kPersons,
         "SELECT t.name, r.name, p.name FROM t_team_actor_set s JOIN t_team t ON t.object_id = s.team_object_id "
         "JOIN t_team_role r ON r.object_id = s.role_object_id JOIN plm_person p ON p.object_id = s.actor_object_id ORDER BY 2",
         "Door module team|Designer|Jia Chen\nDoor module team|Project owner|Jia Chen\nDoor module team|Tester|Li Wang"},
        {"project settings", kProjects,
         "SELECT t.name, d.name FROM t_project_template t "
         "JOIN t_project_template_to_delivery_location_template l ON l.rolea_object_id = t.object_id "
         "JOIN t_delivery_location_template d ON d.object_id = l.roleb_object_id "
         "UNION ALL SELECT p.name, c.name FROM t_project p JOIN t_project_to_task_category l ON l.rolea_object_id = p.object_id "
         "JOIN t_task_category c ON c.object_id = l.roleb_object_id "
         "UNION ALL SELECT t.name, c.name FROM t_project_template t "
         "JOIN t_project_template_to_task_category l ON l.rolea_object_id = t.object_id "
         "JOIN t_task_category c ON c.object_id = l.roleb_object_id ORDER BY 1, 2",
         "Door module|projectmgr_default_task_category\nHinge redesign|projectmgr_default_task_category\n"
         "New part|default_delivery_location_template\nNew part|projectmgr_default_task_category\n"
         "Quick change|default_delivery_location_template\nQuick change|projectmgr_default_task_category"},
        {"change notices and requests", kNoArea,
         "SELECT object_id, code, lifecycle_state, cls_id, cls_properties FROM plm_ecn UNION ALL "
         "SELECT object_id, code, lifecycle_state, cls_id, cls_properties FROM plm_ecr ORDER BY 1",
         "1300001|ECN-001|executing|1340001|{\"urgent\": true, \"quantity\": 4, \"change_reason\": \"铰链磨损\"}\n"
         "1300002|ECN-002|completed|1340001|{\"urgent\": false, \"quantity\": 2, \"change_reason\": \"密封老化\"}\n"
         "1301001|ECR-001|approved|1340002|{\"原因\": \"客户投诉\"}"},
        // A change object whose applicant or department was not migrated keeps it empty.
        {"change applicants", kPersons,
         "SELECT code, coalesce(change_applicant->0->>'name', '') FROM plm_ecn UNION ALL "
         "SELECT code, coalesce(change_applicant->0->>'name', '') FROM plm_ecr ORDER BY 1",
         "ECN-001|Li Wang\nECN-002|Jia Chen\nECR-001|Li Wang", {{kPersons, "ECN-001|\nECN-002|\nECR-001|"}}},
        {"change departments", kOrganisations,
         "SELECT code, coalesce(change_applying_department->0->>'name', '') FROM plm_ecn UNION ALL "
         "SELECT code, coalesce(change_applying_department->0->>'name', '') FROM plm_ecr ORDER BY 1",
         "ECN-001|Design\nECN-002|Manufacturing\nECR-001|Design", {{kOrganisations, "ECN-001|\nECN-002|\nECR-001|"}}},
        {"change links", kNoArea,
         "SELECT internal_name, rolea_object_id, roleb_internal_name, roleb_object_id FROM t_ecn_to_changeable_object "
         "UNION ALL SELECT internal_name, rolea_object_id, roleb_internal_name, roleb_object_id FROM t_ecr_to_changeable_object "
         "UNION ALL SELECT internal_name, rolea_object_id, roleb_internal_name, roleb_object_id FROM t_form_to_owner ORDER BY 1, 2",
         "ecn_to_changeable_object|1300001|part|1001002\necn_to_changeable_object|1300002|part|1001001\n"
         "ecr_to_changeable_object|1301001|part|1001002\nform_to_owner|1300001|product|1004001"},
        // Its creator is found by name among the migrated persons.
        {"notice to request", kPersons, "SELECT rolea_object_id, roleb_object_id FROM t_ecn_to_ecr", "1300001|1301001"},
    };
    return checks;
}

// The key rows, as far as the emptied area leaves them; `only`: just these checks.
void ExpectKeyRows(SampleInstallation& s, Area emptied, const std::vector<std::string>& only = {})
{
    for (const KeyCheck& c : KeyChecks()) {
        // An empty `only` selects every check; otherwise a check's `what` must appear in it
        // exactly.
        if (!only.empty() && std::find(only.begin(), only.end(), c.what) == only.end()) continue;
        SCOPED_TRACE(c.what);
        const char* expected = c.expected;
        for (const auto& [area, value] : c.otherwise) {
            // emptied is compared for equality, so callers pass a single area, never a combined
            // mask.
            if (area == emptied) expected = value;
        }
        // Comparing the pointers tells whether an alternative was chosen: an unchanged expected on
        // a dependent check means there is no valid expectation, so the check is skipped.
        if (expected == c.expected && (c.dependsOn & emptied)) continue;
        // Text throws on a failing query. The exception becomes a failure of this check only, and
        // the remaining checks still run.
        try {
            EXPECT_EQ(s.Text(c.sql), expected) << c.sql;
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// The configuration items the configuration step wrote, and the vault's files:
// what the README's calls fetch from the services.
void ExpectStoredItems(SampleInstallation& s)
{
    // Each entry pairs a configuration item's path under service_config with a fragment its body
    // must contain. Only the fragment is matched, not the whole body.
    const std::vector<std::pair<std::string, std::string>> items = {
        {"documentation_management/config_directory/lightweight/config_name/file_type_to_lightweight_file_type",
         R"("file_type":"dwg","file_type_number":1,"lightweight_file_type":["pdf"])"},
        {"product_structure_management/config_directory/create_structure_general_rule/config_name/property_map_rule",
         R"({"meta_name":"status","map":"STATE","default_value":"released"})"},
        {"persistence/config_directory/match_rule/config_name/standard_part", R"("global_match":{"fields":["standard_no","code"]})"},
        {"persistence/config_directory/match_rule/config_name/product", R"("range_match":{"cad_bom_to_bom_item")"},
        {"process_management/config_directory/process_card/config_name/Weld", R"("field_name":"code","internal_name":"part")"},
        {"process_management/config_directory/process_template_view/config_name/Concept", R"({"layout":"grid")"},
    };
    for (const auto& [item, fragment] : items) {
        SCOPED_TRACE(item);
        // This needs the services the runtime check started, so it is only valid after check_rt
        // has run.
        auto [status, body] = s.ServicesGet("/api/config/service_config/service/" + item);
        EXPECT_EQ(status, 200) << body;
        EXPECT_NE(body.find(fragment), std::string::npos) << body;
    }
    // Each file's plain content under its new name; the compressed forms are gone.
    const std::string folder = "/api/vault_vault01/files/disk01/%2Fvault01%2Ffiles/";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"1006001", "Bracket P-1001: zinc finish, two per door module.\n"},
        {"1006002", "Drawing of bracket P-1001, revision B (sample).\n"},
        {"1006003", "Hinge P-1002 3D model, STEP AP214 (sample).\n"},
    };
    for (const auto& [id, content] : files) {
        SCOPED_TRACE("file " + id);
        // The stored name is taken from plm_file in the target database, so the test follows
        // whatever name the vault step recorded.
        auto [status, body] = s.ServicesGet(folder + s.Text("SELECT file_name FROM plm_file WHERE object_id = " + id));
        EXPECT_EQ(status, 200);
        EXPECT_EQ(body, content);
    }
    // The files' earlier compressed names must answer 404.
    for (const char* gone : {"f1006002.lzma", "f1006003.lz4"}) {
        EXPECT_EQ(s.ServicesGet(folder + gone).first, 404) << gone;
    }
}

// The status and body, then each "errormsg" record on its own line; used in failure messages.
std::string Describe(const Reply& r)
{
    std::string out = std::to_string(r.status) + " " + r.body;
    for (const auto& rec : r.log) {
        if (rec.key == "errormsg") out += "\n  [errormsg] " + rec.text;
    }
    return out;
}

// Runs the calls and expects each to succeed; the replies by call name.
std::map<std::string, Reply> RunCalls(SampleInstallation& s, const std::vector<Call>& calls)
{
    // Calls are sent in the given order, and a failing call is reported without stopping the rest.
    // A repeated name keeps only its last reply.
    std::map<std::string, Reply> replies;
    for (const Call& c : calls) {
        Reply r = s.Send(c);
        EXPECT_EQ(r.status, 200) << c.name << ": " << Describe(r);
        replies[c.name] = std::move(r);
    }
    return replies;
}

std::string Lower(std::string s)
{
    // Each char is passed to tolower as unsigned char, since a negative value would be undefined
    // behaviour. Only the ASCII letters change case.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The "infomsg" records of a reply that name one of the names (case-insensitive).
std::vector<std::string> PassOverRecords(const Reply& r, const std::vector<std::string>& names)
{
    // Only "infomsg" records are searched. The break adds each record at most once, even when it
    // names several of the names. Matching is by substring, so a record naming "u_person" also
    // matches "U_person".
    std::vector<std::string> out;
    for (const auto& rec : r.log) {
        if (rec.key != "infomsg") continue;
        const std::string text = Lower(rec.text);
        for (const std::string& n : names) {
            if (text.find(Lower(n)) != std::string::npos) {
                out.push_back(rec.text);
                break;
            }
        }
    }
    return out;
}

// Every step again, in the same order: each answers as the first time did and
// nothing changes in the target database or in the services' store.
void ExpectSecondRunChangesNothing(SampleInstallation& s, const std::map<std::string, Reply>& first)
{
    // The snapshot is taken before the repeat. Only StepCalls run again, so the version, database
    // and connection set by the first run stay in force.
    SCOPED_TRACE("second run");
    const Snapshot before = s.Take();
    for (const Call& c : e2e::StepCalls()) {
        Reply r = s.Send(c);
        auto was = first.find(c.name);
        // A step that has no first reply is still sent, but its answer is not compared.
        if (was == first.end()) continue;
        EXPECT_EQ(r.status, was->second.status) << c.name << ": " << Describe(r);
        // The body is compared only after a first success; a step that failed the first time only
        // needs to fail with the same status.
        if (was->second.status == 200) {
            EXPECT_EQ(r.body, was->second.body) << c.name;
        }
    }
    // Diff yields "" when every table and stored file is unchanged, so any text here is the
    // failure message.
    const std::string diff = e2e::Diff(before, s.Take());
    EXPECT_TRUE(diff.empty()) << "the second run changed these tables and stored files:\n" << diff;
}

// The exact error_info that check_meta must return, spaces and newlines included. It lists a new
// class Fixture and, for Part and StandardPart, a new attribute finish and quantity changing from
// int32 to float64.
std::string CheckMetaReport()
{
    return "\n新增类:\n 内部名称:Fixture,显示名称:Fixture\n\n修改类:\n  内部名称:Part,显示名称:Part\n   新增属性:\n"
           "    内部名称:finish,显示名称:Finish\n\n   修改属性:\n    内部名称:quantity,显示名称:Quantity\n"
           "     type:int32修改为:float64\n  内部名称:StandardPart,显示名称:Standard part\n   新增属性:\n"
           "    内部名称:finish,显示名称:Finish\n\n   修改属性:\n    内部名称:quantity,显示名称:Quantity\n"
           "     type:int32修改为:float64\n\n";
}

// The full walk-through on the untouched sample: every call of the README, the check of every key
// row and stored item, and then a second run that must change nothing.
TEST(SampleInstallation, EveryCallAnswersAsTheReadmeSaysMovesEveryAreaAndASecondRunChangesNothing)
{
    SampleInstallation s;
    s.StartPanel();
    const std::map<std::string, Reply> replies = RunCalls(s, e2e::TryItCalls());

    // The preparation script's output: the grants, its table and the row naming
    // the 2024 database, its schema, the login that may read it and its tables.
    const Reply& database = replies.at("database");
    // "plain/txt" is the content type the panel sends for script output, so it is compared exactly
    // as it stands.
    EXPECT_EQ(database.contentType, "plain/txt");
    // psql's command tags must appear in this order as one block; surrounding output is allowed.
    EXPECT_NE(database.body.find("GRANT\nGRANT\nCREATE TABLE\nALTER TABLE\nINSERT 0 1\n"), std::string::npos) << database.body;
    // Counts the tables in the schema named after the legacy login. "?" stands in for NULL, so a
    // missing count fails the comparison below.
    const std::string tables2024 =
        s.Legacy().Scalar("SELECT count(*) FROM pg_tables WHERE schemaname = current_user").value_or("?");
    // The preparation row must name the database, the legacy login, the target login and that
    // table count, in this order.
    EXPECT_EQ(s.Text("SELECT from_db, from_user, to_user, tables_2024 FROM u_upgrade_prepare"),
              s.Database() + "|" + s.LegacyUser() + "|" + s.TargetUser() + "|" + tables2024);
    // The script also echoes the row in psql's aligned format, where columns are separated by " |
    // ".
    EXPECT_NE(database.body.find(" " + s.Database() + " | " + s.LegacyUser() + " | " + s.TargetUser() + " |"),
              std::string::npos)
        << database.body;
    // Neither script reply may carry "ERROR:" or "warning". A locale warning from psql would trip
    // this, which is why StartPanel sets the language.
    for (const char* name : {"database", "check_rt"}) {
        EXPECT_EQ(replies.at(name).body.find("ERROR:"), std::string::npos) << name << ": " << replies.at(name).body;
        EXPECT_EQ(replies.at(name).body.find("warning"), std::string::npos) << name << ": " << replies.at(name).body;
    }
    EXPECT_EQ(replies.at("check_rt").contentType, "plain/txt");
    // Both sides are parsed, so key order and spacing do not matter. Invalid JSON throws, and
    // gtest records that as a failure.
    EXPECT_EQ(nlohmann::json::parse(replies.at("check_meta").body),
              nlohmann::json({{"CheckMeta", {{"error_info", CheckMetaReport()}}}}));
    EXPECT_EQ(nlohmann::json::parse(replies.at("query_original_workflow_template").body),
              nlohmann::json::parse(R"([{"object_id":9001,"name":"Part review","file_name":"part_review.xml","classification":"","use_type":""},
                                        {"object_id":9002,"name":"Part release","file_name":"part_release.xml","classification":"","use_type":""}])"));
    // An exact string: with the body sent, no templates and no instances come back.
    EXPECT_EQ(replies.at("upgrade_workflow_template").body, R"({"templates":[],"instances":[]})");
    // Each of these must answer exactly "{}".
    for (const char* name : {"version", "connect", "upgrade_basedata", "check_vault", "upgrade_vault", "upgrade_data",
                             "upgrade_workflow", "upgrade_config", "upgrade_code_data", "upgrade_permission",
                             "upgrade_project_data", "upgrade_change_order", "upgrade_change_link"}) {
        EXPECT_EQ(replies.at(name).body, "{}") << name;
    }
    // With no area emptied, every key check runs against its full expectation.
    ExpectKeyRows(s, kNoArea);
    ExpectStoredItems(s);
    // The document classes the sample lacks: their changed-object links and the
    // forms' reference documents are passed over, each with a record.
    for (const char* table : {"t_ecmrelatedobj", "t_fmreferencedobj"}) {
        EXPECT_FALSE(PassOverRecords(replies.at("upgrade_change_link"), {table}).empty())
            << "no \"infomsg\" record of the change-link step names the 2024 link table " << table;
    }

    // Last, because it sends every step again and compares snapshots of the state the checks above
    // have verified.
    ExpectSecondRunChangesNothing(s, replies);
}

// An installation that never used an area keeps its 2024 tables, empty: the
// area's own tables and the link tables with an end in it.
struct EmptyArea {
    // Used as the test-name suffix, so it holds only letters and underscores.
    const char* name;
    // The single bit handed to ExpectKeyRows as the emptied area.
    Area area;
    std::vector<std::string> tables;
    // Middle tables ("U_<class>") whose class is not the table's name.
    std::vector<std::string> middleTables;
    // The steps that read the area: each records what it passed over.
    std::vector<std::string> passedOverBy;
    // Queries that count what the area's new tables received from 2024: each 0.
    std::vector<std::string> nothingLanded;
};

// The 2024 project tables, including the team tables and the link tables that end in persons.
const std::vector<std::string> kProjectTables = {
    "t_pmprojectclass", "t_pmtemplateclass", "t_pmproject", "t_pmtemplate", "t_pmtask", "t_pmtpltask",
    "t_pmprojectclassprojectlink", "t_pmtemplateclasstemplatelink", "t_pmtaskpersonlink", "t_pmtpltaskpersonlink",
    "t_pmchangeform", "t_pmtaskchangeformlink", "t_pmprojectpersonlink", "t_pmworkload", "t_team", "t_teamrole",
    "t_teamrolelink", "t_teamrolepersonlink"};

// Five cases, one per Area bit. A table such as t_organizationperson is listed under both persons
// and organisations, since it links the two.
const std::vector<EmptyArea>& EmptyAreas()
{
    // passedOverBy uses call names from TryItCalls, and each must also be in StepCalls, since the
    // test looks passedOverBy up only among those steps.
    static const std::vector<EmptyArea> areas = {
        {"persons", kPersons,
         {"t_person", "t_part_owner", "t_organizationperson", "t_pmtaskpersonlink", "t_pmtpltaskpersonlink",
          "t_pmprojectpersonlink", "t_teamrolepersonlink"},
         {"U_person"},
         {"upgrade_basedata", "upgrade_change_order"},
         {"SELECT count(*) FROM plm_person WHERE object_id BETWEEN 1200001 AND 1200007", "SELECT count(*) FROM plm_part_owner",
          "SELECT count(*) FROM plm_person_set_to_member", "SELECT count(*) FROM t_project_task_to_manager",
          "SELECT count(*) FROM t_team_actor_set"}},
        {"organisations", kOrganisations,
         {"t_organization", "t_organizationchild", "t_organizationperson"},
         {"U_organization"},
         {"upgrade_basedata", "upgrade_workflow_template", "upgrade_change_order"},
         {"SELECT count(*) FROM plm_department WHERE name <> 'VORN PLM'", "SELECT count(*) FROM plm_department_to_child"}},
        {"roles", kRoles,
         {"t_role"},
         {"U_role"},
         {"upgrade_basedata", "upgrade_workflow_template", "upgrade_permission"},
         {"SELECT count(*) FROM plm_role", "SELECT count(*) FROM plm_role_permission_setting"}},
        {"projects", kProjects,
         kProjectTables,
         {},
         {"upgrade_project_data"},
         {"SELECT count(*) FROM t_project", "SELECT count(*) FROM t_project_template", "SELECT count(*) FROM t_project_task",
          "SELECT count(*) FROM t_task_change_request", "SELECT count(*) FROM t_work_report",
          "SELECT count(*) FROM t_team_actor_set", "SELECT count(*) FROM t_project_classification_to_project"}},
        {"workflow_templates", kWorkflow,
         {"t_wftemplate", "t_wfprocesstemplate", "t_wftemplateinstance", "t_wftemplateprocess", "t_wfprocessins",
          "t_wfactivityinst", "t_wfworkitem", "t_wftransitioninst", "t_wfparticipantinst", "t_wfdynamicperform", "t_opinion",
          "t_opiniontotargetlink", "t_wfworkitemform", "t_wfworkitemtoform", "t_wfworkitemreviewobjectlink", "t_delegatedata",
          "t_delegatedatawftemplate", "t_wfassobjclass"},
         {"U_WFProcessInst", "U_WORKFLOW_META_"},
         {"upgrade_workflow_template", "upgrade_workflow"},
         {"SELECT count(*) FROM u_workflow_meta_template", "SELECT count(*) FROM t_workflow_process",
          "SELECT count(*) FROM t_workflow_activity", "SELECT count(*) FROM t_workflow_task", "SELECT count(*) FROM t_opinion",
          "SELECT count(*) FROM t_tbac_object_to_task_role"}},
    };
    return areas;
}

// The names a record of the area's pass-over may carry: its 2024 tables and
// their middle tables.
std::vector<std::string> AreaNames(const EmptyArea& a)
{
    // Starts with the middle tables, then adds each 2024 table and its "u_" form; for example,
    // "t_person" adds "t_person" and "u_person".
    std::vector<std::string> names = a.middleTables;
    for (const std::string& t : a.tables) {
        names.push_back(t);
        names.push_back("u_" + t.substr(2));
    }
    return names;
}

// Every count query must return exactly "0"; a failing query is recorded and the next one still
// runs.
void ExpectNothingLanded(SampleInstallation& s, const EmptyArea& a)
{
    SCOPED_TRACE(std::string("nothing of the empty area ") + a.name);
    for (const std::string& sql : a.nothingLanded) {
        try {
            EXPECT_EQ(s.Text(sql), "0") << sql;
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Makes gtest print the area's name instead of the struct's raw bytes in failure messages.
void PrintTo(const EmptyArea& a, std::ostream* os) { *os << a.name; }

// Carries no state of its own: each case builds a fresh installation from its EmptyArea parameter.
class EmptiedArea : public ::testing::TestWithParam<EmptyArea> {};

// Empties one area's 2024 tables, runs every call, and checks the other areas' rows, the stored
// items, that the emptied area received nothing, the pass-over records and a second run.
TEST_P(EmptiedArea, EveryStepSucceedsMovesTheOtherAreasRecordsThePassOverAndASecondRunChangesNothing)
{
    const EmptyArea& area = GetParam();
    SCOPED_TRACE(std::string("2024 area left empty: ") + area.name);
    SampleInstallation s;
    std::string truncate;
    // Builds a single statement; for example, the roles area gives "TRUNCATE t_role" and the
    // organisations area gives "TRUNCATE t_organization, t_organizationchild,
    // t_organizationperson".
    for (const std::string& t : area.tables) truncate += (truncate.empty() ? "TRUNCATE " : ", ") + t;
    // Run as the legacy login and before StartPanel, so the panel meets the already-emptied 2024
    // rows.
    s.Legacy().Exec(truncate);
    s.StartPanel();
    const std::map<std::string, Reply> replies = RunCalls(s, e2e::TryItCalls());

    for (const char* name : {"upgrade_basedata", "upgrade_vault", "upgrade_data", "upgrade_workflow", "upgrade_config",
                             "upgrade_code_data", "upgrade_permission", "upgrade_project_data", "upgrade_change_order",
                             "upgrade_change_link"}) {
        // A non-200 reply was already reported by RunCalls, so only successful replies have their
        // body checked.
        if (replies.at(name).status == 200) {
            EXPECT_EQ(replies.at(name).body, "{}") << name;
        }
    }
    // Checks that depend on the emptied area are skipped unless they carry an alternative for it.
    ExpectKeyRows(s, area.area);
    ExpectStoredItems(s);
    ExpectNothingLanded(s, area);

    // Each step that reads the area says what it passed over.
    const std::vector<std::string> names = AreaNames(area);
    for (const Call& c : e2e::StepCalls()) {
        // Every step's matching records are printed so the run log shows them, but only the steps
        // in passedOverBy must have any.
        const std::vector<std::string> records = PassOverRecords(replies.at(c.name), names);
        for (const std::string& r : records) std::cout << "[" << area.name << "] " << c.name << " passed over: " << r << "\n";
        const bool reads = std::find(area.passedOverBy.begin(), area.passedOverBy.end(), c.name) != area.passedOverBy.end();
        if (reads) {
            EXPECT_FALSE(records.empty()) << c.name << " logged no \"infomsg\" record naming the empty area " << area.name
                                          << " (any of its 2024 tables or middle tables)";
        }
    }

    // The first replies compared here come from the emptied installation, not from the full one.
    ExpectSecondRunChangesNothing(s, replies);
}

// Each case is named after its area, for example Areas/EmptiedArea.<test>/roles.
INSTANTIATE_TEST_SUITE_P(Areas, EmptiedArea, ::testing::ValuesIn(EmptyAreas()),
                         [](const ::testing::TestParamInfo<EmptyArea>& info) { return std::string(info.param.name); });

// Every 2024 table of the legacy schema is emptied. Each step must still succeed, nothing may land
// in any area, and a second run must change nothing.
TEST(AllEmptyInstallation, EveryStepSucceedsMovesNothingAndASecondRunChangesNothing)
{
    SampleInstallation s;
    s.Legacy().Exec(
        "DO $$ DECLARE t record; BEGIN FOR t IN SELECT tablename FROM pg_tables WHERE schemaname = current_user LOOP "
        "EXECUTE format('TRUNCATE %I', t.tablename); END LOOP; END $$");
    // ASSERT stops the test at once if the truncation did not reach t_part, since the checks below
    // would mean nothing.
    ASSERT_EQ(s.Legacy().Scalar("SELECT count(*) FROM t_part"), "0");
    s.StartPanel();
    const std::map<std::string, Reply> replies = RunCalls(s, e2e::TryItCalls());
    // No template to list: the panel answers an empty listing as null.
    const std::string& listing = replies.at("query_original_workflow_template").body;
    // Both "null" and "[]" are accepted as the empty listing.
    EXPECT_TRUE(listing == "null" || listing == "[]") << listing;
    // Every area's count queries must give 0, not just one area's.
    for (const EmptyArea& a : EmptyAreas()) ExpectNothingLanded(s, a);
    EXPECT_EQ(s.Text("SELECT count(*) FROM plm_part"), "0");
    EXPECT_EQ(s.Text("SELECT count(*) FROM plm_ecn"), "0");

    ExpectSecondRunChangesNothing(s, replies);
}

// The workflow step before the workflow-template step: the selected processes'
// templates have no new ids yet.
TEST(WorkflowBeforeTemplates, FailsNamingTheUnmigratedTemplateWritesNothingAndMigratesAfterTheTemplateStep)
{
    // Runs the calls up to upgrade_data, leaving out check_meta, the template listing and the
    // template step, so no template has a new id yet.
    SampleInstallation s;
    s.StartPanel();
    RunCalls(s, {e2e::CallNamed("version"), e2e::CallNamed("database"), e2e::CallNamed("connect"), e2e::CallNamed("check_rt"),
                 e2e::CallNamed("upgrade_basedata"), e2e::CallNamed("check_vault"), e2e::CallNamed("upgrade_vault"),
                 e2e::CallNamed("upgrade_data")});

    // Snapshot taken just before the refused call, so the diff shows only what that call changed.
    const Snapshot before = s.Take();
    const Reply early = s.Send("upgrade_workflow");
    // The early workflow step must be refused with 500.
    EXPECT_EQ(early.status, 500) << Describe(early);
    bool named = false;
    for (const auto& rec : early.log) {
        // Only "errormsg" records carrying the hint count. A record qualifies when it names a
        // process together with its template, each by id or by name: for example, "5001" with
        // "Part review", or "Release P-1002" with "9002".
        if (rec.key != "errormsg" || rec.text.find("run the workflow-template step first") == std::string::npos) continue;
        const bool review = (rec.text.find("5001") != std::string::npos || rec.text.find("Review P-1001") != std::string::npos) &&
                            (rec.text.find("9001") != std::string::npos || rec.text.find("Part review") != std::string::npos);
        const bool release = (rec.text.find("5002") != std::string::npos || rec.text.find("Release P-1002") != std::string::npos) &&
                             (rec.text.find("9002") != std::string::npos || rec.text.find("Part release") != std::string::npos);
        named = named || review || release;
    }
    EXPECT_TRUE(named) << "no \"errormsg\" record names a process, its template and \"run the workflow-template step first\": "
                       << Describe(early);
    // The refusal must leave every target table and stored file exactly as it was.
    const std::string diff = e2e::Diff(before, s.Take());
    EXPECT_TRUE(diff.empty()) << "the refused workflow step changed these tables and stored files:\n" << diff;

    // After the template step, the same workflow call must now answer 200.
    RunCalls(s, {e2e::CallNamed("upgrade_workflow_template"), e2e::CallNamed("upgrade_workflow")});
    // Only the workflow-related key rows are checked, since the code, permission, project and
    // change steps never ran in this test.
    ExpectKeyRows(s, kNoArea, {"workflow templates", "workflow processes", "workflow activities and tasks",
                               "delegation to the new template", "review object links", "opinions", "opinion handlers"});
}

}  // namespace
