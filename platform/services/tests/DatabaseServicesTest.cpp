// The meta and persistence services of the stand-in on a real PostgreSQL
// database, with the platform context's databases behind them (as the server
// engine starts it).
#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/http.h"
#include "kel/json.h"

#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"
#include "testsupport/PlatformServices.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

namespace {

using testsupport::WriteFile;

// This is the released property set the meta service answers before any customer row exists: two
// properties.
const char* const kPropertySet =
    R"({"meta_type":"property_set","internal_name":"part_upgrade_propertyset","display_name":null,"visibility":"public",)"
    R"("properties":["code_material","code_size"],"property_details":[]})";
// A newer row of the same set from the customer layer (larger owner type) wins.
const char* const kCustomerPropertySet =
    R"({"meta_type":"property_set","internal_name":"part_upgrade_propertyset","properties":["code_material","code_size","code_extra"]})";
// Describes the classification class the persistence test stores into. Its three properties are
// the only business columns accepted for it.
const char* const kClassification =
    R"({"meta_type":"class","internal_name":"object_classification","table_name":"t_object_classification",)"
    R"("history_table_name":"","property_sets":["object_base"],"concepts":[],"behaviors":[],"properties":[)"
    R"({"meta_type":"property","internal_name":"name","field":"name","data_type":"string","length":128},)"
    R"({"meta_type":"property","internal_name":"owner_internal_name","field":"owner_internal_name","data_type":"string","length":64},)"
    R"({"meta_type":"property","internal_name":"cls_properties","field":"cls_properties","data_type":"json_object","length":0}]})";
// Describes the link from a classification group (role A) to a classification (role B), with only
// the four role columns as properties.
const char* const kGroupLink =
    R"({"meta_type":"link","internal_name":"object_classification_group_to_classification",)"
    R"("table_name":"t_object_classification_group_to_classification","rolea":"object_classification_group",)"
    R"("roleb":"object_classification","property_sets":["object_base"],"properties":[)"
    R"({"meta_type":"property","internal_name":"rolea_object_id","field":"rolea_object_id","data_type":"int64"},)"
    R"({"meta_type":"property","internal_name":"rolea_internal_name","field":"rolea_internal_name","data_type":"string"},)"
    R"({"meta_type":"property","internal_name":"roleb_object_id","field":"roleb_object_id","data_type":"int64"},)"
    R"({"meta_type":"property","internal_name":"roleb_internal_name","field":"roleb_internal_name","data_type":"string"}]})";

// This is the persistence store route for the classification class, shared by every store request
// below.
const std::string kStore = "/api/persistence/nodes/internal_name/object_classification/func/store";

class DatabaseServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Writes the test keys into the workspace folder before the platform context is created
        // from that folder.
        testsupport::WriteTestKeys(ws.Path());
        // Holds the element files only during SetUp; InstallMetaElements reads them from here into
        // meta_element.
        testsupport::TempDir elements;
        WriteFile(elements / "property_set.part_upgrade_propertyset.json", kPropertySet);
        WriteFile(elements / "class.object_classification.json", kClassification);
        WriteFile(elements / "link.object_classification_group_to_classification.json", kGroupLink);
        // Installs the common fixture elements first, then this test's three elements.
        testsupport::InstallMetaElements(db.Target(), testsupport::MetaElementFixtures());
        testsupport::InstallMetaElements(db.Target(), elements.Path());
        // The sequences start at 1000 and 5000, so the first stored classification gets id 1000
        // and its link 5000, as the tests assert.
        db.Target().Exec(
            "CREATE TABLE t_object_classification (object_id bigint PRIMARY KEY, internal_name varchar(64), "
            "creation_date timestamp, name varchar(128), owner_internal_name varchar(64), cls_properties jsonb);"
            "CREATE TABLE t_object_classification_group_to_classification (object_id bigint PRIMARY KEY, "
            "internal_name varchar(64), creation_date timestamp, rolea_object_id bigint, rolea_internal_name varchar(64), "
            "roleb_object_id bigint, roleb_internal_name varchar(64));"
            "CREATE SEQUENCE seq_id_object_classification START 1000;"
            "CREATE SEQUENCE seq_id_object_classification_group_to_classification START 5000");
        // The platform context is built after the database is ready, and the services after the
        // context.
        platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
        services = std::make_unique<testsupport::PlatformServices>();
    }
    void TearDown() override
    {
        // Releases in the reverse order of SetUp.
        services.reset();
        platform.reset();
    }
    std::string Base() const { return services->Address(); }
    // Takes the server token from the platform context's global context. It is valid only while
    // `platform` exists.
    std::shared_ptr<CJsonObject> Token() const { return CGlobalContext::Instance().GetServerToken(nullptr); }

    testsupport::TempDir ws{"dbservices"};
    testsupport::PgDatabase db;
    std::unique_ptr<testsupport::PlatformContext> platform;
    std::unique_ptr<testsupport::PlatformServices> services;
};

