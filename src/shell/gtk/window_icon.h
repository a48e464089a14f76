// The default window icon: 32 by 32 opaque RGBA pixels, converted from icons/32x32.png at build
// time. The window shows it and the tray takes a copy of it.
#pragma once

#include <cstddef>

namespace lumara::gtk {

inline constexpr int kWindowIconSize = 32;
inline constexpr std::size_t kWindowIconBytes = kWindowIconSize * kWindowIconSize * 4;

extern const unsigned char kWindowIconRgba[kWindowIconBytes];

}  // namespace lumara::gtk
