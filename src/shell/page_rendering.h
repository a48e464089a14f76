// How the window's web view draws: whether it composites through OpenGL, and the colour it shows
// before the page has painted.
#pragma once

#include <filesystem>
#include <string_view>

namespace lumara {

enum class Compositing { Always, Never };

// Composite only where a GPU renders it. Without a GPU render node (a virtual display, a machine
// or VM without 3D) OpenGL is Mesa's software rasteriser: compositing then costs a busy core
// while the page merely shows its countdown, and about 40 % more memory, for nothing this page
// needs (it has no 3D transforms and no WebGL).
Compositing choose_compositing(const std::filesystem::path& dri_dir = "/dev/dri");

// The page's ground colour (#RRGGBB) for the theme the page stored ("light", else the dark
// default), so that the window shows it from its first frame instead of a light blank.
std::string_view page_ground_colour(std::string_view stored_theme);

}  // namespace lumara
