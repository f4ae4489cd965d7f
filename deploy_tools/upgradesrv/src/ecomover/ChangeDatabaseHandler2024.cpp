/*
 * Copies the 2024 engineering change orders (ecn) and change requests (ecr) into the middle tables
 * and link tables of the new model, using SQL built as text and run on one shared connection.
 * SetLegacyTableNames must run first, because every later statement uses the table names it
 * stores. InsertMiddleTable then writes one middle row per change object. The update methods fill
 * that row's applicant, department, workflow, state and classification columns, and each one
 * requires the middle table to exist. QueryObjectMap fills the person and department maps that
 * UpdateObjectColumn later reads. The link methods page through legacy link rows and insert only
 * the links that do not already exist, so a rerun adds nothing.
 */
#include "ChangeDatabaseHandler2024.h"

#include "LoggedFailure.h"
#include "TablePresence.h"
#include "UpgradeDatabase2024.h"

#include "kel/database.h"
#include "kel/exception.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/sqlidentifier.h"
#include "kel/string.h"

#include <charconv>
#include <set>
#include <utility>

namespace {

// Rows per page for every paged loop here; a loop ends once a page gives fewer than this. For
// example, 23 rows are read as pages 1-10, 11-20 and 21-30, and the third page, with 3 rows, ends
// the loop.
constexpr int32_t kPageSize = 10;

// Ends with ", " because InsertMiddleTable appends "<kind>_state" as the last column. The order
// here must match, name for name, the select list that InsertMiddleTable builds.
const char* const kMiddleTableColumns =
    "source_object_id, source_class_id, internal_name, object_id, applicant_objectid, change_applicant, "
    "department_objectid, change_applying_department, cls_id, cls_meta_property_set, cls_properties, "
    "template_master_guid, form_meta_template_internal_name, wftemplate_id, workflow_meta_template_id, "
    "wftemplateins_id, workflow_meta_template_instance_id, ";

// 2024 processing-status codes and the new state names, in update order.
const std::pair<const char*, const char*> kEcnStates[] = {
    {"000000000001000000006008", "pending_review"},
    {"000000000002000000006008", "not_approved"},
    {"000000000003000000006008", "executing"},
    {"000000000004000000006008", "pending_verify"},
    {"000000000005000000006008", "completed"},
    {"000000000006000000006008", "terminated"},
    {"000000000007000000006008", "new"},
};
// Pairs for requests in the same form as the order pairs above. StateUpdatesSql turns each pair,
// in array order, into one update that replaces the legacy code with the state name.
const std::pair<const char*, const char*> kEcrStates[] = {
    {"000000000001000000006007", "pending_review"},
    {"000000000002000000006007", "approved"},
    {"000000000003000000006007", "not_approved"},
    {"000000000004000000006007", "terminated"},
    {"000000000005000000006007", "new"},
};

// The kind prefix. It serves as the middle row's internal_name, the role A name of links, and the
// stem of the "_state" and "processingstatus" column names.
const char* Kind(bool ecn)
{
    return ecn ? "ecn" : "ecr";
}

// The form instance of the lowest obj_id of each owner, as "bk"'s form_id.
std::string FirstFormInstances(const std::string& formInstTable)
{
    // A derived table with one row per owner, keeping its lowest form instance obj_id. Joining it
    // as "bk" before the form table gives each change object at most one form row. For example,
    // owner 5 with form instances 20 and 21 gets form_id 20.
    return "(select owner_classid, owner_id, min(OBJ_ID) as form_id from " + formInstTable +
           " group by owner_classid, owner_id)";
}

// Of the persons sharing a name, the one of the lowest object_id.
std::string PersonsByName(const std::string& personTable)
{
    // Creator names are matched through this table, so a name shared by two persons resolves to
    // one person and yields one link row instead of two.
    return "(select name, min(object_id) as object_id from " + personTable + " group by name)";
}

// "not exists" over the link rows of one role pair.
std::string NoSuchLink(const std::string& linkTable, const std::string& roleAId, const std::string& roleAName,
                       const std::string& roleBId, const std::string& roleBName)
{
    // Each argument is pasted into the SQL as an expression, so role names must arrive as quoted
    // literals, such as "'ecn'". Used in the where clause of every link insert, so a rerun inserts
    // nothing for a link that is already there.
    return "not exists (select 1 from " + linkTable + " x where x.rolea_object_id = " + roleAId +
           " and x.rolea_internal_name = " + roleAName + " and x.roleb_object_id = " + roleBId +
           " and x.roleb_internal_name = " + roleBName + ")";
}

// A decimal 64-bit integer with an optional "-" and nothing else.
bool ParseInteger(const std::string& text, int64_t& value)
{
    const char* end = text.data() + text.size();
    // from_chars takes no leading "+" and no blanks. For example, "42" and "-7" pass, while "+5",
    // " 5" and "12x" fail: the last one because parsing stops before the end.
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // The empty check is explicit. Out-of-range text such as "99999999999999999999" fails through
    // the error code.
    return !text.empty() && error == std::errc() && last == end;
}

// The attribute groups of a form's data merged into one object: the members
// of each group in group order. Empty and null groups add nothing; data
// without groups (or none at all) gives an object without members.
std::string MergeAttributeGroups(std::string attributeValue)
{
    // Blank data is treated as no data and gives "{}" without parsing.
    CStringHelper::Trim(attributeValue);
    if (attributeValue.empty()) return "{}";
    CJsonObject groups;
    groups.CreateFrom(attributeValue);
    // Groups are visited in the order GetAllKey returns their names. For example,
    // {"g1":{"a":1},"g2":{},"g3":{"b":"x"}} becomes {"a":1,"b":"x"}.
    std::vector<std::string> keys;
    groups.GetAllKey(keys);
    std::string members;
    for (const std::string& key : keys) {
        const std::shared_ptr<CJsonObject> group = GetSharedJsonObject(groups, key);  // throws for a non-object
        if (!group) continue;
        const std::string text = group->ToJson();
        // Strips the outer braces from the group's JSON text and keeps only its members, so they
        // can be joined with the members of other groups.
        const std::string inner = text.substr(1, text.size() - 2);
        if (inner.empty()) continue;
        if (!members.empty()) members += ",";
        members += inner;
    }
    return "{" + members + "}";
}

// The attributes of the template's entry in the property map, converted to
// the new properties by their "type"; other types are left out.
std::string ConvertAttributes(const CJsonObject& templateEntry, const CJsonObject& attributes)
{
    // For each attribute name that the template entry describes, reads that attribute from the
    // merged data and stores it under the entry's "new_property" name, as a string, int64 or bool
    // according to the entry's "type".
    CJsonObject converted;
    std::vector<std::string> names;
    templateEntry.GetAllKey(names);
    for (const std::string& name : names) {
        const std::shared_ptr<CJsonObject> description = GetJsonObjectCopy(templateEntry, name);
        const std::string type = description->GetPropertyStringValue("type").second;
        const std::string target = description->GetPropertyStringValue("new_property").second;
        if (CStringHelper::StringCompare(type, "string", false) == 0)
            converted.SetStringValue(target, attributes.GetPropertyStringValue(name).second);
        else if (CStringHelper::StringCompare(type, "int", false) == 0)
            converted.SetInt64Value(target, attributes.GetPropertyInt64Value(name).second);
        else if (CStringHelper::StringCompare(type, "bool", false) == 0)
            converted.SetBoolValue(target, attributes.GetPropertyBoolValue(name).second);
    }
    // If no described attribute has a known type, the result is an object without members.
    return converted.ToJson();
}

}  // namespace

