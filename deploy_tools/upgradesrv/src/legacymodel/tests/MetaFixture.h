#pragma once
// Shared by the 2024 metadata tests: the fixture folder and the capture of
// what the platform logger receives.
#include "testsupport/KelTest.h"

#include <string>

using testsupport::LogCapture;
using testsupport::LogRecord;

// The folder of the shared 2024 metadata fixture.
inline std::string FixtureMeta() { return std::string(UPGRADE_FIXTURES_DIR) + "/meta2024"; }
