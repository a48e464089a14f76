// Reads pixels of the X screen for the desktop tests, straight from the server: a test that polls
// the window for a change takes a few milliseconds per look this way, where ImageMagick's import
// takes most of a second of processor for any size (it fetches and converts the whole screen).
//   screen-grab ppm [X Y W H]       the rectangle, else the whole screen, as a binary PPM (P6)
//   screen-grab png FILE [X Y W H]  the same as a PNG file (a screenshot kept as an artifact)
//   screen-grab pixels X Y [...]    "R G B" (0-255) of each point, a line each, from one image
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "png_out.h"
#include "screen_image.h"

static int number(const char* text, long* out) {
  char* end;
  *out = strtol(text, &end, 10);
  return end != text && *end == '\0';
}

// The rectangle X Y W H of ARGS (none: the whole screen), inside the screen.
static int rectangle(int count, char** args, long screen_w, long screen_h, long box[4]) {
  box[0] = box[1] = 0;
  box[2] = screen_w;
  box[3] = screen_h;
  if (count == 0) return 1;
  return count == 4 && number(args[0], &box[0]) && number(args[1], &box[1]) &&
         number(args[2], &box[2]) && number(args[3], &box[3]) && box[0] >= 0 && box[1] >= 0 &&
         box[2] >= 1 && box[3] >= 1 && box[0] + box[2] <= screen_w && box[1] + box[3] <= screen_h;
}

// The smallest rectangle that holds the points of ARGS (X Y pairs), all on the screen.
static int bounds(int count, char** args, long screen_w, long screen_h, long box[4]) {
  long x0 = screen_w, y0 = screen_h, x1 = -1, y1 = -1;
  for (int i = 0; i + 1 < count; i += 2) {
    long x, y;
    if (!number(args[i], &x) || !number(args[i + 1], &y) || x < 0 || y < 0 || x >= screen_w ||
        y >= screen_h) {
      fprintf(stderr, "screen-grab: the point %s %s lies outside the screen\n", args[i],
              args[i + 1]);
      return 0;
    }
    if (x < x0) x0 = x;
    if (y < y0) y0 = y;
    if (x > x1) x1 = x;
    if (y > y1) y1 = y;
  }
  box[0] = x0;
  box[1] = y0;
  box[2] = x1 - x0 + 1;
  box[3] = y1 - y0 + 1;
  return 1;
}

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  int ppm = strcmp(mode, "ppm") == 0, png = strcmp(mode, "png") == 0,
      pixels = strcmp(mode, "pixels") == 0;
  if (!ppm && !png && !pixels) {
    fprintf(stderr,
            "usage: screen-grab ppm [X Y W H] | screen-grab png FILE [X Y W H] |"
            " screen-grab pixels X Y [X Y ...]\n");
    return 2;
  }
  if (png && argc < 3) {
    fprintf(stderr, "screen-grab: no file given\n");
    return 2;
  }
  if (pixels && (argc < 4 || argc % 2 != 0)) {
    fprintf(stderr, "screen-grab: points come as X Y pairs\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "screen-grab: cannot open the display\n");
    return 1;
  }
  Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  long box[4];
  int first = png ? 3 : 2;
  if (pixels) {
    if (!bounds(argc - 2, argv + 2, attributes.width, attributes.height, box)) return 2;
  } else if (!rectangle(argc - first, argv + first, attributes.width, attributes.height, box)) {
    fprintf(stderr, "screen-grab: the rectangle lies outside the %dx%d screen\n", attributes.width,
            attributes.height);
    return 2;
  }
  struct RgbImage image;
  if (!read_rgb(display, root, (int)box[0], (int)box[1], (int)box[2], (int)box[3], &image)) {
    fprintf(stderr, "screen-grab: the server gave no image\n");
    return 1;
  }
  int status = 0;
  if (ppm) {
    printf("P6\n%d %d\n255\n", image.width, image.height);
    fwrite(image.rgb, 3, (size_t)image.width * image.height, stdout);
  } else if (png) {
    FILE* file = fopen(argv[2], "wb");
    if (file == NULL || !write_png(file, image.rgb, image.width, image.height) ||
        fclose(file) != 0) {
      fprintf(stderr, "screen-grab: cannot write %s\n", argv[2]);
      status = 1;
    }
  } else {
    for (int i = 2; i + 1 < argc; i += 2) {
      long x = strtol(argv[i], NULL, 10) - box[0], y = strtol(argv[i + 1], NULL, 10) - box[1];
      const unsigned char* p = image.rgb + ((size_t)y * image.width + x) * 3;
      printf("%d %d %d\n", p[0], p[1], p[2]);
    }
  }
  free_rgb(&image);
  XCloseDisplay(display);
  return status;
}
