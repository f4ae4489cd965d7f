// The shared list persistence on the product-data fixture's new database: classes
// stored as new objects, links as new links, existing ones updated in the
// members set, records stored as their marker says, and a list that cannot be
// stored whole stores nothing.
#include "ProductDataFixture.h"

#include "PersistEntityList.h"

#include "kel/context.h"
#include "kel/entity.h"
#include "kel/exception.h"
#include "kel/meta.h"
#include "kel/persistence.h"

namespace {

using testsupport::CodeOf;
using testsupport::Rows;

class PersistEntityListTest : public coremovertest::ProductDataFixture {
protected:
    void SetUp() override
    {
        ProductDataFixture::SetUp();
        context.Initialize();
    }

    std::shared_ptr<CEntity> NewPart(const std::string& name)
    {
        auto part = std::make_shared<CEntity>();
        part->SetInternalName("part");
        part->SetStringValue("name", name);
        return part;
    }
    std::shared_ptr<CEntity> Follow(int64_t partId)
    {
        auto link = std::make_shared<CLink>();
        link->SetInternalName("person_to_followable_object");
        link->SetRoleAInternalName("person");
        link->SetRoleAId(11);
        link->SetRoleBInternalName("part");
        link->SetRoleBId(partId);
        return link;
    }

    CHandlerContext context;
};

TEST_F(PersistEntityListTest, StoresClassesAsObjectsAndLinksAsLinks)
{
    CObjectPersistenceMgr persistence(context);
    const std::vector<std::shared_ptr<CEntity>> list{NewPart("spring"), Follow(90), Follow(91)};
    PersistEntityList(persistence, list.begin(), list.end());
    // The new part got its id from the sequence (parts draw from 100).
    EXPECT_EQ(list[0]->GetObjectId(), 100);
    EXPECT_EQ(Query("SELECT object_id, name FROM t_part WHERE name = 'spring'"), (Rows{{"100", "spring"}}));
    EXPECT_EQ(Query("SELECT rolea_object_id, roleb_internal_name, roleb_object_id FROM t_person_to_followable_object "
                    "ORDER BY 3"),
              (Rows{{"11", "part", "90"}, {"11", "part", "91"}}));

    // A range stores only its own records.
    PersistEntityList(persistence, list.begin(), list.begin());
    EXPECT_EQ(Query("SELECT count(*) FROM t_part"), (Rows{{"3"}}));
}

TEST_F(PersistEntityListTest, AListThatCannotBeStoredWholeStoresNothing)
{
    struct Case {
        const char* what;
        std::shared_ptr<CEntity> last;
        int32_t code;
    };
    auto unknown = std::make_shared<CEntity>();
    unknown->SetInternalName("gizmo");
    // A link without its role-B end: the persistence refuses it.
    auto halfLink = std::make_shared<CLink>();
    halfLink->SetInternalName("person_to_followable_object");
    halfLink->SetRoleAInternalName("person");
    halfLink->SetRoleAId(11);
    const Case cases[] = {
        {"an internal name the metadata does not know", unknown, KELCode::MetaClassNotExist},
        {"no record", nullptr, KELCode::GeneralFailure},
        {"a record the persistence refuses", halfLink, KELCode::GeneralFailure},
    };
    CObjectPersistenceMgr persistence(context);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::shared_ptr<CEntity>> list{NewPart("spring"), Follow(90), c.last};
        EXPECT_EQ(CodeOf([&] { PersistEntityList(persistence, list.begin(), list.end()); }), c.code);
        EXPECT_EQ(Query("SELECT count(*) FROM t_part"), (Rows{{"2"}}));
        EXPECT_EQ(Query("SELECT count(*) FROM t_person_to_followable_object"), (Rows{{"0"}}));
    }
}

