/*
 * Turns the collected check result into an indented text report whose words come from a
 * per-language message file. ConversionMetaInfo is the entry point for one element type: it resets
 * the shared stream, writes the inserted, deleted and updated blocks in that order, and appends
 * the stream to the caller's text. The updated block descends into behaviours, methods and
 * properties according to the type, each level adding blanks to the prefix it passes down. Every
 * label goes through Word and every name line through WriteNames.
 */
#include "CheckResultConverter.h"

#include "MigrationState.h"
#include "MultiLanguageConfig.h"
#include "SchemaAuditCodes.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/string.h"

namespace {

using JsonList = std::vector<std::shared_ptr<CJsonObject>>;

bool Is(const std::string& word, const char* known) { return CStringHelper::StringCompare(word, known, false) == 0; }

// For example, Indent(" ", 2) gives three blanks.
std::string Indent(const std::string& prefix, size_t blanks) { return prefix + std::string(blanks, ' '); }

// The message key of a type word, or nullptr for a word the report does not know.
const char* TypeKey(const std::string& metaType)
{
    // Returns the literal rather than the word, so "Class" maps to the message key "class".
    for (const char* known : {"class", "link", "behavior", "method", "property"})
        if (Is(metaType, known)) return known;
    return nullptr;
}

}  // namespace

CCheckResultConverter::CCheckResultConverter(CHandlerContext& handlerContext, CMigrationState& migrationState)
    : CSupportUpgradeHandler(handlerContext, migrationState)
{
}

CCheckResultConverter::~CCheckResultConverter() = default;

void CCheckResultConverter::Init()
{
    // Loads the message file and language once per converter and reuses them on later calls, so a
    // language changed afterwards in the migration state is not picked up by this object.
    if (m_initialized) return;
    auto messages = std::make_shared<CJsonObject>();
    messages->CreateFromFile(GetMigrationState().GetUpgradeCfgPath() + "/multilanguage/strings/info.json");
    m_language = GetMigrationState().GetLang();
    m_config = std::make_shared<CMultiLanguageConfig>(messages);
    m_initialized = true;
}

void CCheckResultConverter::ConversionMetaInfo(const std::string& metaType, const std::string& insertedKey,
                                               const std::string& deletedKey, const std::string& updatedKey,
                                               const std::shared_ptr<const CJsonObject>& typeRecord, std::string& text)
{
    Init();
    // Clearing both the text and the error flags keeps one type's report from carrying into the
    // next call.
    m_stream.str(std::string());
    m_stream.clear();
    m_stream << '\n';
    if (typeRecord) {
        const auto [hasInserted, inserted] = TryGetJsonObjectList(*typeRecord, insertedKey);
        if (hasInserted) ConversionMetaInfoByType("", "inserted", metaType, inserted);
        const auto [hasDeleted, deleted] = TryGetJsonObjectList(*typeRecord, deletedKey);
        if (hasDeleted) ConversionMetaInfoByType("", "deleted", metaType, deleted);
        const auto [hasUpdated, updated] = TryGetJsonObjectList(*typeRecord, updatedKey);
        if (hasUpdated) ConversionUpdatedMetaInfo("", metaType, updated);
    }
    text += m_stream.str();
}

void CCheckResultConverter::ConversionMetaInfoByType(const std::string& prefix, const std::string& operation,
                                                     const std::string& metaType, const JsonList& elements)
{
    const char* function = "CCheckResultConverter::ConversionMetaInfoByType";
    // An empty list writes nothing, not even its heading.
    if (elements.empty()) return;
    m_stream << prefix;
    if (Is(operation, "inserted")) {
        m_stream << Word("inserted");
    } else if (Is(operation, "deleted")) {
        m_stream << Word("deleted");
    } else {
        // An unknown operation is logged, but the type heading and the names are still written.
        KEL_LOG_ERROR(function, "meta element check type error.check type:" + operation, SchemaAuditCode::CheckTypeError);
    }
    WriteTypeWord(metaType, function);
    // Each element's name line sits one blank deeper than the heading, and a blank line closes the
    // block.
    for (const auto& element : elements) WriteNames(prefix, 1, *element);
    m_stream << '\n';
}

void CCheckResultConverter::ConversionUpdatedMetaInfo(const std::string& prefix, const std::string& metaType,
                                                      const JsonList& records)
{
    if (records.empty()) return;
    m_stream << prefix << Word("updated");
    WriteTypeWord(metaType, "CCheckResultConverter::ConversionUpdatedMetaInfo");
    // Nested levels start one blank in. For an updated class, the name line has two blanks, a
    // behaviour heading three and its names five, and a property heading three and its names four.
    const std::string nested = Indent(prefix, 1);
    if (Is(metaType, "class")) {
        ConversionUpdatedBehaviorInfoOfClass(nested, "inserted_behaviors", "deleted_behaviors", "updated_behaviors",
                                             records);
    } else if (Is(metaType, "behavior")) {
        ConversionUpdatedNestedMetaInfo(nested, "method", "inserted_methods", "deleted_methods", "updated_methods",
                                        records);
    } else if (!Is(metaType, "link")) {
        return;
    }
    // Classes and behaviours fall through to here. A record with both kinds of change therefore
    // writes its name line once in each pass.
    ConversionUpdatedNestedMetaInfo(nested, "property", "inserted_properties", "deleted_properties",
                                    "updated_properties", records);
}

