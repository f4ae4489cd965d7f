#pragma once
// Display texts by message key and language, from the message file
// <upgrade folder>/multilanguage/strings/info.json:
//     {"<key>": {"<language>": "<text>", ...} or null, ...}
// The caller reads the file into a JSON object and hands it over; copies
// share that object and nothing here writes to it.
//
// Typical use:
//     auto file = std::make_shared<CJsonObject>();
//     file->CreateFromFile(state.GetUpgradeCfgPath() + "/multilanguage/strings/info.json");
//     std::string name = CMultiLanguageConfig(file).GetDisplayString(state.GetLang(), "cad_bom");
//
// A key the file lacks throws CKELException 0xA4C0003E "json member [key] not
// exist!"; a key whose value is neither an object nor null throws 0xA4C00004
// "json member [key] is not Object!". A null value is a key without texts; a
// language the key lacks gives "". Nothing is logged.
#include <memory>
#include <string>
#include <vector>

class CJsonObject;

class CMultiLanguageConfig {
public:
    explicit CMultiLanguageConfig(std::shared_ptr<CJsonObject> messages);
    CMultiLanguageConfig(const CMultiLanguageConfig& other);
    CMultiLanguageConfig& operator=(const CMultiLanguageConfig& other);
    ~CMultiLanguageConfig();

    // The key's object itself (writes reach the file's object); a new empty
    // object when the key's value is null.
    std::shared_ptr<CJsonObject> GetDisplayJson(const std::string& key) const;
    // Language first, then key.
    std::string GetDisplayString(const std::string& language, const std::string& key) const;
    // The texts of every language of the key, in the file's member order.
    std::vector<std::string> GetDisplayStrings(const std::string& key) const;

private:
    std::shared_ptr<CJsonObject> m_messages;
};
