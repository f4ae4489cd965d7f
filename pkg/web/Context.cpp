#include "pkg/web/Context.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace web {

Context::Context(const httplib::Request& request, httplib::Response& response) : m_request(request), m_response(response)
{
}

const std::string& Context::Method() const { return m_request.method; }
const std::string& Context::Path() const { return m_request.path; }
const std::string& Context::Body() const { return m_request.body; }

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
    m_response.set_content(o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                           "application/json; charset=utf-8");
}

void Context::Data(int status, const std::string& contentType, std::string body)
{
    m_response.status = status;
    m_response.set_content(std::move(body), contentType.c_str());
}

void Context::ToolOutput(int status, std::string text) { Data(status, "plain/txt", std::move(text)); }

void Context::Redirect(int status, const std::string& location) { m_response.set_redirect(location, status); }

void Context::Status(int status) { m_response.status = status; }

void Context::SetHeader(const std::string& name, const std::string& value) { m_response.set_header(name, value); }

}  // namespace web
