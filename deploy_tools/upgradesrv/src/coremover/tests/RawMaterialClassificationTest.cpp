// The raw-material classification strategy end to end, through the strategy
// runner, against the platform services stand-in: five 2024 classifications
// (the two that stay, a repeated name), materials, formulas and parameters of
// each, a classification of another owner with a 2024 name, man-hour
// classifications with and without a ration type or a parent, and
// auxiliary-material rations with two, one linked and no raw materials.
#include "PlanningFixture.h"

#include "testsupport/LoopbackHttpServer.h"
#include "testsupport/PlatformServices.h"

#include "kel/context.h"
#include "kel/exception.h"
#include "kel/http.h"
#include "kel/log.h"

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

const char* const kInvoke = "CUpgradeRawMaterialClassificationStrategy2024::Invoke";
const char* const kCreate = "CUpgradeRawMaterialClassificationStrategy2024::CreateRawMaterialClassification";
const char* const kStorePath = "/api/persistence/nodes/internal_name/object_classification/func/store";
const char* const kStep = "UpgradeRawMaterialClassification";

// The store request of one classification, as the service receives it.
std::string StoreBody(const std::string& name)
{
    return R"({"entity":{"internal_name":"object_classification","name":")" + name +
           R"(","owner_internal_name":"raw_material","cls_properties":{}},)"
           R"("links":{"object_classification_group_to_classification":{)"
           R"("internal_name":"object_classification_group_to_classification","rolea_object_id":0,)"
           R"("rolea_internal_name":"object_classification_group"}}})";
}

// A persistence service on loopback that answers every store with {}.
class EmptyReplyService : public testsupport::LoopbackHttpServer {
public:
    EmptyReplyService()
        : LoopbackHttpServer([](httplib::Server& server) {
              server.Post(R"([\s\S]*)", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content("{}", "application/json");
              });
          })
    {
    }
};

class RawMaterialClassificationTest : public coremovertest::PlanningFixture {
protected:
    void SetUp() override
    {
        PlanningFixture::SetUp();
        services = std::make_unique<testsupport::PlatformServices>();
    }

    std::map<std::string, Rows> Tables()
    {
        return PlanningFixture::Tables(
            {"t_object_classification", "t_object_classification_group_to_classification", "t_raw_material",
             "t_raw_material_formula", "t_raw_material_param", "t_ration_classification_to_child",
             "t_aux_material_ration_to_ration_material", "t_part_to_aux_material_ration", "u_upgrade_info"});
    }

    // The store requests the service received.
    std::vector<std::string> StoreBodies()
    {
        std::vector<std::string> bodies;
        for (const auto& request : services->StandIn().Requests()) {
            EXPECT_EQ(request.method, "POST");
            EXPECT_EQ(request.target, kStorePath);
            bodies.push_back(request.body);
        }
        return bodies;
    }

    // Each material's, formula's and parameter's classification by name
    // (its cls_id when it is none of the raw-material ones).
    Rows Repointed(const std::string& table, const std::string& column)
    {
        return Query("SELECT t.object_id, coalesce(c.name, t.cls_id::text), t." + column + " FROM " + table +
                     " t LEFT JOIN t_object_classification c ON c.object_id = t.cls_id AND "
                     "c.owner_internal_name = 'raw_material' ORDER BY 1");
    }

    void ExpectManHourLinks()
    {
        EXPECT_EQ(Query("SELECT roleb_object_id, internal_name, rolea_internal_name, rolea_object_id, "
                        "roleb_internal_name, object_id = 600 OR object_id >= 610 FROM "
                        "t_ration_classification_to_child ORDER BY 1"),
                  (Rows{{"61", "ration_classification_to_child", "manhour_classification", "0",
                         "manhour_classification", "1"},
                        {"62", "ration_classification_to_child", "manhour_classification", "0",
                         "manhour_classification", "1"},
                        {"64", "ration_classification_to_child", "manhour_classification", "0",
                         "manhour_classification", "1"}}));
    }

