// The data migrator's preparation on PostgreSQL in the installation's shape:
// property lists from the own, parent and behaviour files, their completion
// from both models, the checks and their errors, and the decision whether an
// element still has to be migrated.
#include "testsupport/MappingFixture.h"

#include "UpgradeDataMgr2024.h"

#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/json.h"
#include "kel/meta.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>

namespace {

using testsupport::CodeOf;
using testsupport::LogCapture;
using List = CUpgradeDataMgr2024::PropertyList;

// Opens the protected readers of mapping files.
class CProbeDataMgr2024 : public CUpgradeDataMgr2024 {
public:
    using CUpgradeDataMgr2024::CUpgradeDataMgr2024;
    using CUpgradeDataMgr2024::ReadZeroRoleAClassMapping;
};

// Every output of LoadPropertiesByConfig, with marks that show what was set.
struct ClassOutputs {
    bool needUpgrade = true;
    std::string middleTable = "-";
    List properties;
    bool updateCreator = false, keepId = false, ignoreSameId = false;
    std::string dbName = "-", dbUser = "-", personTable = "-", fromClass = "-", fromTable = "-", toClass = "-",
                toTable = "-";
};

struct LinkOutputs {
    bool needUpgrade = true;
    std::string middleTable = "-";
    List properties;
    bool updateCreator = true, keepId = true, roleReverse = false;
    std::vector<std::string> roleA{"-"}, roleB{"-"};
    std::string dbName = "-", dbUser = "-", personTable = "-", fromLink = "-", fromTable = "-", toLink = "-",
                toTable = "-";
};

std::vector<std::string> Targets(const List& list)
{
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item->GetStringValue("to_property"));
    return out;
}

class UpgradeDataMgr2024Test : public coremovertest::MappingFixture {
protected:
    void SetUp() override
    {
        MappingFixture::SetUp();
        db.Legacy().Exec("CREATE TABLE t_part (obj_id int, status int)");
        db.Legacy().Exec("INSERT INTO t_part VALUES (1, 0), (2, 1), (3, 1)");
        db.Legacy().Exec("CREATE TABLE t_bom (obj_id int)");
        db.Legacy().Exec("INSERT INTO t_bom VALUES (10), (11)");
        InitializeContexts(handler, state);
    }

    ClassOutputs LoadClass(const std::string& file, const std::string& where = "")
    {
        ClassOutputs o;
        mgr.LoadPropertiesByConfig(VersionFile(file), where, o.needUpgrade, o.middleTable, o.properties, o.updateCreator,
                                   o.keepId, o.ignoreSameId, o.dbName, o.dbUser, o.personTable, o.fromClass,
                                   o.fromTable, o.toClass, o.toTable);
        return o;
    }

    LinkOutputs LoadLink(const std::string& file)
    {
        LinkOutputs o;
        mgr.LoadPropertiesByLinkConfig(VersionFile(file), "", o.needUpgrade, o.middleTable, o.properties,
                                       o.updateCreator, o.keepId, o.roleReverse, o.roleA, o.roleB, o.dbName, o.dbUser,
                                       o.personTable, o.fromLink, o.fromTable, o.toLink, o.toTable);
        return o;
    }

    // Rewrites one mapping file of the version folder through a change of its JSON.
    void EditFile(const std::string& relative, const std::function<void(nlohmann::ordered_json&)>& edit)
    {
        auto doc = nlohmann::ordered_json::parse(testsupport::ReadFile(Version() / relative));
        edit(doc);
        testsupport::WriteFile(Version() / relative, doc.dump());
    }

    std::shared_ptr<CMetaDictionary2024> Meta() { return CMetaMgr2024::Instance().LoadClientMeta(state); }

    CHandlerContext handler;
    CMigrationState state;
    CProbeDataMgr2024 mgr{handler, state};
};

