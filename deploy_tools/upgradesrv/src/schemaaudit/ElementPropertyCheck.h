#pragma once
// The property comparison of one element pair (class, link or behaviour), as
// the element checks run it over the elements' property lists and dictionaries.
#include "CheckProperty2024Interface.h"

#include <cstdint>
#include <memory>
#include <string>

class CJsonObject;

// Record flavour (CCheckProperty2024Interface::CheckProperties).
template <class Element>
bool CheckElementProperties(const Element& client, const Element& original, std::shared_ptr<CJsonObject>& result)
{
    return CCheckProperty2024Interface::CheckProperties(client.GetProperties(), original.GetProperties(),
                                                        client.GetPropertyDict(), original.GetPropertyDict(), result);
}

// Log flavour: deleted, inserted and updated properties are looked for, all
// three every time; each that finds anything writes one error record under
// `function`: `kind` + " check Has...Properties error." + `kind` + ":" + the
// client element's name, with `code` in the text.
bool LogPropertyDifferences(const CCheckProperty2024Interface::PropertyList& clientList,
                            const CCheckProperty2024Interface::PropertyList& originalList,
                            const CCheckProperty2024Interface::PropertyDict& clientDict,
                            const CCheckProperty2024Interface::PropertyDict& originalDict, const char* function,
                            const std::string& kind, const std::string& name, int32_t code);

template <class Element>
bool LogElementPropertyDifferences(const Element& client, const Element& original, const char* function,
                                   const std::string& kind, int32_t code)
{
    return LogPropertyDifferences(client.GetProperties(), original.GetProperties(), client.GetPropertyDict(),
                                  original.GetPropertyDict(), function, kind, client.GetInternalName(), code);
}