// The property map starts as an empty object, so QueryClassification finds no template and keeps
// the merged attributes until the map is filled. The legacy table names stay empty until
// SetLegacyTableNames runs.
CChangeDatabaseHandler2024::CChangeDatabaseHandler2024(const UpgradeDatabasePtr& upgradeDatabase,
                                                       const Meta2024Ptr& metaDictionary,
                                                       const ConnectionPtr& connection, const std::string& dbName,
                                                       const std::string& dbUser)
    : m_propertyMap(std::make_shared<CJsonObject>()),
      m_upgradeDatabase(upgradeDatabase),
      m_dbConnection(connection),
      m_metaDictionary(metaDictionary),
      m_dbName(dbName),
      m_dbUser(dbUser)
{
}

CChangeDatabaseHandler2024::CChangeDatabaseHandler2024(const CChangeDatabaseHandler2024& other) = default;
CChangeDatabaseHandler2024& CChangeDatabaseHandler2024::operator=(const CChangeDatabaseHandler2024& other) = default;
CChangeDatabaseHandler2024::~CChangeDatabaseHandler2024() = default;

void CChangeDatabaseHandler2024::SetLegacyTableNames()
{
    // Every legacy table name is qualified by the database name and user that the handler was
    // built with.
    auto qualified = [&](const char* table) {
        return m_upgradeDatabase->GetQualifiedTableName(m_dbName, m_dbUser, table);
    };
    m_ecnTable = qualified("t_ecn");
    m_ecrTable = qualified("t_ecr");
    m_ecnFormInstTable = qualified("t_ecnforminst");
    m_ecrFormInstTable = qualified("t_ecrforminst");
    m_formTemplateMasterTable = qualified("t_fmtemplatemaster");
    m_wfTemplateTable = qualified("t_wftemplate");
    m_wfTemplateInstanceTable = qualified("t_wftemplateinstance");
    m_wfProcessTemplateTable = qualified("t_wfprocesstemplate");
    // The two workflow middle tables are on the target side, so they take the middle-table name
    // rather than a qualified legacy name.
    m_wfMetaTemplateMiddleTable = CUpgradeDatabase2024::GetMiddleTableName("workflow_meta_template");
    m_wfMetaProcessMiddleTable = CUpgradeDatabase2024::GetMiddleTableName("workflow_meta_process");
}

void CChangeDatabaseHandler2024::CreateEcnMiddleTable(const std::string&) {}

void CChangeDatabaseHandler2024::CreateEcrMiddleTable(const std::string&) {}

std::string CChangeDatabaseHandler2024::GetBoolSqlValue(bool)
{
    return std::string();
}

// Middle tables.

void CChangeDatabaseHandler2024::CreateMiddleTable(const std::string& table, bool ecn, const MiddleTableTypes& t)
{
    // One column of the middle table. The type texts come from MiddleTableTypes, so the same
    // layout can be written for each kind of database.
    struct Column {
        const char* name;
        const char* type;
        const char* defaultValue;  // nullptr: none
        bool notNull;
    };
    // Same order as kMiddleTableColumns plus the state column. The state column's default comes
    // from t.newState.
    const Column columns[] = {
        {"source_object_id", t.sourceId, nullptr, true},
        {"source_class_id", t.classId, nullptr, true},
        {"internal_name", t.name, nullptr, true},
        {"object_id", t.objectId, nullptr, true},
        {"applicant_objectid", t.sourceId, nullptr, false},
        {"change_applicant", t.json, nullptr, false},
        {"department_objectid", t.sourceId, nullptr, false},
        {"change_applying_department", t.json, nullptr, false},
        {"cls_id", t.objectId, t.zero, false},
        {"cls_meta_property_set", t.text256, nullptr, false},
        {"cls_properties", t.json, t.emptyJson, false},
        {"template_master_guid", t.text64, nullptr, false},
        {"form_meta_template_internal_name", t.text64, nullptr, false},
        {"wftemplate_id", t.sourceId, nullptr, false},
        {"workflow_meta_template_id", t.text64, nullptr, false},
        {"wftemplateins_id", t.text64, nullptr, false},
        {"workflow_meta_template_instance_id", t.text64, nullptr, false},
        {ecn ? "ecn_state" : "ecr_state", t.text64, t.newState, false},
    };
    // The table name is checked as an SQL identifier before it is pasted into the statement.
    std::string sql = "CREATE TABLE " + CSqlIdentifier::Check(table) + "(";
    for (const Column& c : columns) {
        sql += std::string(c.name) + " " + c.type;
        if (c.defaultValue) sql += std::string(" DEFAULT ") + c.defaultValue;
        // Every column ends with ", ", and the primary key clause appended next closes the list.
        sql += c.notNull ? " NOT NULL, " : " NULL, ";
    }
    // EndStatement adds the trailing ";" except on Oracle.
    Execute(EndStatement(sql + "primary key(source_object_id))"));
    // Indexes the pair that the link and form queries join on, d.source_object_id and
    // d.source_class_id.
    m_upgradeDatabase->CreateIndex(m_dbConnection, table, "IDX_" + table, "source_object_id, source_class_id");
}

// The second argument is ignored; only the table name and the kind matter.
void CChangeDatabaseHandler2024::InsertEcnMiddleTable(const std::string& middleTable, const std::string&)
{
    InsertMiddleTable(middleTable, true);
}

void CChangeDatabaseHandler2024::InsertEcrMiddleTable(const std::string& middleTable, const std::string&)
{
    InsertMiddleTable(middleTable, false);
}

void CChangeDatabaseHandler2024::InsertMiddleTable(const std::string& middleTable, bool ecn)
{
    // Checked once here; the checked name is used in every statement below.
    const std::string& table = CSqlIdentifier::Check(middleTable);
    // The create method of the kind is called only when the table is absent, so on a rerun the
    // existing table and its rows are kept.
    if (!MiddleTablePresent(table)) {
        if (ecn)
            CreateEcnMiddleTable(table);
        else
            CreateEcrMiddleTable(table);
    }
    // The state column gets the raw legacy processing-status code. UpdateEcnState or
    // UpdateEcrState later replaces it with a state name.
    const std::string alias = ecn ? "fecn" : "fecr";
    const std::string& formInst = ecn ? m_ecnFormInstTable : m_ecrFormInstTable;
    // The workflow joins follow the change object's workflow template to the template-instance row
    // with the highest roleB_id for that template, and take that process template's OBJ_ID as
    // wftemplateins_id. Without a match the column is null.
    const std::string& wfti = m_wfTemplateInstanceTable;
    // One row per change object: of its form instances the one of the lowest
    // obj_id, of the template masters of that GUID likewise (two would give
    // the object two rows and refuse the key).
    Execute("INSERT INTO " + table + " (" + kMiddleTableColumns + Kind(ecn) + "_state ) select " + alias +
            ".OBJ_ID as source_object_id," + alias + ".CLASS_ID as source_class_id, '" + Kind(ecn) +
            "' as internal_name," + alias + ".OBJ_ID as object_id," + alias +
            ".applicant_objectid,'{}' as change_applicant," + alias +
            ".department_objectid,'{}' as change_applying_department,0 as cls_id,'' as cls_meta_property_set, "
            "'{}' as cls_properties,b.template_master_guid, f.display_name as form_meta_template_internal_name, " +
            alias +
            ".wftemplate_id, '' as workflow_meta_template_id, e.OBJ_ID as wftemplateins_id,'' as "
            "workflow_meta_template_instance_id, " +
            alias + "." + Kind(ecn) + "processingstatus as " + Kind(ecn) + "_state from " +
            (ecn ? m_ecnTable : m_ecrTable) + " " + alias + " left join " + FirstFormInstances(formInst) +
            " bk on bk.owner_classid = " + alias + ".CLASS_ID and bk.owner_id = " + alias + ".OBJ_ID left join " +
            formInst +
            " b on b.OBJ_ID = bk.form_id left join (select GUID, "
            "min(OBJ_ID) as master_id from " +
            m_formTemplateMasterTable +
            " group by GUID) fk on fk.GUID = "
            "b.template_master_guid left join " +
            m_formTemplateMasterTable +
            " f on f.OBJ_ID = fk.master_id "
            "left join " +
            m_wfTemplateTable + " c on c.OBJ_ID = " + alias + ".WFTEMPLATE_ID left join ( select " + wfti +
            ".roleA_id, MAX(" + wfti + ".roleB_id) as max_roleb_id from " + wfti + " group by " + wfti +
            ".roleA_id ) temp ON temp.roleA_id = c.OBJ_ID left join " + m_wfProcessTemplateTable +
            " e on e.OBJ_ID = temp.max_roleb_id");
    // Logs the form instances and template masters that the insert just passed over, so the data
    // that was left out can be found.
    LogLeftOutForms(ecn);
}

