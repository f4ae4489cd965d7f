// The new model's metadata dictionary: the reading of the stored documents
// (from rows given directly) and the look-ups against a configuration
// database seeded with the sample installation's released elements.
#include "kel/database.h"
#include "kel/meta.h"

#include "testsupport/KelTest.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::CodeOf;

// Builds the rows LoadRows reads. Each row is the meta type, the internal name, an owner type and
// the stored JSON document. The set covers the cases the first test checks: a property set with
// inline details and one whose details are null, a concept that adds a property and a behaviour,
// two "person" rows with owner types 0 and 2, a lookup document followed by a NUL byte, and a
// link. The rows are returned by value, so each caller can append to its own copy.
std::vector<CMetaDictionary::Row> ModelRows()
{
    return {
        {"property_set", "object_base", 0,
         R"({"meta_type":"property_set","internal_name":"object_base","properties":["object_id","internal_name"],
             "property_details":[{"meta_type":"property","internal_name":"object_id","field":"object_id","data_type":"primary_key"},
                                 {"meta_type":"property","internal_name":"internal_name","field":"internal_name","data_type":"meta_internal_name"}]})"},
        // No details: the listed names resolve through the property elements.
        {"property_set", "named", 0, R"({"meta_type":"property_set","internal_name":"named","properties":["name"],"property_details":null})"},
        {"property", "name", 0, R"({"meta_type":"property","internal_name":"name","field":"name_col","data_type":"string","length":128})"},
        {"property_set", "trace", 0,
         R"({"meta_type":"property_set","internal_name":"trace","property_details":[{"internal_name":"snapshot_note","data_type":"string"}]})"},
        {"concept", "auditable", 0,
         R"({"meta_type":"concept","internal_name":"auditable","behaviors":["audit"],"property_sets":[],
             "properties":[{"internal_name":"creator","field":"creator","data_type":"string"}]})"},
        // Two rows of one class: the larger owner type wins.
        {"class", "person", 0, R"({"meta_type":"class","internal_name":"person","table_name":"old_person"})"},
        {"class", "person", 2,
         R"({"meta_type":"class","internal_name":"person","Table_Name":"plm_person","history_table_name":"plm_person_h",
             "behaviors":["lock"],"concepts":["auditable"],"property_sets":["object_base","named"],
             "history_property_sets":["object_base","trace"],
             "properties":[{"internal_name":"person_type","field":"person_type","data_type":"lookup","ref_lookup":"person_type"},
                           {"internal_name":"NAME","field":"dup","data_type":"string"}],
             "lookups":[{"internal_name":"local_kind","items":[{"internal_name":"a"}]}]})"},
        // A stored document may carry NUL bytes after its end.
        {"lookup", "person_type", 0,
         std::string(R"({"meta_type":"lookup","internal_name":"person_type","items":[{"internal_name":"user"},{"internal_name":"system"}]})") +
             std::string(1, '\0')},
        {"link", "person_to_group", 0,
         R"({"meta_type":"link","internal_name":"person_to_group","table_name":"plm_person_group","rolea":"member_of","roleb":"group_of",
             "property_sets":["object_base"]})"},
    };
}

// Joins with a bare comma and no spaces. An empty vector gives "" and a single name gives just
// that name. The expected strings in the case table below are written in this form.
std::string Join(const std::vector<std::string>& names)
{
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ",") + n;
    return out;
}

// The same comma join as Join, over the classes' internal names in the order the dictionary
// returned them. An expected value such as "document,part" therefore checks that order as well.
std::string Names(const std::vector<std::shared_ptr<CMetaClass>>& classes)
{
    std::string out;
    for (const auto& c : classes) out += (out.empty() ? "" : ",") + c->GetInternalName();
    return out;
}

}  // namespace