    void ExpectRepointed()
    {
        // One classification per 2024 name but the two that stay; the other
        // owner's "钢材" is not taken.
        EXPECT_EQ(Query("SELECT name, owner_internal_name, internal_name, cls_properties FROM "
                        "t_object_classification ORDER BY object_id"),
                  (Rows{{"钢材", "process", "object_classification", "{}"},
                        {"钢材", "raw_material", "object_classification", "{}"},
                        {"铝材", "raw_material", "object_classification", "{}"}}));
        EXPECT_EQ(Query("SELECT l.internal_name, l.rolea_object_id, l.rolea_internal_name, c.name, "
                        "l.roleb_internal_name FROM t_object_classification_group_to_classification l JOIN "
                        "t_object_classification c ON c.object_id = l.roleb_object_id ORDER BY l.object_id"),
                  (Rows{{"object_classification_group_to_classification", "0", "object_classification_group", "钢材",
                         "object_classification"},
                        {"object_classification_group_to_classification", "0", "object_classification_group", "铝材",
                         "object_classification"}}));
        // 23 belongs to "原材料", 24 to the second "钢材" row, which is not
        // taken; 34 to "辅材", 44 to "原材料": all four keep cls_id and text.
        EXPECT_EQ(Repointed("t_raw_material", "item_code"),
                  (Rows{{"21", "钢材", "M-1"}, {"22", "铝材", "M-1"}, {"23", "0", "M-2"}, {"24", "0", "M-3"}}));
        EXPECT_EQ(Repointed("t_raw_material_formula", "name"),
                  (Rows{{"31", "钢材", "毛重(rough_weight)"},
                        {"32", "钢材", "密度"},
                        {"33", "铝材", "厚(height)"},
                        {"34", "0", "长度"}}));
        EXPECT_EQ(Repointed("t_raw_material_param", "raw_material_source"),
                  (Rows{{"41", "钢材", "材料定额(material_ration)"},
                        {"42", "铝材", "工艺(process)"},
                        {"43", "铝材", "手工"},
                        {"44", "0", "零件"}}));
        EXPECT_EQ(Query("SELECT name FROM u_upgrade_info"), (Rows{{"raw_material_classification"}}));
    }

    void ExpectAuxMaterialLinks()
    {
        EXPECT_EQ(Query("SELECT internal_name, rolea_internal_name, rolea_object_id, roleb_internal_name, "
                        "roleb_object_id, object_id = 720 OR object_id >= 730 FROM "
                        "t_aux_material_ration_to_ration_material ORDER BY 3, 5"),
                  (Rows{{"aux_material_ration_to_ration_material", "aux_material_ration", "71", "raw_material", "21",
                         "1"},
                        {"aux_material_ration_to_ration_material", "aux_material_ration", "71", "raw_material", "22",
                         "1"},
                        {"aux_material_ration_to_ration_material", "aux_material_ration", "72", "raw_material", "23",
                         "1"}}));
        // Every part link, also the one to a ration without a code.
        EXPECT_EQ(Query("SELECT object_id, latest_flag FROM t_part_to_aux_material_ration ORDER BY 1"),
                  (Rows{{"701", "-1"}, {"702", "-1"}, {"703", "-1"}}));
    }

    std::unique_ptr<testsupport::PlatformServices> services;
};

TEST_F(RawMaterialClassificationTest, ClassificationsAreStoredAndTheirDataRepointedAndASecondRunChangesNothing)
{
    std::string result;
    {
        LogCapture log;
        ASSERT_EQ(InvokeStep(kStep, &result), 200) << result;
        EXPECT_EQ(result, "{}");
        EXPECT_TRUE(log.WithKey("errormsg").empty());
    }
    // In byte order of the names.
    EXPECT_EQ(StoreBodies(), (std::vector<std::string>{StoreBody("钢材"), StoreBody("铝材")}));
    ExpectManHourLinks();
    ExpectRepointed();
    ExpectAuxMaterialLinks();

    const auto before = Tables();
    services->StandIn().ClearRequests();
    ASSERT_EQ(InvokeStep(kStep, &result), 200) << result;
    EXPECT_EQ(Tables(), before);
    EXPECT_TRUE(StoreBodies().empty());
}

