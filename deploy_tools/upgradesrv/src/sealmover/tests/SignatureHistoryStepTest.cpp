// The signature step's history data, end to end through the strategy runner
// on PostgreSQL: signatures and document signatures under BOM baselines and
// snapshots, objects and links only the history holds, a history row under
// a third snapshot class, the kept link ids' sequence, a missing snapshot
// middle table, a class without history and a 2024 model without "BOM".
#include "SignatureFixture.h"

#include "kel/exception.h"

#include <filesystem>

namespace {

using sealmovertest::LogCapture;
using sealmovertest::Rows;

class SignatureHistoryStepTest : public sealmovertest::SignatureFixture {
protected:
    // The history middle rows of the signatures, each with its new object
    // and snapshot and the activity it is bound to.
    Rows SignatureHistory()
    {
        return Query("SELECT h.source_object_id, h.source_snapshot_object_id, h.source_snapshot_class_id, "
                     "h.internal_name, h.object_id = u.object_id, h.snapshot_object_id, h.workflow_meta_template_id, "
                     "h.workflow_meta_template_name, h.workflow_meta_activity_id, h.workflow_meta_activity_name "
                     "FROM uh_signature h JOIN u_signature u ON u.source_object_id = h.source_object_id "
                     "ORDER BY 1, 2");
    }

    Rows DocumentSignatureHistory()
    {
        return Query("SELECT source_object_id, source_snapshot_object_id, source_rolea_class_id, internal_name, "
                     "object_id, rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id, "
                     "snapshot_object_id FROM uh_documentsignature ORDER BY 1, 2");
    }

    // The next id of the document-signature links (the session's sequence
    // cache may skip a few values).
    int64_t NextLinkId()
    {
        return std::stoll(*Query("SELECT nextval('seq_id_signable_object_to_signature')").at(0).at(0));
    }

