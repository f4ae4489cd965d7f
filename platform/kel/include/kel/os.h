#pragma once
// Files, paths, the workspace root and library loading of the platform layer.
// Paths are UTF-8 byte strings.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kel/exception.h"

class CFilePathHelper {
public:
    // True when a file or folder exists at `path`.
    static bool FilePathExists(const std::string& path);
    // The file name without folder and extension, and the extension without its
    // dot ("/a/b.tar.gz" gives "b.tar" and "gz"; "/a/.profile" gives ".profile" and "").
    static void SplitFileName(const std::string& path, std::string& name, std::string& extension);
    // `base` + "/" + `part`, with one separator between them.
    static std::string AppendPath(const std::string& base, const std::string& part);
};

// File names inside paths; "/" and the backslash both separate folders.
class CFileInfoHelper {
public:
    // Normalises a path in place: backslashes become "/" and runs of "/" become
    // one (C:\vault\\a.txt gives C:/vault/a.txt).
    static void ReplaceFilePath(std::string& path);
    // The last component, extension included ("/a/b.tar.gz" gives "b.tar.gz").
    static std::string GetFileNameByPath(const std::string& path);
    // The extension of the last component without its dot ("gz"); "" when it has
    // none (".profile" has none).
    static std::string GetFileSuffixByPath(const std::string& path);
};

class CFileHelper {
public:
    // Creates the folder (with its missing parents when `recursive`); true when
    // the folder exists afterwards.
    static bool CreateFolder(const std::string& path, bool recursive);
    // Removes a file (or an empty folder); true when it is gone afterwards.
    static bool Delete(const std::string& path);
    // Size of a regular file in bytes; -1 when there is none.
    static int64_t GetFileSize(const std::string& path);
    // Appends the full paths of the regular files of `folder` to `files`, sorted
    // by name (byte-wise). With `recursive` the files of all subfolders are taken
    // too and the appended paths are sorted as a whole. A relative folder is
    // taken from the current folder. Fails (KELCode::FileError) when the folder
    // cannot be listed; `files` is then unchanged.
    static CKELStatus GetFilesOfDir(const std::string& folder, bool recursive, std::vector<std::string>& files);
    // As above, only files whose extension is `extension` (".json" or "json";
    // letter case ignored).
    static CKELStatus GetFilesOfDir(const std::string& folder, const std::string& extension, bool recursive,
                                    std::vector<std::string>& files);
    // Appends the full paths of the direct subfolders of `folder` to `folders`,
    // sorted by name. Fails as GetFilesOfDir.
    static CKELStatus GetSubDir(const std::string& folder, std::vector<std::string>& folders);
};

// The workspace root of the installation. The host sets it with SetRootPath
// (the engine's pre-initialisation does); until then it is the value of the
// environment variable KEL_ROOT_PATH.
class CLocalPathConfig {
public:
    // On success `root` holds the workspace root; fails with
    // KELCode::NotInitialized when neither source gives one.
    static CKELStatus GetRootPath(std::string& root);
    // An empty root clears what an earlier call set.
    static void SetRootPath(const std::string& root);
};

// One loaded module. Modules are never unloaded.
class CLibrary {
public:
    CLibrary(std::string path, void* handle);
    // Address of the export `name`; nullptr when it is absent or no module is loaded.
    void* GetExportFunction(const std::string& name) const;
    bool IsLoaded() const { return m_handle != nullptr; }
    const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
    void* m_handle;
};

// What LoadConfigLibrary hands out: the package name and its loaded library.
class CLibraryDescriptor {
public:
    CLibraryDescriptor(std::string package, std::shared_ptr<CLibrary> library);
    const std::string& GetPackageName() const { return m_package; }
    std::shared_ptr<CLibrary> GetLibrary() const { return m_library; }

private:
    std::string m_package;
    std::shared_ptr<CLibrary> m_library;
};

// Loads package libraries. A package name is a plain file-name part (letters,
// digits, "_", "-", "."; not starting with "."); its file is "lib" + package +
// ".so", looked for, in this order, in:
//   1. the folders given to AddSearchFolder, in the order added;
//   2. the folders of the environment variable KEL_LIBRARY_PATH (":"-separated);
//   3. the folder of the library that holds this library manager;
//   4. the folder of the running program;
// and, when none holds it, by the dynamic linker's own search (LD_LIBRARY_PATH,
// the program's run path, the system folders). A loaded package stays loaded
// for the life of the process; loading it again gives the same module.
class CLibraryMgr {
public:
    static CLibraryMgr& Instance();
    CLibraryMgr(const CLibraryMgr&) = delete;
    CLibraryMgr& operator=(const CLibraryMgr&) = delete;

    // (success, descriptor) or (failure with KELCode::LibraryLoadError and the
    // reason, empty pointer).
    std::pair<CKELStatus, std::shared_ptr<CLibraryDescriptor>> LoadConfigLibrary(const std::string& package);
    void AddSearchFolder(const std::string& folder);

private:
    CLibraryMgr() = default;
};