void CChangeDatabaseHandler2024::LogLeftOutForms(bool ecn)
{
    // Records are written under the name of the public insert method, so they match the caller
    // that ran the insert.
    const char* function =
        ecn ? "CChangeDatabaseHandler2024::InsertEcnMiddleTable" : "CChangeDatabaseHandler2024::InsertEcrMiddleTable";
    const std::string& formInst = ecn ? m_ecnFormInstTable : m_ecrFormInstTable;
    // Only form instances whose owner is a change object of this kind are considered.
    const std::string ownedForms = formInst + " b inner join " + (ecn ? m_ecnTable : m_ecrTable) +
                                   " c on c.CLASS_ID = b.owner_classid and c.OBJ_ID = b.owner_id";

    // Every form instance above the lowest obj_id of its owner. For example, owner 5 with forms
    // 20, 21 and 22 logs 21 and 22.
    CRecordsetWrapper forms(Query("select b.owner_id, b.OBJ_ID as form_id from " + ownedForms +
                                  " where b.OBJ_ID > (select min(b1.OBJ_ID) from " + formInst +
                                  " b1 where b1.owner_classid = b.owner_classid and b1.owner_id = b.owner_id) "
                                  "order by b.owner_id, b.OBJ_ID"));
    for (; !forms.IsEof(); forms.MoveNext())
        CLog::Print(__FILE__, __LINE__, function, "errormsg", KELLogLevel::Error,
                    std::string("form instance left out: its change object has one of a lower obj_id. change:") +
                        Kind(ecn) + " obj_id:" + std::to_string(forms.GetInt64Field("owner_id")) +
                        " form instance obj_id:" + std::to_string(forms.GetInt64Field("form_id")));

    // Template masters whose GUID also belongs to a lower obj_id, limited to GUIDs named by some
    // owned form instance.
    CRecordsetWrapper masters(Query("select f.GUID as guid, f.OBJ_ID as master_id from " + m_formTemplateMasterTable +
                                    " f where f.OBJ_ID > (select min(f1.OBJ_ID) from " + m_formTemplateMasterTable +
                                    " f1 where f1.GUID = f.GUID) and f.GUID in (select b.template_master_guid from " +
                                    ownedForms + ") order by f.GUID, f.OBJ_ID"));
    for (; !masters.IsEof(); masters.MoveNext())
        CLog::Print(__FILE__, __LINE__, function, "errormsg", KELLogLevel::Error,
                    "template master left out: its GUID is held by one of a lower obj_id. guid:" +
                        masters.GetStringField("guid") +
                        " template master obj_id:" + std::to_string(masters.GetInt64Field("master_id")));
}

// Applicants and departments.

void CChangeDatabaseHandler2024::QueryPersonMiddleTableForEcn(const std::string& className)
{
    QueryObjectMap(true, true, className, "CChangeDatabaseHandler2024::QueryPersonMiddleTableForEcn");
}

void CChangeDatabaseHandler2024::QueryPersonMiddleTableForEcr(const std::string& className)
{
    QueryObjectMap(false, true, className, "CChangeDatabaseHandler2024::QueryPersonMiddleTableForEcr");
}

void CChangeDatabaseHandler2024::QueryDepartmentMiddleTableForEcn(const std::string& className)
{
    QueryObjectMap(true, false, className, "CChangeDatabaseHandler2024::QueryDepartmentMiddleTableForEcn");
}

void CChangeDatabaseHandler2024::QueryDepartmentMiddleTableForEcr(const std::string& className)
{
    QueryObjectMap(false, false, className, "CChangeDatabaseHandler2024::QueryDepartmentMiddleTableForEcr");
}

void CChangeDatabaseHandler2024::QueryObjectMap(bool ecn, bool person, const std::string& className,
                                                const char* function)
{
    // The middle table of the person or organisation class named by the caller, checked as an
    // identifier.
    const std::string middleTable = CSqlIdentifier::Check(CUpgradeDatabase2024::GetMiddleTableName(className));
    const std::string alias = Kind(ecn);
    // No 2024 person (organisation), no middle table: every applicant
    // (department) stays empty, as one that was not migrated does.
    if (!MiddleTablePresent(middleTable)) {
        CLog::Print(__FILE__, __LINE__, function, "infomsg", KELLogLevel::Info,
                    "middleTable is not exist, the class name is " + className + ", the " + alias + " " +
                        (person ? "applicants" : "applying departments") + " are left empty. midTable:" +
                        middleTable);
        return;
    }
    // Joins each change object's applicant or department id to that class's middle table, and from
    // there to the target person or department table for its name. The group by collapses change
    // objects that share one.
    CRecordsetWrapper rows(
        Query("select m.source_class_id,m.source_object_id,m.internal_name,m.object_id,p.name from " +
              (ecn ? m_ecnTable : m_ecrTable) + " " + alias + " left join " + middleTable +
              " m on m.source_object_id = " + alias + (person ? ".applicant_objectid" : ".department_objectid") +
              " left join " + CSqlIdentifier::Check(person ? m_personTable : m_departmentTable) +
              " p on m.object_id = p.object_id group by "
              "m.source_class_id,m.source_object_id,m.internal_name,m.object_id,p.name"));
    // Filled here and read later by UpdateApplicant or UpdateDepartment. Keys are the legacy ids
    // of the applicant or department.
    ObjectMap& map = person ? m_personMap : m_departmentMap;
    for (; !rows.IsEof(); rows.MoveNext()) {
        // The change objects whose applicant (department) has no middle row
        // come together as one row of nulls: it maps nothing.
        if (rows.GetField("source_object_id")->IsNull()) continue;
        const int64_t key = rows.GetInt64Field("source_object_id");
        // A key already in the map keeps its first entry. This holds across calls, because the map
        // is kept by the handler and never cleared here.
        if (map.count(key)) continue;
        auto object = std::make_shared<CJsonObject>();
        object->SetInt64Value("object_id", rows.GetInt64Field("object_id"));
        object->SetStringValue("internal_name", rows.GetStringField("internal_name"));
        object->SetStringValue("name", rows.GetStringField("name"));
        map.emplace(key, std::move(object));
    }
}

