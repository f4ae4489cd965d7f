#pragma once
// Host operations of start-up: a free port, the host's addresses, the browser opener.
#include "pkg/errors/Error.h"

#include <map>
#include <string>
#include <vector>

namespace logging {
class Logger;
}

namespace setupkit::utils {

// A TCP port that the system gave a probe listener on "localhost:0".
errorhandler::Result<int> GetFreePort();
// IPv4 addresses of the interfaces that are up and not loopback, in the system's
// order; just "127.0.0.1" (and the record "ExternalIP not found") when none.
std::vector<std::string> GetHostIpAddresses();
// Runs the opener of this operating system with the URL and waits for it.
errorhandler::Error OpenURL(const std::string& url, logging::Logger& logger);
// The openers by operating system.
const std::map<std::string, std::string>& BrowserOpeners();
// "linux" here.
std::string CurrentOS();

}  // namespace setupkit::utils