TEST_F(PersistEntityListTest, UpdatesWriteOnlyTheMembersSetOnExistingObjectsAndLinks)
{
    CObjectPersistenceMgr persistence(context);
    const std::vector<std::shared_ptr<CEntity>> added{Follow(90)};
    PersistEntityList(persistence, added.begin(), added.end());
    const int64_t linkId = added[0]->GetObjectId();

    auto part = std::make_shared<CEntity>();
    part->SetInternalName("part");
    part->SetObjectId(91);
    part->SetStringValue("name", "renamed");
    auto link = std::make_shared<CLink>();
    link->SetInternalName("person_to_followable_object");
    link->SetObjectId(linkId);
    link->SetInt64Value("roleb_object_id", 91);
    UpdateEntityList(persistence, {part, link});

    // The master of 91 and the link's role A stay as they were.
    EXPECT_EQ(Query("SELECT object_id, name, master_object_id FROM t_part ORDER BY 1"),
              (Rows{{"90", "installed", "0"}, {"91", "renamed", "90"}}));
    EXPECT_EQ(Query("SELECT rolea_object_id, roleb_object_id FROM t_person_to_followable_object"), (Rows{{"11", "91"}}));

    // An empty list is an empty batch.
    UpdateEntityList(persistence, {});
}

TEST_F(PersistEntityListTest, AnUpdateThatCannotBeStoredWholeChangesNothing)
{
    auto part = std::make_shared<CEntity>();
    part->SetInternalName("part");
    part->SetObjectId(90);
    part->SetStringValue("name", "renamed");
    auto unknown = std::make_shared<CEntity>();
    unknown->SetInternalName("gizmo");
    unknown->SetObjectId(1);
    CObjectPersistenceMgr persistence(context);
    EXPECT_EQ(CodeOf([&] { UpdateEntityList(persistence, {part, unknown}); }), KELCode::MetaClassNotExist);
    EXPECT_EQ(CodeOf([&] { UpdateEntityList(persistence, {part, nullptr}); }), KELCode::GeneralFailure);
    EXPECT_EQ(Query("SELECT name FROM t_part WHERE object_id = 90"), (Rows{{"installed"}}));
}

// Each record as its marker says, in list order: a link to an object stored
// after it in the same batch, and an update; a record without a marker or
// with an operation that is none stores nothing of the list.
TEST_F(PersistEntityListTest, MarkedRecordsAreStoredAsTheirMarkerSays)
{
    CObjectPersistenceMgr persistence(context);
    auto spring = NewPart("spring");
    spring->SetObjectId(500);
    spring->SetInt32Value(kPersistMarker, PERSIST_NEW_OBJECT);
    auto link = Follow(500);
    link->SetInt32Value(kPersistMarker, PERSIST_NEW_LINK);
    auto renamed = std::make_shared<CEntity>();
    renamed->SetInternalName("part");
    renamed->SetObjectId(91);
    renamed->SetStringValue("name", "renamed");
    renamed->SetInt32Value(kPersistMarker, PERSIST_UPDATE_OBJECT);

    auto unmarked = NewPart("unmarked");
    auto wrong = NewPart("wrong");
    wrong->SetInt32Value(kPersistMarker, 3);
    for (const auto& bad : {unmarked, wrong}) {
        SCOPED_TRACE(bad->GetStringValue("name"));
        EXPECT_NE(CodeOf([&] { PersistMarkedEntityList(persistence, {link, spring, renamed, bad}); }), 0);
        EXPECT_EQ(Query("SELECT count(*) FROM t_part"), (Rows{{"2"}}));
        EXPECT_EQ(Query("SELECT name FROM t_part WHERE object_id = 91"), (Rows{{"variant"}}));
        EXPECT_EQ(Query("SELECT count(*) FROM t_person_to_followable_object"), (Rows{{"0"}}));
    }
    EXPECT_EQ(CodeOf([&] { PersistMarkedEntityList(persistence, {unmarked}); }), KELCode::JsonMemberNotExist);

    PersistMarkedEntityList(persistence, {link, spring, renamed});
    EXPECT_EQ(Query("SELECT object_id, name FROM t_part ORDER BY 1"),
              (Rows{{"90", "installed"}, {"91", "renamed"}, {"500", "spring"}}));
    EXPECT_EQ(Query("SELECT rolea_object_id, roleb_object_id FROM t_person_to_followable_object"), (Rows{{"11", "500"}}));
}

}  // namespace