void CChangeDatabaseHandler2024::UpdateApplicant(const std::string& middleTable)
{
    UpdateObjectColumn(middleTable, true, "CChangeDatabaseHandler2024::UpdateApplicant");
}

void CChangeDatabaseHandler2024::UpdateDepartment(const std::string& middleTable)
{
    UpdateObjectColumn(middleTable, false, "CChangeDatabaseHandler2024::UpdateDepartment");
}

void CChangeDatabaseHandler2024::UpdateObjectColumn(const std::string& middleTable, bool person, const char* function)
{
    // Fails through RequireMiddleTable when the middle table is absent, before any update is
    // attempted.
    RequireMiddleTable(middleTable, function, MissingTableText(middleTable));
    const char* column = person ? "change_applicant" : "change_applying_department";
    const char* idColumn = person ? "applicant_objectid" : "department_objectid";
    CDatabaseWrapper db(m_dbConnection);
    // One update per mapped legacy id. For example, key 42 sets the column to a one-element JSON
    // array holding that object's internal_name, object_id and name, on every row whose id column
    // equals '42'. Rows whose id is not in the map keep the '{}' written by the insert.
    for (const auto& [key, value] : person ? m_personMap : m_departmentMap) {
        CJsonObject object;
        object.SetStringValue("internal_name", value->GetStringValue("internal_name"));
        object.SetInt64Value("object_id", value->GetInt64Value("object_id"));
        object.SetStringValue("name", value->GetStringValue("name"));
        // The JSON goes through TextLiteral, so quotes inside a name are escaped and SQL Server
        // gets an N'' literal.
        db.InitializeSQL(EndStatement("update " + middleTable + " set " + column + " = " +
                                      TextLiteral("[" + object.ToJson() + "]") + " where " + idColumn + " = '" +
                                      std::to_string(key) + "'"));
        db.ExecuteSQL();
    }
}

// Workflow templates and states.

void CChangeDatabaseHandler2024::UpdateWfTemplate(const std::string& middleTable)
{
    RequireMiddleTable(middleTable, "CChangeDatabaseHandler2024::UpdateWfTemplate", MissingTableText(middleTable));
    // Copies workflow_meta_template_id from the workflow meta template middle table, matched by
    // the row's legacy wftemplate_id. Rows without a match keep the '' from the insert.
    Execute("update " + middleTable + " set workflow_meta_template_id = b.workflow_meta_template_id from " +
            CSqlIdentifier::Check(m_wfMetaTemplateMiddleTable) + " b where wftemplate_id = b.source_object_id");
}

void CChangeDatabaseHandler2024::UpdateWfProcessTemplate(const std::string& middleTable)
{
    RequireMiddleTable(middleTable, "CChangeDatabaseHandler2024::UpdateWfProcessTemplate",
                       MissingTableText(middleTable));
    // Matches by the row's wftemplate_id against the process middle table's source_object_id. Rows
    // without a match keep the ''.
    Execute("update " + middleTable + " set workflow_meta_template_instance_id = b.workflow_meta_process_id from " +
            CSqlIdentifier::Check(m_wfMetaProcessMiddleTable) + " b where wftemplate_id = b.source_object_id");
}

void CChangeDatabaseHandler2024::UpdateEcnState(const std::string& middleTable)
{
    RequireMiddleTable(middleTable, "CChangeDatabaseHandler2024::UpdateEcnState", MissingTableText(middleTable));
    // The updates are sent as one batch of statements, each ending with ";".
    Execute(StateUpdatesSql(middleTable, true));
}

void CChangeDatabaseHandler2024::UpdateEcrState(const std::string& middleTable)
{
    RequireMiddleTable(middleTable, "CChangeDatabaseHandler2024::UpdateEcrState", MissingTableText(middleTable));
    Execute(StateUpdatesSql(middleTable, false));
}

std::string CChangeDatabaseHandler2024::StateUpdatesSql(const std::string& middleTable, bool ecn)
{
    // The column is ecn_state or ecr_state. Each statement matches only rows that still hold that
    // exact code, so state names already written are left alone and a rerun changes nothing.
    const std::string column = std::string(Kind(ecn)) + "_state";
    std::string sql;
    auto add = [&](const auto& states) {
        for (const auto& [code, state] : states)
            sql += "update " + middleTable + " set " + column + " = '" + state + "' where " + column + " = '" + code +
                   "';";
    };
    if (ecn)
        add(kEcnStates);
    else
        add(kEcrStates);
    return sql;
}

// Classification.

CChangeDatabaseHandler2024::ClassificationPage CChangeDatabaseHandler2024::QueryClassificationForEcn(
    const std::string& middleTable, int32_t firstRow, int32_t lastRow, int32_t& rowsRead)
{
    // Column and alias are pasted as SQL. The alias starts with a space because it is appended
    // right after the closing parenthesis of the derived table.
    return QueryClassification(true, middleTable, firstRow, lastRow, rowsRead,
                               "CChangeDatabaseHandler2024::QueryClassificationForEcn", "b.attribute_value",
                               " number_data");
}

CChangeDatabaseHandler2024::ClassificationPage CChangeDatabaseHandler2024::QueryClassificationForEcr(
    const std::string& middleTable, int32_t firstRow, int32_t lastRow, int32_t& rowsRead)
{
    return QueryClassification(false, middleTable, firstRow, lastRow, rowsRead,
                               "CChangeDatabaseHandler2024::QueryClassificationForEcr", "b.attribute_value",
                               " number_data");
}

