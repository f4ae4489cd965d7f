#pragma once
// The stored metadata element documents (the JSON of a "meta_element" row's
// "meta" column), decoded by the element model that the panel's element store
// uses too (pkg/meta/model), so both read a document by the same rules.
#include "pkg/meta/model/Element.h"

#include <map>
#include <memory>
#include <string>

namespace kelmeta {

// Language -> text, the language folded to lower case ("zh-CN" and "zh-cn" meet).
using DisplayNames = std::map<std::string, std::string>;

// Decodes one stored document into an element of the row's kind (one of the
// nine meta_type texts). An element without an internal name takes the row's.
// Throws CKELException (KELCode::MetaCorrupt) naming the element when the text
// is no JSON object or does not decode as an element of that kind.
std::shared_ptr<meta::Elementer> DecodeDocument(const std::string& metaType, const std::string& internalName,
                                                const std::string& text);

DisplayNames FoldDisplayNames(const meta::TextMap& names);

}  // namespace kelmeta