TEST_F(UpgradeDataMgr2024Test, ClassListIsOwnThenParentThenBehaviourItemsCompletedFromBothModels)
{
    LogCapture log;
    ClassOutputs o = LoadClass("data/class/part.json");
    ASSERT_TRUE(o.needUpgrade);

    // Own items in file order; then Item's "name" and "extra" ("code" is there
    // as "CODE"); then VersionBehavior's and BaseBehavior's new targets, in the
    // order the 2024 model lists the behaviours. "extra" has no column in the
    // new class while Item has the 2024 property: dropped with a record.
    EXPECT_EQ(Targets(o.properties), (std::vector<std::string>{"quantity", "status", "CODE", "class_name", "name",
                                                                "revision", "is_latest", "creator", "lastmodifier"}));
    EXPECT_TRUE(log.Has("CUpgradeDataMgr2024::ConvertProperties",
                        "source properyt not exist.class:part property:extra<hr=0xA4C00055>"));
    EXPECT_EQ(log.WithKey("errormsg").size(), 1u);

    struct Expect {
        std::string member;
        std::optional<std::string> value;  // nullopt: absent
    };
    const std::map<std::string, std::vector<Expect>> members = {
        // Not a lookup property: the file's class id stays.
        {"quantity", {{"from_field", "QUANTITY"}, {"from_property_type", "int32"}, {"lookup_class_id", "7"},
                      {"to_field", "qty"}, {"to_property_type", "int32"}, {"default_value", "1"}}},
        // A lookup property: the 2024 lookup's class id replaces the file's; an
        // empty new default is still filled in.
        {"status", {{"from_field", "STATUS"}, {"from_property_type", "lookup"}, {"lookup_class_id", "3001"},
                    {"to_field", "status"}, {"to_property_type", "string"}, {"default_value", ""}}},
        // Reads no 2024 property.
        {"CODE", {{"from_field", std::nullopt}, {"from_property_type", std::nullopt}, {"to_field", "part_code"},
                  {"to_property_type", "string"}}},
        {"class_name", {{"from_field", std::nullopt}, {"to_field", "class_name"}, {"to_property_type", "meta_internal_name"}}},
        // The file's default stays.
        {"name", {{"from_field", "NAME"}, {"from_property_type", "string"}, {"default_value", "kept"}}},
        {"is_latest", {{"from_field", "IS_LATEST"}, {"from_property_type", "boolean"}, {"to_property_type", "boolean"},
                       {"default_value", "$false"}}},
        {"creator", {{"from_field", "CREATOR"}, {"from_property_type", "int64"}, {"to_field", "creator"}}},
        // The new property's default fills an item without one, also when empty.
        {"lastmodifier", {{"from_field", "MODIFIER"}, {"to_field", "lastmodifier"}, {"default_value", ""}}},
    };
    for (const auto& item : o.properties) {
        const auto it = members.find(item->GetStringValue("to_property"));
        if (it == members.end()) continue;
        for (const Expect& e : it->second) {
            SCOPED_TRACE(it->first + "." + e.member);
            ASSERT_EQ(item->IsExist(e.member), e.value.has_value());
            if (e.value) {
                EXPECT_EQ(item->GetStringValue(e.member), *e.value);
            }
        }
    }

    EXPECT_EQ(o.middleTable, "U_Part");
    EXPECT_EQ(o.fromClass, "Part");
    EXPECT_EQ(o.fromTable, "T_PART");
    EXPECT_EQ(o.toClass, "part");
    EXPECT_EQ(o.toTable, "plm_part");
    EXPECT_EQ(o.personTable, "plm_person");
    EXPECT_EQ(o.dbName, db.Name());
    EXPECT_EQ(o.dbUser, db.LegacyUser());
    EXPECT_TRUE(o.updateCreator);  // "part" has manageable_behavior, Part has BaseBehavior (from Item)
    EXPECT_TRUE(o.keepId);         // absent: true
    EXPECT_TRUE(o.ignoreSameId);
}

TEST_F(UpgradeDataMgr2024Test, FlagsFollowTheFileAndTheModels)
{
    EditFile("data/class/part.json", [](auto& doc) { doc["keep_id"] = false; });
    ClassOutputs o = LoadClass("data/class/part.json");
    EXPECT_FALSE(o.keepId);
    EXPECT_FALSE(o.ignoreSameId);  // read only when the ids are kept

    // Item's new class has no manageable behaviour; Item's items stand alone.
    db.Legacy().Exec("CREATE TABLE t_item (obj_id int)");
    db.Legacy().Exec("INSERT INTO t_item VALUES (1)");
    EditFile("basedata/class/item.json", [](auto& doc) { doc["properties"].erase(2); });  // "extra"
    o = LoadClass("basedata/class/item.json");
    ASSERT_TRUE(o.needUpgrade);
    EXPECT_EQ(Targets(o.properties), (std::vector<std::string>{"code", "name"}));
    EXPECT_FALSE(o.updateCreator);
    EXPECT_TRUE(o.keepId);
    EXPECT_FALSE(o.ignoreSameId);  // absent: false
}

