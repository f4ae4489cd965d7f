// The code tables: the custom columns the control panel collected, and the
// rows of each code-table mapping file.
#include "UpgradeCodeDataStrategy2024.h"

#include "EmptyTable.h"
#include "CodeDataHelpers.h"
#include "LoggedFailure.h"
#include "NewMetaDictionary.h"
#include "PlatformCall.h"
#include "UpgradeCodeDatabase2024.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaLookup2024.h"
#include "MetaProperty2024.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/exception.h"
#include "kel/http.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/meta.h"
#include "kel/sqlidentifier.h"
#include "kel/string.h"

#include <algorithm>
#include <set>

namespace {

using codedata::Lower;

// Error code handed to FailLogged when a source or target property is not found.
constexpr int32_t kPropertyNotExist = static_cast<int32_t>(0xA4C00055);

// The lower-case names of the table's columns as the database describes them.
std::set<std::string> ColumnsOf(const CUpgradeCodeDataStrategy2024::ConnectionPtr& connection, const std::string& table)
{
    CDatabaseWrapper db(connection);
    // WHERE 1=0 returns no rows, so only the column description is read. The table name passes
    // through CSqlIdentifier::Check first.
    db.InitializeSQL("SELECT * FROM " + CSqlIdentifier::Check(table) + " WHERE 1=0");
    const std::shared_ptr<CDBRecordset> rs = db.ExecuteSQLResult();
    std::set<std::string> columns;
    // Column names are lower-cased so the meta service's property names can be matched whatever
    // their case.
    for (size_t i = 0; i < rs->GetColumnCount(); ++i) columns.insert(Lower(rs->GetColumnName(i)));
    return columns;
}

}  // namespace

void CUpgradeCodeDataStrategy2024::UpdateCodeTable(const ConnectionPtr& target, const ConnectionPtr&,
                                                   const DatabasePtr& database, const UpgradeClassSet& classes)
{
    static const char* const kFunction = "CUpgradeCodeDataStrategy2024::UpdateCodeTable";
    const std::shared_ptr<CMetaDictionary> meta = CNewMetaDictionary::Get();
    // The meta service base address and the server token are fetched once and reused for every
    // class.
    const std::string base = codedata::DiscoverService("meta", kFunction);
    const std::shared_ptr<CJsonObject> auth = CGlobalContext::Instance().GetServerToken(nullptr);

    for (const std::string& className : classes) {
        const FieldDict fields = meta->GetTableFieldDict(meta->QueryTableDescriptor(className));
        const std::string setName = className + "_upgrade_propertyset";
        const auto& sets = meta->QueryClass(className)->GetPropertySets();
        // A class without a property set named <class>_upgrade_propertyset is skipped before any
        // HTTP call.
        if (std::none_of(sets.begin(), sets.end(), [&](const std::string& s) {
                return CStringHelper::StringCompare(s, setName, false) == 0;
            }))
            continue;
        const std::string path = "/api/meta/property_sets/internal_name/" + CHttpRequest::EncodePathSegment(setName);
        CJsonObject reply;
        const CKELStatus status = CHttpRequest::Get(base, path, auth, reply);
        // A NotFound reply skips the class. Any other status goes to CPlatformCall::Check with the
        // path in its message.
        if (status.GetErrorCode() == KELCode::NotFound) continue;
        CPlatformCall::Check(status, "Query " + path + " failed", kFunction);

        // A column added by an earlier run is not asked for again: the
        // database would refuse it and end the step.
        const std::set<std::string> existing = ColumnsOf(target, "t_" + className);
        std::vector<std::string> names;
        for (const std::string& name : reply.GetStringArrayValue("properties"))
            if (existing.count(Lower(name)) == 0) names.push_back(name);
        database->AddCodeTableColumns(target, className, names, fields);
    }
}

