#pragma once
// Static files: a folder answered as a file server answers it (a file with its
// content type; a folder with its index.html, else a listing of its entries).
#include <string>

namespace web {

class Context;

// The URL path made rooted and cleaned ("." and ".." resolved, repeated "/"
// merged), so that joined onto a folder it never leaves that folder.
std::string CleanURLPath(const std::string& urlPath);
// Answers urlPath (already stripped of any mount prefix) from the folder root.
void ServeFromFolder(Context& c, const std::string& root, const std::string& urlPath);
// Answers one file; a missing file is "404 page not found".
void ServeFile(Context& c, const std::string& file);

}  // namespace web