// No database is involved here: the dictionary is built only from ModelRows, so every answer below
// comes from how the documents are merged.
TEST(MetaDictionary, DocumentsAreReadByTheElementModelsRules)
{
    CMetaDictionary dict;
    dict.LoadRows(ModelRows());

    auto person = dict.QueryClass("PERSON");
    EXPECT_EQ(person->GetTableName(), "plm_person");  // owner type 2 wins; keys match without case
    EXPECT_EQ(person->GetHistoryTableName(), "plm_person_h");
    EXPECT_EQ(person->GetOwnerType(), 2);
    // Each entry is "internal name:field", so one vector compare checks both order and column
    // mapping. "name:name_col" shows that the "named" set, whose details are null, took its field
    // from the "name" property element.
    std::vector<std::string> names;
    for (const auto& p : person->GetProperties()) names.push_back(p->GetInternalName() + ":" + p->GetField());
    // Concepts, then property sets, then the class's own; the later "NAME" is dropped.
    EXPECT_EQ(names, (std::vector<std::string>{"creator:creator", "object_id:object_id", "internal_name:internal_name",
                                               "name:name_col", "person_type:person_type"}));
    // History properties come only from history_property_sets: object_base gives object_id and
    // internal_name, and trace gives snapshot_note. Neither the concept's "creator" nor the
    // class's own properties appear in this list.
    names.clear();
    for (const auto& p : person->GetHistoryProperties()) names.push_back(p->GetInternalName());
    EXPECT_EQ(names, (std::vector<std::string>{"object_id", "internal_name", "snapshot_note"}));
    // The link's only property set is object_base, and it holds two properties, so the count is 2.
    EXPECT_EQ(dict.QueryClass("person_to_group")->GetHistoryProperties().size(), 2u);  // none named: the current ones
    // FindProperty matches names without regard to case. For an unknown name it returns nullptr
    // rather than throwing, as the check on "missing" shows.
    EXPECT_EQ(person->FindProperty("Person_Type")->GetType(), "lookup");
    EXPECT_TRUE(person->FindProperty("person_type")->IsLookupProperty());
    EXPECT_EQ(person->FindProperty("missing"), nullptr);
    // The class's own behaviour "lock" comes before the concept's "audit". This is the reverse of
    // the property order, where concept properties come first.
    EXPECT_EQ(person->GetBehaviors(), (std::vector<std::string>{"lock", "audit"}));

    EXPECT_EQ(dict.QueryLookupItems("person_type"), (std::vector<std::string>{"user", "system"}));  // NUL dropped
    EXPECT_EQ(dict.QueryLookupItems("local_kind"), (std::vector<std::string>{"a"}));  // declared inside the class
    // QueryRefClassOfProperty reports through its status instead of throwing, and hands the lookup
    // back through the out parameter.
    std::shared_ptr<CMetaLookup> lookup;
    ASSERT_TRUE(dict.QueryRefClassOfProperty("person_type", lookup).Succeeded());
    EXPECT_EQ(lookup->GetInternalName(), "person_type");

    // A link is a class too; the class stays the class of its name.
    EXPECT_EQ(dict.QueryClass("person_to_group")->GetTableName(), "plm_person_group");
    // The same name answers both as a class, with its table, and as a link.
    EXPECT_TRUE(dict.QueryClass("person_to_group")->IsLink());
}

// Each bad document is appended to a fresh copy of the good rows and loaded into the same
// dictionary. Every iteration therefore also checks that a failed load did not disturb the earlier
// one.
TEST(MetaDictionary, AMalformedDocumentFailsTheLoadAndKeepsTheEarlierContent)
{
    CMetaDictionary dict;
    dict.LoadRows(ModelRows());
    // Not JSON, not an object, and a member that is not of the element model's
    // type: the panel's element store refuses the same documents.
    for (const char* bad : {"{not json", "[1, 2]", "null", R"({"table_name": 5})", R"({"properties": [{"length": "64"}]})"}) {
        SCOPED_TRACE(bad);
        auto rows = ModelRows();
        rows.push_back({"class", "broken", 0, bad});
        std::string text;
        // CodeOf runs the lambda and returns the KEL code of the error it throws, filling text
        // with the message. The message must name "broken" so that the bad row can be found.
        EXPECT_EQ(CodeOf([&] { dict.LoadRows(rows); }, &text), KELCode::MetaCorrupt);
        EXPECT_NE(text.find("broken"), std::string::npos);
        // The dictionary still answers from the first LoadRows, so a failed load replaces nothing.
        EXPECT_EQ(dict.QueryClass("person")->GetTableName(), "plm_person");
    }
}

// The sample installation's released elements, read from a real
// configuration database.
class MetaDictionaryDbTest : public ::testing::Test {
protected:
    // Seeds the target database with the sample installation's model, connects through the
    // PostgreSQL driver and loads the dictionary from that connection. Every test in this fixture
    // starts from that state.
    void SetUp() override
    {
        testsupport::CreatePlatformModel(db.Target());
        connection = CDatabaseMgr().CreateConnection(db.TargetConnectionString(), "PostgreSQL");
        dict.Load(connection);
    }
    // db is declared before connection and dict, so they are destroyed before the database they
    // use.
    testsupport::PgDatabase db;
    std::shared_ptr<CDBConnection> connection;
    CMetaDictionary dict;
};

