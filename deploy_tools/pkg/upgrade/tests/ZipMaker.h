#pragma once
// Zip archives made for the tests, with the name bytes, flag bits and modes an
// archiving tool of another system would write.
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <filesystem>
#include <string>
#include <vector>

namespace paneltest {

struct ZipEntry {
    std::string name;  // bytes as stored
    std::string content;
    unsigned flag = 0;          // general-purpose flag bits (0x800: UTF-8 name)
    unsigned long mode = 0;     // Unix mode (made by Unix) when non-zero
    unsigned long dosAttr = 0;  // DOS attributes (made by FAT) when mode is zero
};

inline void MakeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries)
{
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const auto& e : entries) {
        zip_fileinfo info{};
        uLong madeBy = 20;
        if (e.mode != 0) {
            info.external_fa = e.mode << 16;
            madeBy |= 3u << 8;
        } else {
            info.external_fa = e.dosAttr;
        }
        ASSERT_EQ(zipOpenNewFileInZip4_64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                          Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                          nullptr, 0, madeBy, e.flag, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zf, e.content.data(), static_cast<unsigned>(e.content.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

}  // namespace paneltest
