#pragma once

#include <fstream>
#include <string>

namespace xelo::test
{
// A field of /proc/self/status in KiB ("VmRSS", "VmHWM", "VmSize"); -1 when it is not there.
inline long statusKiB (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    const std::string prefix = std::string (field) + ":";
    while (std::getline (status, line))
        if (line.rfind (prefix, 0) == 0)
            return std::stol (line.substr (prefix.size()));
    return -1;
}

// From here on VmHWM is the peak since this call.
inline void restartPeakMemory()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}
} // namespace xelo::test
