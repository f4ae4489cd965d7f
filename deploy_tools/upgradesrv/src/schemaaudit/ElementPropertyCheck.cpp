/*
 * Runs the log flavour of the property comparison for one element pair. The three interface tests
 * run in a fixed order: deleted, then inserted, then updated. Each test fills its own local lists,
 * and each one that reports a difference writes one error record. The answer is true only when
 * none of the three found anything.
 */
#include "ElementPropertyCheck.h"

#include "kel/log.h"

bool LogPropertyDifferences(const CCheckProperty2024Interface::PropertyList& clientList,
                            const CCheckProperty2024Interface::PropertyList& originalList,
                            const CCheckProperty2024Interface::PropertyDict& clientDict,
                            const CCheckProperty2024Interface::PropertyDict& originalDict, const char* function,
                            const std::string& kind, const std::string& name, int32_t code)
{
    const auto log = [&](const char* test) {
        KEL_LOG_ERROR(function, kind + " check " + test + " error." + kind + ":" + name, code);
    };
    CCheckProperty2024Interface::PropertyList deleted, inserted, updatedClient, updatedOriginal;
    const bool anyDeleted = CCheckProperty2024Interface::HasDeletedProperties(originalList, clientDict, deleted);
    if (anyDeleted) log("HasDeletedProperties");
    const bool anyInserted = CCheckProperty2024Interface::HasInsertedProperties(clientList, originalDict, inserted);
    if (anyInserted) log("HasInsertedProperties");
    const bool anyUpdated =
        CCheckProperty2024Interface::HasUpdatedProperties(clientList, originalDict, updatedClient, updatedOriginal);
    if (anyUpdated) log("HasUpdatedProperties");
    // All three tests run before this answer, so a pair that differs in several ways writes up to
    // three error records, not just the first.
    return !anyDeleted && !anyInserted && !anyUpdated;
}
