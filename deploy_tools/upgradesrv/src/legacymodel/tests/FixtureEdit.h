#pragma once
// Changing a file of a copied fixture in place.
#include <testsupport/TempDir.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Replaces the first occurrence of `from` in the file; a fatal test failure when
// the file does not hold it.
inline void Replace(const std::filesystem::path& file, const std::string& from, const std::string& to)
{
    std::string text = testsupport::ReadFile(file);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    testsupport::WriteFile(file, text);
}