// The store request of a raw-material classification.
CJsonObject StoreRequest(const std::string& name)
{
    // Builds a request with an entity holding name, owner and an empty cls_properties object. The
    // empty object is stored as "{}".
    CJsonObject request;
    auto entity = AllocateObjectValueUniquePtr<CEntity>(request, "entity");
    entity->SetInternalName("object_classification");
    entity->SetStringValue("name", name);
    entity->SetStringValue("owner_internal_name", "raw_material");
    AllocateObjectValueUniquePtr(*entity, "cls_properties");
    auto links = AllocateObjectValueUniquePtr(request, "links");
    auto link = AllocateObjectValueUniquePtr<CLink>(*links, "object_classification_group_to_classification");
    link->SetInternalName("object_classification_group_to_classification");
    // Only role A of the link is set. The store fills role B from the stored entity, which shows
    // up as 1000/object_classification in the link table.
    link->SetRoleAId(0);
    link->SetRoleAInternalName("object_classification_group");
    return request;
}

}  // namespace

TEST_F(DatabaseServicesTest, MetaServiceAnswersReleasedPropertySets)
{
    std::string address;
    // The meta service's address comes from the platform context's discovery, not from the
    // fixture's own Base().
    ASSERT_TRUE(CGlobalContext::Instance().GetSDInterface()->Discover("meta", "", "", address).Succeeded());
    CJsonObject reply;
    ASSERT_TRUE(CHttpRequest::Get(address, "/api/meta/property_sets/internal_name/part_upgrade_propertyset", Token(), reply)
                    .Succeeded());
    EXPECT_EQ(reply.GetStringArrayValue("properties"), (std::vector<std::string>{"code_material", "code_size"}));

    // Adds a released row for the same set with owner type 2 and three properties, plus a draft
    // row for another set.
    db.Target().Exec(
        std::string("INSERT INTO meta_element (State, owner_type, meta_type, internal_name, meta) VALUES "
                    "('release', 2, 'property_set', 'part_upgrade_propertyset', '") +
        kCustomerPropertySet + "'), ('draft', 3, 'property_set', 'doc_upgrade_propertyset', '{}')");
    // The name is spelled with capitals here, and the lookup is still expected to find the set.
    ASSERT_TRUE(CHttpRequest::Get(address, "/api/meta/property_sets/internal_name/PART_upgrade_propertyset", Token(), reply)
                    .Succeeded());
    // Three properties means the owner-type-2 row is answered, not the two-property original.
    EXPECT_EQ(reply.GetStringArrayValue("properties").size(), 3u);
    // A set that is not released is not there.
    EXPECT_EQ(CHttpRequest::Get(address, "/api/meta/property_sets/internal_name/doc_upgrade_propertyset", Token(), reply)
                  .GetErrorCode(),
              static_cast<int32_t>(0xA4C0004F));
}

