/*
 * Turns one stored metadata document into an element of its row's kind, and folds display-name
 * languages to lower case. DecodeDocument makes an empty record for the kind and rejects text that
 * is not a JSON object. The record then decodes the text and is converted to an element. Every
 * failure goes through Corrupt, which logs and throws.
 */
#include "meta_document.h"

#include "kel/log.h"
#include "kel/meta.h"
#include "kel/string.h"

#include "pkg/meta/model/Record.h"

namespace kelmeta {

namespace {

// Builds one message naming the kind and the row, logs it, then throws it with the code's readable
// text appended.
[[noreturn]] void Corrupt(const std::string& metaType, const std::string& internalName, const std::string& reason)
{
    const std::string message = "metadata element document cannot be read: " + reason + ". meta_type=" + metaType +
                                " internal_name=" + internalName;
    KEL_LOG_ERROR("CMetaDictionary::LoadRows", message, KELCode::MetaCorrupt);
    throw CKELException(KELCode::MetaCorrupt, message + KELHrText(KELCode::MetaCorrupt));
}

}  // namespace

std::shared_ptr<meta::Elementer> DecodeDocument(const std::string& metaType, const std::string& internalName,
                                                const std::string& text)
{
    std::shared_ptr<meta::ElementRecorder> record = meta::NewElementRecord(metaType, 0);
    if (!record) Corrupt(metaType, internalName, "unknown kind");
    // The model reads a null document as an empty element; a stored row holds an element.
    const size_t first = text.find_first_not_of(std::string(" \t\r\n\0", 5));
    if (first == std::string::npos || text[first] != '{') Corrupt(metaType, internalName, "not a JSON object");
    // As a stored record: NUL bytes are dropped for every kind.
    if (meta::JsonError err = record->UnmarshalMeta(text)) Corrupt(metaType, internalName, err.Text());
    std::shared_ptr<meta::Elementer> element = record->ToElementer();
    if (element->Common().InternalName.empty()) element->Common().InternalName = internalName;
    return element;
}

DisplayNames FoldDisplayNames(const meta::TextMap& names)
{
    DisplayNames folded;
    // When two languages fold to the same key, such as "EN" and "en", the one the loop visits last
    // keeps its text.
    for (const auto& [language, text] : names) {
        std::string key = language;
        CStringHelper::ToLower(key);
        folded[key] = text;
    }
    return folded;
}

}  // namespace kelmeta
