/*
 * Replaces the permission items a role holds for each (class, classification) pair named in a
 * setting. The whole setting is read into scopes and rows before the transaction starts. Inside
 * one transaction each scope's old rows of t_role_permission_assignment are deleted and the new
 * rows are inserted. Failures of the transaction calls become exceptions through Check, which
 * throws with the assign method's name.
 */
#include "kel/permission.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/json.h"
#include "fail.h"

namespace {

using kelinner::Fail;

const char* const kAssign = "CPermissionEngine::AssignObjPermissionItemsToRole";

// Turns a failed status into a thrown exception that keeps the status's error code and names the
// failing call.
void Check(const CKELStatus& status, const char* call)
{
    if (status.Failed()) Fail(kAssign, std::string(call) + " " + status.GetErrorMessage(), status.GetErrorCode());
}

}  // namespace

// The context is not used; only the user is kept.
CCslAuthCenterImpl::CCslAuthCenterImpl(CHandlerContext&, const std::shared_ptr<CEntity>& user) : m_user(user) {}

CPermissionEngine::CPermissionEngine(CHandlerContext& context) : m_context(context) {}

CKELStatus CPermissionEngine::AssignObjPermissionItemsToRole(const std::string& roleInternalName, int64_t roleObjectId,
                                                             const CJsonObject& setting, CJsonObject& answer)
{
    // Object ids start at 1, so 0 or a negative id is rejected before anything is read.
    if (roleInternalName.empty() || roleObjectId < 1)
        Fail(kAssign,
             "a role needs an internal name and an object id: [" + roleInternalName + "] " + std::to_string(roleObjectId),
             KELCode::GeneralFailure);
    std::shared_ptr<CDBConnection> connection = m_context.GetDatabaseConnection();
    if (!connection) Fail(kAssign, "the handler context is not initialized", KELCode::NotInitialized);

    // Read the whole setting before anything is written: a malformed one changes nothing.
    struct Row {
        std::string cls, classification, ruleName, item;
        int64_t ruleId;
        int32_t ruleIndex;
    };
    // Every class entry becomes a scope, even one without rules or items: its old rows are still
    // deleted, which lets a setting clear a scope. The same pair listed twice is deleted twice and
    // gets both lists of items.
    std::vector<std::pair<std::string, std::string>> scopes;  // (class, classification) replaced
    std::vector<Row> rows;
    for (const auto& classSetting : GetJsonObjectList(setting, "role_permission_setting")) {
        const std::string cls = classSetting->GetStringValue("class_internal_name");
        const std::string classification = classSetting->GetStringValue("classification_internal_name");
        scopes.emplace_back(cls, classification);
        for (const auto& rule : GetJsonObjectList(*classSetting, "permission_settings")) {
            const int64_t ruleId = rule->GetInt64Value("permission_rule_object_id");
            const std::string ruleName = rule->GetStringValue("permission_rule_internal_name");
            const int32_t ruleIndex = rule->GetInt32Value("permission_rule_index");
            for (const auto& item : GetJsonObjectList(*rule, "permission_items"))
                rows.push_back({cls, classification, ruleName, item->ToJson(), ruleId, ruleIndex});
        }
    }

    std::shared_ptr<CDBTransaction> shared = m_context.GetTransaction();
    if (!shared) Fail(kAssign, "the handler context has no transaction", KELCode::NotInitialized);
    // The context's transaction is wrapped, so the deletes and inserts below run inside it.
    CTransaction transaction(shared);
    Check(transaction.BeginTrans(), "CTransaction::BeginTrans");
    CDatabaseWrapper db(connection);
    // Each scope is deleted before any row is inserted, so a scope's new items never delete one
    // another.
    for (const auto& [cls, classification] : scopes) {
        db.InitializeSQL(
            "delete from t_role_permission_assignment where role_internal_name = ? and role_object_id = ? and "
            "class_internal_name = ? and classification_internal_name = ?");
        db.AddParameter("@ROLE_INTERNAL_NAME", roleInternalName);
        db.AddOBJIDParameter("@ROLE_OBJECT_ID", roleObjectId);
        db.AddParameter("@CLASS_INTERNAL_NAME", cls);
        db.AddParameter("@CLASSIFICATION_INTERNAL_NAME", classification);
        db.ExecuteSQL();
    }
    for (const Row& row : rows) {
        db.InitializeSQL(
            "insert into t_role_permission_assignment (role_internal_name, role_object_id, class_internal_name, "
            "classification_internal_name, permission_rule_object_id, permission_rule_internal_name, "
            "permission_rule_index, permission_item) values (?, ?, ?, ?, ?, ?, ?, ?)");
        db.AddParameter("@ROLE_INTERNAL_NAME", roleInternalName);
        db.AddOBJIDParameter("@ROLE_OBJECT_ID", roleObjectId);
        db.AddParameter("@CLASS_INTERNAL_NAME", row.cls);
        db.AddParameter("@CLASSIFICATION_INTERNAL_NAME", row.classification);
        db.AddOBJIDParameter("@PERMISSION_RULE_OBJECT_ID", row.ruleId);
        db.AddParameter("@PERMISSION_RULE_INTERNAL_NAME", row.ruleName);
        db.AddParameter("@PERMISSION_RULE_INDEX", row.ruleIndex);
        db.AddParameter("@PERMISSION_ITEM", row.item);
        db.ExecuteSQL();
    }
    // Everything above is committed at once; if an earlier statement throws, no commit is made
    // here.
    Check(transaction.CommitTrans(), "CTransaction::CommitTrans");

    answer.SetStringValue("role_internal_name", roleInternalName);
    answer.SetInt64Value("role_object_id", roleObjectId);
    // Counts every item row inserted across all scopes, not distinct items.
    answer.SetInt64Value("assigned_items", static_cast<int64_t>(rows.size()));
    return CKELStatus::OK();
}