TEST_F(DatabaseServicesTest, PersistenceStoresTheClassificationAndItsGroupLink)
{
    std::string address;
    ASSERT_TRUE(CGlobalContext::Instance().GetSDInterface()->Discover("persistence", "", "", address).Succeeded());
    CJsonObject reply;
    ASSERT_TRUE(CHttpRequest::Post(address, kStore, Token(), StoreRequest("钢材"), reply).Succeeded());
    auto stored = GetJsonObject<CEntity>(reply, "entity");
    // The id 1000 comes from the start of seq_id_object_classification.
    EXPECT_EQ(stored->GetObjectIdString(), "1000");
    EXPECT_EQ(stored->GetStringValue("name"), "钢材");
    EXPECT_EQ(db.Target().Query("SELECT object_id, internal_name, name, owner_internal_name, cls_properties::text "
                                "FROM t_object_classification"),
              (testsupport::Rows{{"1000", "object_classification", "钢材", "raw_material", "{}"}}));
    EXPECT_EQ(db.Target().Query("SELECT object_id, internal_name, rolea_object_id, rolea_internal_name, roleb_object_id, "
                                "roleb_internal_name FROM t_object_classification_group_to_classification"),
              (testsupport::Rows{{"5000", "object_classification_group_to_classification", "0",
                                  "object_classification_group", "1000", "object_classification"}}));

    // A request the class cannot hold stores nothing, not even a part of it.
    CJsonObject bad = StoreRequest("铝材");
    auto entity = GetSharedJsonObject(bad, "entity");
    // "colour" is not among the class's properties, so the store must refuse the request with a
    // message naming both.
    entity->SetStringValue("colour", "red");
    std::string text;
    CKELStatus s = CHttpRequest::Post(address, kStore, Token(), bad, reply);
    EXPECT_NE(s.GetErrorMessage().find("[colour] is not a property of [object_classification]"), std::string::npos)
        << s.GetErrorMessage();
    CJsonObject badLink = StoreRequest("铜材");
    auto link = GetSharedJsonObject(*GetSharedJsonObject(badLink, "links"), "object_classification_group_to_classification");
    // "weight" is not a property of the link, so the whole request fails even though the entity is
    // valid.
    link->SetStringValue("weight", "1");
    EXPECT_TRUE(CHttpRequest::Post(address, kStore, Token(), badLink, reply).Failed());
    // An unknown class gives the same error code as the unreleased property set in the meta test.
    EXPECT_EQ(CHttpRequest::Post(address, "/api/persistence/nodes/internal_name/no_such_class/func/store", Token(),
                                 StoreRequest("x"), reply)
                  .GetErrorCode(),
              static_cast<int32_t>(0xA4C0004F));
    // Still one row in each table after the three refused requests: a store writes all of a
    // request or none of it.
    EXPECT_EQ(db.Target().Scalar("SELECT count(*) FROM t_object_classification"), "1");
    EXPECT_EQ(db.Target().Scalar("SELECT count(*) FROM t_object_classification_group_to_classification"), "1");
}

// As a program of its own the stand-in runs without the server engine: each
// store reads the configuration database's released elements and writes with
// the platform's persistence on a connection of its own.
TEST_F(DatabaseServicesTest, PersistenceOutsideTheEngineStoresWithTheConfigurationDatabasesElements)
{
    services.reset();
    platform.reset();
    ASSERT_FALSE(CGlobalContext::Instance().IsInitialized());
    auto manager = std::make_shared<CDatabaseMgr>();
    const std::string target = db.TargetConnectionString();
    platformservices::Settings settings;
    settings.storeFolder = (ws / "store").string();
    // Each call opens a new connection to the test database. The business database shares this
    // factory, so both point at the same database.
    settings.configDatabase = [manager, target] { return manager->CreateConnection(target, "PostgreSQL"); };
    settings.businessDatabase = settings.configDatabase;
    platformservices::ServicesStandIn standIn(settings);
    // Port 0 lets the system pick a free port; BaseAddress then reports it.
    standIn.Start("127.0.0.1", 0);
    auto token = std::make_shared<CJsonObject>();
    // Without a global context there is no server token to fetch, so one is built by hand.
    token->SetStringValue("X-VORN-ServerAuth", "signed-server-token");

    CJsonObject reply;
    ASSERT_TRUE(CHttpRequest::Post(standIn.BaseAddress(), kStore, token, StoreRequest("钢材"), reply).Succeeded());
    EXPECT_EQ(GetJsonObject<CEntity>(reply, "entity")->GetObjectIdString(), "1000");
    EXPECT_EQ(GetJsonObject<CLink>(*GetJsonObject(reply, "links"), "object_classification_group_to_classification")
                  ->GetObjectIdString(),
              "5000");
    // The join shows the link's role B points at the stored classification's id.
    EXPECT_EQ(db.Target().Query("SELECT l.roleb_object_id, c.name FROM t_object_classification c "
                                "JOIN t_object_classification_group_to_classification l ON l.roleb_object_id = c.object_id"),
              (testsupport::Rows{{"1000", "钢材"}}));
}
