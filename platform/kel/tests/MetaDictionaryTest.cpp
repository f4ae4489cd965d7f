#include "kel/meta.h"

#include <gtest/gtest.h>

namespace {

std::vector<CMetaDictionary::Row> ModelRows()
{
    return {
        {"property_set", "object_base", 0,
         R"({"meta_type":"property_set","internal_name":"object_base","properties":["object_id","internal_name"],
             "property_details":[{"meta_type":"property","internal_name":"object_id","field":"object_id","data_type":"primary_key"},
                                 {"meta_type":"property","internal_name":"internal_name","field":"internal_name","data_type":"meta_internal_name"}]})"},
        {"property_set", "named", 0, R"({"meta_type":"property_set","internal_name":"named","properties":["name"],"property_details":null})"},
        {"property", "name", 0, R"({"meta_type":"property","internal_name":"name","field":"name_col","data_type":"string","length":128})"},
        {"concept", "auditable", 0,
         R"({"meta_type":"concept","internal_name":"auditable","behaviors":["audit"],"property_sets":[],
             "properties":[{"internal_name":"creator","field":"creator","data_type":"string"}]})"},
        // Two rows of one class: the larger owner type wins.
        {"class", "person", 0, R"({"meta_type":"class","internal_name":"person","table_name":"old_person"})"},
        {"class", "person", 2,
         R"({"meta_type":"class","internal_name":"person","Table_Name":"plm_person","history_table_name":"plm_person_h",
             "behaviors":["lock"],"concepts":["auditable"],"property_sets":["object_base","named"],
             "properties":[{"internal_name":"person_type","field":"person_type","data_type":"lookup","ref_lookup":"person_type"},
                           {"internal_name":"NAME","field":"dup","data_type":"string"}]})"},
        {"lookup", "person_type", 0,
         R"({"meta_type":"lookup","internal_name":"person_type","items":[{"internal_name":"user"},{"internal_name":"system"}]})"},
        {"link", "person_to_group", 0,
         R"({"meta_type":"link","internal_name":"person_to_group","table_name":"plm_person_group","rolea":"person","roleb":"group",
             "property_sets":["object_base"]})"},
    };
}

}  // namespace

TEST(MetaDictionary, ClassesCollectTheirPropertiesFromConceptsSetsAndThemselves)
{
    CMetaDictionary dict;
    dict.LoadRows(ModelRows());

    auto person = dict.QueryClass("PERSON");
    EXPECT_EQ(person->GetTableName(), "plm_person");  // owner type 2 wins; keys match without case
    EXPECT_EQ(person->GetHistoryTableName(), "plm_person_h");
    std::vector<std::string> names;
    for (const auto& p : person->GetProperties()) names.push_back(p->GetInternalName() + ":" + p->GetField());
    EXPECT_EQ(names, (std::vector<std::string>{"creator:creator", "object_id:object_id", "internal_name:internal_name",
                                               "name:name_col", "person_type:person_type"}));
    EXPECT_EQ(person->FindProperty("Person_Type")->GetType(), "lookup");
    EXPECT_EQ(person->FindProperty("missing"), nullptr);

    auto fields = dict.GetTableFieldDict(dict.QueryTableDescriptor("person"));
    ASSERT_EQ(fields.count("name"), 1u);
    EXPECT_EQ(fields.at("name")->GetField(), "name_col");

    EXPECT_TRUE(dict.QueryIsSupportBehaviorOfElement("person", "AUDIT"));  // from the concept
    EXPECT_TRUE(dict.QueryIsSupportBehaviorOfElement("person", "lock"));
    EXPECT_FALSE(dict.QueryIsSupportBehaviorOfElement("person", "revise"));
    bool has = false;
    EXPECT_FALSE(dict.QueryConceptOfElement("person", "auditable", has).Failed());
    EXPECT_TRUE(has);
    EXPECT_TRUE(dict.QueryConceptOfElement("nobody", "auditable", has).Failed());
    ASSERT_EQ(dict.QueryClassesOfConcept("Auditable").size(), 1u);

    EXPECT_EQ(dict.QueryLookupItems("person_type"), (std::vector<std::string>{"user", "system"}));
    ASSERT_NE(dict.QueryElement("person_type"), nullptr);
    EXPECT_EQ(dict.QueryElement("person")->kind, MetaKindClass);
    EXPECT_EQ(dict.QueryElement("unknown"), nullptr);
}

TEST(MetaDictionary, LinksAndUnknownNames)
{
    CMetaDictionary dict;
    dict.LoadRows(ModelRows());
    auto link = dict.QueryLink("person_to_group");
    EXPECT_EQ(link->GetRoleA(), "person");
    EXPECT_EQ(link->GetRoleB(), "group");
    EXPECT_EQ(dict.QueryClass("person_to_group")->GetTableName(), "plm_person_group");  // a link is a class too

    for (auto call : {+[](CMetaDictionary& d) { d.QueryClass("nothing"); }, +[](CMetaDictionary& d) { d.QueryLink("person"); },
                      +[](CMetaDictionary& d) { d.QueryTableDescriptor("nothing"); }}) {
        try {
            call(dict);
            ADD_FAILURE() << "no exception";
        } catch (const CKELException& e) {
            EXPECT_EQ(e.GetCode(), KELCode::MetaNotFound);
        }
    }
}

TEST(MetaDictionary, AMalformedDocumentFailsTheLoadAndKeepsTheEarlierContent)
{
    CMetaDictionary dict;
    dict.LoadRows(ModelRows());
    auto rows = ModelRows();
    rows.push_back({"class", "broken", 0, "{not json"});
    try {
        dict.LoadRows(rows);
        FAIL() << "no exception";
    } catch (const CKELException& e) {
        EXPECT_EQ(e.GetCode(), KELCode::MetaCorrupt);
        EXPECT_NE(std::string(e.what()).find("broken"), std::string::npos);
    }
    EXPECT_EQ(dict.QueryClass("person")->GetTableName(), "plm_person");
}