void CUpgradeCodeDataStrategy2024::UpgradeCodeTableData(std::shared_ptr<CMetaDictionary2024>,
                                                        const ConnectionPtr& target, const ConnectionPtr& legacy,
                                                        const DatabasePtr& database, const std::string& dbName,
                                                        const std::string& dbUser, CodeTableConfigMap& configs,
                                                        const XmlFieldSetMap& xmlFields, ClassIdNameMap& classNames)
{
    static const char* const kFunction = "CUpgradeCodeDataStrategy2024::UpgradeCodeTableData";
    const std::shared_ptr<CMetaDictionary> meta = CNewMetaDictionary::Get();
    // configs is keyed by mapping-file name; the same name looks up xmlFields and forms the middle
    // table u_<name>.
    for (auto& [name, mapping] : configs) {
        const std::string fromClass = mapping->GetStringValue("from_class");
        const std::string toClass = mapping->GetStringValue("to_class");
        int32_t classId = mapping->GetInt32Value("class_id");
        // Filled for every mapping before any skip, so classNames holds the class even when its
        // xml file or legacy rows are missing.
        classNames[classId] = toClass;

        const auto xml = xmlFields.find(name);
        if (xml == xmlFields.end()) {
            CLog::Print(__FILE__, __LINE__, kFunction, "infomsg", KELLogLevel::Info,
                        "Not find xml file, file is <" + name + ".xml>, toClass is " + toClass);
            continue;
        }
        const int64_t legacyCount = database->QueryCount(legacy, fromClass);
        if (legacyCount == 0) {
            LogEmptyTable(kFunction, fromClass, "toClass:" + toClass);
            continue;
        }

        // Only the columns the module file shows are copied.
        const FieldDict fields = meta->GetTableFieldDict(meta->QueryTableDescriptor(toClass));
        PropertyList kept;
        for (const auto& item : TryGetJsonObjectList(*mapping, "properties").second) {
            const std::string toProperty = Lower(item->GetStringValue("to_property"));
            // A property is kept only when it has a to_property and its lower-cased from_property
            // is among the module file's fields. For example, "Code" is kept when the set holds
            // "code". Only kept items go through CompleteNewColumn.
            if (toProperty.empty() || xml->second.count(Lower(item->GetStringValue("from_property"))) == 0) continue;
            kept.push_back(item);
            codedata::CompleteNewColumn(*item, fields);
        }

        const std::string middleTable = "u_" + name;
        const auto state = codedata::CheckMiddleTable(*database, target, middleTable, legacyCount, fromClass, kFunction);
        // Moved before. The entries after it still count: one whose 2024
        // table was empty then is moved once it has rows.
        if (state == codedata::MiddleTable::Filled) continue;
        if (state == codedata::MiddleTable::Missing)
            database->CreateCodeMiddleTable(target, dbName, dbUser, fromClass, toClass, middleTable, classId);
        // The same classId is given to both the middle-table creation and the insert.
        database->InsertCodeTableData(target, dbName, dbUser, fromClass, "t_" + toClass, middleTable, classId, kept);
    }
}

void CUpgradeCodeDataStrategy2024::ConvertProperties(const std::shared_ptr<CMetaDictionary2024>& dictionary,
                                                     const std::shared_ptr<CMetaClass2024>& fromClass,
                                                     const FieldDict& fields, const std::string& className,
                                                     PropertyList& properties)
{
    static const char* const kFunction = "CUpgradeCodeDataStrategy2024::ConvertProperties";
    for (const auto& item : properties) {
        // fixed_value and middletable items take no legacy source property. Only items with other
        // methods get from_field, from_property_type and, for lookups, lookup_class_id.
        const std::string method = item->GetStringValue("conversion_method");
        if (CStringHelper::StringCompare(method, "fixed_value", false) != 0 &&
            CStringHelper::StringCompare(method, "middletable", false) != 0) {
            const std::string fromProperty = item->GetStringValue("from_property");
            std::shared_ptr<CMetaProperty2024> source;
            if (!fromClass->GetProperty(fromProperty, source))
                FailLogged(kFunction,
                           "source properyt not exist.class:" + fromClass->GetInternalName() + " property:" + fromProperty,
                           kPropertyNotExist);
            item->SetStringValue("from_field", source->GetField());
            item->SetStringValue("from_property_type", source->GetType());
            if (source->IsLookupProperty())
                item->SetInt32Value("lookup_class_id", dictionary->GetLookup(source->GetLookupClass())->GetClassId());
        }
        const std::string toProperty = Lower(item->GetStringValue("to_property"));
        // to_property is lower-cased before the lookup in fields, as it is when the code tables
        // are filtered.
        const auto field = fields.find(toProperty);
        if (field == fields.end())
            FailLogged(kFunction, "source properyt not exist.class:" + className + " property:" + toProperty,
                       kPropertyNotExist);
        item->SetStringValue("to_field", field->second->GetField());
        item->SetStringValue("to_property_type", field->second->GetType());
        // A default_value already in the mapping wins; only when none is present is the target
        // field's default copied in.
        if (!item->GetPropertyStringValue("default_value").first)
            item->SetStringValue("default_value", field->second->GetDefaultValue());
    }
}
