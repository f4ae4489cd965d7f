#pragma once
// One request being answered: what a handler reads of the request and the reply
// forms it writes. The HTTP library's types stay out of this header.
//
// A body is read whole before the handler runs (Body), up to the engine's limit,
// except a multipart/form-data body: that one is left to the handler, which reads
// it part by part with ReadForm, so a large upload is never held in memory.
#include "pkg/errors/Error.h"

#include <functional>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
class ContentReader;
}  // namespace httplib

namespace web {

using errorhandler::Error;

// A part of a multipart/form-data body, as it begins.
struct FormPart {
    std::string name;
    std::string filename;  // empty for a plain field
    std::string contentType;
};

class Context {
public:
    // A request without a body to read (its body is whatever the request holds).
    Context(const httplib::Request& request, httplib::Response& response);
    // A request whose body is still to be read through the reader.
    Context(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader);

    const std::string& Method() const;
    const std::string& Path() const;
    // The body read before the handler ran; empty for a multipart/form-data body.
    const std::string& Body() const;
    bool IsForm() const;
    // Reads a multipart/form-data body once, part by part, keeping none of it:
    // onPart is called as each part begins and answers whether its content is
    // wanted; onData receives the wanted content piece by piece and answers false
    // to take no more (the rest of the body is still read, and dropped). Fails when
    // the body is no such form, was read already, or was not received whole (cut
    // off or malformed).
    Error ReadForm(const std::function<bool(const FormPart&)>& onPart,
                   const std::function<bool(std::string_view)>& onData);
    // The first value of a request header; empty when missing.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;

    // 200 "{}" (application/json).
    void Success();
    // A JSON text given by the handler (application/json).
    void JSONText(int status, std::string body);
    // {"error": text} (application/json; charset=utf-8).
    void ErrorObject(int status, const std::string& text);
    // Raw text with the given content type.
    void Data(int status, const std::string& contentType, std::string body);
    // The tool output form: raw text with the content type "plain/txt".
    void ToolOutput(int status, std::string text);
    void Redirect(int status, const std::string& location);
    void Status(int status);
    void SetHeader(const std::string& name, const std::string& value);

    const httplib::Request& Request() const { return m_request; }
    httplib::Response& Response() { return m_response; }

private:
    friend class Engine;
    enum class BodyRead { Whole, TooLarge, Broken };
    bool HasBody() const;
    // Reads a body that is no form whole while it stays within the limit; a larger
    // one is read to its end and dropped.
    BodyRead ReadBody(size_t limit);
    // Reads a form that the handler left unread to its end, dropping it.
    void SkipForm();

    const httplib::Request& m_request;
    httplib::Response& m_response;
    const httplib::ContentReader* m_reader = nullptr;
    bool m_bodyTaken = false;
    std::string m_body;
};

}  // namespace web