// Ration 71 serves parts 1 and 2: it is linked to each raw material of its
// code once, and a second run adds nothing.
TEST_F(RawMaterialClassificationTest, ARationSeveralPartsUseIsLinkedToEachRawMaterialOnce)
{
    db.Target().Exec("INSERT INTO t_part_to_aux_material_ration VALUES "
                     "(704, 'part_to_aux_material_ration', 'part', 2, 'aux_material_ration', 71, 0)");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::string result;
        ASSERT_EQ(InvokeStep(kStep, &result), 200) << result;
        EXPECT_EQ(Query("SELECT rolea_object_id, roleb_object_id, count(*) FROM t_aux_material_ration_to_ration_material "
                        "GROUP BY 1, 2 ORDER BY 1, 2"),
                  (Rows{{"71", "21", "1"}, {"71", "22", "1"}, {"72", "23", "1"}}));
    }
}

// The service refuses the second store: the first classification stays
// stored, nothing is re-pointed. The next run takes the stored one, stores
// only the other, and completes.
TEST_F(RawMaterialClassificationTest, AStoreRefusedForTheSecondClassificationIsCompletedByTheNextRunWithoutADuplicate)
{
    db.Target().Exec("ALTER TABLE t_object_classification ADD CONSTRAINT no_aluminium CHECK (name <> '铝材')");
    {
        LogCapture log;
        EXPECT_EQ(InvokeStep(kStep), KELCode::HttpError);
        EXPECT_TRUE(log.Has(kCreate, std::string("CHttpRequest::Post url=") + kStorePath +
                                         KELHrText(KELCode::HttpError)));
    }
    EXPECT_EQ(StoreBodies(), (std::vector<std::string>{StoreBody("钢材"), StoreBody("铝材")}));
    EXPECT_EQ(Query("SELECT name FROM t_object_classification WHERE owner_internal_name = 'raw_material'"),
              (Rows{{"钢材"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_raw_material WHERE cls_id <> 0"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT name FROM t_raw_material_formula WHERE object_id = 31"), (Rows{{"毛坯重量"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM u_upgrade_info"), (Rows{{"0"}}));
    // Made before the classifications, outside their transaction.
    ExpectManHourLinks();

    db.Target().Exec("ALTER TABLE t_object_classification DROP CONSTRAINT no_aluminium");
    services->StandIn().ClearRequests();
    std::string result;
    ASSERT_EQ(InvokeStep(kStep, &result), 200) << result;
    EXPECT_EQ(StoreBodies(), (std::vector<std::string>{StoreBody("铝材")}));
    ExpectManHourLinks();
    ExpectRepointed();
    ExpectAuxMaterialLinks();
}

// The marking of the part links fails after the auxiliary-material links
// were inserted: the whole step is logged and undone, the classifications'
// work and the marker are committed.
TEST_F(RawMaterialClassificationTest, AFailureOfTheAuxiliaryMaterialStepIsLoggedAndUndoneAloneAndTheRestCommitted)
{
    db.Target().Exec("ALTER TABLE t_part_to_aux_material_ration ADD CONSTRAINT never_latest CHECK (latest_flag = 0)");
    LogCapture log;
    std::string result;
    ASSERT_EQ(InvokeStep(kStep, &result), 200) << result;
    const auto texts = Logged(log, kInvoke, "auxiliary material ration links not made: ");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("never_latest"), std::string::npos) << texts[0];
    const std::string hr = KELHrText(KELCode::DatabaseError);
    EXPECT_EQ(texts[0].substr(texts[0].size() - hr.size()), hr);
    ExpectRepointed();
    EXPECT_EQ(Query("SELECT object_id FROM t_aux_material_ration_to_ration_material"), (Rows{{"720"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_part_to_aux_material_ration WHERE latest_flag = 0"), (Rows{{"3"}}));
}

// No store can be made: the step fails with the service's code and keeps
// nothing of the classifications.
TEST_F(RawMaterialClassificationTest, AServiceThatCannotBeFoundOrAReplyWithoutEntityFailsTheStep)
{
    struct Case {
        const char* label;
        bool emptyReplyService;  // else no persistence service at all
        int32_t code;
        const char* logged;      // the record of the creating operation, or none
    };
    const Case cases[] = {
        {"no service", false, KELCode::ServiceNotFound, "KELCONTEXT->GetSDInterface()->Discover(persistence)"},
        {"reply without entity", true, KELCode::JsonMemberNotExist, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CGlobalContext::Instance().GetSDInterface()->Clear();
        std::unique_ptr<EmptyReplyService> empty;
        if (c.emptyReplyService) {
            empty = std::make_unique<EmptyReplyService>();
            ASSERT_TRUE(CGlobalContext::Instance().SyncSD("/vorn/plm/services/persistence/127.0.0.1", empty->Base())
                            .Succeeded());
        }
        LogCapture log;
        EXPECT_EQ(InvokeStep(kStep), c.code);
        bool createLogged = false;
        for (const auto& r : log.WithKey("errormsg")) createLogged |= r.function == kCreate;
        EXPECT_EQ(createLogged, c.logged != nullptr);
        if (c.logged) {
            EXPECT_TRUE(log.Has(kCreate, c.logged + KELHrText(c.code)));
        }
        EXPECT_EQ(Query("SELECT count(*) FROM t_object_classification"), (Rows{{"1"}}));
        EXPECT_EQ(Query("SELECT count(*) FROM t_raw_material WHERE cls_id <> 0"), (Rows{{"0"}}));
        EXPECT_EQ(Query("SELECT count(*) FROM u_upgrade_info"), (Rows{{"0"}}));
    }
}

// No 2024 man-hour classification, so no middle table of theirs: the
// raw-material classifications are still made and their data re-pointed,
// and the man-hour links, passed over with a record, are made by a later run
// once the man-hour classifications are migrated.
TEST_F(RawMaterialClassificationTest, WithoutManHourClassificationsTheRestIsDoneAndALaterRunLinksThem)
{
    db.Target().Exec("ALTER TABLE u_manhourclassification RENAME TO manhours_away");
    const Rows links = Query("SELECT * FROM t_ration_classification_to_child ORDER BY 1");
    LogCapture log;
    std::string result;
    ASSERT_EQ(InvokeStep(kStep, &result), 200) << result;
    ExpectRepointed();
    ExpectAuxMaterialLinks();
    EXPECT_EQ(Query("SELECT * FROM t_ration_classification_to_child ORDER BY 1"), links);
    const auto info = log.WithKey("infomsg");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].function, kInvoke);
    EXPECT_EQ(info[0].text, "midTable U_manhourclassification is not exist, the man-hour classification links are "
                            "skipped. fromClass:manhourclassification");
    EXPECT_TRUE(log.WithKey("errormsg").empty());

    db.Target().Exec("ALTER TABLE manhours_away RENAME TO u_manhourclassification");
    ASSERT_EQ(InvokeStep(kStep, &result), 200) << result;
    ExpectManHourLinks();
    ExpectRepointed();
}

// An empty 2024 classification table: nothing at all, not even the man-hour
// links.
TEST_F(RawMaterialClassificationTest, AnEmptyClassificationTableWritesNothing)
{
    db.Legacy().Exec("DELETE FROM t_rawmaterialclassification");
    const auto before = Tables();
    ASSERT_EQ(InvokeStep(kStep), 200);
    EXPECT_EQ(Tables(), before);
    EXPECT_TRUE(services->StandIn().Requests().empty());
}

}  // namespace
