// The change-link step end to end through the strategy runner, after the
// change-order step, on the change fixture's installation with its links
// (tests/fixtures/change/sql/links_*.sql).
#include "ChangeFixture.h"

#include "kel/exception.h"
#include "kel/log.h"

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

const char* const kInvoke = "CUpgradeChangeLinkStrategy2024::Invoke";

const char* const kLinkTables[] = {
    "t_ecn_to_changeable_object",     "t_ecr_to_changeable_object",       "t_form_to_owner",
    "t_signable_object_to_signature", "t_form_to_reference_documenation", "t_ecn_to_ecr"};

const std::string kNoTable = "the class has no middle table, its links are not migrated. class:";
const std::vector<std::string> kRefDocSkips = {kNoTable + "3ddocument link table:t_fmreferencedobj",
                                               kNoTable + "cappdocument link table:t_fmreferencedobj",
                                               kNoTable + "pmcappdocument link table:t_fmreferencedobj"};

class ChangeLinkStepTest : public ecomovertest::ChangeFixture {
protected:
    void SetUp() override
    {
        ChangeFixture::SetUp();
        InstallLinks();
        ASSERT_EQ(InvokeStep("UpgradeChangeOrder"), 200);
    }
    int32_t Invoke(std::string* text = nullptr) { return InvokeStep("UpgradeChangeLink", text); }

    std::map<std::string, Rows> Tables()
    {
        return Snapshot(
            {kLinkTables[0], kLinkTables[1], kLinkTables[2], kLinkTables[3], kLinkTables[4], kLinkTables[5]});
    }
    // The texts of the "infomsg" records of one function.
    static std::vector<std::string> Infos(const LogCapture& log, const std::string& function)
    {
        std::vector<std::string> texts;
        for (const auto& r : log.WithKey("infomsg"))
            if (r.function == function) texts.push_back(r.text);
        return texts;
    }
    // The role pairs of a link table (and the creator columns where it has them).
    Rows Links(const std::string& table, const std::string& extra = "")
    {
        return Query(
            "SELECT internal_name, rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name" + extra +
            " FROM " + table + " ORDER BY 2, 4");
    }
};