    // Replaces the one occurrence of `from` in a file of the workspace.
    static void Edit(const std::filesystem::path& path, const std::string& from, const std::string& to)
    {
        std::string text = testsupport::ReadFile(path);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << path;
        testsupport::WriteFile(path, text.replace(at, from.size(), to));
    }
};

TEST_F(SignatureHistoryStepTest, HistoryRowsAreBoundPerSnapshotAndCopiedOncePerObjectAndSnapshot)
{
    std::string result;
    ASSERT_EQ(RunStep(&result), 200) << result;

    // Signatures only the history holds get one middle row each: 7 bound to
    // the 'Application' activity of its state, 8, whose rows carry two
    // states, to the lower id of its two activities.
    EXPECT_EQ(Query("SELECT source_object_id, count(*), min(workflow_meta_activity_id), "
                    "min(workflow_meta_activity_name) FROM u_signature WHERE source_object_id IN (7, 8) "
                    "GROUP BY source_object_id ORDER BY 1"),
              (Rows{{"7", "1", "20", "Sign"}, {"8", "1", "5", "Review"}}));
    EXPECT_EQ(Query("SELECT count(DISTINCT object_id) FROM u_signature"), (Rows{{"8"}}));

    // One row per object and snapshot, with the snapshot's new id: 1 under
    // the baseline and the snapshot, bound by its template name; its
    // 'Approve' meets a 'Task' (9) and an 'Application' (21) and takes 9.
    // 2's row of a third snapshot class and 3's row, whose template has no
    // such activity, are left out.
    EXPECT_EQ(SignatureHistory(),
              (Rows{{"1", "701", "1400", "signature", "1", "9701", "tA", "Release", "5", "Review"},
                    {"1", "801", "1401", "signature", "1", "9801", "tA", "Release", "9", "Approve"},
                    {"7", "801", "1401", "signature", "1", "9801", "tA", "Release", "20", "Sign"},
                    {"8", "701", "1400", "signature", "1", "9701", "tA", "Release", "5", "Review"},
                    {"8", "801", "1401", "signature", "1", "9801", "tC", "Change", "40", "Check"}}));
    EXPECT_EQ(Query("SELECT u.source_object_id, h.snapshot_object_id, h.snapshot_internal_name, h.name, "
                    "h.workflow_meta_activity_id, h.creator FROM plm_signature_h h JOIN u_signature u "
                    "ON u.object_id = h.object_id ORDER BY 1, 2"),
              (Rows{{"1", "9701", "snapshot", "design check v1", "5", "alice"},
                    {"1", "9801", "snapshot", "design check v0", "9", "alice"},
                    {"7", "9801", "snapshot", "old sign", "20", "bob"},
                    {"8", "9701", "snapshot", "moved a", "5", std::nullopt},
                    {"8", "9801", "snapshot", "moved b", "40", std::nullopt}}));

    // Document signatures only the history holds, under their 2024 ids; the
    // file reverses the roles, so these current middle rows hold the
    // revision as role B. 1200 is Drawing's (class id stored signed).
    EXPECT_EQ(Query("SELECT source_object_id, source_rolea_class_id, object_id, rolea_internal_name, rolea_object_id, "
                    "roleb_internal_name, roleb_object_id FROM u_documentsignature WHERE source_object_id IN (606, "
                    "1200) ORDER BY 1"),
              (Rows{{"606", "1003", "606", "signature", SignatureId(7), "document_revision", "5212"},
                    {"1200", "-1294967296", "1200", "signature", SignatureId(2), "drawing_revision", "5311"}}));
    // The history rows keep the 2024 roles; Manual's revisions and the third
    // snapshot class's row are not there.
    EXPECT_EQ(DocumentSignatureHistory(),
              (Rows{{"601", "701", "1003", "signable_object_to_signature", "601", "document_revision", "5211",
                     "signature", SignatureId(1), "9701"},
                    {"601", "801", "1003", "signable_object_to_signature", "601", "document_revision", "5211",
                     "signature", SignatureId(1), "9801"},
                    {"606", "801", "1003", "signable_object_to_signature", "606", "document_revision", "5212",
                     "signature", SignatureId(7), "9801"},
                    {"1200", "701", "-1294967296", "signable_object_to_signature", "1200", "drawing_revision",
                     "5311", "signature", SignatureId(2), "9701"}}));
    EXPECT_EQ(Query("SELECT object_id, snapshot_object_id, snapshot_internal_name, rolea_object_id, roleb_object_id, "
                    "sign_time FROM plm_signable_object_to_signature_h ORDER BY 1, 2"),
              (Rows{{"601", "9701", "snapshot", "5211", SignatureId(1), "2024-01-01"},
                    {"601", "9801", "snapshot", "5211", SignatureId(1), "2024-01-02"},
                    {"606", "9801", "snapshot", "5212", SignatureId(7), "2023-12-01"},
                    {"1200", "9701", "snapshot", "5311", SignatureId(2), "2023-11-01"}}));
    // The kept link ids: the current ones moved the sequence past 1000, the
    // history's 1200 past that.
    EXPECT_GT(NextLinkId(), 1200);

    // The other files' history through the history migrator.
    EXPECT_EQ(Query("SELECT object_id, snapshot_object_id, name FROM plm_seal_image_h"),
              (Rows{{"71", "9701", "company stamp v1"}}));
    EXPECT_EQ(Query("SELECT object_id, snapshot_object_id, rolea_object_id, roleb_object_id FROM "
                    "plm_signature_to_location_h"),
              (Rows{{"81", "9801", SignatureId(1), "300"}}));
}

TEST_F(SignatureHistoryStepTest, AHistoryMaximumBelowTheCurrentOneLeavesTheLinkSequenceAlone)
{
    Legacy("UPDATE h_docsign SET obj_id = 900 WHERE obj_id = 1200");
    ASSERT_EQ(RunStep(), 200);
    EXPECT_EQ(Query("SELECT object_id FROM u_documentsignature WHERE source_object_id = 900"), (Rows{{"900"}}));
    const int64_t next = NextLinkId();
    EXPECT_GT(next, 1000);
    EXPECT_LT(next, 1200);
}

// Without the baselines' middle table their rows are left out; the
// snapshots' rows are mapped.
TEST_F(SignatureHistoryStepTest, WithoutTheBomMiddleTableTheSnapshotPassStillRuns)
{
    Target("DROP TABLE U_BOM");
    ASSERT_EQ(RunStep(), 200);
    EXPECT_EQ(Query("SELECT source_object_id, source_snapshot_object_id FROM uh_signature ORDER BY 1, 2"),
              (Rows{{"1", "801"}, {"7", "801"}, {"8", "801"}}));
    EXPECT_EQ(Query("SELECT source_object_id, source_snapshot_object_id FROM uh_documentsignature ORDER BY 1, 2"),
              (Rows{{"601", "801"}, {"606", "801"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM plm_signature_h"), (Rows{{"3"}}));
}

// A class whose 2024 model disables snapshots keeps no history: its history
// table is never read (here there is none).
TEST_F(SignatureHistoryStepTest, AClassWithoutSnapshotsIsNeverCounted)
{
    Edit(Meta2024() / "Class/SealImage.xml", "<Properties>",
         "<Behaviors><Behavior internalName=\"DisableSnapshot\"/></Behaviors><Properties>");
    Legacy("DROP TABLE h_sealimage");
    std::string result;
    ASSERT_EQ(RunStep(&result), 200) << result;
    EXPECT_EQ(Query("SELECT object_id FROM plm_seal_image"), (Rows{{"71"}}));
    EXPECT_FALSE(Exists("uh_sealimage"));
    EXPECT_EQ(Query("SELECT count(*) FROM plm_signature_to_location_h"), (Rows{{"1"}}));
}

// The signatures' history needs the snapshot class "BOM": without it the
// file fails and keeps nothing, not even the objects only the history holds;
// the current signatures stay, the files after it are not reached.
TEST_F(SignatureHistoryStepTest, AModelWithoutTheBomClassFailsTheHistoryAndKeepsNothingOfIt)
{
    Edit(Meta2024() / "Meta.xml", "<Class internalName=\"BOM\"/>", "");
    LogCapture log;
    EXPECT_EQ(RunStep(), static_cast<int32_t>(0xA4C00050));
    EXPECT_TRUE(log.Has("CMetaDictionary2024::GetClass", "class not exist.class:BOM<hr=0xA4C00050>"));
    EXPECT_EQ(Query("SELECT count(*), max(source_object_id) FROM u_signature"), (Rows{{"6", "6"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM uh_signature"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM plm_signature_h"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM u_documentsignature"), (Rows{{"0"}}));
}

}  // namespace
