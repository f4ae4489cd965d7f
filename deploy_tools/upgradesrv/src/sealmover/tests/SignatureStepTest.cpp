// The signature step's current data, end to end through the strategy runner
// on PostgreSQL in the installation's shape: the activities of the migrated
// templates rebuilt, location configurations and signatures bound to them,
// document signatures through the document revisions, the other files of
// the signature folders; a second run, the runs before the workflow-template
// step, a failure in the middle of a file and the folder listing.
#include "SignatureFixture.h"

#include "kel/exception.h"
#include "kel/log.h"

#include <filesystem>
#include <map>

namespace {

using sealmovertest::LogCapture;
using sealmovertest::Rows;

class SignatureStepTest : public sealmovertest::SignatureFixture {
protected:
    // Every row of the tables the step writes, by table.
    std::map<std::string, Rows> Tables()
    {
        std::map<std::string, Rows> tables;
        for (const char* table :
             {"u_workflow_meta_template_activity", "u_signaturelocationcfg", "u_signature", "uh_signature",
              "u_documentsignature", "uh_documentsignature", "plm_signature", "plm_signature_h",
              "plm_signature_location", "plm_signable_object_to_signature", "plm_signable_object_to_signature_h",
              "u_sealimage", "uh_sealimage", "plm_seal_image", "plm_seal_image_h", "u_signaturelocation",
              "uh_signaturelocation", "plm_signature_to_location", "plm_signature_to_location_h"})
            tables[table] = Query(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2, 3, 4");
        return tables;
    }

    // The current data of the fixture as the step leaves it, however many
    // runs it took: a failed run has drawn signature ids, which no rollback
    // gives back.
    void ExpectCurrentData(int64_t firstSignatureId = 100)
    {
        // One row per template name, file name, activity name and type, the
        // lowest id as a number; no template-instance row, no earlier row.
        EXPECT_EQ(Query("SELECT workflow_meta_template_id, workflow_meta_activity_name, workflow_meta_activity_type, "
                        "workflow_meta_activity_id, source_class_id FROM u_workflow_meta_template_activity "
                        "ORDER BY 1, 2, 3"),
                  (Rows{{"tA", "Approve", "Application", "21", "2463"},
                        {"tA", "Approve", "Task", "9", "2463"},
                        {"tA", "Review", "Task", "5", "2463"},
                        {"tA", "Sign", "Application", "20", "2463"},
                        {"tB", "Review", "Task", "30", "2463"},
                        {"tC", "Check", "Task", "40", "2463"}}));

        // Location configurations, bound through the written activities:
        // 5 of the two equal ones, the instance's 1 not at all.
        EXPECT_EQ(Query("SELECT source_object_id, source_class_id, internal_name, object_id, workflow_meta_template_id, "
                        "workflow_meta_template_name, workflow_meta_activity_id, workflow_meta_activity_name "
                        "FROM u_signaturelocationcfg ORDER BY 1"),
                  (Rows{{"51", "1701", "signature_location", "300", "tA", "Release", "5", "Review"},
                        {"52", "1701", "signature_location", "301", std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt}}));
        EXPECT_EQ(Query("SELECT object_id, internal_name, location, workflow_meta_template_id, "
                        "workflow_meta_template_name, workflow_meta_activity_id, workflow_meta_activity_name "
                        "FROM plm_signature_location ORDER BY 1"),
                  (Rows{{"300", "signature_location", "top right", "tA", "Release", "5", "Review"},
                        {"301", "signature_location", "bottom", std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt}}));

        // Signatures: 1 by A's file name (before B's name), 2 by a template
        // name, 3 to the lower of ids 12 and 9; an unknown template, none and
        // an 'Application' activity bind nothing. New ids from the sequence
        // whatever "keep_id" says, the file-name pass first.
        EXPECT_EQ(Query("SELECT source_object_id, source_class_id, internal_name, workflow_meta_template_id, "
                        "workflow_meta_template_name, workflow_meta_activity_id, workflow_meta_activity_name "
                        "FROM u_signature WHERE source_object_id <= 6 ORDER BY 1"),
                  (Rows{{"1", "1700", "signature", "tA", "Release", "5", "Review"},
                        {"2", "1700", "signature", "tC", "Change", "40", "Check"},
                        {"3", "1700", "signature", "tA", "Release", "9", "Approve"},
                        {"4", "1700", "signature", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                        {"5", "1700", "signature", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                        {"6", "1700", "signature", std::nullopt, std::nullopt, std::nullopt, std::nullopt}}));
        EXPECT_EQ(SignatureId(1), std::to_string(firstSignatureId));
        EXPECT_EQ(Query("SELECT min(object_id), max(object_id), count(DISTINCT object_id) FROM u_signature "
                        "WHERE source_object_id <= 6"),
                  (Rows{{std::to_string(firstSignatureId), std::to_string(firstSignatureId + 5), "6"}}));
        // The rows, with the middle table's activity and the creators' ids.
        EXPECT_EQ(Query("SELECT u.source_object_id, s.internal_name, s.name, s.workflow_meta_template_id, "
                        "s.workflow_meta_activity_id, s.workflow_meta_activity_name, s.creator, s.creator_object_id, "
                        "s.lastmodifier, s.lastmodifier_object_id FROM plm_signature s JOIN u_signature u "
                        "ON u.object_id = s.object_id WHERE u.source_object_id <= 6 ORDER BY 1"),
                  (Rows{{"1", "signature", "design check", "tA", "5", "Review", "alice", "11", "bob", "12"},
                        {"2", "signature", "change check", "tC", "40", "Check", "bob", "12", std::nullopt,
                         std::nullopt},
                        {"3", "signature", "approval", "tA", "9", "Approve", std::nullopt, std::nullopt, "nobody",
                         std::nullopt},
                        {"4", "signature", "unknown template", std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                        {"5", "signature", "no template", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt},
                        {"6", "signature", "sign step", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt}}));

        // Document signatures with their 2024 ids, the new revision as role A
        // although the file reverses the roles; Drawing's class id is stored
        // signed. Manual has no revision middle table; 604's revision and
        // 1000's signature were not migrated.
        const std::string signature1 = SignatureId(1);
        const std::string signature2 = SignatureId(2);
        EXPECT_EQ(Query("SELECT source_object_id, source_class_id, source_rolea_id, source_rolea_class_id, "
                        "source_roleb_id, internal_name, object_id, rolea_internal_name, rolea_object_id, "
                        "roleb_internal_name, roleb_object_id FROM u_documentsignature "
                        "WHERE source_object_id IN (601, 602, 603, 604, 1000) ORDER BY 1"),
                  (Rows{{"601", "2500", "201", "1003", "1", "signable_object_to_signature", "601",
                         "document_revision", "5211", "signature", signature1},
                        {"602", "2500", "301", "-1294967296", "2", "signable_object_to_signature", "602",
                         "drawing_revision", "5311", "signature", signature2}}));
        EXPECT_EQ(Query("SELECT object_id, internal_name, rolea_internal_name, rolea_object_id, roleb_internal_name, "
                        "roleb_object_id, sign_time FROM plm_signable_object_to_signature ORDER BY 1"),
                  (Rows{{"601", "signable_object_to_signature", "document_revision", "5211", "signature",
                         signature1, "2024-01-05"},
                        {"602", "signable_object_to_signature", "drawing_revision", "5311", "signature",
                         signature2, "2024-02-06"}}));

        // The other files: a class and a link through the data migrator.
        EXPECT_EQ(Query("SELECT object_id, internal_name, name FROM plm_seal_image"),
                  (Rows{{"71", "seal_image", "company stamp"}}));
        EXPECT_EQ(Query("SELECT object_id, internal_name, rolea_internal_name, rolea_object_id, roleb_internal_name, "
                        "roleb_object_id FROM plm_signature_to_location"),
                  (Rows{{"81", "signature_to_location", "signature", signature1, "signature_location", "300"}}));
    }
};

const char* const kMgr = "CUpgradeSignatureMgr2024::UpgradeDocumentSignature";
const char* const kHMgr = "CUpgradeSignatureHDataMgr2024::UpgradeHDocumentSignature";

TEST_F(SignatureStepTest, SignaturesAreBoundToActivitiesAndASecondRunWritesNothing)
{
    std::string result;
    LogCapture log;
    ASSERT_EQ(RunStep(&result), 200) << result;
    EXPECT_EQ(result, "{}");
    ExpectCurrentData();
    // The class whose links are left behind is named, once per pass.
    EXPECT_EQ(Infos(log), (std::vector<std::pair<std::string, std::string>>{
                              {kMgr, "table U_manualrev not exist, class skipped. class:manual fromLink:DocumentSignature"},
                              {kHMgr, "table U_manualRev not exist, class skipped. class:manual fromLink:DocumentSignature"}}));
    EXPECT_TRUE(log.WithKey("errormsg").empty());

    // Again: nothing changes; the files whose middle tables hold another
    // number of rows than their 2024 tables are reported.
    const auto before = Tables();
    LogCapture again;
    ASSERT_EQ(RunStep(&result), 200) << result;
    EXPECT_EQ(Tables(), before);
    EXPECT_EQ(Infos(again),
              (std::vector<std::pair<std::string, std::string>>{
                  {"CUpgradeDataMgr2024::LoadPropertiesByConfig",
                   "tableDataCount != middleDataCount. fromClass:Signature tableDataCount=6 middleDataCount=8"},
                  {"CUpgradeSignatureHDataMgr2024::LoadHPropertiesByConfig",
                   "tableDataCount != middleDataCount. fromClass:Signature tableDataHCount=7 middleHDataCount=5"},
                  {"CUpgradeDataMgr2024::LoadPropertiesByLinkConfig",
                   "tableDataCount != middleDataCount. fromLink:DocumentSignature tableDataCount=5 middleDataCount=4"},
                  {"CUpgradeSignatureHDataMgr2024::LoadHPropertiesByLinkConfig",
                   "tableDataCount != middleDataCount. fromLink:DocumentSignature tableHDataCount=6 "
                   "middleHDataCount=4"}}));
}

// Before the workflow-template step has written its activities nothing of
// the signatures is written (the history neither, whose objects would fill
// the middle table unbound), nor any document signature; once they are
// there, the next run completes the step.
TEST_F(SignatureStepTest, WithoutActivitiesNoSignatureIsWrittenAndTheNextRunCompletesThem)
{
    Target("CREATE TABLE activities_away AS SELECT * FROM U_WORKFLOW_META_ACTIVITY; "
           "DELETE FROM U_WORKFLOW_META_ACTIVITY");
    LogCapture log;
    ASSERT_EQ(RunStep(), 200);
    for (const char* table : {"u_signaturelocationcfg", "u_signature", "uh_signature", "u_documentsignature",
                              "uh_documentsignature", "plm_signature", "plm_signature_location"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(Query(std::string("SELECT count(*) FROM ") + table), (Rows{{"0"}}));
    }
    // Not rebuilt either.
    EXPECT_EQ(Query("SELECT workflow_meta_template_id FROM u_workflow_meta_template_activity"), (Rows{{"gone"}}));
    EXPECT_EQ(Infos(log), (std::vector<std::pair<std::string, std::string>>{
                              {"CUpgradeSignatureMgr2024::UpgradeSigLocCfg",
                               "table U_WORKFLOW_META_ACTIVITY is empty, skipped. fromClass:SignatureLocationCfg"},
                              {"CUpgradeSignatureMgr2024::UpgradeSignature",
                               "table U_WORKFLOW_META_ACTIVITY is empty, skipped. fromClass:Signature"},
                              {"CUpgradeSignatureHDataMgr2024::UpgradeHSignature",
                               "table U_WORKFLOW_META_ACTIVITY is empty, skipped. fromClass:Signature"},
                              {kMgr, "table U_signature is empty, skipped. fromLink:DocumentSignature"},
                              {kHMgr, "table U_manualRev not exist, class skipped. class:manual fromLink:DocumentSignature"}}));

    Target("INSERT INTO U_WORKFLOW_META_ACTIVITY SELECT * FROM activities_away");
    ASSERT_EQ(RunStep(), 200);
    ExpectCurrentData();
    EXPECT_EQ(Query("SELECT count(*) FROM uh_signature"), (Rows{{"5"}}));
}

// The name pass of the signatures is refused: the file-name pass's rows, the
// rebuilt activities and the copy go with it; the location configurations
// committed before stay, the document signatures are not reached. The next
// run completes the step.
TEST_F(SignatureStepTest, AFailureInTheNamePassLeavesNoRowOfTheFileNamePass)
{
    Target("ALTER TABLE U_Signature ADD CONSTRAINT bound CHECK (workflow_meta_activity_id IS NOT NULL)");
    EXPECT_EQ(RunStep(), KELCode::DatabaseError);
    EXPECT_EQ(Query("SELECT count(*) FROM u_signature"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM plm_signature"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT workflow_meta_template_id FROM u_workflow_meta_template_activity"), (Rows{{"gone"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM u_signaturelocationcfg"), (Rows{{"2"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM u_documentsignature"), (Rows{{"0"}}));

    Target("ALTER TABLE U_Signature DROP CONSTRAINT bound");
    ASSERT_EQ(RunStep(), 200);
    ExpectCurrentData(104);
}

// The fixed files are handled once, by their own migrations: files of the
// same names in other letter case or with another extension are left out of
// the generic loops (these hold no mapping at all).
TEST_F(SignatureStepTest, FilesNamedAsTheFixedOnesAreLeftOutOfTheGenericLoops)
{
    testsupport::WriteFile(ClassFolder() / "SIGNATURE.bak", "not a mapping");
    testsupport::WriteFile(ClassFolder() / "SignatureLocationCfg.txt", "not a mapping");
    testsupport::WriteFile(LinkFolder() / "documentsignature.JSON", "not a mapping");
    std::string result;
    ASSERT_EQ(RunStep(&result), 200) << result;
    ExpectCurrentData();
}

// Both folders are listed before anything is written.
TEST_F(SignatureStepTest, AFolderThatCannotBeListedEndsTheStepBeforeAnyWrite)
{
    std::filesystem::remove_all(LinkFolder());
    LogCapture log;
    EXPECT_NE(RunStep(), 200);
    const auto errors = Logged(log, "CUpgradeSignatureStrategy2024::Invoke", "CFileHelper::GetFilesOfDir path:");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(LinkFolder().string()), std::string::npos) << errors[0];
    EXPECT_EQ(Query("SELECT count(*) FROM u_signaturelocationcfg"), (Rows{{"0"}}));
}

}  // namespace