// A table of cases: each pairs a question asked of the loaded dictionary with the text its answer
// must give. Failures are turned into text as well, so that all cases compare as strings.
TEST_F(MetaDictionaryDbTest, LookUpsGiveTheInstallationsAnswers)
{
    // Resolves the property through the class's table descriptor. It returns "field:type", or
    // "failed " followed by the status's error code.
    auto field = [&](const char* cls, const char* property) {
        std::shared_ptr<CMetaProperty> p;
        CKELStatus status = dict.GetTableField(dict.QueryTableDescriptor(cls), property, p);
        return status.Failed() ? "failed " + std::to_string(status.GetErrorCode()) : p->GetField() + ":" + p->GetType();
    };
    auto lookup = [&](const char* property) {
        std::shared_ptr<CMetaLookup> l;
        CKELStatus status = dict.QueryRefClassOfProperty(property, l);
        return status.Failed() ? "failed " + std::to_string(status.GetErrorCode()) : l->GetInternalName();
    };
    // has starts as true. The expected "failed no" for an unknown element therefore shows that the
    // call both failed and set the flag to false.
    auto carries = [&](const char* element, const char* name) {
        bool has = true;
        CKELStatus status = dict.QueryConceptOfElement(element, name, has);
        return std::string(status.Failed() ? "failed " : "") + (has ? "yes" : "no");
    };
    // Maps a text in the given language to a value's internal name in the lookup that
    // part_source_type refers to. A display name and an internal name both map, and an unknown
    // text gives "".
    auto source = [&](const std::string& language, const std::string& text) {
        std::shared_ptr<CMetaLookup> l;
        if (dict.QueryRefClassOfProperty("part_source_type", l).Failed()) return std::string("no lookup");
        return l->GetLookupValueInternalName(language, text);
    };
    struct Case {
        const char* what;
        std::function<std::string()> ask;
        std::string expected;
    };
    // Several questions use upper or mixed case ("PART", "Lifecycle_State", "IS_DOCUMENTATION",
    // "Revise", "ZH-CN") and still match. Lookup text falls back to the value's internal name when
    // the language has no entry, or when the value has no text at all.
    const Case cases[] = {
        {"class table", [&] { return dict.QueryClass("PART")->GetTableName(); }, "t_part"},
        {"history table", [&] { return dict.QueryClass("document")->GetHistoryTableName(); }, "t_document_h"},
        {"no history table", [&] { return dict.QueryClass("snapshot")->GetHistoryTableName(); }, ""},
        {"link table", [&] { return dict.QueryLink("document_to_revision")->GetTableName(); }, "t_document_to_revision"},
        {"link role A", [&] { return dict.QueryLink("document_to_revision")->GetRoleA(); }, "master_for_revision"},
        {"link role B", [&] { return dict.QueryLink("document_revision_to_iteration")->GetRoleB(); }, "iteration_for_revision"},
        {"kind of a class", [&] { return std::to_string(dict.QueryElement("part")->GetType()); }, "1"},
        {"kind of a link", [&] { return std::to_string(dict.QueryElement("product_to_bom")->GetType()); }, "2"},
        {"kind of a concept", [&] { return std::to_string(dict.QueryElement("is_followable")->GetType()); }, "8"},
        {"kind of a lookup", [&] { return std::to_string(dict.QueryElement("lifecycle_state")->GetType()); }, "5"},
        {"kind of a property", [&] { return std::to_string(dict.QueryElement("part_source_type")->GetType()); }, "3"},
        {"descriptor table", [&] { return dict.QueryTableDescriptor("document_iteration")->GetTableName(); }, "t_document_iteration"},
        {"field dictionary size", [&] { return std::to_string(dict.GetTableFieldDict(dict.QueryTableDescriptor("cad_bom")).size()); }, "10"},
        {"field from a property set", [&] { return dict.GetTableFieldDict(dict.QueryTableDescriptor("part")).at("creator")->GetField(); }, "creator"},
        {"field from a concept", [&] { return field("document", "Lifecycle_State"); }, "lifecycle_state:lookup"},
        {"own field", [&] { return field("part", "weight"); }, "weight:float64"},
        {"unknown field", [&] { return field("part", "colour"); }, "failed " + std::to_string(KELCode::MetaPropertyNotExist)},
        {"property sets", [&] { return Join(dict.QueryClass("part")->GetPropertySets()); }, "object_base,object_common,named"},
        {"concept carried", [&] { return carries("document", "IS_DOCUMENTATION"); }, "yes"},
        {"concept not carried", [&] { return carries("part", "is_documentation"); }, "no"},
        {"concept of an unknown element", [&] { return carries("gizmo", "is_followable"); }, "failed no"},
        {"behaviour of a concept", [&] { return std::to_string(dict.QueryIsSupportBehaviorOfElement("document", "Revise")); }, "1"},
        {"behaviour not supported", [&] { return std::to_string(dict.QueryIsSupportBehaviorOfElement("part", "revise")); }, "0"},
        {"behaviour of an unknown element", [&] { return std::to_string(dict.QueryIsSupportBehaviorOfElement("gizmo", "follow")); }, "0"},
        {"classes of a concept, by name", [&] { return Names(dict.QueryClassesOfConcept("is_followable")); }, "document,part"},
        {"classes of no concept", [&] { return Names(dict.QueryClassesOfConcept("is_nothing")); }, ""},
        {"lookup of a property element", [&] { return lookup("part_source_type"); }, "part_source_type"},
        {"lookup of a concept's property", [&] { return lookup("lifecycle_state"); }, "lifecycle_state"},
        {"no lookup", [&] { return lookup("name"); }, "failed " + std::to_string(KELCode::MetaRefLookupNotExist)},
        {"unknown property", [&] { return lookup("colour"); }, "failed " + std::to_string(KELCode::MetaRefLookupNotExist)},
        {"lookup value by display name", [&] { return source("zh-CN", "外购"); }, "buy"},
        {"lookup value by internal name", [&] { return source("zh-cn", "make"); }, "make"},
        {"lookup value unknown", [&] { return source("en-us", "steal"); }, ""},
        {"lookup text", [&] { return dict.QueryLookup("lifecycle_state")->GetLookupValue("zh-cn", "release"); }, "已发布"},
        {"lookup text without the language", [&] { return dict.QueryLookup("lifecycle_state")->GetLookupValue("de-de", "release"); }, "release"},
        {"lookup text of no value", [&] { return dict.QueryLookup("lifecycle_state")->GetLookupValue("zh-cn", "draft"); }, "draft"},
        {"class display name", [&] { return dict.QueryClass("part")->GetDisplayName("ZH-CN"); }, "零件"},
        {"property display name", [&] { return dict.QueryClass("part")->FindProperty("weight")->GetDisplayName("en-us"); }, "Weight"},
        {"no display name in the language", [&] { return dict.QueryClass("cad_bom")->GetDisplayName("zh-cn"); }, ""},
    };
    // Each case runs under its label, so a failed comparison names the question it came from.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.ask(), c.expected);
    }

    // lifecycle_state, which the case table shows comes from a concept, precedes property-set
    // members such as object_id. This matches the order checked on the rows in the first test.
    std::vector<std::string> order;
    for (const auto& p : dict.QueryClass("document")->GetProperties()) order.push_back(p->GetInternalName());
    EXPECT_EQ(order, (std::vector<std::string>{"lifecycle_state", "security_level", "object_id", "internal_name",
                                               "creation_date", "creator", "creation_datetime", "lastmodifier",
                                               "lastmodify_datetime", "recycle_bin_item_object_id", "name", "description",
                                               "current_revision_number", "file_size", "file_type"}));
}

