#pragma once
// The HTTP client of the platform layer, for the platform's own services.
//
// Typical use:
//   std::string base;
//   CKELStatus found = CGlobalContext::Instance().GetSDInterface()->Discover("config", aff, anti, base);
//   CJsonObject reply;
//   CKELStatus s = CHttpRequest::Get(base, "/api/config/service_config/service/" +
//                                              CHttpRequest::EncodePathSegment(service) + ..., context.GetAuth(), reply);
//
// The authorisation object's members "X-VORN-ServerAuth" and "X-VORN-Lang" travel
// as the request headers of the same names (an empty pointer sends neither).
// A call succeeds on an HTTP 2xx answer. HTTP 404 fails with KELCode::NotFound
// (0xA4C0004F); any other answer, a refused connection or a time-out fails with
// KELCode::HttpError. The failed status's message names the method, the path and
// the HTTP status, then the reply text; the reply text is handed back on failure
// too. Header values never reach a message or a log record.
//
// Paths: a path built from data takes each data part through EncodePathSegment,
// so that a "/", "?" or "%" inside a name cannot change what is asked for. The
// path given is sent as it stands except that characters a path cannot hold
// (blanks, "?", "#", bytes outside ASCII, a "%" that starts no escape, ...) are
// percent-encoded; "%XX" escapes pass unchanged.
//
// Time-outs: 10 s to connect, 300 s for each read or write on the connection.
#include "kel/exception.h"

#include <cstdint>
#include <memory>
#include <string>

class CJsonObject;

namespace KELCode {
// An HTTP request that failed other than with 404: refused, timed out, or answered
// with a status other than 2xx.
constexpr int32_t HttpError = static_cast<int32_t>(0xA4C00220);
}  // namespace KELCode

class CHttpRequest {
public:
    // `base` is the service's base address ("http://127.0.0.1:9101", optionally with
    // a path prefix; "http://" is assumed when no scheme is given). `body` goes out
    // as JSON (content type application/json) when it is not empty. `reply` gets
    // the reply text, also on failure.
    static CKELStatus Request(const std::string& base, const std::string& method, const std::string& path,
                              const std::shared_ptr<CJsonObject>& auth, const std::string& body, std::string& reply);

    // JSON requests. The reply, when it is a JSON object, replaces `reply`'s
    // value, also on failure; an empty reply leaves it as it was. A 2xx reply that
    // is not a JSON object fails with KELCode::JsonFormatError.
    static CKELStatus Get(const std::string& base, const std::string& path, const std::shared_ptr<CJsonObject>& auth,
                          CJsonObject& reply);
    static CKELStatus Put(const std::string& base, const std::string& path, const std::shared_ptr<CJsonObject>& auth,
                          const CJsonObject& body, CJsonObject& reply);
    static CKELStatus Post(const std::string& base, const std::string& path, const std::shared_ptr<CJsonObject>& auth,
                           const CJsonObject& body, CJsonObject& reply);

    // File transfer (the vault's stored files). PutFile streams the file's bytes as
    // the body (application/octet-stream); a file that cannot be read fails with
    // KELCode::FileError before anything is sent. GetFile writes the reply body to
    // `localPath` through a temporary file beside it: on failure `localPath` is left
    // as it was (a failed reply's text is in the status message).
    static CKELStatus PutFile(const std::string& base, const std::string& path, const std::shared_ptr<CJsonObject>& auth,
                              const std::string& localPath, std::string& reply);
    static CKELStatus GetFile(const std::string& base, const std::string& path, const std::shared_ptr<CJsonObject>& auth,
                              const std::string& localPath);

    // One path segment made from data: every byte except A-Z a-z 0-9 "-" "." "_"
    // "~" becomes "%XX" (upper-case hex), and the segments "." and ".." have
    // their dots encoded too.
    static std::string EncodePathSegment(const std::string& text);
    // The reverse: "%XX" escapes become their byte; false when an escape is broken.
    static bool DecodePathSegment(const std::string& text, std::string& decoded);
};