void CCheckResultConverter::ConversionUpdatedNestedMetaInfo(const std::string& prefix, const std::string& partType,
                                                            const std::string& insertedKey,
                                                            const std::string& deletedKey,
                                                            const std::string& updatedKey, const JsonList& records)
{
    for (const auto& record : records) {
        const auto [hasInserted, inserted] = TryGetJsonObjectList(*record, insertedKey);
        const auto [hasDeleted, deleted] = TryGetJsonObjectList(*record, deletedKey);
        const auto [hasUpdated, updated] = TryGetJsonObjectList(*record, updatedKey);
        // A record with none of the three lists is left out entirely, name line included.
        if (!hasInserted && !hasDeleted && !hasUpdated) continue;
        WriteNames(prefix, 1, *record);
        const std::string nested = Indent(prefix, 2);
        if (hasInserted) ConversionMetaInfoByType(nested, "inserted", partType, inserted);
        if (hasDeleted) ConversionMetaInfoByType(nested, "deleted", partType, deleted);
        if (hasUpdated) ConversionUpdatedPropertyInfo(nested, updated);
    }
    // One blank line follows the whole pass, even when every record was skipped.
    m_stream << '\n';
}

void CCheckResultConverter::ConversionUpdatedBehaviorInfoOfClass(const std::string& prefix,
                                                                 const std::string& insertedKey,
                                                                 const std::string& deletedKey,
                                                                 const std::string& updatedKey,
                                                                 const JsonList& records)
{
    const std::string behaviorWord = Word("behavior");
    for (const auto& record : records) {
        const std::pair<const char*, std::pair<bool, std::vector<std::string>>> lists[] = {
            {"inserted", record->GetPropertyStringArrayValue(insertedKey)},
            {"deleted", record->GetPropertyStringArrayValue(deletedKey)},
            {"updated", record->GetPropertyStringArrayValue(updatedKey)},
        };
        // Each list reports whether it was present; a record with none of them is skipped.
        if (!lists[0].second.first && !lists[1].second.first && !lists[2].second.first) continue;
        WriteNames(prefix, 1, *record);
        for (const auto& [operation, list] : lists) {
            if (!list.first) continue;
            // Behaviour names are plain strings, written one per line without WriteNames.
            m_stream << Indent(prefix, 2) << Word(operation) << behaviorWord << ":\n";
            for (const std::string& name : list.second) m_stream << Indent(prefix, 4) << name << '\n';
        }
    }
}

void CCheckResultConverter::ConversionUpdatedPropertyInfo(const std::string& prefix, const JsonList& records)
{
    if (records.empty()) return;
    m_stream << prefix << Word("updated") << Word("property") << ":\n";
    for (const auto& record : records) {
        const std::string field = record->GetStringValue("updated_field");
        const std::shared_ptr<CJsonObject> client = GetJsonObject(*record, "client_property");
        const std::shared_ptr<CJsonObject> original = GetJsonObject(*record, "original_property");
        WriteNames(prefix, 1, *client);
        // The changed attribute is read from both forms under the key that updated_field names,
        // original value first. For example, a length changed from 20 to 40 prints length:20, then
        // the updated_to word, then :40.
        m_stream << Indent(prefix, 2) << field << ':' << original->GetStringValue(field) << Word("updated_to") << ':'
                 << client->GetStringValue(field) << '\n';
    }
}

std::string CCheckResultConverter::Word(const std::string& key) const
{
    // Looks the key up for the language read in Init, so Init must have run first;
    // ConversionMetaInfo makes sure of that.
    return m_config->GetDisplayString(m_language, key);
}

void CCheckResultConverter::WriteTypeWord(const std::string& metaType, const char* function)
{
    const char* key = TypeKey(metaType);
    if (key == nullptr) {
        // An unknown type writes no heading, only the log record.
        KEL_LOG_ERROR(function, "meta element check type error.meta type:" + metaType, SchemaAuditCode::CheckTypeError);
        return;
    }
    m_stream << Word(key) << ":\n";
}

void CCheckResultConverter::WriteNames(const std::string& prefix, size_t indent, const CJsonObject& element)
{
    // Writes one line: the internal_name word, a colon and the name, a comma, then the
    // display_name word, a colon and its value.
    m_stream << Indent(prefix, indent) << Word("internal_name") << ':' << element.GetStringValue("internal_name") << ','
             << Word("display_name") << ':' << element.GetStringValue("display_name") << '\n';
}
