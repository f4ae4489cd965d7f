#pragma once
#include <filesystem>
#include <string>

namespace testsupport {

// A fresh folder below the system temp folder (or below `base`), removed with
// its content on destruction.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "upgtest", const std::filesystem::path& base = {});
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    std::string Str() const { return m_path.string(); }
    std::filesystem::path operator/(const std::string& rel) const { return m_path / rel; }

private:
    std::filesystem::path m_path;
};

// Whole-file helpers.
void WriteFile(const std::filesystem::path& path, const std::string& content);
std::string ReadFile(const std::filesystem::path& path);
// Copies a folder tree (fixtures into a temp workspace).
void CopyTree(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace testsupport
