// The logger writes its records to the log folder; this header comes first on
// purpose: KEL_LOG_ERROR must compile with nothing else included.
#include "kel/log.h"

#include <gtest/gtest.h>

#include "testsupport/TempDir.h"

using testsupport::ReadFile;
using testsupport::TempDir;

TEST(KelLog, RecordsGoToTheLogFolderWithEveryField)
{
    TempDir dir;
    const std::string folder = (dir / "logs" / "kel").string();  // created when missing
    CLog::SetLogFolder(folder);
    KEL_LOG_ERROR("CMigrationState::Initialize", "load failed", static_cast<int32_t>(0xA4520001));
    CLog::Print("UpgradeDataMgr2024.cpp", 42, "CUpgradeDataMgr2024::Run", "infomsg", KELLogLevel::Info,
                "braces {} stay as written");
    CLog::SetLogFolder("");  // closes the file; later records go nowhere
    CLog::Print("x.cpp", 1, "C::F", "infomsg", KELLogLevel::Info, "not written");

    const std::string text = ReadFile(dir / "logs" / "kel" / "kel.log");
    const std::string error = "[errormsg] [40000] " + std::string(__FILE__) + ":";
    EXPECT_NE(text.find(error), std::string::npos) << text;
    EXPECT_NE(text.find(" CMigrationState::Initialize load failed<hr=0xA4520001>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[infomsg] [20000] UpgradeDataMgr2024.cpp:42 CUpgradeDataMgr2024::Run braces {} stay as written\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("not written"), std::string::npos) << text;
}
