/*
 * Sends HTTP requests through cpp-httplib to a base address plus a request path. SplitBase splits
 * the base into scheme-host-port and a path prefix, and WirePath joins and percent-escapes the
 * path once. MakeClient builds a fresh client per exchange with fixed timeouts, and Outcome turns
 * the transport result and HTTP status into a CKELStatus. The JSON calls go through Request and
 * then parse the reply, while PutFile and GetFile stream to and from disk. Downloads land in a
 * temporary file that is renamed over the target only on success.
 */
#include "kel/http.h"

#include "kel/json.h"
#include "kel/string.h"

#include <httplib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Connect timeout and the read and write timeouts, in seconds, that MakeClient sets on every
// client.
constexpr time_t kConnectSeconds = 10;
constexpr time_t kTransferSeconds = 300;
// How much of a failed reply goes into the status message.
constexpr size_t kMessageReplyBytes = 2000;

const char* const kHex = "0123456789ABCDEF";

// The unreserved characters of URI syntax, which are never escaped, either here or in
// EncodePathSegment.
bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Returns -1 for a non-hex character, so callers can test both digits of an escape with >= 0.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Writes uppercase hex: a space (0x20) becomes "%20" and byte 0xC3 becomes "%C3".
void AppendEscaped(std::string& out, unsigned char c)
{
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

// The path as it goes on the wire: characters a path may hold pass, "%XX" escapes
// pass, everything else is escaped.
std::string WirePath(const std::string& path)
{
    std::string out;
    // The wire path always starts with "/": "a/b" becomes "/a/b", and an empty path becomes "/".
    if (path.empty() || path.front() != '/') out += '/';
    for (size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        // A well-formed escape is copied as is, so an already-encoded "%2F" is not escaped again.
        // A lone "%" or "%zz" fails this test, and its "%" is written as "%25".
        if (c == '%' && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 && HexValue(path[i + 2]) >= 0) {
            out.append(path, i, 3);
            i += 2;
        } else if (IsUnreserved(c) || std::strchr("/!$&'()*+,;=:@", c) != nullptr) {
            out += static_cast<char>(c);
        } else {
            AppendEscaped(out, c);
        }
    }
    return out;
}

struct Target {
    std::string schemeHostPort;
    std::string prefix;  // path of the base address, without a trailing "/"
};

Target SplitBase(const std::string& base)
{
    std::string text = base;
    CStringHelper::Trim(text);
    // A base with no scheme is treated as plain http.
    if (text.find("://") == std::string::npos) text = "http://" + text;
    const size_t hostStart = text.find("://") + 3;
    const size_t slash = text.find('/', hostStart);
    Target t;
    t.schemeHostPort = text.substr(0, slash);
    if (slash != std::string::npos) t.prefix = text.substr(slash);
    while (!t.prefix.empty() && t.prefix.back() == '/') t.prefix.pop_back();
    return t;
}

// The wire path of a request path below the base address's own path.
std::string WirePath(const Target& target, const std::string& path)
{
    // Example: prefix "/api" with path "v1/x" or "/v1/x" gives "/api/v1/x". An empty prefix with
    // an empty path gives "/".
    return WirePath(target.prefix + (path.empty() || path.front() == '/' ? "" : "/") + path);
}

// Copies only the two header names listed, and only those present in `auth`. A null `auth` sends
// no headers.
httplib::Headers AuthHeaders(const std::shared_ptr<CJsonObject>& auth)
{
    httplib::Headers headers;
    if (!auth) return headers;
    for (const char* name : {"X-VORN-ServerAuth", "X-VORN-Lang"}) {
        if (auth->IsExist(name)) headers.emplace(name, auth->GetStringValue(name));
    }
    return headers;
}

std::unique_ptr<httplib::Client> MakeClient(const Target& target)
{
    auto client = std::make_unique<httplib::Client>(target.schemeHostPort);
    client->set_connection_timeout(kConnectSeconds, 0);
    client->set_read_timeout(kTransferSeconds, 0);
    client->set_write_timeout(kTransferSeconds, 0);
    // The library's own encoding is turned off because WirePath has already escaped the path, and
    // a second pass would turn "%" into "%25".
    client->set_url_encode(false);  // the path is encoded here, once
    // Each client serves a single exchange and is then dropped, so there is no connection to keep
    // open.
    client->set_keep_alive(false);
    return client;
}

// Caps reply text at 2000 bytes and adds "..." when cut, which keeps status messages bounded.
std::string Shorten(const std::string& text)
{
    if (text.size() <= kMessageReplyBytes) return text;
    return text.substr(0, kMessageReplyBytes) + "...";
}

// The status of one exchange: `status` is the HTTP status, or -1 when no answer came.
CKELStatus Outcome(const std::string& method, const std::string& base, const std::string& wirePath, int status,
                   httplib::Error error, const std::string& reply)
{
    // A status of -1 means the transport failed. The message names the full URL and the library's
    // error text.
    if (status < 0) {
        return CKELStatus(false, KELCode::HttpError,
                          method + " " + base + wirePath + ": no answer (" + httplib::to_string(error) + ")");
    }
    if (status >= 200 && status < 300) return CKELStatus::OK();
    // 404 gets its own code so callers can tell absence apart. Every other non-2xx status,
    // including 1xx and 3xx, is HttpError.
    const int32_t code = status == 404 ? KELCode::NotFound : KELCode::HttpError;
    return CKELStatus(false, code,
                      method + " " + wirePath + ": HTTP " + std::to_string(status) + " " + Shorten(reply));
}

// Serializes the body (an empty string for GET), sends it through Request, and parses a non-blank
// reply into `reply`. A blank reply leaves `reply` untouched and returns the HTTP outcome.
CKELStatus JsonCall(const std::string& base, const std::string& method, const std::string& path,
                    const std::shared_ptr<CJsonObject>& auth, const CJsonObject* body, CJsonObject& reply)
{
    std::string text;
    CKELStatus status = CHttpRequest::Request(base, method, path, auth, body ? body->ToJson() : std::string(), text);
    std::string trimmed = text;
    CStringHelper::Trim(trimmed);
    if (trimmed.empty()) return status;
    CJsonObject parsed;
    try {
        parsed.CreateFrom(trimmed);
    } catch (const CKELException&) {
        // A non-JSON body on a failed exchange, such as an error page, keeps the HTTP failure
        // instead of reporting a JSON error.
        if (status.Failed()) return status;
        return CKELStatus(false, KELCode::JsonFormatError,
                          method + " " + path + ": the reply is not a JSON object: " + Shorten(text));
    }
    // The parsed reply is assigned even when the status failed, so callers can read a JSON error
    // body.
    reply = parsed;
    return status;
}

}  // namespace

