#pragma once
// Builds a message from text and numbers (the toolchain here has no std::format).

#include <sstream>
#include <string>

namespace lumara::builder {

template <typename... Parts>
std::string concat(const Parts&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return out.str();
}

}  // namespace lumara::builder
