/*
 * Turns a simplified Chinese label into the three-language map that metadata elements use, filling
 * the slot of the run's language. For "zh-tw" the label is piped through the external opencc
 * converter with its s2t configuration. For "en-us" it is posted as JSON to the translation web
 * service, and the first translation returned is HTML-unescaped. Any other language gets the
 * starting map back unchanged. Each failure is logged and returns that starting map with the
 * error, while a success returns a map whose only non-empty entry is the converted text.
 */
#include "deploy_tools/pkg/upgrade/upgradecodemeta/Translate.h"

#include "deploy_tools/pkg/setupkit/executor/Process.h"
#include "pkg/rt/Logger.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace upgradecodemeta {

using errorhandler::Error;
using errorhandler::Result;
using json = nlohmann::json;

namespace {

// Appended after any path the configured address already carries, so a service behind a path
// prefix is still reached.
constexpr const char* kTranslatePath = "/language/translate/v2";
// Connection timeout in seconds; reading and writing each get the separate 60-second limit below.
constexpr time_t kConnectSeconds = 10;
constexpr time_t kAnswerSeconds = 60;

// Every map this file returns is built here, so each one has exactly the three language keys.
meta::TextMap LanguageMap(const std::string& zhCn, const std::string& zhTw, const std::string& enUs)
{
    meta::TextMap m;
    m["zh-cn"] = zhCn;
    m["zh-tw"] = zhTw;
    m["en-us"] = enUs;
    return m;
}

// An unset variable reads as empty: a missing address falls back to the default, and a missing key
// is sent as "key=" with no value.
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Standard UTF-8 encoding in one to four bytes; for example 0xE9 is below 0x800 and becomes 0xC3
// 0xA9. The only caller passes values from 1 to 0x10FFFF outside the surrogate range.
void AppendUtf8(std::string& out, unsigned long cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The service answers HTML text unless asked otherwise (and the request has no
// way to ask): its character references become the characters they stand for.
std::string UnescapeHtml(const std::string& text)
{
    // Only these five named references are decoded; any other "&name;" is copied literally.
    static const std::pair<const char*, const char*> named[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        bool done = false;
        for (const auto& [entity, ch] : named) {
            if (text.compare(i, std::strlen(entity), entity) == 0) {
                out += ch;
                i += std::strlen(entity);
                done = true;
                break;
            }
        }
        // Numeric references in decimal or hex, such as "&#39;" or "&#x27;", both of which become
        // "'".
        if (!done && text.compare(i, 2, "&#") == 0) {
            const size_t end = text.find(';', i);
            const bool isHex = i + 2 < text.size() && (text[i + 2] == 'x' || text[i + 2] == 'X');
            const size_t digits = i + (isHex ? 3 : 2);
            // Requires at least one digit and at most eight before the first ';' after the '&'.
            if (end != std::string::npos && end > digits && end - digits <= 8) {
                const std::string number = text.substr(digits, end - digits);
                char* stop = nullptr;
                const unsigned long cp = std::strtoul(number.c_str(), &stop, isHex ? 16 : 10);
                // Trailing non-digits (as in "&#12a;"), zero, values above 0x10FFFF and surrogates
                // are all rejected, so the reference stays as text.
                if (*stop == '\0' && cp > 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) {
                    AppendUtf8(out, cp);
                    i = end + 1;
                    done = true;
                }
            }
        }
        // A reference that fails any check keeps its '&', and scanning moves on by one character.
        if (!done) out += text[i++];
    }
    return out;
}

// A text from the service with every occurrence of the key masked, since an
// error reply may quote the request.
std::string Masked(std::string text, const std::string& key)
{
    if (key.empty()) return text;
    // Searching resumes just past the inserted "***", so the mask itself is never searched again.
    for (size_t pos = text.find(key); pos != std::string::npos; pos = text.find(key, pos + 3)) {
        text.replace(pos, key.size(), "***");
    }
    return text;
}

// Sends the label on opencc's standard input and takes its standard output as the "zh-tw" text;
// both a failed start and an unsuccessful exit keep the starting map.
Result<meta::TextMap> Traditional(const std::string& label, const meta::TextMap& start)
{
    logging::Logger& log = rt::GetLogger();
    setupkit::executor::ProcessOptions options;
    options.input = label;
    options.hasInput = true;
    setupkit::executor::ProcessResult run = setupkit::executor::RunProcess("opencc", {"-c", "s2t"}, options);
    if (!run.started) {
        Error err = Error::New(run.startError);
        log.ErrErr("cmd.Start", err);
        return {start, err};
    }
    if (!run.Succeeded()) {
        std::string text = "opencc: " + run.FailureText();
        if (!run.err.empty()) text += ": " + run.err;
        Error err = Error::New(text);
        log.ErrErr("cmd.Wait", err);
        return {start, err};
    }
    return LanguageMap("", run.out, "");
}

Result<meta::TextMap> English(const std::string& label, const meta::TextMap& start)
{
    logging::Logger& log = rt::GetLogger();
    const std::string key = Env(kTranslateKeyEnv);
    std::string address = Env(kTranslateAddressEnv);
    // Trailing slashes are dropped so that joining the service path does not produce "//".
    if (address.empty()) address = kDefaultTranslateAddress;
    while (!address.empty() && address.back() == '/') address.pop_back();

    std::string body;
    try {
        // Dumping throws when the label is not valid UTF-8; that case is reported as a failure.
        body = json{{"q", label}}.dump();
    } catch (const json::exception& e) {
        Error err = Error::New(e.what());
        log.ErrErr("Error json.Marshal", err);
        return {start, err};
    }

    // The client takes scheme, host and port; a path of the address leads the
    // service's path.
    const size_t schemeEnd = address.find("://");
    const std::string scheme = schemeEnd == std::string::npos ? "" : address.substr(0, schemeEnd);
    // An address without "://", such as "host:443", has an empty scheme and is rejected here.
    if (scheme != "http" && scheme != "https") {
        Error err = Error::New("the translation service address \"" + address + "\" is not an http or https address");
        log.ErrErr("Error NewRequest POST:" + body, err);
        return {start, err};
    }
    const size_t pathStart = address.find('/', schemeEnd + 3);
    const std::string origin = address.substr(0, pathStart);
    const std::string path = (pathStart == std::string::npos ? "" : address.substr(pathStart)) + kTranslatePath;
    // Errors name the service without its query, which holds the key.
    const std::string target = "POST " + origin + path;

    httplib::Client client(origin);
    if (!client.is_valid()) {
        Error err = Error::New(target + ": the address cannot be used");
        log.ErrErr("Error NewRequest POST:" + body, err);
        return {start, err};
    }
    client.set_connection_timeout(kConnectSeconds, 0);
    client.set_read_timeout(kAnswerSeconds, 0);
    client.set_write_timeout(kAnswerSeconds, 0);
    // The key is percent-encoded into the query, and the target language is always English.
    const std::string query = "?key=" + httplib::detail::encode_query_param(key) + "&target=en";
    auto res = client.Post(path + query, body, "application/json");
    if (!res) {
        // A failed read of the answer is logged under its own operation name; every other
        // transport error is logged as the client call.
        const bool reading = res.error() == httplib::Error::Read;
        Error err = Error::New(target + ": " + httplib::to_string(res.error()));
        log.ErrErr(reading ? "Error read body" : "client.Do error", err);
        return {start, err};
    }
    // Parsed without exceptions: a body that is not JSON becomes a discarded value, which fails
    // every object check below.
    const json answer = json::parse(res->body, nullptr, false);
    // Any status outside 200 to 299 fails; the service's error message is added only after the key
    // is masked out of it.
    if (res->status < 200 || res->status > 299) {
        std::string text = target + ": the service answered HTTP " + std::to_string(res->status);
        if (answer.is_object() && answer.contains("error") && answer["error"].is_object() &&
            answer["error"].contains("message") && answer["error"]["message"].is_string()) {
            text += ": " + Masked(answer["error"]["message"].get<std::string>(), key);
        }
        Error err = Error::New(text);
        log.ErrErr("Error translation answer", err);
        return {start, err};
    }
    std::optional<std::string> translated;
    // Only the first entry's "translatedText" is used.
    if (answer.is_object() && answer.contains("data") && answer["data"].is_object() &&
        answer["data"].contains("translations")) {
        const json& list = answer["data"]["translations"];
        if (list.is_array() && !list.empty() && list[0].is_object() && list[0].contains("translatedText") &&
            list[0]["translatedText"].is_string()) {
            translated = list[0]["translatedText"].get<std::string>();
        }
    }
    if (!translated) {
        Error err = Error::New(target + ": the service's answer holds no translation");
        log.ErrErr("Error translation answer", err);
        return {start, err};
    }
    return LanguageMap("", "", UnescapeHtml(*translated));
}

}  // namespace

// The language is compared exactly, so "zh-TW" or "en" falls through to the starting map with no
// error.
Result<meta::TextMap> transformMultilanguage(const std::string& language, const std::string& label)
{
    const meta::TextMap start = LanguageMap(label, "", "");
    if (language == "zh-tw") return Traditional(label, start);
    if (language == "en-us") return English(label, start);
    return start;
}

}  // namespace upgradecodemeta
