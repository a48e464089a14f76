/*
 * Picks the web view's compositing mode from the DRI device folder and maps the stored theme to
 * the page's first-frame colour.
 */
#include "shell/page_rendering.h"

#include <unistd.h>

#include <system_error>

namespace lumara {

Compositing choose_compositing(const std::filesystem::path& dri_dir) {
  std::error_code error;
  // A missing folder or any iteration error ends the loop and falls through to Never.
  for (std::filesystem::directory_iterator it(dri_dir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    // A render node counts only if this process may both read and write it.
    if (name.starts_with("renderD") && ::access(it->path().c_str(), R_OK | W_OK) == 0) {
      return Compositing::Always;
    }
  }
  return Compositing::Never;
}

std::string_view page_ground_colour(std::string_view stored_theme) {
  // The page's --abyss of each theme (page/styles/palette.css).
  return stored_theme == "light" ? "#EFE7D1" : "#0A1512";
}

}  // namespace lumara
