#pragma once
// One request being answered: what a handler reads of the request and the reply
// forms it writes. The HTTP library's types stay out of this header.
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace web {

class Context {
public:
    Context(const httplib::Request& request, httplib::Response& response);

    const std::string& Method() const;
    const std::string& Path() const;
    const std::string& Body() const;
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
    const httplib::Request& m_request;
    httplib::Response& m_response;
};

}  // namespace web
