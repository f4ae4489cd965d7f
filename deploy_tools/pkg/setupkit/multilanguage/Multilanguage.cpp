/*
 * Detects the system language from the locale environment and keeps it in a mutex-guarded global,
 * which SystemLanguage reads. The global starts as "en-us" until Init runs. Detection walks a list
 * of detectors and takes the first non-empty result.
 */
#include "deploy_tools/pkg/setupkit/multilanguage/Multilanguage.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/utils/Text.h"

#include <cstdlib>
#include <functional>
#include <mutex>

namespace setupkit::multilanguage {

using errorhandler::Error;
using errorhandler::Result;

namespace {

std::mutex g_mutex;
std::string g_systemLanguage = "en-us";

// Names what is read, so an administrator whose reply carries it knows what to set.
Error NotDetected()
{
    return Error::New("not detected: the system language is read from LC_ALL, then LANG (a locale such as "
                      "zh_CN.UTF-8); neither names one");
}

// The locale of the environment as a language name.
Result<std::vector<std::string>> LocaleDetector()
{
    const char* names[] = {"LC_ALL", "LANG"};
    for (const char* name : names) {
        const char* v = std::getenv(name);
        if (!v || !*v) continue;
        std::string locale = v;
        // The encoding and modifier suffixes are cut: "zh_CN.UTF-8" becomes "zh_CN", and
        // "de_DE@euro" becomes "de_DE".
        size_t cut = locale.find_first_of(".@");
        if (cut != std::string::npos) locale.resize(cut);
        // The first variable that is set decides the outcome: LC_ALL=C gives "not detected" even
        // when LANG names a real locale.
        if (locale.empty() || locale == "C" || locale == "POSIX") return NotDetected();
        for (char& c : locale) {
            if (c == '_') c = '-';
        }
        // "zh_CN" becomes "zh-CN", then "zh-cn".
        return std::vector<std::string>{utils::ToLower(locale)};
    }
    return NotDetected();
}

}  // namespace

Result<std::vector<std::string>> GetOSInstalledLanguages()
{
    // A detector's error is not kept; the loop moves on, and only the generic NotDetected error is
    // returned at the end.
    const std::function<Result<std::vector<std::string>>()> detectors[] = {LocaleDetector};
    for (const auto& detect : detectors) {
        auto r = detect();
        if (r.Ok() && !r.value.empty()) return r;
    }
    return NotDetected();
}

void Init()
{
    auto langs = GetOSInstalledLanguages();
    // The lock is taken only around the store, after detection has finished.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!langs.Ok() || langs.value.empty()) {
        // Any failed detection resets the language to "en-us", which replaces a value set by an
        // earlier Init.
        AdminLogger().Info("detect system language");
        g_systemLanguage = "en-us";
        return;
    }
    g_systemLanguage = langs.value.front();
}

std::string SystemLanguage()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_systemLanguage;
}

}  // namespace setupkit::multilanguage
