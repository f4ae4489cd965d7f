// The old definitions of an uploaded workflow-template folder
// (tests/fixtures/flowdef/upload) converted with the file transfer as the
// run converts them, written as template files, compared with the golden
// files of tests/fixtures/flowdef/golden and imported by the panel's template
// import into the workflow metadata tables on PostgreSQL; and every way a
// record fails, each costing only its own record.
//
// FLOWDEF_UPDATE_GOLDEN=1 rewrites the golden files from this run.
#include "WfMetaTestKinds.h"
#include "WfTemplateFile.h"
#include "WfTemplateFileTransfer.h"

#include "MigrationState.h"
#include "kel/context.h"
#include "pkg/rdb/Odbc.h"
#include "pkg/wfmeta/ElementPersitence.h"
#include "pkg/wfmeta/ImportTemplate.h"
#include "pkg/wfmeta/Statements.h"
#include "testsupport/Env.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

using namespace wfmetatest;
using testsupport::LogCapture;

namespace {

namespace fs = std::filesystem;

// Name of the run's output folder under the templates folder; RunFolder() appends it and ends the
// path with a slash, so the tests and the expected paths can add "WFTemplate/9001.json" and
// similar directly.
const std::string kRunFolderName = "20240601120000";

// Each test gets a new workspace, a PostgreSQL database and a migration state set up for version
// 9.0.1, plus a copy of the upload fixture in the template folder. Members are built in
// declaration order, so handler and state exist before transfer, which is constructed from both;
// declaring transfer above them would hand it members not yet constructed.
class WfTemplateFileTransferTest : public ::testing::Test {
protected:
    using Conversion = FileConversion;

    // The metadata database type and the global context are set before the migration state is
    // initialised from the upgrade context. The context is rooted at the workspace and uses the
    // PostgreSQL server's ODBC driver. Then the workflow metadata schema is loaded into the target
    // database and the upload is copied, so every test starts from the same files and tables.
    void SetUp() override
    {
        // A setting of the wfmeta package that every test assigns again, so a value left behind by
        // another test does not carry over.
        wfmeta::CurrentDatabaseType = "POSTGRESQL";
        CGlobalContextSettings settings;
        settings.rootPath = ws.Str();
        settings.databaseDriver = testsupport::GetPgServer().odbcDriver;
        CGlobalContext::Instance().PreInitialize(settings);
        CJsonObject context;
        // The context names this test database and version "9.0.1", the same version folder that
        // Version() builds.
        context.CreateFrom(testsupport::UpgradeContext(pg, "9.0.1"));
        state.Initialize(context);
        pg.Target().Exec(testsupport::ReadFile(fs::path(UPGRADE_FIXTURES_DIR) / "wfmeta/schema.sql"));
        // The tests work on this copy, so the second test can add failing definitions and a folder
        // outside the upload without touching the fixture tree.
        testsupport::CopyTree(fs::path(UPGRADE_FIXTURES_DIR) / "flowdef/upload", Templates());
    }

    void TearDown() override { state.Uninitialize(); }

    fs::path Version() const { return ws / "install/upgrade/supported_version/9.0.1"; }
    fs::path Templates() const { return Version() / "client/workflow_template"; }
    // With the workspace at W, for example, the run folder is
    // "W/install/upgrade/supported_version/9.0.1/client/workflow_template/20240601120000/".
    std::string RunFolder() const { return (Templates() / kRunFolderName).string() + "/"; }

    // Builds an upload record from a class id, an object id, and folder and file names relative to
    // the upload's workflow folder. The saved paths below show 2463 as the template class id and
    // 2464 as the instance class id.
    static std::shared_ptr<CEntity2024> Record(uint32_t classId, uint32_t objId, const std::string& folder,
                                               const std::string& file)
    {
        return UploadRecord(classId, objId, folder, file);
    }

    // A conversion started as the run starts one.
    Conversion Transfer(const std::shared_ptr<CEntity2024>& record)
    {
        // Every conversion reads the classification file at the top of the copied template folder.
        return TransferRecord(transfer, record, (Templates() / "wftemplate_classification.json").string());
    }