CKELStatus CHttpRequest::Request(const std::string& base, const std::string& method, const std::string& path,
                                 const std::shared_ptr<CJsonObject>& auth, const std::string& body, std::string& reply)
{
    const Target target = SplitBase(base);
    const std::string wirePath = WirePath(target, path);
    auto client = MakeClient(target);
    httplib::Request request;
    request.method = method;
    // The method is upper-cased, so "get" works, and messages show "GET".
    CStringHelper::ToUpper(request.method);
    request.path = wirePath;
    request.headers = AuthHeaders(auth);
    // Content-Type is set only when there is a body, so a GET sends no body headers.
    if (!body.empty()) {
        request.body = body;
        request.headers.emplace("Content-Type", "application/json");
    }
    httplib::Result result = client->send(request);
    // With no response at all, `reply` is cleared rather than left holding earlier content.
    reply = result ? result->body : std::string();
    return Outcome(request.method, target.schemeHostPort, wirePath, result ? result->status : -1, result.error(),
                   reply);
}

CKELStatus CHttpRequest::Get(const std::string& base, const std::string& path, const std::shared_ptr<CJsonObject>& auth,
                             CJsonObject& reply)
{
    return JsonCall(base, "GET", path, auth, nullptr, reply);
}

CKELStatus CHttpRequest::Put(const std::string& base, const std::string& path, const std::shared_ptr<CJsonObject>& auth,
                             const CJsonObject& body, CJsonObject& reply)
{
    return JsonCall(base, "PUT", path, auth, &body, reply);
}

CKELStatus CHttpRequest::Post(const std::string& base, const std::string& path, const std::shared_ptr<CJsonObject>& auth,
                              const CJsonObject& body, CJsonObject& reply)
{
    return JsonCall(base, "POST", path, auth, &body, reply);
}

