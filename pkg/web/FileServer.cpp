/*
 * Serves static files. ServeFromFolder cleans the URL path, joins it onto the root folder, and
 * then does one of four things: serves a file through ServeFile, redirects a folder address that
 * lacks its trailing "/", serves the folder's index.html, or sends Listing's sorted HTML index.
 * Every reply goes out through Context::Data or Context::Redirect. Each file is read whole into
 * memory before it is sent.
 */
#include "pkg/web/FileServer.h"

#include "pkg/web/Context.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace web {

namespace fs = std::filesystem;

namespace {

// The lookup uses the lowercased extension, so "LOGO.PNG" gets image/png. An unknown or absent
// extension, as in "README", falls back to application/octet-stream.
std::string ContentType(const fs::path& file)
{
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},   {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"}, {".json", "application/json"},
        {".map", "application/json"},          {".txt", "text/plain; charset=utf-8"},
        {".xml", "text/xml; charset=utf-8"},   {".svg", "image/svg+xml"},
        {".png", "image/png"},                 {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},               {".gif", "image/gif"},
        {".ico", "image/x-icon"},              {".webp", "image/webp"},
        {".woff", "font/woff"},                {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},                  {".wasm", "application/wasm"},
        {".pdf", "application/pdf"},           {".zip", "application/zip"},
    };
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
    auto it = types.find(ext);
    return it == types.end() ? "application/octet-stream" : it->second;
}

void NotFound(Context& c) { c.Data(404, "text/plain; charset=utf-8", "404 page not found\n"); }

// Escapes the characters that could close the href attribute or begin markup, so that entry names
// can sit inside quotes and inside link text.
std::string HtmlEscape(const std::string& s)
{
    std::string out;
    for (char ch : s) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&#34;"; break;
        case '\'': out += "&#39;"; break;
        default: out += ch;
        }
    }
    return out;
}

// Percent-encodes every byte except letters, digits, "-._~" and "/", using uppercase hex. A space
// (0x20) becomes "%20", and each byte of a multibyte UTF-8 name is encoded on its own.
std::string PathEscape(const std::string& s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char ch : s) {
        if (std::isalnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~' || ch == '/') {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

// A failure to read the folder answers 500. A failure to learn one entry's type only lists that
// entry without the "/".
void Listing(Context& c, const fs::path& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code ec2;
        if (it->is_directory(ec2)) name += "/";
        names.push_back(name);
    }
    if (ec) {
        c.Data(500, "text/plain; charset=utf-8", "Error reading directory\n");
        return;
    }
    std::sort(names.begin(), names.end());
    std::string html = "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n";
    // The href is path-escaped first and HTML-escaped second, so "a b" links to "a%20b" but shows
    // as "a b".
    for (const std::string& n : names) html += "<a href=\"" + HtmlEscape(PathEscape(n)) + "\">" + HtmlEscape(n) + "</a>\n";
    html += "</pre>\n";
    c.Data(200, "text/html; charset=utf-8", html);
}

}  // namespace

// Empty and "." segments are dropped, and ".." removes the last kept segment but never climbs
// above the root. For example, "/a/./b/../../../c//d" gives "/c/d". Empty input gives "/". A
// trailing "/" is not kept.
std::string CleanURLPath(const std::string& urlPath)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(urlPath);
    while (std::getline(in, part, '/')) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

void ServeFile(Context& c, const std::string& file)
{
    std::error_code ec;
    fs::path p(file);
    if (!fs::is_regular_file(p, ec)) {
        NotFound(c);
        return;
    }
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        c.Data(403, "text/plain; charset=utf-8", "403 Forbidden\n");
        return;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    c.Data(200, ContentType(p), ss.str());
}

void ServeFromFolder(Context& c, const std::string& root, const std::string& urlPath)
{
    std::string clean = CleanURLPath(urlPath);
    // clean always starts with "/". Stripping it matters because joining an absolute path with "/"
    // would replace root instead of extending it.
    fs::path full = fs::path(root) / clean.substr(1);
    std::error_code ec;
    // status follows symlinks. Any error, including a missing entry, answers 404.
    fs::file_status st = fs::status(full, ec);
    if (ec || !fs::exists(st)) {
        NotFound(c);
        return;
    }
    // The check reads the request path rather than clean, because CleanURLPath drops a trailing
    // "/": "/docs/" becomes "/docs".
    if (fs::is_directory(st)) {
        // Relative links of a folder need the trailing "/" in the address.
        if (c.Path().empty() || c.Path().back() != '/') {
            c.Redirect(301, c.Path() + "/");
            return;
        }
        fs::path index = full / "index.html";
        if (fs::is_regular_file(index, ec)) {
            ServeFile(c, index.string());
            return;
        }
        Listing(c, full);
        return;
    }
    ServeFile(c, full.string());
}

}  // namespace web