TEST_F(UpgradeDataMgr2024Test, MissingPropertiesThrowTheirCodeAfterTheirRecord)
{
    struct Case {
        const char* label;
        nlohmann::ordered_json item;
        std::string text;
    };
    const Case cases[] = {
        {"a 2024 property the class lacks", {{"from_property", "NoSuch"}, {"to_property", "code"}, {"conversion_method", "none"}},
         "source properyt not exist.class:Part property:NoSuch"},
        {"a fixed value for a column the new class lacks",
         {{"to_property", "No_Such"}, {"conversion_method", "fixed_value"}, {"fixed_value", "1"}},
         "source properyt not exist.class:part property:no_such"},
        // Quantity is Part's own: the parent class does not have it.
        {"a target missing for a column of the class itself",
         {{"from_property", "Quantity"}, {"to_property", "amount"}, {"conversion_method", "none"}},
         "source properyt not exist.class:part property:amount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EditFile("data/class/part.json", [&](auto& doc) { doc["properties"][0] = c.item; });
        LogCapture log;
        std::string text;
        EXPECT_EQ(CodeOf([&] { LoadClass("data/class/part.json"); }, &text), CoreMoverCode::PropertyNotExist);
        EXPECT_EQ(text, c.text + "<hr=0xA4C00055>");
        EXPECT_TRUE(log.Has("CUpgradeDataMgr2024::ConvertProperties", c.text + "<hr=0xA4C00055>"));
    }
}

TEST_F(UpgradeDataMgr2024Test, NothingIsPreparedWhenNoRowIsLeftToMigrate)
{
    // No 2024 row matches: only the names read before the count are set.
    ClassOutputs o = LoadClass("data/class/part.json", "WHERE obj_id > 100");
    EXPECT_FALSE(o.needUpgrade);
    EXPECT_EQ(o.fromClass, "Part");
    EXPECT_EQ(o.dbUser, db.LegacyUser());
    EXPECT_EQ(o.middleTable, "-");
    EXPECT_EQ(o.toClass, "-");
    EXPECT_EQ(o.personTable, "-");
    EXPECT_TRUE(o.properties.empty());

    // A middle table with rows marks the class as migrated; differing counts
    // are reported. An empty one does not count.
    struct Case {
        const char* label;
        std::string rows;  // inserted into U_Part
        std::string where;
        bool needUpgrade;
        std::string info;  // the expected "infomsg" text, empty for none
    };
    const Case cases[] = {
        {"empty middle table", "", "", true, ""},
        {"fewer rows than the 2024 table", "(1, 1001, 'part', 1)", "", false,
         "tableDataCount != middleDataCount. fromClass:Part tableDataCount=3 middleDataCount=1"},
        {"as many rows as the counted 2024 rows", "(1, 1001, 'part', 1), (2, 1001, 'part', 2)", "WHERE status = 1", false, ""},
    };
    db.Target().Exec("CREATE TABLE u_part (source_object_id int, source_class_id int, internal_name varchar(56), object_id bigint)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        db.Target().Exec("DELETE FROM u_part");
        if (!c.rows.empty()) db.Target().Exec("INSERT INTO u_part VALUES " + c.rows);
        LogCapture log;
        o = LoadClass("data/class/part.json", c.where);
        EXPECT_EQ(o.needUpgrade, c.needUpgrade);
        EXPECT_EQ(o.middleTable, "U_Part");
        EXPECT_EQ(o.properties.empty(), !c.needUpgrade);
        const auto info = log.WithKey("infomsg");
        ASSERT_EQ(info.size(), c.info.empty() ? 0u : 1u);
        if (!c.info.empty()) {
            EXPECT_EQ(info[0].text, c.info);
            EXPECT_EQ(info[0].function, "CUpgradeDataMgr2024::LoadPropertiesByConfig");
            EXPECT_EQ(info[0].level, KELLogLevel::Info);
        }
    }
}

TEST_F(UpgradeDataMgr2024Test, LinkListTakesOnlyTheBehavioursItsNewLinkSupports)
{
    LinkOutputs o = LoadLink("data/link/bom.json");
    ASSERT_TRUE(o.needUpgrade);
    // BOMLink has BaseBehavior, whose items apply only to elements with the concept
    // "is_manageable": the new link "bom" has none.
    EXPECT_EQ(Targets(o.properties), (std::vector<std::string>{"quantity", "find_number"}));
    EXPECT_EQ(o.properties[0]->GetStringValue("from_field"), "QUANTITY");
    EXPECT_EQ(o.properties[1]->GetStringValue("to_property_type"), "int32");
    EXPECT_EQ(o.roleA, (std::vector<std::string>{"Part", "product"}));  // the class, then its listed sub-classes
    EXPECT_EQ(o.roleB, (std::vector<std::string>{"Part", "product"}));
    EXPECT_TRUE(o.roleReverse);
    EXPECT_FALSE(o.keepId);
    EXPECT_FALSE(o.updateCreator);
    EXPECT_EQ(o.middleTable, "U_BOMLink");
    EXPECT_EQ(o.fromLink, "BOMLink");
    EXPECT_EQ(o.fromTable, "T_BOM");
    EXPECT_EQ(o.toLink, "bom");
    EXPECT_EQ(o.toTable, "plm_bom");
    EXPECT_EQ(o.personTable, "plm_person");

    // A link has no parent: a target the new link lacks always throws.
    EditFile("data/link/bom.json", [](auto& doc) { doc["properties"][0]["to_property"] = "weight"; });
    EXPECT_EQ(CodeOf([&] { LoadLink("data/link/bom.json"); }), CoreMoverCode::PropertyNotExist);
}

TEST_F(UpgradeDataMgr2024Test, BehaviourItemsApplyWhenTheirFileExistsAndTheConceptAllows)
{
    testsupport::WriteFile(Version() / "behavior/statecontrol.json", R"({"properties": []})");
    testsupport::WriteFile(Version() / "behavior/disablesnapshot.json", R"({"properties": []})");
    struct Case {
        const char* behavior;
        const char* element;
        bool applies;
    };
    const Case cases[] = {
        {"BaseBehavior", "part", true},         // "part" has "is_manageable"
        {"BaseBehavior", "bom", false},
        {"VersionBehavior", "bom", true},       // bound to no concept
        {"StateControl", "part", false},        // "part" lacks "support_state_management"
        {"disablesnapshot", "bom", true},
        {"FileBehavior", "part", false},        // no file
        {"../behavior/basebehavior", "part", false},  // no file name of the folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.behavior) + " " + c.element);
        EXPECT_EQ(mgr.SupportBehaviorProperty("X", c.element, c.behavior), c.applies);
    }
    // A concept question about an element the new model does not know fails.
    EXPECT_EQ(CodeOf([&] { mgr.SupportBehaviorProperty("X", "no_such", "BaseBehavior"); }), KELCode::MetaClassNotExist);
}

TEST_F(UpgradeDataMgr2024Test, ParentFileIsSearchedInBaseDataThenDataThenOtherFolders)
{
    const auto meta = Meta();
    auto parentTargets = [&](const std::string& cls) {
        List list;
        mgr.GetParentClassProperties(meta, cls, list);
        return Targets(list);
    };
    using V = std::vector<std::string>;
    auto write = [&](const std::string& relative, const std::string& target) {
        testsupport::WriteFile(Version() / relative,
                               R"({"properties": [{"from_property": "FileName", "to_property": ")" + target +
                                   R"(", "conversion_method": "none"}]})");
    };
    // DocFile's parent FileObject: only "vault" has its file so far; "zz" comes
    // later in the listing.
    write("zz/class/fileobject.json", "from_zz");
    EXPECT_EQ(parentTargets("DocFile"), (V{"file_name", "vault", "virtual_disk", "path", "file_type", "compressflag"}));
    write("data/class/fileobject.json", "from_data");
    EXPECT_EQ(parentTargets("DocFile"), (V{"from_data"}));
    write("basedata/class/fileobject.json", "from_basedata");
    EXPECT_EQ(parentTargets("DocFile"), (V{"from_basedata"}));

    // Items whose target the list holds already (any letter case) are not added.
    List list;
    mgr.GetBehaviorProperties(meta, "VersionBehavior", list);
    mgr.GetParentClassProperties(meta, "Part", list);
    EXPECT_EQ(Targets(list), (V{"revision", "is_latest", "NAME", "code", "extra"}));

    // A class without a parent reads nothing; a parent without a file is reported only.
    EXPECT_TRUE(parentTargets("Item").empty());
    std::filesystem::remove(Version() / "basedata/class/item.json");
    LogCapture log;
    EXPECT_TRUE(parentTargets("Part").empty());
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].text, "Part parent class<Item> config not found.");
    EXPECT_EQ(log.Records()[0].function, "CUpgradeDataMgr2024::GetParentClassProperties");
    EXPECT_EQ(log.Records()[0].key, "errormsg");
}

TEST_F(UpgradeDataMgr2024Test, ZeroRoleAClassMappingKeepsTheFirstEntryOfAClass)
{
    struct Case {
        const char* label;
        std::string file;
        std::map<std::string, std::string> expected;
        int32_t code;
    };
    const Case cases[] = {
        {"the link file", testsupport::ReadFile(Version() / "data/link/bom.json"), {{"item", "item"}, {"part", "part"}}, 0},
        {"absent", "{}", {}, 0},
        {"null", R"({"zero_roleaid_class_mapping": null})", {}, 0},
        {"no array", R"({"zero_roleaid_class_mapping": {"from_class": "Part"}})", {}, 0},
        {"an element that is no object", R"({"zero_roleaid_class_mapping": [1]})", {}, KELCode::JsonMemberTypeMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CJsonObject config;
        config.CreateFrom(c.file);
        std::map<std::string, std::string> mapping;
        EXPECT_EQ(CodeOf([&] { mapping = CProbeDataMgr2024::ReadZeroRoleAClassMapping(config); }), c.code);
        EXPECT_EQ(mapping, c.expected);
    }
}

}  // namespace