CChangeDatabaseHandler2024::ClassificationPage CChangeDatabaseHandler2024::QueryClassification(
    bool ecn, const std::string& middleTable, int32_t firstRow, int32_t lastRow, int32_t& rowsRead,
    const char* function, const char* attributeColumn, const char* derivedTableAlias, const std::source_location& where)
{
    // The caller's source location is passed on, so a failure is logged where the classification
    // was asked for.
    RequireMiddleTable(middleTable, function, MissingTableText(middleTable), where);
    // Each change object is joined to its first form instance, its middle row, and the
    // classifications whose name equals the middle row's form template name.
    const std::string& formInst = ecn ? m_ecnFormInstTable : m_ecrFormInstTable;
    // Rows of one object (a template name of two classifications) follow each
    // other in the order of the classification's id, on every run.
    const std::shared_ptr<CDBRecordset> recordset = Query(
        "select * from (select ROW_NUMBER() OVER (ORDER BY a.obj_id, d.object_id) as row_num, a.obj_id as "
        "source_object_id, d.object_id as cls_id, d.cls_meta_property_set as cls_meta_property_set, " +
        std::string(attributeColumn) +
        " as attribute_value,c.form_meta_template_internal_name as form_meta_template_internal_name from " +
        (ecn ? m_ecnTable : m_ecrTable) + " a inner join " + FirstFormInstances(formInst) +
        " bk on bk.owner_classid = a.class_id and bk.owner_id = a.obj_id inner join " + formInst +
        " b on b.OBJ_ID = bk.form_id inner join " + middleTable +
        " c on c.source_object_id = a.obj_id inner join t_object_classification d on d.name = "
        "c.form_meta_template_internal_name)" +
        derivedTableAlias + " where row_num between " + std::to_string(firstRow) + " and " + std::to_string(lastRow));

    // Counts every row read, including the repeated rows of an object, so WriteClassification ends
    // its paging by rows and not by entries.
    rowsRead = 0;
    std::vector<std::string> templates;
    // The template names of the property map. Only a form whose name matches one of them has its
    // attributes converted.
    m_propertyMap->GetAllKey(templates);
    ClassificationPage page;
    for (CRecordsetWrapper rows(recordset); !rows.IsEof(); rows.MoveNext()) {
        ++rowsRead;
        const int64_t key = rows.GetInt64Field("source_object_id");
        auto entry = std::make_shared<CJsonObject>();
        entry->SetInt64Value("cls_id", rows.GetInt64Field("cls_id"));
        entry->SetStringValue("cls_meta_property_set", rows.GetStringField("cls_meta_property_set"));

        const std::string merged = MergeAttributeGroups(rows.GetStringField("attribute_value"));
        CJsonObject attributes;
        attributes.CreateFrom(merged);
        const std::string form = rows.GetStringField("form_meta_template_internal_name");
        // Without a matching template, the merged attributes are kept as they are.
        std::string properties = merged;
        for (const std::string& name : templates) {
            if (CStringHelper::StringCompare(name, form, false) != 0) continue;
            properties = ConvertAttributes(*GetJsonObjectCopy(*m_propertyMap, name), attributes);
            break;
        }
        entry->SetStringValue("cls_properties", properties);
        page.emplace(key, std::move(entry));  // the first row of an object counts
    }
    return page;
}

void CChangeDatabaseHandler2024::UpdateClassification(const std::string& middleTable, bool ecn)
{
    RequireMiddleTable(middleTable, "CChangeDatabaseHandler2024::UpdateClassification", MissingTableText(middleTable));
    // Writes without a surrounding block.
    WriteClassification(middleTable, ecn, false);
}

void CChangeDatabaseHandler2024::WriteClassification(const std::string& middleTable, bool ecn, bool inBlock)
{
    CDatabaseWrapper db(m_dbConnection);
    // An object whose rows straddle two pages keeps what its first row gave.
    std::set<int64_t> written;
    // Pages are row_num 1-10, 11-20 and so on. Each page is asked for anew, so the row numbering
    // must be stable between calls.
    for (int32_t first = 1, last = kPageSize;; first += kPageSize, last += kPageSize) {
        int32_t rowsRead = 0;
        const ClassificationPage page = ecn ? QueryClassificationForEcn(middleTable, first, last, rowsRead)
                                            : QueryClassificationForEcr(middleTable, first, last, rowsRead);
        for (const auto& [key, entry] : page) {
            // An object already written on an earlier page is skipped, which is the rule of the
            // comment above.
            if (!written.insert(key).second) continue;
            const std::string where = " where source_object_id = " + std::to_string(key) + ";";
            // Three updates keyed by source_object_id. Text values go through TextLiteral.
            std::string sql =
                "update " + middleTable + " set cls_id = " + std::to_string(entry->GetInt64Value("cls_id")) + where +
                "update " + middleTable +
                " set cls_meta_property_set = " + TextLiteral(entry->GetStringValue("cls_meta_property_set")) + where +
                "update " + middleTable +
                " set cls_properties = " + TextLiteral(entry->GetStringValue("cls_properties")) + where;
            // With inBlock, the three statements are wrapped in "begin ... end;" and sent as one
            // block.
            db.InitializeSQL(inBlock ? "begin " + sql + "end;" : sql);
            db.ExecuteSQL();
        }
        // A short page is the last one. A page of exactly 10 rows leads to one more query, which
        // returns no rows.
        if (rowsRead < kPageSize) break;
    }
}

// Links.

std::string CChangeDatabaseHandler2024::RelatedQuerySql(const std::string& middleTable,
                                                        const std::string& fromLinkTable,
                                                        const std::string& relatedClass, int32_t firstRow,
                                                        int32_t lastRow, bool documents, const char* derivedTableAlias)
{
    // Legacy link rows, numbered by their obj_id, joined by role A to the change middle table and
    // by role B to the related class's middle table. The column source_object_id here holds the
    // change object's new object_id. Documents take the link's extendmsg; other classes take the
    // related middle row's new object_id and internal_name.
    return "select * from (select row_number() over (order by a.obj_id) as row_num, b.object_id as source_object_id," +
           std::string(documents ? "a.extendmsg" : "c.object_id,c.internal_name") + " from " +
           m_upgradeDatabase->GetQualifiedTableName(m_dbName, m_dbUser, fromLinkTable) + " a inner join " +
           CSqlIdentifier::Check(middleTable) +
           " b on a.rolea_id = b.source_object_id and a.rolea_class_id = b.source_class_id inner join " +
           CSqlIdentifier::Check(CUpgradeDatabase2024::GetMiddleTableName(relatedClass)) +
           " c on a.roleb_id = c.source_object_id and a.roleb_class_id = c.source_class_id)" + derivedTableAlias +
           " where row_num between " + std::to_string(firstRow) + " and " + std::to_string(lastRow);
}

CChangeDatabaseHandler2024::RelatedPage CChangeDatabaseHandler2024::ReadRelatedObjects(
    const std::shared_ptr<CDBRecordset>& recordset)
{
    // One entry per change object in a page: emplace keeps the first row of a key.
    RelatedPage page;
    for (CRecordsetWrapper rows(recordset); !rows.IsEof(); rows.MoveNext()) {
        auto entry = std::make_shared<CJsonObject>();
        entry->SetInt64Value("object_id", rows.GetInt64Field("object_id"));
        entry->SetStringValue("internal_name", rows.GetStringField("internal_name"));
        page.emplace(rows.GetInt64Field("source_object_id"), std::move(entry));
    }
    return page;
}

CChangeDatabaseHandler2024::RelatedPage CChangeDatabaseHandler2024::ReadRelatedDocuments(
    const std::shared_ptr<CDBRecordset>& recordset, int32_t& rowsRead)
{
    // Every row counts toward rowsRead, including those skipped below, so the caller's paging ends
    // by rows read.
    rowsRead = 0;
    RelatedPage page;
    for (CRecordsetWrapper rows(recordset); !rows.IsEof(); rows.MoveNext()) {
        ++rowsRead;
        std::string text = rows.GetStringField("extendmsg");
        CStringHelper::Trim(text);
        if (text.empty()) continue;  // names no version
        CJsonObject message;
        message.CreateFrom(text);
        // The version ids are read as strings and parsed only when the link is inserted.
        const std::string objectId = message.GetPropertyStringValue("current_version_objectid").second;
        const std::string classId = message.GetPropertyStringValue("current_version_classid").second;
        // A message without both ids names no version and gives no entry.
        if (objectId.empty() || classId.empty()) continue;
        auto entry = std::make_shared<CJsonObject>();
        entry->SetStringValue("current_version_objectid", objectId);
        entry->SetStringValue("current_version_classid", classId);
        page.emplace(rows.GetInt64Field("source_object_id"), std::move(entry));
    }
    return page;
}

