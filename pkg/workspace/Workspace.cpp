/*
 * Works out the folder of the running program and the workspace root above it. A process-wide
 * override, once set to a non-empty text, replaces the real folder for every later call.
 * ProgramFolder reads the /proc/self/exe link unless the override is set. Root appends "/../" to
 * that folder and passes it through Absolute.
 */
#include "pkg/workspace/Workspace.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace workspace {

namespace fs = std::filesystem;
using errorhandler::Error;
using errorhandler::Result;

namespace {

// Guards g_override, which SetProgramFolderOverride may write while ProgramFolder reads it on
// another thread.
std::mutex g_overrideMutex;
std::string g_override;

// Turns every backslash into a slash, e.g. "a\\b" becomes "a/b".
std::string Slashes(std::string s)
{
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

}  // namespace

void SetProgramFolderOverride(const std::string& dir)
{
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    g_override = dir;
}

Result<std::string> ProgramFolder()
{
    {
        std::lock_guard<std::mutex> lock(g_overrideMutex);
        // The override is returned as given apart from slashes; it is not made absolute or
        // normalised.
        if (!g_override.empty()) return Slashes(g_override);
    }
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return Error::New("cannot tell the program's path: " + ec.message());
    return Slashes(exe.parent_path().string());
}

Result<std::string> Absolute(const std::string& path)
{
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(path), ec);
    if (ec) return Error::New("filepath.Abs " + path + ": " + ec.message());
    std::string s = abs.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

Result<std::string> Root()
{
    auto folder = ProgramFolder();
    if (!folder.Ok()) return folder.err;
    // Example: folder "/opt/x/bin" gives "/opt/x/bin/../", normalised to "/opt/x/" and trimmed to
    // "/opt/x".
    auto abs = Absolute(folder.value + "/../");
    if (!abs.Ok()) return abs.err;
    return Slashes(abs.value);
}

}  // namespace workspace
