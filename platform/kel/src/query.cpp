#include "kel/query.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/log.h"
#include "kel/meta.h"

namespace {

// Table and column names come from stored metadata: only plain identifiers
// (optionally schema-qualified) go into statement text.
bool IsPlainIdentifier(const std::string& name)
{
    if (name.empty() || name.size() > 128) return false;
    bool atStart = true;
    for (char c : name) {
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        bool digit = c >= '0' && c <= '9';
        if (c == '.') {
            if (atStart) return false;
            atStart = true;
            continue;
        }
        if (atStart ? !letter : !(letter || digit || c == '$')) return false;
        atStart = false;
    }
    return !atStart;
}

void CheckIdentifier(const std::string& name, const std::string& what)
{
    if (IsPlainIdentifier(name)) return;
    std::string text = "metadata names an invalid " + what + " [" + name + "]";
    KEL_LOG_ERROR("CSimpleQuery::Restore", text, KELCode::MetaCorrupt);
    throw CKELException(KELCode::MetaCorrupt, text + KELHrText(KELCode::MetaCorrupt));
}

bool IsOneOf(const std::string& type, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (type == n) return true;
    return false;
}

}  // namespace

CSimpleQuery::CSimpleQuery(CHandlerContext& context) : m_context(context) {}

bool CSimpleQuery::Restore(CEntity& entity)
{
    std::shared_ptr<CDBConnection> connection = m_context.GetDatabaseConnection();
    if (!connection) {
        const char* text = "the handler context is not initialized";
        KEL_LOG_ERROR("CSimpleQuery::Restore", text, KELCode::NotInitialized);
        throw CKELException(KELCode::NotInitialized, std::string(text) + KELHrText(KELCode::NotInitialized));
    }
    std::shared_ptr<CMetaDictionary> dictionary = CGlobalContext::Instance().GetMetaDictionary();
    if (!dictionary) throw CKELException(KELCode::NotInitialized, "the metadata dictionary is not loaded");
    std::shared_ptr<CMetaClass> cls = dictionary->QueryClass(entity.GetInternalName());
    CheckIdentifier(cls->GetTableName(), "table");

    std::string idColumn;
    for (const auto& property : cls->GetProperties())
        if (property->GetType() == "primary_key") {
            idColumn = property->GetField();
            break;
        }
    if (idColumn.empty()) idColumn = "object_id";
    CheckIdentifier(idColumn, "column");

    std::string columns;
    for (const auto& property : cls->GetProperties()) {
        CheckIdentifier(property->GetField(), "column");
        if (!columns.empty()) columns += ", ";
        columns += property->GetField();
    }
    if (columns.empty()) columns = idColumn;

    CDatabaseWrapper db(connection);
    db.InitializeSQL("select " + columns + " from " + cls->GetTableName() + " where " + idColumn + " = ?");
    db.AddOBJIDParameter("@OBJECT_ID", entity.GetObjectId());
    CRecordsetWrapper rs(db.ExecuteSQLResult());
    if (rs.IsEof()) return false;

    size_t index = 0;
    for (const auto& property : cls->GetProperties()) {
        std::shared_ptr<DBVariantValue> value = rs.GetFieldByIndex(index++);
        if (!value || value->IsNull()) continue;
        const std::string& name = property->GetInternalName();
        const std::string& type = property->GetType();
        if (IsOneOf(type, {"int8", "int16", "int32"})) {
            entity.SetInt32Value(name, static_cast<int32_t>(CDBVariantHelper::VariantToInt64(*value)));
        } else if (IsOneOf(type, {"int64", "primary_key"})) {
            entity.SetInt64Value(name, CDBVariantHelper::VariantToInt64(*value));
        } else if (type == "boolean") {
            entity.SetBoolValue(name, CDBVariantHelper::VariantToBool(*value));
        } else if (IsOneOf(type, {"float32", "float64", "money"})) {
            entity.SetDoubleValue(name, CDBVariantHelper::VariantToDouble(*value));
        } else if (value->vt == DBVT_DATE) {
            if (type == "date") entity.SetDateValue(name, value->dblVal);
            else entity.SetDateTimeValue(name, value->dblVal);
        } else {
            entity.SetStringValue(name, CDBVariantHelper::VariantToString(*value));
        }
    }
    return true;
}