CChangeDatabaseHandler2024::RelatedPage CChangeDatabaseHandler2024::QueryRelatedObjectsForDoc(
    std::string middleTable, std::string fromLinkTable, std::string, std::string docClass, int32_t firstRow,
    int32_t lastRow, int32_t& rowsRead)
{
    // The change kind argument is not used for the query.
    return ReadRelatedDocuments(
        Query(RelatedQuerySql(middleTable, fromLinkTable, docClass, firstRow, lastRow, true, " number_data")),
        rowsRead);
}

CChangeDatabaseHandler2024::RelatedPage CChangeDatabaseHandler2024::QueryRelatedObjects(
    std::string middleTable, std::string fromLinkTable, std::string, std::string relatedClass, int32_t firstRow,
    int32_t lastRow)
{
    return ReadRelatedObjects(
        Query(RelatedQuerySql(middleTable, fromLinkTable, relatedClass, firstRow, lastRow, false, " number_data")));
}

void CChangeDatabaseHandler2024::InsertRelatedLinkDataForDoc(const RelatedPage& page, std::string,
                                                             std::string roleAName, std::string linkClass,
                                                             std::string linkTable, std::string revisionMiddleTable)
{
    // Role A name checked as an identifier and quoted as a literal for the insert and the
    // not-exists test.
    const std::string roleA = "'" + CSqlIdentifier::Check(roleAName) + "'";
    CDatabaseWrapper db(m_dbConnection);
    for (const auto& [key, entry] : page) {
        const std::string objectText = entry->GetStringValue("current_version_objectid");
        const std::string classText = entry->GetStringValue("current_version_classid");
        int64_t objectId = 0;
        int64_t classId = 0;
        // Both version ids must be plain decimal integers; otherwise the entry is logged and no
        // link is written for it.
        if (!ParseInteger(objectText, objectId) || !ParseInteger(classText, classId)) {
            CLog::Print(
                __FILE__, __LINE__, "CChangeDatabaseHandler2024::InsertRelatedLinkDataForDoc", "errormsg",
                KELLogLevel::Error,
                "the current version in extendmsg is not an integer, the link is not migrated. rolea_object_id:" +
                    std::to_string(key) + " current_version_objectid:" + objectText +
                    " current_version_classid:" + classText);
            continue;
        }
        const std::string roleAId = std::to_string(key);
        // Takes role B from the revision middle table's row of that legacy version, so there is no
        // link when the version was not migrated. The link's new object_id comes from the link
        // class's sequence.
        db.InitializeSQL("insert into " + CSqlIdentifier::Check(linkTable) +
                         " (object_id, internal_name, rolea_internal_name, rolea_object_id, roleb_internal_name, "
                         "roleb_object_id) select " +
                         m_upgradeDatabase->GetSequenceNextValueSql(CUpgradeDatabase2024::GetSequenceName(linkClass)) +
                         " as object_id, '" + CSqlIdentifier::Check(linkClass) + "' as internal_name, " + roleA +
                         " as rolea_internal_name, " + roleAId +
                         " as rolea_object_id, a.internal_name as roleb_internal_name, a.object_id as roleb_object_id "
                         "from " +
                         CSqlIdentifier::Check(revisionMiddleTable) +
                         " a where a.source_class_id = ? and a.source_object_id = ? and " +
                         NoSuchLink(linkTable, roleAId, roleA, "a.object_id", "a.internal_name"));
        // Parameters are added in the order of the two placeholders: class id first, then object
        // id.
        db.AddParameter("@source_class_id", classId);
        db.AddParameter("@source_object_id", objectId);
        db.ExecuteSQL();
    }
}

void CChangeDatabaseHandler2024::InsertRelatedLinkData(const RelatedPage& page, std::string, std::string roleAName,
                                                       std::string linkClass, std::string linkTable)
{
    // The from clause is empty, so the insert selects its values with no FROM, guarded only by the
    // not-exists test.
    InsertRelatedLinks(page, roleAName, linkClass, linkTable, "");
}

void CChangeDatabaseHandler2024::InsertRelatedLinks(const RelatedPage& page, const std::string& roleAName,
                                                    const std::string& linkClass, const std::string& linkTable,
                                                    const char* fromClause)
{
    const std::string roleA = "'" + CSqlIdentifier::Check(roleAName) + "'";
    CDatabaseWrapper db(m_dbConnection);
    for (const auto& [key, entry] : page) {
        const std::string roleAId = std::to_string(key);
        // The role B id is written as a number and its internal name as a text literal. The same
        // expressions are used in the not-exists test.
        const std::string roleBId = std::to_string(entry->GetInt64Value("object_id"));
        const std::string roleBName = TextLiteral(entry->GetStringValue("internal_name"));
        db.InitializeSQL("insert into " + CSqlIdentifier::Check(linkTable) +
                         " (object_id, internal_name, rolea_internal_name, rolea_object_id, roleb_internal_name, "
                         "roleb_object_id) select " +
                         m_upgradeDatabase->GetSequenceNextValueSql(CUpgradeDatabase2024::GetSequenceName(linkClass)) +
                         " as object_id, '" + CSqlIdentifier::Check(linkClass) + "' as internal_name, " + roleA +
                         " as rolea_internal_name, " + roleAId + " as rolea_object_id, " + roleBName +
                         " as roleb_internal_name, " + roleBId + " as roleb_object_id" + fromClause + " where " +
                         NoSuchLink(linkTable, roleAId, roleA, roleBId, roleBName));
        db.ExecuteSQL();
    }
}

void CChangeDatabaseHandler2024::InsertSignatureLinkDataForEcn(std::string linkClass)
{
    InsertSignatureLinks(true, linkClass);
}

void CChangeDatabaseHandler2024::InsertSignatureLinkDataForEcr(std::string linkClass)
{
    InsertSignatureLinks(false, linkClass);
}

void CChangeDatabaseHandler2024::InsertSignatureLinks(bool ecn, const std::string& linkClass)
{
    using Db = CUpgradeDatabase2024;
    // Without a signature middle table, the skip is logged and no signature link is written.
    if (!ClassHasMiddleTable("signature", "t_fmsignature",
                             ecn ? "CChangeDatabaseHandler2024::InsertSignatureLinkDataForEcn"
                                 : "CChangeDatabaseHandler2024::InsertSignatureLinkDataForEcr"))
        return;
    // Role A name of the kind, as a quoted literal.
    const std::string roleA = std::string("'") + Kind(ecn) + "'";
    // Each legacy signature is followed through its form GUID to the form instance, the change
    // object, that object's middle row and the signature's middle row. The creator is matched by
    // name through PersonsByName. All joins are inner, so a signature whose creator names no
    // person gives no link.
    Execute(
        "insert into t_signable_object_to_signature (object_id,internal_name,rolea_object_id,rolea_internal_name,"
        "roleb_object_id,roleb_internal_name,creator,creator_object_id,creator_internal_name,creation_datetime) "
        "select " +
        m_upgradeDatabase->GetSequenceNextValueSql(Db::GetSequenceName(linkClass)) +
        " as object_id, 'signable_object_to_signature' as internal_name, d.object_id as rolea_object_id, " + roleA +
        " as rolea_internal_name, e.object_id as roleb_object_id, e.internal_name as roleb_internal_name, "
        "a.creator, f.object_id as creator_object_id, f.internal_name as creator_internal_name,a.creation_date "
        "from " +
        m_upgradeDatabase->GetQualifiedTableName(m_dbName, m_dbUser, "t_fmsignature") + " a inner join " +
        (ecn ? m_ecnFormInstTable : m_ecrFormInstTable) + " b on b.GUID = a.form_guid inner join " +
        (ecn ? m_ecnTable : m_ecrTable) + " c on c.OBJ_ID = b.owner_id and c.class_id = b.owner_classid inner join " +
        Db::GetMiddleTableName(Kind(ecn)) +
        " d on d.source_object_id = c.OBJ_ID and d.source_class_id = c.class_id inner join " +
        Db::GetMiddleTableName("signature") +
        " e on e.source_object_id = a.roleb_id and e.source_class_id = a.roleb_classid inner join " +
        PersonsByName(CSqlIdentifier::Check(m_personTable)) + " fp on fp.name = a.creator inner join " + m_personTable +
        " f on f.object_id = fp.object_id where " +
        NoSuchLink("t_signable_object_to_signature", "d.object_id", roleA, "e.object_id", "e.internal_name"));
}

