#pragma once
// The workspace of the installation: the folder above the folder that holds the
// program, and paths and files below it.
#include "pkg/errors/Error.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace setupkit::filesystem {

using errorhandler::Error;
using errorhandler::Result;

// Names of folders directly below a sub-folder of the workspace.
using RootPath = std::string;
inline const RootPath kSetupInfo = "setup_info";
inline const RootPath kUpgrade = "upgrade";
inline const RootPath kWebsites = "websites";

// The folder that holds the running program ("\" turned into "/").
Result<std::string> GetCurrentDirectory();
// The workspace root: absolute, "/"-separated, without a trailing separator.
Result<std::string> GetWorkSpacePath();
// base (empty: the workspace root) + sub (empty: "install") + "/" + root, made
// absolute and clean, then "/" and each further component unchanged. A path
// that does not exist is returned without error.
Result<std::string> GetPath(const std::string& base, const std::string& sub, const RootPath& root,
                            const std::vector<std::string>& parts = {});

// A name that stands for exactly one entry of a folder: not empty, not "." or
// "..", without "/", "\" or a NUL byte. Names from requests, etcd and uploaded
// files that build a path are held to it, so the path stays below its folder.
bool IsPlainName(std::string_view name);

// Embedding and tests: the folder taken as the program's folder (empty: the real one).
void SetCurrentDirectoryOverride(const std::string& dir);

class FileReader {
public:
    FileReader(std::string path, std::FILE* f) : m_path(std::move(path)), m_file(f) {}
    ~FileReader() { Close(); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    void Close();
    // Everything that remains.
    Result<std::string> ReadFile();
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::FILE* m_file;
};

class FileWriter {
public:
    FileWriter(std::string path, int fd) : m_path(std::move(path)), m_fd(fd) {}
    ~FileWriter() { Close(); }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    Error Close();
    Error Write(const std::string& bytes);

private:
    std::string m_path;
    int m_fd;
};

Result<std::unique_ptr<FileReader>> NewFileReader(const std::string& base, const std::string& sub, const RootPath& root,
                                                  const std::vector<std::string>& parts = {});
// A missing path yields an error that is (ErrorIs) errorhandler::ErrNotExist().
Result<std::unique_ptr<FileReader>> NewFileReaderByPath(const std::string& path);
// flags: open(2) flags (O_CREAT, O_TRUNC, ...); write access is added.
Result<std::unique_ptr<FileWriter>> NewFileWriter(int flags, const std::string& base, const std::string& sub,
                                                  const RootPath& root, const std::vector<std::string>& parts = {});

// The whole content of the file at the path; a missing path yields an error that
// is (ErrorIs) errorhandler::ErrNotExist().
Result<std::string> ReadFileByPath(const std::string& path);
// Writes all bytes to an open file descriptor (a write interrupted by a signal is
// repeated); the path names the file in the error.
Error WriteAll(int fd, std::string_view bytes, const std::string& path);

// Reads a whole file below install/<root> of the workspace (for the JSON files of
// the installation).
Result<std::string> ReadInstallFile(const RootPath& root, const std::vector<std::string>& parts);

}  // namespace setupkit::filesystem
