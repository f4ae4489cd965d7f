/*
 * Wraps one httplib request and response for handlers. With a ContentReader, the body is pulled
 * later: the engine calls ReadBody for an ordinary body, filling m_body. A multipart form is left
 * for the handler's ReadForm, or drained by SkipForm when left untouched. m_bodyTaken marks the
 * reader as used, so ReadForm refuses and SkipForm skips a body already read. The reply methods
 * set the status and content on the response.
 */
#include "pkg/web/Context.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace web {

Context::Context(const httplib::Request& request, httplib::Response& response) : m_request(request), m_response(response)
{
}

Context::Context(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader)
    : m_request(request), m_response(response), m_reader(&reader)
{
}

const std::string& Context::Method() const { return m_request.method; }
const std::string& Context::Path() const { return m_request.path; }
// With a reader, the body is the one ReadBody stored, which stays empty for a form.
const std::string& Context::Body() const { return m_reader ? m_body : m_request.body; }
bool Context::IsForm() const { return m_request.is_multipart_form_data(); }

// A request with neither a length nor a transfer coding has no body; the HTTP
// library would wait for one until the connection times out.
bool Context::HasBody() const
{
    return m_request.has_header("Content-Length") || m_request.has_header("Transfer-Encoding");
}

Context::BodyRead Context::ReadBody(size_t limit)
{
    m_bodyTaken = true;
    // Without a length or a transfer coding, nothing is read and the empty body counts as whole.
    if (!HasBody()) return BodyRead::Whole;
    bool tooLarge = false;
    if (m_request.has_header("Content-Length")) {
        try {
            // A non-numeric length makes stoull throw, which counts as a broken body; for example,
            // limit 1024 and Content-Length 2000 mark the body too large before any byte arrives.
            uint64_t announced = std::stoull(m_request.get_header_value("Content-Length"));
            tooLarge = announced > limit;
            // The buffer is reserved only within the limit, so a huge announced length never
            // allocates.
            if (!tooLarge) m_body.reserve(announced);
        } catch (const std::exception&) {
            return BodyRead::Broken;
        }
    }
    bool whole = (*m_reader)([&](const char* data, size_t n) {
        // A body with no announced length is caught here as it grows; with limit 10, chunks of 6
        // and 6 trip on the second one.
        if (!tooLarge && m_body.size() + n > limit) {
            tooLarge = true;
            // Swapping with an empty string releases the buffer's memory, not just its contents.
            std::string().swap(m_body);
        }
        if (!tooLarge) m_body.append(data, n);
        return true;  // the rest of a large body is still read, so the connection stays usable
    });
    if (tooLarge) return BodyRead::TooLarge;
    // Too large is reported even when the body was also cut off.
    return whole ? BodyRead::Whole : BodyRead::Broken;
}

Error Context::ReadForm(const std::function<bool(const FormPart&)>& onPart,
                        const std::function<bool(std::string_view)>& onData)
{
    if (!m_reader || !IsForm()) return Error::New("http: request Content-Type isn't multipart/form-data");
    if (m_bodyTaken) return Error::New("http: the request body was read already");
    m_bodyTaken = true;
    bool wanted = false;
    // Without a length or a transfer coding the reader is never called, so whole is false and the
    // form counts as not received.
    bool whole = HasBody() && (*m_reader)(
        [&](const httplib::MultipartFormData& part) {
            // Each part's answer replaces wanted, so onData sees only the chunks of wanted parts.
            wanted = onPart(FormPart{part.name, part.filename, part.content_type});
            return true;
        },
        [&](const char* data, size_t n) {
            // Once onData answers false, the part's remaining chunks are dropped; the callback
            // still returns true, so the reader goes on to the end.
            if (wanted) wanted = onData(std::string_view(data, n));
            return true;
        });
    if (!whole) return Error::New("http: the multipart form was not received whole");
    return {};
}

void Context::SkipForm()
{
    // There is nothing to drain without a reader, with a body already read, or with no body.
    if (!m_reader || m_bodyTaken || !HasBody()) return;
    m_bodyTaken = true;
    (*m_reader)([](const httplib::MultipartFormData&) { return true; }, [](const char*, size_t) { return true; });
}

std::string Context::Header(const std::string& name) const { return m_request.get_header_value(name); }
bool Context::HasHeader(const std::string& name) const { return m_request.has_header(name); }

void Context::Success() { JSONText(200, "{}"); }

void Context::JSONText(int status, std::string body)
{
    m_response.status = status;
    m_response.set_content(std::move(body), "application/json");
}

void Context::ErrorObject(int status, const std::string& text)
{
    nlohmann::ordered_json o;
    o["error"] = text;
    m_response.status = status;
    // The replace handler swaps invalid UTF-8 for a replacement character instead of throwing, and
    // non-ASCII text stays unescaped.
    m_response.set_content(o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                           "application/json; charset=utf-8");
}

void Context::Data(int status, const std::string& contentType, std::string body)
{
    m_response.status = status;
    m_response.set_content(std::move(body), contentType.c_str());
}

void Context::ToolOutput(int status, std::string text) { Data(status, "plain/txt", std::move(text)); }

// httplib takes the location first and the status second.
void Context::Redirect(int status, const std::string& location) { m_response.set_redirect(location, status); }

void Context::Status(int status) { m_response.status = status; }

void Context::SetHeader(const std::string& name, const std::string& value) { m_response.set_header(name, value); }

}  // namespace web
