// Shared codes and coding rules: built one by one as objects of the new model
// and stored through the platform's persistence, one batch per operation.
#include "UpgradeCodeDataStrategy2024.h"

#include "EmptyTable.h"
#include "CodeDataHelpers.h"
#include "PersistEntityList.h"
#include "UpgradeCodeDatabase2024.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/persistence.h"
#include "kel/query.h"
#include "kel/string.h"

#include <map>

namespace {

using EntityPtr = std::shared_ptr<CEntity>;
using EntityList = std::vector<EntityPtr>;

// Maps each legacy db_shareid, held in source_object_id, to the object_id of its
// enum_code_segment.
const char* const kShareMiddleTable = "u_enum_code_segment";

bool SameName(const std::string& a, const char* b)
{
    // True when StringCompare, called with its flag false, reports 0. Every segment type and value
    // test in this file goes through it.
    return CStringHelper::StringCompare(a, b, false) == 0;
}

// The objects of the class whose property equals the value.
EntityList QueryByProperty(CHandlerContext& context, const char* className, const char* property,
                           const std::string& value)
{
    // Builds a single clause, property = value, run by one Query; the result is empty when nothing
    // matches.
    CSimpleQueryStrategy strategy;
    strategy.SetQueryClass(className);
    const auto clause = strategy.AllocateClauseSharedPtr();
    clause->SetProperty(property);
    clause->SetOperator("=");
    clause->SetCondition(value);
    clause->SetTarget(2);
    clause->SetLogicalOperator("AND");
    EntityList found;
    CSimpleQuery(context).Query(strategy, found);
    return found;
}

// The 2024 values of one shared list: {"name": db_name, "value": db_value}.
std::vector<std::shared_ptr<CJsonObject>> ShareValues(const CUpgradeCodeDataStrategy2024::ConnectionPtr& legacy,
                                                     int32_t shareId)
{
    std::vector<std::shared_ptr<CJsonObject>> values;
    CDatabaseWrapper db(legacy);
    // shareId is an int32 rendered into the SQL text, so only its digits reach the statement.
    db.InitializeSQL("select * from code2_share_value where db_shareid=" + std::to_string(shareId));
    for (CRecordsetWrapper rs(db.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext()) {
        auto value = std::make_shared<CJsonObject>();
        value->SetStringValue("name", rs.GetStringField("db_name"));
        value->SetStringValue("value", rs.GetStringField("db_value"));
        values.push_back(value);
    }
    return values;
}

}  // namespace

void CUpgradeCodeDataStrategy2024::UpgradeShareCodeData(CHandlerContext& handlerContext, const ConnectionPtr& target,
                                                        const ConnectionPtr& legacy, const DatabasePtr& database,
                                                        const std::string& dbName, const std::string& dbUser)
{
    static const char* const kFunction = "CUpgradeCodeDataStrategy2024::UpgradeShareCodeData";
    // The legacy share count decides both the early return when the table is empty and, through
    // CheckMiddleTable, whether this step already ran.
    const int64_t legacyCount = database->QueryCount(legacy, "code2_share_class");
    if (legacyCount == 0) {
        LogEmptyTable(kFunction, "code2_share_class", "toClass:enum_code_segment");
        return;
    }
    const auto state = codedata::CheckMiddleTable(*database, target, kShareMiddleTable, legacyCount,
                                                  "code2_share_class", kFunction);
    if (state == codedata::MiddleTable::Filled) return;
    if (state == codedata::MiddleTable::Missing)
        database->CreateObjectMiddleTable(target, dbName, dbUser, "code2_share_class", "enum_code_segment",
                                          kShareMiddleTable);

    EntityList entities;
    CDatabaseWrapper shares(legacy);
    shares.InitializeSQL("select * from code2_share_class");
    // Each legacy share row becomes one built_in enum_code_segment named after db_sharename. Its
    // values from code2_share_value go under content.values.
    for (CRecordsetWrapper rs(shares.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext()) {
        auto entity = std::make_shared<CEntity>();
        entity->SetInternalName("enum_code_segment");
        entity->SetStringValue("enum_code_segment_type", "built_in");
        entity->SetStringValue("name", rs.GetStringField("db_sharename"));
        const int32_t shareId = rs.GetInt32Field("db_shareid");

        CDatabaseWrapper middle(target);
        middle.InitializeSQL(std::string("select * from ") + kShareMiddleTable +
                             " where source_object_id=" + std::to_string(shareId));
        CRecordsetWrapper row(middle.ExecuteSQLResult());
        // When the middle table already holds a row for this share id, its object_id is reused.
        // Without such a row, no id is set here.
        if (!row.IsEof()) entity->SetObjectId(row.GetInt64Field("object_id"));

        CJsonObject content;
        SetJsonObjectList(content, "values", ShareValues(legacy, shareId));
        SetJsonObject(*entity, "code_rule_segment_content", content);
        entities.push_back(entity);
    }
    CObjectPersistenceMgr persistence(handlerContext);
    // All share entities are stored by one PersistEntityList call after the loop.
    PersistEntityList(persistence, entities.begin(), entities.end());
}

void CUpgradeCodeDataStrategy2024::UpgradeCodeRule(CHandlerContext& handlerContext, const ConnectionPtr& legacy,
                                                   const ClassIdNameMap& classNames,
                                                   std::shared_ptr<CEntity>& classZeroCodeRule)
{
    // Holds one code_rule per legacy class id, created on the first top-level row of that class
    // that passes the checks below.
    std::map<int32_t, EntityPtr> rules;
    // Each recorded segment with the class id of the rule it belongs to.
    std::map<int32_t, std::pair<EntityPtr, int32_t>> segments;
    // Classes whose rule an earlier run stored: their rows are passed over.
    std::map<int32_t, bool> storedBefore;
    EntityList entities;
    EntityList classZeroSegments;
    CLinkFactory linkFactory(handlerContext);

    CDatabaseWrapper db(legacy);
    // Ordering by db_id lets a child row find its parent in segments. A parent with a larger db_id
    // than its child is not yet recorded, so the child is skipped.
    db.InitializeSQL("select * from code2_value order by db_id");
    CRecordsetWrapper rs(db.ExecuteSQLResult());
    // An empty code2_value is only logged. The loop then runs zero times, an empty list is
    // persisted, and classZeroCodeRule is left untouched.
    if (rs.IsEof())
        LogEmptyTable("CUpgradeCodeDataStrategy2024::UpgradeCodeRule", "code2_value", "toClass:code_rule");
    for (; !rs.IsEof(); rs.MoveNext()) {
        const int32_t classId = rs.GetInt32Field("db_classid");
        const int32_t parentId = rs.GetInt32Field("db_parent");
        const int32_t dbId = rs.GetInt32Field("db_id");

        EntityPtr parent;
        int32_t ruleClass = classId;
        // A child row takes the rule class of its parent segment, so segments nested under the
        // class-0 rule also count as class 0.
        if (parentId != 0) {
            // Parents come first in db_id order; a row below a skipped one is skipped.
            const auto it = segments.find(parentId);
            if (it == segments.end()) continue;
            parent = it->second.first;
            ruleClass = it->second.second;
        } else if (const auto it = rules.find(classId); it != rules.end()) {
            parent = it->second;
        } else {
            // A class id absent from classNames skips the row and records no rule. Each further
            // top-level row of that class takes this path again and is skipped the same way.
            auto rule = std::make_shared<CEntity>();
            rule->RawCreate("code_rule");
            rule->SetObjectId(handlerContext.BatchCreateObjectId("code_rule", 1).at(0));
            const auto name = classNames.find(classId);
            if (name == classNames.end()) continue;
            // For example, class 12 gives "12_upgrade_code_rule". The name query runs once per
            // class, and its result is cached in storedBefore.
            const std::string ruleName = std::to_string(classId) + "_upgrade_code_rule";
            auto stored = storedBefore.find(classId);
            if (stored == storedBefore.end())
                stored = storedBefore.emplace(classId, !QueryByProperty(handlerContext, "code_rule", "name", ruleName).empty()).first;
            // A rule found by name passes over every row of that class, its segments included,
            // since nothing goes into rules or segments for them.
            if (stored->second) continue;
            rule->SetStringValue("code_rule_type", name->second);
            rule->SetStringValue("name", ruleName);
            rules.emplace(classId, rule);
            entities.push_back(rule);
            parent = rule;
        }

        auto segment = std::make_shared<CEntity>();
        segment->RawCreate("code_rule_segment");
        auto link = std::make_shared<CLink>();
        // Sets the segment's id, type, content and name, and the link to its parent. For a "&" row
        // it returns before setting any of these.
        GenerateRuleSegObject(handlerContext, rs, parent, segment, link);
        // A "&" row makes no segment.
        if (!segment->IsExist("object_id")) continue;
        entities.push_back(segment);
        entities.push_back(link);
        // A repeated db_id makes emplace fail. The segment is still stored, but it is not added to
        // classZeroSegments and the earlier entry stays the parent for children.
        if (segments.emplace(dbId, std::make_pair(segment, ruleClass)).second && ruleClass == 0)
            classZeroSegments.push_back(segment);
        // An enum_code segment is linked to the first shared enum_code_segment with the same name.
        // With no match, or when the factory returns false, no link is added.
        if (SameName(segment->GetStringValue("code_rule_segment_type"), "enum_code")) {
            const EntityList shared =
                QueryByProperty(handlerContext, "enum_code_segment", "name", segment->GetStringValue("name"));
            std::shared_ptr<CLink> enumLink;
            if (!shared.empty() &&
                linkFactory.RawCreate("code_rule_segment_to_enum_code_segment", segment, shared.front(), false, enumLink))
                entities.push_back(enumLink);
        }
    }

    // The out parameter is filled only when class 0 got a rule in this run. It takes that rule's
    // id, and its code_rule_segments hold every class-0 segment, nested ones included, in db_id
    // order.
    if (const auto zero = rules.find(0); zero != rules.end()) {
        classZeroCodeRule->SetInternalName("code_rule");
        classZeroCodeRule->SetObjectId(zero->second->GetObjectId());
        SetJsonObjectList(*classZeroCodeRule, "code_rule_segments", classZeroSegments);
    }
    CObjectPersistenceMgr persistence(handlerContext);
    PersistEntityList(persistence, entities.begin(), entities.end());
}

void CUpgradeCodeDataStrategy2024::GenerateRuleSegObject(CHandlerContext& handlerContext, CRecordsetWrapper& row,
                                                         const std::shared_ptr<CEntity>& parent,
                                                         std::shared_ptr<CEntity>& segment,
                                                         std::shared_ptr<CLink>& link)
{
    const int64_t objectId = handlerContext.BatchCreateObjectId("code_rule_segment", 1).at(0);
    CJsonObject content;
    content.SetStringValue("prefix", "");
    content.SetStringValue("suffix", "");
    const std::string name = row.GetStringField("db_name");
    std::string value = row.GetStringField("db_value");
    const int32_t flow = row.GetInt32Field("db_flow");

    std::string type;
    // A nonzero db_flow wins over db_value: such a row is serial_code whatever its value. Only
    // flow-0 rows reach the value tests, which run in this order.
    if (flow != 0) {
        content.SetInt32Value("max", row.GetInt32Field("db_flow_end_value"));
        content.SetInt32Value("min", row.GetInt32Field("db_flow_begin_value"));
        content.SetInt32Value("length", row.GetInt32Field("db_flowlen"));
        content.SetBoolValue("manual_input", row.GetInt32Field("db_flow_allow_input") != 0);
        content.SetBoolValue("always_use_maxid", row.GetInt32Field("db_flow_getmaxid") != 0);
        content.SetBoolValue("sub_coderule_as_condition", row.GetInt32Field("db_independent_back") != 0);
        type = "serial_code";
    } else if (SameName(value, "#@") || SameName(value, "@")) {
        type = "enum_code";
    } else if (SameName(value, "#")) {
        const int32_t length = row.GetInt32Field("db_flowlen");
        // A db_flowlen of 0, or of 18 and above, is stored as 18. For example, 6 stays 6, while 0
        // and 25 become 18.
        content.SetInt32Value("length", length != 0 && length < 18 ? length : 18);
        type = "manual_input_code";
    } else if (SameName(value, "&")) {
        // Returning before SetObjectId leaves the segment without object_id, which is how
        // UpgradeCodeRule recognises the row to skip.
        return;
    } else if (SameName(value, "#DATE#")) {
        value.erase(CStringHelper::FindStringNoCase(value, "#DATE#"), 6);
        content.SetStringArrayValue("format", CStringHelper::SplitWithChar(value, '#'));
        type = "date_code";
    } else if (SameName(value, "~")) {
        type = "public_child_label";
    } else {
        // Any other value is kept verbatim as the value of a fixed_code segment.
        content.SetStringValue("value", value);
        type = "fixed_code";
    }

    segment->SetObjectId(objectId);
    segment->SetStringValue("code_rule_segment_type", type);
    SetJsonObject(*segment, "code_rule_segment_content", content);
    segment->SetStringValue("name", name);
    const std::string parentName = parent->GetInternalName();
    // The link role follows the parent: a rule parent gets code_rule_to_code_rule_segment and a
    // segment parent gets code_rule_segment_to_child. Any other internal name leaves the link as
    // the caller created it.
    if (SameName(parentName, "code_rule"))
        link->RawCreate("code_rule_to_code_rule_segment", parent, segment);
    else if (SameName(parentName, "code_rule_segment"))
        link->RawCreate("code_rule_segment_to_child", parent, segment);
}
