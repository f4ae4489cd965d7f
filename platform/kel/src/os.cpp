/*
 * Gives the library its file-system, workspace-root and shared-library services on top of
 * std::filesystem and the dynamic linker. Folder listings go through ListInto, which strips a
 * leading dot from the extension filter, makes the folder absolute, lets ListFolder walk it and
 * appends the sorted result. The workspace root and the loaded libraries live in two
 * function-local static states, each guarded by its own mutex. LoadConfigLibrary searches a fixed
 * order of folders, loads with dlopen and caches each library by package name, so later calls
 * share one handle.
 */
#include "kel/os.h"

#include "kel/string.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

// The folder as an absolute path without trailing separators.
std::string BaseFolder(const std::string& folder)
{
    // When the current folder cannot be read, the folder is kept as given. Only a lone "/" keeps
    // its trailing slash, because the loop below stops at one character: "/srv/data//x/" becomes
    // "/srv/data/x".
    std::error_code ec;
    fs::path path = fs::path(folder).is_absolute() ? fs::path(folder) : fs::absolute(fs::path(folder), ec);
    if (ec) path = folder;
    std::string base = path.lexically_normal().string();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

// Without the special case the root would give "//name": Join("/", "etc") gives "/etc",
// Join("/srv", "etc") gives "/srv/etc".
std::string Join(const std::string& base, const std::string& name)
{
    return base == "/" ? base + name : base + "/" + name;
}

// Reports the folder as the caller spelled it, in the form "<what> [folder]: reason".
CKELStatus ListFailure(const char* what, const std::string& folder, const std::string& reason)
{
    return CKELStatus(false, KELCode::FileError, std::string(what) + " [" + folder + "]: " + reason);
}

enum class Pick { Files, Folders };

// Lists `folder` into `out` (sorted); false with `reason` when it cannot be listed.
bool ListFolder(const std::string& folder, Pick pick, bool recursive, const std::string& extension,
                std::vector<std::string>& out, std::string& reason)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        reason = ec ? ec.message() : "not a folder";
        return false;
    }
    // Subfolders are collected in both modes: for Pick::Folders they are the result, and for a
    // recursive file listing they are walked only after this folder's own files.
    std::vector<std::string> subfolders;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        reason = ec.message();
        return false;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            reason = ec.message();
            return false;
        }
        const std::string name = it->path().filename().string();
        // A kind error is not reported: an entry whose kind cannot be read counts as neither
        // folder nor file and is skipped.
        std::error_code kindError;
        const bool isFolder = it->is_directory(kindError);
        const bool isFile = !isFolder && it->is_regular_file(kindError);
        if (isFolder && (pick == Pick::Folders || recursive)) subfolders.push_back(Join(folder, name));
        if (isFile && pick == Pick::Files) {
            if (!extension.empty()) {
                std::string ext = it->path().extension().string();
                // The filter has no dot, so the extension loses its dot too; a file without an
                // extension ends with "" and never matches a non-empty filter.
                if (!ext.empty()) ext.erase(0, 1);
                if (CStringHelper::StringCompare(ext, extension, false) != 0) continue;
            }
            out.push_back(Join(folder, name));
        }
    }
    // increment(ec) may fail on the last step, which ends the loop without passing the check at
    // its top.
    if (ec) {
        reason = ec.message();
        return false;
    }
    // The recursion is depth first, and a failure in any subfolder fails the whole listing; the
    // partial `found` is then dropped by ListInto.
    if (pick == Pick::Folders) {
        out.insert(out.end(), subfolders.begin(), subfolders.end());
    } else if (recursive) {
        for (const std::string& sub : subfolders)
            if (!ListFolder(sub, pick, true, extension, out, reason)) return false;
    }
    return true;
}

CKELStatus ListInto(const char* what, const std::string& folder, Pick pick, bool recursive, std::string extension,
                    std::vector<std::string>& result)
{
    // ".txt" and "txt" filter alike.
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    std::vector<std::string> found;
    std::string reason;
    const std::string base = BaseFolder(folder);
    // The failure names the folder as passed, not its absolute form.
    if (!ListFolder(base, pick, recursive, extension, found, reason)) return ListFailure(what, folder, reason);
    // The whole listing, subfolders included, is sorted by full path before it is appended;
    // entries already in `result` are kept in front and not re-sorted.
    std::sort(found.begin(), found.end());
    result.insert(result.end(), found.begin(), found.end());
    return CKELStatus::OK();
}

// ---------------------------------------------------------------- workspace root

struct RootState {
    std::mutex mutex;
    bool set = false;
    std::string root;
};

RootState& Root()
{
    static RootState s;
    return s;
}

// ---------------------------------------------------------------- libraries

