/*
 * Reads the installation's preferred language and its list of supported languages from two etcd
 * install-platform keys and returns them as one record. When etcd cannot be reached, the result is
 * an empty record with no error. A failed read or a malformed list gives an empty record together
 * with the error.
 */
#include "deploy_tools/pkg/setupkit/language/Language.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/etcd/Etcd.h"
#include "pkg/web/Bind.h"

#include <nlohmann/json.hpp>

namespace setupkit::language {

using errorhandler::Error;

errorhandler::Result<LanguageInfo> GetLanguageInfo()
{
    logging::Logger& log = AdminLogger();
    if (Error e = etcd::CheckEtcdExist(log)) {
        log.ErrErr("etcd.CheckEtcdExist", e);
        return LanguageInfo{};
    }
    auto preferred = etcd::GetStringFromEtcdInstallPlatform("preferred_language");
    if (!preferred.Ok()) {
        log.ErrErr("etcd.GetStringFromEtcdInstallPlatform preferred_language", preferred.err);
        return {LanguageInfo{}, preferred.err};
    }
    auto supported = etcd::GetStringFromEtcdInstallPlatform("supportted_languages");
    if (!supported.Ok()) {
        log.ErrErr("etcd.GetStringFromEtcdInstallPlatform supportted_languages", supported.err);
        return {LanguageInfo{}, supported.err};
    }
    // An empty list ends the lookup early with an empty record, so the preferred language is
    // dropped as well.
    if (supported.value.empty()) return LanguageInfo{};
    // Parsing does not throw; invalid text produces a discarded value, which the first branch
    // turns into an error.
    nlohmann::json j = nlohmann::json::parse(supported.value, nullptr, false);
    Error parseErr;
    LanguageInfo info;
    if (j.is_discarded()) {
        parseErr = Error::New("json: supportted_languages is not valid JSON");
    } else if (j.is_object()) {
        parseErr = web::BindStringList(j, "supportted_languages", info.supported);
    } else if (!j.is_null()) {
        parseErr = Error::New("json: cannot read " + std::string(j.type_name()) + " as the languages record");
    }
    if (parseErr) {
        log.ErrErr("json.Unmarshal", parseErr);
        return {LanguageInfo{}, parseErr};
    }
    // The preferred language is filled in only after the list has parsed.
    info.preferred = preferred.value;
    return info;
}

}  // namespace setupkit::language