void CChangeDatabaseHandler2024::InsertRefDocDataForEcn(std::string linkClass, std::string docClass)
{
    InsertRefDocLinks(true, linkClass, docClass);
}

void CChangeDatabaseHandler2024::InsertRefDocDataForEcr(std::string linkClass, std::string docClass)
{
    InsertRefDocLinks(false, linkClass, docClass);
}

void CChangeDatabaseHandler2024::InsertRefDocLinks(bool ecn, const std::string& linkClass, const std::string& docClass)
{
    using Db = CUpgradeDatabase2024;
    // Presence is asked of the database helper by class name. Without that middle table, the skip
    // is logged and nothing is inserted.
    if (!m_upgradeDatabase->ExistMiddleTableByName(m_dbConnection, docClass)) {
        LogClassSkipped(docClass, "t_fmreferencedobj",
                        ecn ? "CChangeDatabaseHandler2024::InsertRefDocDataForEcn"
                            : "CChangeDatabaseHandler2024::InsertRefDocDataForEcr");
        return;
    }
    const std::string roleA = std::string("'") + Kind(ecn) + "'";
    // Same path as the signature links, from the referenced-object rows through form, change
    // object and middle rows, without a creator.
    Execute(
        "insert into t_form_to_reference_documenation (object_id,internal_name,rolea_object_id,"
        "rolea_internal_name,roleb_object_id,roleb_internal_name) select " +
        m_upgradeDatabase->GetSequenceNextValueSql(Db::GetSequenceName(linkClass)) +
        " as object_id, 'form_to_reference_documenation' as internal_name,d.object_id as rolea_object_id, " + roleA +
        " as rolea_internal_name,e.object_id as roleb_object_id,  e.internal_name as roleb_internal_name "
        "from " +
        m_upgradeDatabase->GetQualifiedTableName(m_dbName, m_dbUser, "t_fmreferencedobj") + " a inner join " +
        (ecn ? m_ecnFormInstTable : m_ecrFormInstTable) + " b on b.GUID = a.form_guid inner join " +
        (ecn ? m_ecnTable : m_ecrTable) + " c on c.OBJ_ID = b.owner_id and c.class_id = b.owner_classid inner join " +
        Db::GetMiddleTableName(Kind(ecn)) +
        " d on d.source_object_id = c.OBJ_ID and d.source_class_id = c.class_id inner join " +
        CSqlIdentifier::Check(Db::GetMiddleTableName(docClass)) +
        " e on e.source_object_id = a.roleb_id and e.source_class_id = a.roleb_classid where " +
        NoSuchLink("t_form_to_reference_documenation", "d.object_id", roleA, "e.object_id", "e.internal_name"));
}

void CChangeDatabaseHandler2024::InsertEcrLinkDataForEcn(std::string linkClass)
{
    using Db = CUpgradeDatabase2024;
    // Without 2024 requests the change-order step makes no request middle
    // table: there is nothing to link to.
    if (!ClassHasMiddleTable("ecr", "t_ecnrelatedecr", "CChangeDatabaseHandler2024::InsertEcrLinkDataForEcn")) return;
    // Legacy role A is the order and role B the request. Both must have middle rows, and the
    // creator must match a person by name.
    Execute(
        "insert into t_ecn_to_ecr (object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,"
        "roleb_internal_name,creator,creator_object_id,creator_internal_name,creation_datetime) select " +
        m_upgradeDatabase->GetSequenceNextValueSql(Db::GetSequenceName(linkClass)) +
        " as object_id, 'ecn_to_ecr' as internal_name, d.object_id as rolea_object_id, 'ecn' as "
        "rolea_internal_name, e.object_id as roleb_object_id, e.internal_name as roleb_internal_name, a.creator, "
        "f.object_id as creator_object_id, f.internal_name as creator_internal_name,a.creationdate from " +
        m_upgradeDatabase->GetQualifiedTableName(m_dbName, m_dbUser, "t_ecnrelatedecr") + " a inner join " +
        m_ecnTable + " c on c.OBJ_ID = a.rolea_id and c.class_id = a.rolea_class_id inner join " +
        Db::GetMiddleTableName("ecn") +
        " d on d.source_object_id = c.OBJ_ID and d.source_class_id = c.class_id inner join " +
        Db::GetMiddleTableName("ecr") +
        " e on e.source_object_id = a.roleb_id and e.source_class_id = a.roleb_class_id inner join " +
        PersonsByName(CSqlIdentifier::Check(m_personTable)) + " fp on fp.name = a.creator inner join " + m_personTable +
        " f on f.object_id = fp.object_id where " +
        NoSuchLink("t_ecn_to_ecr", "d.object_id", "'ecn'", "e.object_id", "e.internal_name"));
}

void CChangeDatabaseHandler2024::UpdateEcmRelatedObjsForDoc(std::string middleTable, std::string changeKind,
                                                            std::string roleAName, std::string fromLinkTable,
                                                            std::string linkClass, std::string linkTable,
                                                            std::vector<std::string> docClasses)
{
    // Each document class is handled on its own. A class without a middle table is logged and
    // skipped.
    for (const std::string& docClass : docClasses) {
        if (!ClassHasMiddleTable(docClass, fromLinkTable, "CChangeDatabaseHandler2024::UpdateEcmRelatedObjsForDoc"))
            continue;
        // The revision middle table of the class, in which InsertRelatedLinkDataForDoc looks up
        // each version.
        const std::string revisions = CUpgradeDatabase2024::GetMiddleTableName(docClass) + "rev";
        for (int32_t first = 1, last = kPageSize;; first += kPageSize, last += kPageSize) {
            int32_t rowsRead = 0;
            const RelatedPage page =
                QueryRelatedObjectsForDoc(middleTable, fromLinkTable, changeKind, docClass, first, last, rowsRead);
            InsertRelatedLinkDataForDoc(page, changeKind, roleAName, linkClass, linkTable, revisions);
            // A row without a version gives no entry: rows read tell the end.
            if (rowsRead < kPageSize) break;
        }
    }
}