struct LibraryState {
    // `folders` are the extra search folders in the order added. `loaded` maps a package name to
    // its library; nothing here closes a handle, so a loaded library stays for the whole process.
    std::mutex mutex;
    std::vector<std::string> folders;
    std::unordered_map<std::string, std::shared_ptr<CLibrary>> loaded;
};

LibraryState& Libraries()
{
    static LibraryState s;
    return s;
}

// Only letters, digits, '_', '-' and '.' are accepted, and the name must not start with a dot. A
// name therefore holds no '/' and stays a single file name inside the searched folders: "json-1.2"
// passes, "../x" and ".x" fail.
bool PlainPackageName(const std::string& package)
{
    if (package.empty() || package.front() == '.') return false;
    for (char c : package) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// "/usr/lib/libx.so" gives "/usr/lib"; a name without a slash gives "", which the library search
// skips.
std::string FolderOf(const std::string& file)
{
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// The folder of the module that holds this function.
std::string ThisLibraryFolder()
{
    // dladdr on this function's own address finds the shared object that holds this code. When
    // that path cannot be made canonical, the folder of the name the loader reported is used
    // instead.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ThisLibraryFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code ec;
    std::string path = fs::canonical(info.dli_fname, ec).string();
    return ec ? FolderOf(info.dli_fname) : FolderOf(path);
}

// Linux only: /proc/self/exe links to the running executable; "" when it cannot be read.
std::string ProgramFolder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

// ==================================================================== CFilePathHelper

bool CFilePathHelper::FilePathExists(const std::string& path)
{
    // Any file-system error counts as not existing.
    if (path.empty()) return false;
    std::error_code ec;
    return fs::exists(path, ec);
}

// Only the last dot splits: "a/b.tar.gz" gives name "b.tar" and extension "gz" without its dot.
void CFilePathHelper::SplitFileName(const std::string& path, std::string& name, std::string& extension)
{
    const fs::path p(path);
    name = p.stem().string();
    extension = p.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
}

// Separators at the seam collapse to one: AppendPath("/a/", "/b") gives "/a/b". A base of "/"
// stays "/", so the result is "/b".
std::string CFilePathHelper::AppendPath(const std::string& base, const std::string& part)
{
    if (base.empty()) return part;
    if (part.empty()) return base;
    std::string left = base;
    while (left.size() > 1 && left.back() == '/') left.pop_back();
    size_t skip = 0;
    while (skip < part.size() && part[skip] == '/') ++skip;
    return Join(left, part.substr(skip));
}

// ==================================================================== CFileHelper

bool CFileHelper::CreateFolder(const std::string& path, bool recursive)
{
    // Creation errors are ignored and the result is whether a folder is there afterwards, so a
    // folder that already exists gives true.
    if (path.empty()) return false;
    std::error_code ec;
    if (recursive) {
        fs::create_directories(path, ec);
    } else {
        fs::create_directory(path, ec);
    }
    std::error_code check;
    return fs::is_directory(path, check);
}

// Judged by symlink_status, so a symbolic link counts as present even when its target is gone. A
// path that did not exist also gives true.
bool CFileHelper::Delete(const std::string& path)
{
    if (path.empty()) return false;
    std::error_code ec;
    fs::remove(path, ec);
    std::error_code check;
    return !fs::exists(fs::symlink_status(path, check));
}

// Returns -1 for anything that is not a regular file and for a size that cannot be read.
int64_t CFileHelper::GetFileSize(const std::string& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return -1;
    const auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

CKELStatus CFileHelper::GetFilesOfDir(const std::string& folder, bool recursive, std::vector<std::string>& files)
{
    // All files of the folder, with no extension filter.
    return ListInto("cannot list the files of folder", folder, Pick::Files, recursive, std::string(), files);
}

CKELStatus CFileHelper::GetFilesOfDir(const std::string& folder, const std::string& extension, bool recursive,
                                      std::vector<std::string>& files)
{
    return ListInto("cannot list the files of folder", folder, Pick::Files, recursive, extension, files);
}

CKELStatus CFileHelper::GetSubDir(const std::string& folder, std::vector<std::string>& folders)
{
    // Only the folder's direct subfolders, never recursive.
    return ListInto("cannot list the subfolders of folder", folder, Pick::Folders, false, std::string(), folders);
}

// ==================================================================== CLocalPathConfig

CKELStatus CLocalPathConfig::GetRootPath(std::string& root)
{
    // A root set by SetRootPath wins. The environment is read outside the lock and only when no
    // root is set, so it is read again on every call until one is set.
    RootState& s = Root();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.set) {
            root = s.root;
            return CKELStatus::OK();
        }
    }
    const char* env = std::getenv("KEL_ROOT_PATH");
    if (env && *env) {
        root = env;
        return CKELStatus::OK();
    }
    return CKELStatus(false, KELCode::NotInitialized,
                      "the workspace root is not set (SetRootPath or the environment variable KEL_ROOT_PATH)");
}

// SetRootPath("") clears a root set earlier, which makes GetRootPath fall back to KEL_ROOT_PATH
// again.
void CLocalPathConfig::SetRootPath(const std::string& root)
{
    RootState& s = Root();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.root = root;
    // An empty root is no root: paths below it would start at the file-system root.
    s.set = !root.empty();
}

// ==================================================================== libraries

CLibrary::CLibrary(std::string path, void* handle) : m_path(std::move(path)), m_handle(handle) {}

// dlsym gives null when the symbol is missing.
void* CLibrary::GetExportFunction(const std::string& name) const
{
    if (!m_handle || name.empty()) return nullptr;
    return dlsym(m_handle, name.c_str());
}

CLibraryDescriptor::CLibraryDescriptor(std::string package, std::shared_ptr<CLibrary> library)
    : m_package(std::move(package)), m_library(std::move(library))
{
}

// Stateless singleton: the search folders and the loaded libraries live in Libraries(), shared by
// every caller.
CLibraryMgr& CLibraryMgr::Instance()
{
    static CLibraryMgr instance;
    return instance;
}

// These folders are searched first, in the order added, ahead of KEL_LIBRARY_PATH, this module's
// folder and the program's folder.
void CLibraryMgr::AddSearchFolder(const std::string& folder)
{
    LibraryState& s = Libraries();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.folders.push_back(folder);
}

std::pair<CKELStatus, std::shared_ptr<CLibraryDescriptor>> CLibraryMgr::LoadConfigLibrary(const std::string& package)
{
    auto failure = [&](const std::string& reason) {
        return std::make_pair(CKELStatus(false, KELCode::LibraryLoadError, "library [" + package + "]: " + reason),
                              std::shared_ptr<CLibraryDescriptor>());
    };
    if (!PlainPackageName(package)) return failure("not a plain package name");

    LibraryState& s = Libraries();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A cached package gets a new descriptor on every call, but all of them share the one CLibrary
    // and its handle.
    if (auto it = s.loaded.find(package); it != s.loaded.end()) {
        return {CKELStatus::OK(), std::make_shared<CLibraryDescriptor>(package, it->second)};
    }

    // The package "json" is looked for as "libjson.so".
    const std::string fileName = "lib" + package + ".so";
    // Copied so that the environment's folders are added for this call only and never stored.
    std::vector<std::string> folders = s.folders;
    if (const char* env = std::getenv("KEL_LIBRARY_PATH"); env && *env) {
        for (const std::string& folder : CStringHelper::SplitWithChar(env, ':'))
            if (!folder.empty()) folders.push_back(folder);
    }
    folders.push_back(ThisLibraryFolder());
    folders.push_back(ProgramFolder());

    // When no listed folder holds the file, dlopen gets the bare name and the dynamic linker's own
    // search rules apply.
    std::string target = fileName;  // left to the dynamic linker's search when no folder holds it
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        const std::string candidate = CFilePathHelper::AppendPath(folder, fileName);
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) {
            target = candidate;
            break;
        }
    }

    // Clears any earlier error, so the dlerror() below reports this dlopen only.
    dlerror();
    // RTLD_NOW resolves every symbol at load time, so missing symbols fail here and not at a later
    // call. RTLD_LOCAL keeps the library's symbols out of the global namespace.
    void* handle = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* err = dlerror();
        return failure(std::string("cannot load ") + target + ": " + (err ? err : "unknown error"));
    }
    std::string path = target;
    if (struct link_map* map = nullptr; dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
        path = map->l_name;  // where the module was found
    auto library = std::make_shared<CLibrary>(path, handle);
    // The mutex is held from the cache lookup through dlopen to here, so two threads cannot load
    // the same package twice.
    s.loaded.emplace(package, library);
    return {CKELStatus::OK(), std::make_shared<CLibraryDescriptor>(package, library)};
}

// ==================================================================== CFileInfoHelper

void CFileInfoHelper::ReplaceFilePath(std::string& path)
{
    // Backslashes become slashes and runs of separators collapse to one: "a\\b//c" gives "a/b/c",
    // and a leading "//" gives "/".
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '\\') c = '/';
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    path = std::move(out);
}

std::string CFileInfoHelper::GetFileNameByPath(const std::string& path)
{
    // Either kind of separator ends the folder part; a path without one is all name.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CFileInfoHelper::GetFileSuffixByPath(const std::string& path)
{
    const std::string name = GetFileNameByPath(path);
    const size_t dot = name.rfind('.');
    // A leading dot is part of the name, not a suffix: ".bashrc" and "name." both give "", and
    // "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0) return {};
    return name.substr(dot + 1);
}
