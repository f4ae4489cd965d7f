#pragma once
// Turns the check result of a metadata check run (see CSchemaAuditHelper) into
// the readable report. Every word comes from the message file through
// CMultiLanguageConfig, in the migration state's language; the report adds
// only element names, changed property values, ":" and ",", blanks that
// indent nested sections by one, two or four, and line breaks.
//
// Typical use, one block per failed element type:
//     CCheckResultConverter converter(handlerContext, migrationState);
//     std::string report;
//     converter.ConversionMetaInfo("class", "inserted_classes", "deleted_classes", "updated_classes",
//                                  classRecord, report);
//
// The message file is read at the first block and kept. A file that cannot be
// read, a missing message key (0xA4C0003E) and malformed records throw
// CKELException; nothing is caught here.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SupportUpgradeHandler.h"

class CJsonObject;
class CMultiLanguageConfig;

class CCheckResultConverter : public CSupportUpgradeHandler {
public:
    CCheckResultConverter(CHandlerContext& handlerContext, CMigrationState& migrationState);
    ~CCheckResultConverter() override;

    // Appends the type's block, which begins with a line break, to `text`:
    // inserted elements, deleted elements, then updated elements.
    void ConversionMetaInfo(const std::string& metaType, const std::string& insertedKey, const std::string& deletedKey,
                            const std::string& updatedKey, const std::shared_ptr<const CJsonObject>& typeRecord,
                            std::string& text);

private:
    using JsonList = std::vector<std::shared_ptr<CJsonObject>>;

    void Init();
    // A section of inserted or deleted elements.
    void ConversionMetaInfoByType(const std::string& prefix, const std::string& operation,
                                  const std::string& metaType, const JsonList& elements);
    void ConversionUpdatedMetaInfo(const std::string& prefix, const std::string& metaType, const JsonList& records);
    // The method or property part of updated elements.
    void ConversionUpdatedNestedMetaInfo(const std::string& prefix, const std::string& partType,
                                         const std::string& insertedKey, const std::string& deletedKey,
                                         const std::string& updatedKey, const JsonList& records);
    void ConversionUpdatedBehaviorInfoOfClass(const std::string& prefix, const std::string& insertedKey,
                                              const std::string& deletedKey, const std::string& updatedKey,
                                              const JsonList& records);
    // The changed properties of one updated element.
    void ConversionUpdatedPropertyInfo(const std::string& prefix, const JsonList& records);

    // The display text of a message key in the report language.
    std::string Word(const std::string& key) const;
    // Writes {type}, ":" and a line break for a known type word; logs an
    // unknown one under `function` and writes nothing.
    void WriteTypeWord(const std::string& metaType, const char* function);
    // "<prefix + indent blanks>{internal_name}:<name>,{display_name}:<display name>"
    void WriteNames(const std::string& prefix, size_t indent, const CJsonObject& element);

    std::ostringstream m_stream;
    std::shared_ptr<CMultiLanguageConfig> m_config;
    std::string m_language;
    bool m_initialized = false;
};
