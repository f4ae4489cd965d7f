/*
 * Looks up display texts in the shared message object. Each lookup fetches the key's member
 * through GetSharedJsonObject, which is where a missing or non-object key throws. When that call
 * gives no object, because the key's value is null, the lookup returns an empty object, an empty
 * string or an empty list instead.
 */
#include "MultiLanguageConfig.h"

#include "kel/json.h"

CMultiLanguageConfig::CMultiLanguageConfig(std::shared_ptr<CJsonObject> messages) : m_messages(std::move(messages)) {}

CMultiLanguageConfig::CMultiLanguageConfig(const CMultiLanguageConfig& other) = default;

CMultiLanguageConfig& CMultiLanguageConfig::operator=(const CMultiLanguageConfig& other) = default;

CMultiLanguageConfig::~CMultiLanguageConfig() = default;

std::shared_ptr<CJsonObject> CMultiLanguageConfig::GetDisplayJson(const std::string& key) const
{
    std::shared_ptr<CJsonObject> texts = GetSharedJsonObject(*m_messages, key);
    return texts ? texts : std::make_shared<CJsonObject>();
}

std::string CMultiLanguageConfig::GetDisplayString(const std::string& language, const std::string& key) const
{
    std::shared_ptr<CJsonObject> texts = GetSharedJsonObject(*m_messages, key);
    // A null key gives "" for every language, the same answer as a language the key lacks.
    if (!texts) return {};
    return texts->GetPropertyStringValue(language).second;
}

std::vector<std::string> CMultiLanguageConfig::GetDisplayStrings(const std::string& key) const
{
    std::vector<std::string> strings;
    std::shared_ptr<CJsonObject> texts = GetSharedJsonObject(*m_messages, key);
    if (!texts) return strings;
    std::vector<std::string> languages;
    texts->GetAllKey(languages);
    // GetAllKey gives the member names in the file's order, so the texts come back in that order
    // too.
    for (const std::string& language : languages) strings.push_back(texts->GetStringValue(language));
    return strings;
}
