// The process's peak resident memory, for tests that show a call cannot grow the process without
// bound. Linux only: /proc/self/status and /proc/self/clear_refs.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

namespace lumara::testing_support {

// Starts a new peak at the present resident size.
inline void reset_peak_memory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak resident size since the last reset (or the start), in bytes.
inline std::size_t peak_memory_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

inline std::size_t resident_memory_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

}  // namespace lumara::testing_support