// An unknown name throws rather than returning null. Link look-ups give MetaLinkNotExist, while
// element, lookup and table-descriptor look-ups give MetaClassNotExist.
TEST_F(MetaDictionaryDbTest, UnknownNamesThrowTheirCodes)
{
    struct Case {
        const char* what;
        std::function<void()> ask;
        int32_t code;
    };
    const Case cases[] = {
        {"class", [&] { dict.QueryClass("gizmo"); }, KELCode::MetaClassNotExist},
        {"link", [&] { dict.QueryLink("gizmo_to_part"); }, KELCode::MetaLinkNotExist},
        {"a class is no link", [&] { dict.QueryLink("part"); }, KELCode::MetaLinkNotExist},
        {"element", [&] { dict.QueryElement("gizmo"); }, KELCode::MetaClassNotExist},
        {"lookup", [&] { dict.QueryLookup("gizmo_kind"); }, KELCode::MetaClassNotExist},
        {"table descriptor", [&] { dict.QueryTableDescriptor("gizmo"); }, KELCode::MetaClassNotExist},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CodeOf(c.ask), c.code);
    }
}

TEST_F(MetaDictionaryDbTest, SyncMetaRereadsTheReleasedRows)
{
    // Counted before the edits, so the final check can show that exactly one element left.
    const size_t before = dict.GetElementCount();
    // Rewrites table_name inside the stored document of the part class, without telling the
    // dictionary.
    db.Target().Exec("UPDATE meta_element SET meta = jsonb_set(meta, '{table_name}', '\"t_part_v2\"') "
                     "WHERE meta_type = 'class' AND internal_name = 'part'");
    // cad_bom's state is no longer the one the dictionary loads, so after a sync it drops out.
    db.Target().Exec("UPDATE meta_element SET State = 'design' WHERE internal_name = 'cad_bom'");
    EXPECT_EQ(dict.QueryClass("part")->GetTableName(), "t_part");  // read once, kept
    // SyncMeta rereads the rows from the connection: the new table name appears, cad_bom is gone,
    // and the count falls by one.
    dict.SyncMeta("sync-1");
    EXPECT_EQ(dict.QueryClass("part")->GetTableName(), "t_part_v2");
    EXPECT_EQ(CodeOf([&] { dict.QueryClass("cad_bom"); }), KELCode::MetaClassNotExist);
    EXPECT_EQ(dict.GetElementCount(), before - 1);
}