void CChangeDatabaseHandler2024::UpdateEcmRelatedObjs(std::string middleTable, std::string changeKind,
                                                      std::string roleAName, std::string fromLinkTable,
                                                      std::string linkClass, std::string linkTable,
                                                      std::vector<std::string> relatedClasses)
{
    // A related class without a middle table is logged and skipped; the others are paged
    // separately.
    for (const std::string& relatedClass : relatedClasses) {
        if (!ClassHasMiddleTable(relatedClass, fromLinkTable, "CChangeDatabaseHandler2024::UpdateEcmRelatedObjs"))
            continue;
        for (int32_t first = 1, last = kPageSize;; first += kPageSize, last += kPageSize) {
            const RelatedPage page =
                QueryRelatedObjects(middleTable, fromLinkTable, changeKind, relatedClass, first, last);
            InsertRelatedLinkData(page, changeKind, roleAName, linkClass, linkTable);
            // Ends when a page yields fewer than kPageSize entries.
            if (page.size() < static_cast<size_t>(kPageSize)) break;
        }
    }
}

bool CChangeDatabaseHandler2024::ClassHasMiddleTable(const std::string& cls, const std::string& fromLinkTable,
                                                     const char* function)
{
    // Presence is asked by the class's middle-table name.
    if (MiddleTablePresent(CUpgradeDatabase2024::GetMiddleTableName(cls))) return true;
    LogClassSkipped(cls, fromLinkTable, function);
    return false;
}

void CChangeDatabaseHandler2024::LogClassSkipped(const std::string& cls, const std::string& fromLinkTable,
                                                 const char* function)
{
    // The need-update tests are kind-wide: once this step has written links of
    // the kind, this class's links are not written by a later run either.
    CLog::Print(
        __FILE__, __LINE__, function, "infomsg", KELLogLevel::Info,
        "the class has no middle table, its links are not migrated. class:" + cls + " link table:" + fromLinkTable);
}

bool CChangeDatabaseHandler2024::NeedUpdateRelatedObjs(std::string middleTable, std::string fromLinkTable,
                                                       std::string linkTable)
{
    // True when no legacy link row of any change object in the middle table has its link in the
    // target table yet. One link written makes the whole link table count as done.
    return CountIsZero("select count(*) as cnt from " +
                       m_upgradeDatabase->GetQualifiedTableName(m_dbName, m_dbUser, fromLinkTable) + " a inner join " +
                       CSqlIdentifier::Check(middleTable) +
                       " b on a.rolea_id = b.source_object_id and a.rolea_class_id = b.source_class_id inner join " +
                       CSqlIdentifier::Check(linkTable) +
                       " c on c.rolea_object_id = b.object_id and c.rolea_internal_name = b.internal_name ");
}

bool CChangeDatabaseHandler2024::NeedUpdateFMLinkForEcn(std::string middleTable, std::string fromLinkTable,
                                                        std::string linkTable)
{
    return NeedUpdateFormLinks(true, middleTable, fromLinkTable, linkTable);
}

bool CChangeDatabaseHandler2024::NeedUpdateFMLinkForEcr(std::string middleTable, std::string fromLinkTable,
                                                        std::string linkTable)
{
    return NeedUpdateFormLinks(false, middleTable, fromLinkTable, linkTable);
}

bool CChangeDatabaseHandler2024::NeedUpdateFormLinks(bool ecn, const std::string& middleTable,
                                                     const std::string& fromLinkTable, const std::string& linkTable)
{
    // The same test for links found through form instances: form GUID, then owner change object,
    // then its middle row, then a link with that role A.
    return CountIsZero(
        "select count(*) as cnt from " + m_upgradeDatabase->GetQualifiedTableName(m_dbName, m_dbUser, fromLinkTable) +
        " a inner join " + (ecn ? m_ecnFormInstTable : m_ecrFormInstTable) + " b on b.GUID = a.form_guid inner join " +
        (ecn ? m_ecnTable : m_ecrTable) + " c on c.OBJ_ID = b.owner_id and c.CLASS_ID = b.owner_classid inner join " +
        CSqlIdentifier::Check(middleTable) +
        " d on d.source_object_id = c.OBJ_ID and d.source_class_id = c.CLASS_ID inner join " +
        CSqlIdentifier::Check(linkTable) +
        " e on e.rolea_object_id = d.object_id and e.rolea_internal_name = d.internal_name");
}

bool CChangeDatabaseHandler2024::NeedUpdateEcrLinkForEcn(std::string middleTable, std::string fromLinkTable,
                                                         std::string linkTable)
{
    // The same test for order-to-request links, whose role A is the legacy order itself.
    return CountIsZero("select count(*) as cnt from " +
                       m_upgradeDatabase->GetQualifiedTableName(m_dbName, m_dbUser, fromLinkTable) + " a inner join " +
                       m_ecnTable + " c on c.OBJ_ID = a.rolea_id and c.CLASS_ID = a.rolea_class_id inner join " +
                       CSqlIdentifier::Check(middleTable) +
                       " d on d.source_object_id = c.OBJ_ID and d.source_class_id = c.CLASS_ID inner join " +
                       CSqlIdentifier::Check(linkTable) +
                       " e on e.rolea_object_id = d.object_id and e.rolea_internal_name = d.internal_name");
}

bool CChangeDatabaseHandler2024::CountIsZero(const std::string& sql)
{
    CRecordsetWrapper rows(Query(sql));
    // No result row, or a count of zero or less, means the links are still to be written.
    return rows.IsEof() || rows.GetInt64Field("cnt") <= 0;
}

// Shared pieces.

bool CChangeDatabaseHandler2024::MiddleTablePresent(const std::string& table)
{
    // Presence is asked through CTablePresence on the handler's connection.
    return CTablePresence::Exists(*m_upgradeDatabase, m_dbConnection, table);
}

void CChangeDatabaseHandler2024::RequireMiddleTable(const std::string& table, const char* function,
                                                    const std::string& message, const std::source_location& where)
{
    // The name is checked as an identifier before the presence test.
    CSqlIdentifier::Check(table);
    if (MiddleTablePresent(table)) return;
    // An absent table goes to FailLogged with the caller's file and line, the function name, the
    // message and the generic failure code.
    FailLogged(where.file_name(), static_cast<int>(where.line()), function, message, CKELStatus::Fail().GetErrorCode());
}

std::string CChangeDatabaseHandler2024::MissingTableText(const std::string& table)
{
    // The message text used whenever an update finds its middle table absent.
    return "middleTable is not exist, the table name is " + table;
}

std::string CChangeDatabaseHandler2024::EndStatement(const std::string& sql) const
{
    // Oracle refuses a single statement that ends with a semicolon.
    return m_dbConnection->GetDatabaseType() == DBTYPE_ORACLE ? sql : sql + ";";
}

std::string CChangeDatabaseHandler2024::TextLiteral(const std::string& text) const
{
    // SQL Server gets an N'' literal, so text outside the default code page is kept.
    return CUpgradeDatabase2024::TextLiteral(m_dbConnection->GetDatabaseType() == DBTYPE_SQLSERVER ? "N'" : "'", text);
}

void CChangeDatabaseHandler2024::Execute(const std::string& sql)
{
    // Each call uses a fresh wrapper on the shared connection and runs the SQL at once.
    CDatabaseWrapper db(m_dbConnection);
    db.InitializeSQL(sql);
    db.ExecuteSQL();
}

std::shared_ptr<CDBRecordset> CChangeDatabaseHandler2024::Query(const std::string& sql)
{
    CDatabaseWrapper db(m_dbConnection);
    db.InitializeSQL(sql);
    // The recordset goes back to the caller, which reads it row by row through CRecordsetWrapper.
    return db.ExecuteSQLResult();
}