CKELStatus CHttpRequest::PutFile(const std::string& base, const std::string& path,
                                 const std::shared_ptr<CJsonObject>& auth, const std::string& localPath,
                                 std::string& reply)
{
    reply.clear();
    // The stream is held by shared_ptr because the content provider is stored as a copyable
    // std::function, which cannot hold an ifstream by value.
    auto in = std::make_shared<std::ifstream>(localPath, std::ios::binary);
    std::error_code ec;
    const auto size = std::filesystem::file_size(localPath, ec);
    // Missing, unreadable or non-regular files (such as directories) are refused before
    // connecting. The measured size is announced as the content length.
    if (!*in || ec || !std::filesystem::is_regular_file(localPath, ec))
        return CKELStatus(false, KELCode::FileError, "cannot read the file to send: " + localPath);

    const Target target = SplitBase(base);
    const std::string wirePath = WirePath(target, path);
    auto client = MakeClient(target);
    bool readFailed = false;
    httplib::Result result = client->Put(
        wirePath, AuthHeaders(auth), static_cast<size_t>(size),
        [in, &readFailed](size_t offset, size_t length, httplib::DataSink& sink) {
            // The provider sends at most 64 KiB per call. It seeks to the requested offset each
            // time, so the bytes sent always match the offset httplib asks for.
            char buffer[65536];
            in->seekg(static_cast<std::streamoff>(offset));
            const size_t want = std::min(length, sizeof(buffer));
            in->read(buffer, static_cast<std::streamsize>(want));
            const std::streamsize got = in->gcount();
            // A file that yields no bytes for a requested range, for example because it shrank
            // after its size was measured, sets readFailed. Returning false aborts the upload, and
            // the read error then takes precedence over any HTTP outcome.
            if (got <= 0) {
                readFailed = true;
                return false;
            }
            return sink.write(buffer, static_cast<size_t>(got));
        },
        "application/octet-stream");
    if (readFailed) return CKELStatus(false, KELCode::FileError, "the file to send could not be read: " + localPath);
    reply = result ? result->body : std::string();
    return Outcome("PUT", target.schemeHostPort, wirePath, result ? result->status : -1, result.error(), reply);
}

CKELStatus CHttpRequest::GetFile(const std::string& base, const std::string& path,
                                 const std::shared_ptr<CJsonObject>& auth, const std::string& localPath)
{
    const std::filesystem::path finalPath(localPath);
    std::filesystem::path tempPath = finalPath;
    // The temporary name adds the process id and the first 8 characters of a fresh UUID string, so
    // concurrent downloads to the same target do not collide.
    tempPath += ".part" + std::to_string(::getpid()) + "-" + CStringHelper::CreateUUIDString().substr(0, 8);
    std::ofstream out(tempPath, std::ios::binary | std::ios::trunc);
    if (!out) return CKELStatus(false, KELCode::FileError, "cannot write the file: " + localPath);

    const Target target = SplitBase(base);
    const std::string wirePath = WirePath(target, path);
    auto client = MakeClient(target);
    int status = -1;
    std::string errorBody;
    bool writeFailed = false;
    httplib::Result result = client->Get(
        wirePath, AuthHeaders(auth),
        [&status](const httplib::Response& response) {
            status = response.status;
            return true;
        },
        [&](const char* data, size_t length) {
            // A non-2xx body goes to errorBody, not the file. Appending stops once 2000 bytes are
            // held, so it can pass that by one chunk, and Shorten trims it later.
            if (status < 200 || status >= 300) {
                if (errorBody.size() < kMessageReplyBytes) errorBody.append(data, length);
                return true;
            }
            out.write(data, static_cast<std::streamsize>(length));
            if (!out) writeFailed = true;
            // Returning false stops the transfer as soon as a write to the temporary file fails.
            return !writeFailed;
        });
    out.close();
    // Closing flushes the stream, so a late write error only shows up here.
    if (!out) writeFailed = true;
    CKELStatus outcome =
        Outcome("GET", target.schemeHostPort, wirePath, result ? result->status : -1, result.error(), errorBody);
    // An HTTP or transport failure is reported in preference to a local write failure.
    if (outcome.Succeeded() && writeFailed)
        outcome = CKELStatus(false, KELCode::FileError, "cannot write the file: " + localPath);
    std::error_code ec;
    if (outcome.Succeeded()) {
        // The target path is replaced only after a complete, successful download. On any failure,
        // an existing file at localPath is left untouched.
        std::filesystem::rename(tempPath, finalPath, ec);
        if (ec) outcome = CKELStatus(false, KELCode::FileError, "cannot write the file: " + localPath + " (" + ec.message() + ")");
    }
    // The temporary file is removed on every failure. `ec` is reused here, and the removal result
    // is not checked.
    if (outcome.Failed()) std::filesystem::remove(tempPath, ec);
    return outcome;
}

// Escapes everything except unreserved characters, including "/", so the text stays one path
// segment: "a b/c" becomes "a%20b%2Fc". "." and ".." become "%2E" and "%2E%2E" so they cannot act
// as dot-segments.
std::string CHttpRequest::EncodePathSegment(const std::string& text)
{
    std::string out;
    const bool dotsOnly = text == "." || text == "..";
    for (unsigned char c : text) {
        if (IsUnreserved(c) && !(dotsOnly && c == '.'))
            out += static_cast<char>(c);
        else
            AppendEscaped(out, c);
    }
    return out;
}

// Reverses percent-escaping: "%41%2f" becomes "A/". "+" is kept as is. Any malformed escape ("%",
// "%4", "%zz") returns false and leaves `decoded` unchanged. The result may contain "/" or NUL
// bytes.
bool CHttpRequest::DecodePathSegment(const std::string& text, std::string& decoded)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0) return false;
        out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
        i += 2;
    }
    decoded = std::move(out);
    return true;
}