    // The review template with object id 9001; the failure test converts it after every failing
    // record to show that the same transfer object still works.
    Conversion TransferTemplate() { return Transfer(Record(2463, 9001, "review", "review.xml")); }

    testsupport::TempDir ws{"flowdef"};
    // The 2024 database of the migration state; its target login's side is
    // the configuration database of the import.
    testsupport::PgDatabase pg;
    CHandlerContext handler;
    CMigrationState state;
    // Constructed from handler and state, which is why it is declared last.
    CWfTemplateFileTransfer transfer{handler, state};
};

// "element_type" -> number of rows of one owner in a workflow metadata table.
std::map<std::string, int> RowsByType(testsupport::PgDatabase& pg, const std::string& table, const std::string& owner)
{
    // Counts one owner's rows per element type. A NULL type counts under the empty key and a NULL
    // count reads as 0. The map is compared whole, so any type without an expected entry fails the
    // test.
    std::map<std::string, int> counts;
    for (const auto& row : pg.Target().Query("SELECT element_type, count(*) FROM " + table +
                                                   " WHERE owner_object_id = '" + owner + "' GROUP BY element_type"))
        counts[row[0].value_or("")] = std::stoi(row[1].value_or("0"));
    return counts;
}

// Converts the review template and one of its instances and saves both as template files. It
// compares them with the golden files and checks how the instance's elements point back at the
// template. Last, it imports both files and counts the resulting rows.
TEST_F(WfTemplateFileTransferTest, TemplateAndInstanceFilesEqualTheGoldenFilesAndImport)
{
    LogCapture log;
    // The test creates both output subfolders before anything is saved into them.
    fs::create_directories(RunFolder() + "WFTemplate");
    fs::create_directories(RunFolder() + "WfTemplateIns");

    const Conversion tmpl = TransferTemplate();
    ASSERT_TRUE(tmpl.status.Succeeded()) << tmpl.status.GetErrorMessage();
    // The template is marked against no other template. The instance is marked against the
    // template's extend data further down, so the template must be converted and marked first.
    tmpl.extendData->ApplyMarks(nullptr);
    // Save builds the path from the run folder, the kind's subfolder and the object id: object
    // 9001 of class 2463 lands at WFTemplate/9001.json.
    const std::string templatePath = CWfTemplateFile::Save(RunFolder(), *tmpl.record, *tmpl.element);
    EXPECT_EQ(templatePath, RunFolder() + "WFTemplate/9001.json");

    auto instanceRecord = Record(2464, 9101, "review", "review_12.xml");
    // Ties the instance record to template object 9001 before its conversion starts.
    instanceRecord->SetStringValue("source_template_id", "9001");
    const Conversion instance = Transfer(instanceRecord);
    ASSERT_TRUE(instance.status.Succeeded()) << instance.status.GetErrorMessage();
    instance.extendData->ApplyMarks(tmpl.extendData);
    // After conversion the instance element is pointed at the template element's generated id,
    // which the saved file and the import then carry.
    instance.element->SetStringValue("source_template", tmpl.element->GetRawId());
    const std::string instancePath = CWfTemplateFile::Save(RunFolder(), *instance.record, *instance.element);
    EXPECT_EQ(instancePath, RunFolder() + "WfTemplateIns/9101.json");
    // Neither conversion nor either save may log a record under "errormsg".
    EXPECT_TRUE(log.WithKey("errormsg").empty());

    // The instance file is masked with the template's extend data as well, because its marks hold
    // the template's ids.
    ExpectGolden(MaskedFile(templatePath, *tmpl.extendData), "WFTemplate/9001.json");
    ExpectGolden(MaskedFile(instancePath, *instance.extendData, tmpl.extendData.get()), "WfTemplateIns/9101.json");

    // Activities and transitions that the template has carry its marks, the
    // instance's own ones their own ids.
    size_t shared = 0;
    // For each instance activity and transition, the test finds the template process whose legacy
    // id matches the element's parent, then the template element of the same type and legacy id in
    // it. A match must equal the element's mark. Only A_EXTRA and T_EXTRA may have no match, and
    // they are marked with their own id.
    for (const char* type : {"activity", "transition"}) {
        for (const auto& [key, element] : instance.extendData->GetElements(type)) {
            SCOPED_TRACE(key);
            const auto process = tmpl.extendData->FindElement("process", tmpl.element.get(),
                                                              element->GetParent()->GetLegacyId());
            const auto counterpart = tmpl.extendData->FindElement(type, process.get(), element->GetLegacyId());
            if (counterpart) {
                EXPECT_EQ(element->GetMark(), counterpart->GetRawId());
                ++shared;
            } else {
                EXPECT_TRUE(element->GetLegacyId() == "A_EXTRA" || element->GetLegacyId() == "T_EXTRA");
                EXPECT_EQ(element->GetMark(), element->GetRawId());
            }
        }
    }
    // 12 shared activities and 11 shared transitions are the template's full counts of each; the
    // instance's 13th activity and 12th transition are the extras.
    EXPECT_EQ(shared, 12u + 11u);

    // The panel's import reads both files into rows, each in a transaction
    // of its own.
    auto db = rdb::DB::Open(pg.TargetConnectionString());
    ASSERT_FALSE(db.err) << db.err.Text();
    auto conn = db.value->GetConn();
    ASSERT_FALSE(conn.err) << conn.err.Text();
    // The template is imported before the instance, each in its own transaction that commits
    // before the next begins. Commit returns an error value, so a false result means it committed.
    for (const auto& [path, isInstance] : {std::pair{templatePath, false}, std::pair{instancePath, true}}) {
        SCOPED_TRACE(path);
        auto decoded = wfmeta::ReadImportTemplate(path);
        ASSERT_FALSE(decoded.err) << decoded.err.Text();
        auto tx = conn.value->BeginTx();
        ASSERT_FALSE(tx.err) << tx.err.Text();
        auto persitence = wfmeta::NewElementPersitenceWithConner(*tx.value, nullptr);
        // The flag picks the instance import or the template import for the same decoded file
        // format.
        const errorhandler::Error err = isInstance ? wfmeta::ImportWfTemplateins(*tx.value, persitence, decoded.value)
                                                   : wfmeta::ImportWfTemplate(*tx.value, persitence, decoded.value);
        ASSERT_FALSE(err) << err.Text();
        ASSERT_FALSE(tx.value->Commit());
    }

    const std::string templateId = tmpl.element->GetRawId();
    // The template owns 12 activities and 11 transitions, the same numbers the mark check counted
    // as shared.
    EXPECT_EQ(RowsByType(pg, "workflow_meta_element", templateId),
              (std::map<std::string, int>{
                  {"template", 1}, {"participant", 3}, {"script", 5}, {"process", 2}, {"activity", 12}}));
    EXPECT_EQ(RowsByType(pg, "workflow_meta_element_link", templateId),
              (std::map<std::string, int>{{"process_participant", 1},
                                          {"process_event", 1},
                                          {"activity_participant", 5},
                                          {"activity_event", 2},
                                          {"activity_process", 12},
                                          {"activity_split_transition", 2},
                                          {"activity_join_activity", 1},
                                          {"subprocess_activity", 1},
                                          {"transition", 11},
                                          {"transition_event", 2},
                                          {"transition_process", 11}}));
    const std::string instanceId = instance.element->GetRawId();
    // One activity more than the template (A_EXTRA), and the element type templateins instead of
    // template.
    EXPECT_EQ(RowsByType(pg, "workflow_meta_element", instanceId),
              (std::map<std::string, int>{
                  {"templateins", 1}, {"participant", 3}, {"script", 5}, {"process", 2}, {"activity", 13}}));
    const std::map<std::string, int> instanceLinks = RowsByType(pg, "workflow_meta_element_link", instanceId);
    // 12 transitions and 13 activity links, one more of each than the template's 11 and 12.
    EXPECT_EQ(instanceLinks.at("transition"), 12);
    EXPECT_EQ(instanceLinks.at("activity_process"), 13);
    // The instance's activities keep the template's marks in the table too.
    EXPECT_EQ(pg.Target().Scalar("SELECT count(*) FROM workflow_meta_element i JOIN workflow_meta_element t "
                                       "ON t.object_id = i.mark WHERE i.owner_object_id = '" +
                                       instanceId + "' AND t.owner_object_id = '" + templateId +
                                       "' AND i.element_type = 'activity'"),
              "12");
}

// Every failing record ends with a failed status carrying its own code and message, plus its own
// log lines. Right after each failure the review template still converts with both of its
// processes, so no failure leaves the transfer unusable.
TEST_F(WfTemplateFileTransferTest, EachFailureIsAStatusOfItsRecordAndTheNextRecordConverts)
{
    // A well-formed definition outside the upload that "../../etc" would reach.
    testsupport::CopyTree(Templates() / "workflow/review", Version() / "client/etc");
    // A process whose TriggerTimer element is empty; the cases below expect this definition to
    // raise the platform exception.
    testsupport::WriteFile(Templates() / "workflow/failing/timer.xml",
                           R"(<Package><WorkflowProcesses><WorkflowProcess Id="P1"><TriggerTimer/></WorkflowProcess>
                              </WorkflowProcesses></Package>)");
    // A data field with only an Id; the cases below expect this definition to raise an exception
    // of another kind, reported as a conversion failure.
    testsupport::WriteFile(Templates() / "workflow/failing/length.xml",
                           R"(<Package><WorkflowProcesses><WorkflowProcess Id="P1"><DataFields>
                              <DataField Id="D1"/></DataFields></WorkflowProcess></WorkflowProcesses></Package>)");
    const std::string workflow = Templates().string() + "/workflow";
    // Shared by the three cases whose paths leave the workflow folder.
    const std::string outside = "template file path leads out of the workflow folder";

    // One failing record, with the code and message expected on its status and the texts expected
    // in the log; in the log each text is followed by the hr text of the case's code.
    struct Case {
        std::string label;
        std::shared_ptr<CEntity2024> record;
        int32_t code;
        std::string message;  // "" for the reader's own text
        std::vector<std::string> logged;  // log texts without their code
    };
    const std::vector<Case> cases = {
        {"missing file", Record(2463, 1, "review", "none.xml"), FlowDefCode::TemplateFileNotExist,
         "template file not exist", {"file not exist, path is " + workflow + "/review/none.xml"}},
        {"class id of neither kind", Record(2466, 2, "review", "review.xml"), KELCode::GeneralFailure, "",
         {"entity type is not support, class id is 2466"}},
        {"conversion raising a platform exception", Record(2463, 3, "failing", "timer.xml"),
         KELCode::GeneralFailure, "process TriggerTimer empty<hr=0xA4C00001>",
         {"throw a CKELException err=process TriggerTimer empty<hr=0xA4C00001> solution=",
          "Transfer failed,path is " + workflow + "/failing/timer.xml"}},
        {"conversion raising another exception", Record(2464, 4, "failing", "length.xml"),
         FlowDefCode::ConversionFailure, "throw an unknown exception!",
         {"throw an unknown exception!", "Transfer failed,path is " + workflow + "/failing/length.xml"}},
        // Nothing outside the upload's workflow folder is opened.
        {"folder leading out of the upload", Record(2463, 5, "../../etc", "review.xml"),
         FlowDefCode::TemplateFileNotExist, outside,
         {"file path leads out of the workflow folder, folder is ../../etc, file is review.xml"}},
        {"file leading out of the upload", Record(2463, 6, "review", "../../../etc/review.xml"),
         FlowDefCode::TemplateFileNotExist, outside,
         {"file path leads out of the workflow folder, folder is review, file is ../../../etc/review.xml"}},
        {"absolute folder", Record(2463, 7, Version().string() + "/client/etc", "review.xml"),
         FlowDefCode::TemplateFileNotExist, outside,
         {"file path leads out of the workflow folder, folder is " + Version().string() +
          "/client/etc, file is review.xml"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        const Conversion failed = Transfer(c.record);
        EXPECT_TRUE(failed.status.Failed());
        EXPECT_EQ(failed.status.GetErrorCode(), c.code);
        EXPECT_EQ(failed.status.GetErrorMessage(), c.message);
        for (const std::string& text : c.logged)
            EXPECT_TRUE(log.Has("CWfTemplateFileTransfer::Transfer", text + KELHrText(c.code))) << text;

        // The same transfer object converts the review template after each failure.
        const Conversion next = TransferTemplate();
        EXPECT_TRUE(next.status.Succeeded()) << next.status.GetErrorMessage();
        EXPECT_EQ(next.extendData->GetElements("process").size(), 2u);
    }

    // Paths that climb and come back stay inside.
    const Conversion roundabout = Transfer(Record(2463, 8, "review/../review", "./review.xml"));
    EXPECT_TRUE(roundabout.status.Succeeded()) << roundabout.status.GetErrorMessage();
}

TEST_F(WfTemplateFileTransferTest, AFileThatIsNotWellFormedFailsItsRecordWithTheReadersText)
{
    LogCapture log;
    // broken.xml is part of the upload fixture and is not well-formed.
    const Conversion broken = Transfer(Record(2463, 10, "review", "broken.xml"));
    EXPECT_TRUE(broken.status.Failed());
    EXPECT_EQ(broken.status.GetErrorCode(), KELCode::FileError);
    CXmlReader reader;
    std::string readerText;
    // CodeOf runs the load, returns the code of the exception it throws and stores its text, which
    // the status message must equal exactly.
    EXPECT_EQ(testsupport::CodeOf([&] { reader.LoadFile(Templates().string() + "/workflow/review/broken.xml"); },
                                  &readerText),
              KELCode::FileError);
    EXPECT_EQ(broken.status.GetErrorMessage(), readerText);
    // The reader's text names the file, so the status message names it too.
    EXPECT_NE(readerText.find("broken.xml"), std::string::npos) << readerText;
    EXPECT_TRUE(log.HasPrefix("CWfTemplateFileTransfer::Transfer", "load file failed,path is "));
    // Transfer hands back an element even though loading failed, so it can be inspected; it never
    // received a raw id.
    EXPECT_FALSE(broken.element->IsExist("__raw_id__"));  // nothing was converted
    EXPECT_TRUE(TransferTemplate().status.Succeeded());
}

// Calls Transfer directly on an already loaded reader with an empty element pointer. The call
// creates the element, makes it the extend data's template and runs both passes.
TEST_F(WfTemplateFileTransferTest, TheLoadedDefinitionConvertsIntoANewTemplateWhenNoneIsGiven)
{
    CXmlReader reader;
    reader.LoadFile(Templates().string() + "/workflow/review/review.xml");
    auto extendData = std::make_shared<CWfMetaTemplateExtendData>();
    extendData->SetEntityOwner(Record(2463, 9001, "review", "review.xml"));
    // Without TransferRecord, the run's inputs are set by hand before the call.
    SetRunInputs(*extendData);
    std::shared_ptr<CWfMetaTemplate> element;
    const CKELStatus status = transfer.Transfer(reader, extendData, element, true);
    ASSERT_TRUE(status.Succeeded()) << status.GetErrorMessage();
    ASSERT_TRUE(element);
    EXPECT_EQ(extendData->GetTemplate().lock(), element);
    // The created element is of type templateins even though the owner record uses class id 2463.
    EXPECT_EQ(element->GetStringValue("element_type"), "templateins");
    EXPECT_EQ(extendData->GetElements("templateins").size(), 1u);
    // The second pass ran: the first transition's anchors are there.
    const auto process = extendData->FindElement("process", element.get(), "WP_MAIN");
    EXPECT_TRUE(extendData->FindElement("transition", process.get(), "T_START")->IsExist("ui_info"));
}

}  // namespace