TEST_F(ChangeLinkStepTest, TheLinksOfTheChangeObjectsArriveOnceAndASecondRunWritesNothing)
{
    LogCapture log;
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(result, "{}");
    for (const char* kind : {"ecn", "ecr"})
        for (const char* operation :
             {"UpgradeEcmRelatedObj", "UpgradeEcmBelongedObj", "UpgradeFMSignature", "UpgradeFMRefDoc"})
            EXPECT_TRUE(log.Has(kInvoke, std::string(operation) + " for " + kind + " successful<hr=0x0>"));
    EXPECT_TRUE(log.Has(kInvoke, "UpgradeEcnRelatedEcr for ecn successful<hr=0x0>"));

    // 25 BOMs over three pages, a part, the documents' current revisions: 43
    // to 51 and the drawing's; not the one lacking its class (41), not the
    // one that is no number (42), not the unmigrated revision (52), each
    // page of documents read to its end.
    EXPECT_EQ(Query("SELECT roleb_internal_name, count(*), count(DISTINCT rolea_object_id::text || '/' || "
                    "roleb_object_id::text) FROM t_ecn_to_changeable_object GROUP BY 1 ORDER BY 1"),
              (Rows{{"cad_bom", "25", "25"}, {"document_revision", "10", "10"}, {"part", "1", "1"}}));
    EXPECT_EQ(Query("SELECT string_agg(roleb_object_id::text, ',' ORDER BY roleb_object_id) FROM "
                    "t_ecn_to_changeable_object WHERE roleb_internal_name = 'document_revision'"),
              (Rows{{"14103,14104,14105,14106,14107,14108,14109,14110,14111,14301"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_ecn_to_changeable_object l JOIN " + db.LegacyUser() +
                    ".t_ecmrelatedobj a ON a.rolea_id = l.rolea_object_id AND a.roleb_id + 10000 = l.roleb_object_id "
                    "WHERE a.roleb_class_id = 1500 AND l.internal_name = 'ecn_to_changeable_object' "
                    "AND l.rolea_internal_name = 'ecn' AND l.roleb_internal_name = 'cad_bom'"),
              (Rows{{"25"}}));
    EXPECT_EQ(Links("t_ecr_to_changeable_object"),
              (Rows{{"ecr_to_changeable_object", "2001", "ecr", "13101", "part"},
                    {"ecr_to_changeable_object", "2001", "ecr", "14103", "document_revision"}}));
    EXPECT_EQ(Logged(log, "CChangeDatabaseHandler2024::InsertRelatedLinkDataForDoc", ""),
              (std::vector<std::string>{"the current version in extendmsg is not an integer, the link is not "
                                        "migrated. rolea_object_id:1001 current_version_objectid:1 or 1=1 "
                                        "current_version_classid:1004"}));
    std::vector<std::string> skipped;
    for (const auto& r : log.WithKey("infomsg"))
        if (r.function == "CChangeDatabaseHandler2024::UpdateEcmRelatedObjsForDoc") skipped.push_back(r.text);
    const std::string noTable = "the class has no middle table, its links are not migrated. class:";
    EXPECT_EQ(skipped, (std::vector<std::string>{noTable + "3ddocument link table:t_ecmrelatedobj",
                                                 noTable + "cappdocument link table:t_ecmrelatedobj",
                                                 noTable + "3ddocument link table:t_ecmrelatedobj",
                                                 noTable + "cappdocument link table:t_ecmrelatedobj"}));
    // The reference documents of the classes without middle table, each
    // change kind's.
    EXPECT_EQ(Infos(log, "CChangeDatabaseHandler2024::InsertRefDocDataForEcn"), kRefDocSkips);
    EXPECT_EQ(Infos(log, "CChangeDatabaseHandler2024::InsertRefDocDataForEcr"), kRefDocSkips);

    EXPECT_EQ(Links("t_form_to_owner"), (Rows{{"form_to_owner", "1001", "ecn", "13201", "product"},
                                              {"form_to_owner", "2001", "ecr", "13201", "product"},
                                              {"form_to_owner", "13101", "part", "13201", "product"}}));
    // The unknown creator's signature is not linked; of the two Sams the
    // first by id signs.
    EXPECT_EQ(Links("t_signable_object_to_signature",
                    ", creator, creator_object_id, creator_internal_name, creation_datetime"),
              (Rows{{"signable_object_to_signature", "1001", "ecn", "16001", "signature", "O'Neil", "7001", "person",
                     "2024-05-01 10:00:00"},
                    {"signable_object_to_signature", "1003", "ecn", "16003", "signature", "Sam", "7002", "person",
                     "2024-05-03 10:00:00"},
                    {"signable_object_to_signature", "2001", "ecr", "16004", "signature", "Sam", "7002", "person",
                     "2024-05-04 10:00:00"}}));
    // The drawing that Document's middle table records too is linked once.
    EXPECT_EQ(Links("t_form_to_reference_documenation"),
              (Rows{{"form_to_reference_documenation", "1001", "ecn", "14001", "document"},
                    {"form_to_reference_documenation", "1001", "ecn", "14201", "drawing"},
                    {"form_to_reference_documenation", "2001", "ecr", "14002", "document"}}));
    EXPECT_EQ(Links("t_ecn_to_ecr", ", creator, creator_object_id, creator_internal_name, creation_datetime"),
              (Rows{{"ecn_to_ecr", "1001", "ecn", "2001", "ecr", "Sam", "7002", "person", "2024-06-01 09:00:00"},
                    {"ecn_to_ecr", "1002", "ecn", "2002", "ecr", "O'Neil", "7001", "person", "2024-06-02 09:00:00"}}));

    // Each link sequence continues above the largest id of its table (of
    // "t_form_to_owner" one of another source).
    for (const char* table : kLinkTables) {
        SCOPED_TRACE(table);
        const int64_t largest = std::stoll(Query(std::string("SELECT max(object_id) FROM ") + table)[0][0].value());
        EXPECT_GT(NextValue(std::string("seq_id_") + (table + 2)), largest);
    }

    const auto before = Tables();
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Tables(), before);
}

// A request link whose extension message is no JSON fails the request's
// changed objects: none of them is kept, the notice links stay.
TEST_F(ChangeLinkStepTest, AnExtensionMessageThatIsNoJsonFailsTheRequestLinksAndKeepsTheNoticeLinks)
{
    db.Legacy().Exec("UPDATE t_ecmrelatedobj SET extendmsg = 'current_version_objectid=4103' WHERE obj_id = 54");
    EXPECT_EQ(Invoke(), KELCode::JsonFormatError);
    EXPECT_EQ(Query("SELECT count(*) FROM t_ecr_to_changeable_object"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_ecn_to_changeable_object"), (Rows{{"36"}}));
    EXPECT_EQ(Query("SELECT rolea_internal_name, count(*) FROM t_form_to_owner GROUP BY 1 ORDER BY 1"),
              (Rows{{"ecn", "1"}, {"part", "1"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_ecn_to_ecr"), (Rows{{"2"}}));
}

// Each step takes one more table away, and the links start from none again;
// a change kind without middle table is passed over with a record.
TEST_F(ChangeLinkStepTest, MissingTablesLeaveTheirLinksOut)
{
    struct Step {
        const char* label;
        const char* legacy;  // run as the 2024 login
        const char* target;  // run as the target login
        Rows counts;         // links per table, in the order of kLinkTables
        std::vector<std::string> skipped;  // the records of the step and of the notice-to-request links
    };
    const std::string noKind = "is not exist, the links of the class are skipped. class:";
    const Step steps[] = {
        {"no 2024 owner links", "DROP TABLE t_ecmbelongedobj", "", {{"36"}, {"2"}, {"1"}, {"3"}, {"3"}, {"2"}}, {}},
        // No request was migrated: the notices link to none.
        {"no request middle table", "", "DROP TABLE u_ecr", {{"36"}, {"0"}, {"1"}, {"2"}, {"2"}, {"0"}},
         {"middleTable U_ecr " + noKind + "ecr", kNoTable + "ecr link table:t_ecnrelatedecr"}},
        {"no notice middle table", "", "DROP TABLE u_ecn", {{"0"}, {"0"}, {"1"}, {"0"}, {"0"}, {"0"}},
         {"middleTable U_ecn " + noKind + "ecn", "middleTable U_ecr " + noKind + "ecr"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        for (const char* table : kLinkTables)
            db.Target().Exec(std::string("DELETE FROM ") + table + " WHERE object_id < 90000");
        if (*step.legacy) db.Legacy().Exec(step.legacy);
        if (*step.target) db.Target().Exec(step.target);
        LogCapture log;
        EXPECT_EQ(Invoke(), 200);
        Rows counts;
        for (const char* table : kLinkTables) counts.push_back(Query(std::string("SELECT count(*) FROM ") + table)[0]);
        EXPECT_EQ(counts, step.counts);
        std::vector<std::string> skipped = Infos(log, kInvoke);
        for (const std::string& text : Infos(log, "CChangeDatabaseHandler2024::InsertEcrLinkDataForEcn"))
            skipped.push_back(text);
        EXPECT_EQ(skipped, step.skipped);
    }
}

// No 2024 signature was migrated, so no signature middle table: the other
// links arrive, the signature links are passed over with a record per change
// kind, and a later run links them once the signatures are migrated.
TEST_F(ChangeLinkStepTest, WithoutSignaturesTheOtherLinksArriveAndALaterRunLinksTheSignatures)
{
    db.Target().Exec("ALTER TABLE u_signature RENAME TO signatures_away");
    LogCapture log;
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    Rows counts;
    for (const char* table : kLinkTables) counts.push_back(Query(std::string("SELECT count(*) FROM ") + table)[0]);
    EXPECT_EQ(counts, (Rows{{"36"}, {"2"}, {"3"}, {"0"}, {"3"}, {"2"}}));
    const std::vector<std::string> skipped = {kNoTable + "signature link table:t_fmsignature"};
    EXPECT_EQ(Infos(log, "CChangeDatabaseHandler2024::InsertSignatureLinkDataForEcn"), skipped);
    EXPECT_EQ(Infos(log, "CChangeDatabaseHandler2024::InsertSignatureLinkDataForEcr"), skipped);
    for (const char* kind : {"ecn", "ecr"})
        EXPECT_TRUE(log.Has(kInvoke, std::string("UpgradeFMSignature for ") + kind + " successful<hr=0x0>"));

    db.Target().Exec("ALTER TABLE signatures_away RENAME TO u_signature");
    const Rows owners = Links("t_form_to_owner");
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(Query("SELECT rolea_object_id, roleb_object_id FROM t_signable_object_to_signature ORDER BY 1, 2"),
              (Rows{{"1001", "16001"}, {"1003", "16003"}, {"2001", "16004"}}));
    EXPECT_EQ(Links("t_form_to_owner"), owners);
}

}  // namespace
