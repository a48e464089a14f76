// Build tool: turns the 32x32 application icon into the C++ source of its RGBA pixels, refusing
// an image of another size or with any pixel that is not fully opaque.
// usage: lumara-icon-rgba ICON.png OUT.cpp
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "shell/gtk/window_icon.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ICON.png OUT.cpp\n", argv[0]);
    return 2;
  }
  GError* error = nullptr;
  GdkPixbuf* loaded = gdk_pixbuf_new_from_file(argv[1], &error);
  if (loaded == nullptr) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error ? error->message : "cannot be read");
    return 1;
  }
  const int size = lumara::gtk::kWindowIconSize;
  if (gdk_pixbuf_get_width(loaded) != size || gdk_pixbuf_get_height(loaded) != size) {
    std::fprintf(stderr, "%s: the window icon must be %dx%d\n", argv[1], size, size);
    return 1;
  }
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  g_object_unref(loaded);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  std::string out =
      "// Generated from the application icon by lumara-icon-rgba; do not edit.\n"
      "#include \"shell/gtk/window_icon.h\"\n\n"
      "namespace lumara::gtk {\n\nconst unsigned char kWindowIconRgba[kWindowIconBytes] = {";
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const guchar* p = pixels + y * stride + x * 4;
      if (p[3] != 255) {
        std::fprintf(stderr, "%s: pixel %d,%d is not opaque\n", argv[1], x, y);
        return 1;
      }
      out += (x % 4 == 0) ? "\n    " : " ";
      for (int c = 0; c < 4; ++c) out += std::to_string(p[c]) + ",";
    }
  }
  out += "\n};\n\n}  // namespace lumara::gtk\n";
  g_object_unref(rgba);
  std::ofstream(argv[2], std::ios::binary) << out;
  return 0;
}
