// Reads pixels of the X screen for the desktop tests, straight from the server: a test that polls
// the window for a change takes a few milliseconds per look this way, where ImageMagick's import
// takes most of a second of processor for any size (it fetches and converts the whole screen).
//   screen-grab ppm [X Y W H]     the rectangle, else the whole screen, as a binary PPM (P6)
//   screen-grab pixels X Y [...]  "R G B" (0-255) of each point, a line each, from one image
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

// A colour channel of a pixel, scaled to 0-255, by its mask in the image.
struct Channel {
  int shift;
  unsigned long mask;
};

static struct Channel channel_of(unsigned long mask) {
  struct Channel c = {0, mask};
  while (c.mask && !(c.mask & 1)) {
    c.mask >>= 1;
    ++c.shift;
  }
  return c;
}

static int channel(unsigned long pixel, struct Channel c) {
  return c.mask ? (int)(((pixel >> c.shift) & c.mask) * 255 / c.mask) : 0;
}

static int number(const char* text, long* out) {
  char* end;
  *out = strtol(text, &end, 10);
  return end != text && *end == '\0';
}

int main(int argc, char** argv) {
  if (argc < 2 || (argc < 3 && argv[1][0] != 'p')) {
    fprintf(stderr, "usage: screen-grab ppm X Y W H | screen-grab pixels X Y [X Y ...]\n");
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
  int ppm = argv[1][0] == 'p' && argv[1][1] == 'p';
  if (!ppm && argc < 4) {
    fprintf(stderr, "screen-grab: no point given\n");
    return 2;
  }
  long x = 0, y = 0, w = attributes.width, h = attributes.height;
  if (ppm && argc != 2) {
    if (argc != 6 || !number(argv[2], &x) || !number(argv[3], &y) || !number(argv[4], &w) ||
        !number(argv[5], &h) || x < 0 || y < 0 || w < 1 || h < 1 || x + w > attributes.width ||
        y + h > attributes.height) {
      fprintf(stderr, "screen-grab: the rectangle lies outside the %dx%d screen\n",
              attributes.width, attributes.height);
      return 2;
    }
  } else if (!ppm && argc % 2 != 0) {
    fprintf(stderr, "screen-grab: points come as X Y pairs\n");
    return 2;
  }
  XImage* image =
      XGetImage(display, root, (int)x, (int)y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
  if (image == NULL) {
    fprintf(stderr, "screen-grab: the server gave no image\n");
    return 1;
  }
  struct Channel red = channel_of(image->red_mask), green = channel_of(image->green_mask),
                 blue = channel_of(image->blue_mask);
  int status = 0;
  if (ppm) {
    unsigned char* line = malloc((size_t)w * 3);
    if (line == NULL) return 1;
    printf("P6\n%ld %ld\n255\n", w, h);
    for (long row = 0; row < h; ++row) {
      for (long col = 0; col < w; ++col) {
        unsigned long pixel = XGetPixel(image, (int)col, (int)row);
        line[3 * col] = (unsigned char)channel(pixel, red);
        line[3 * col + 1] = (unsigned char)channel(pixel, green);
        line[3 * col + 2] = (unsigned char)channel(pixel, blue);
      }
      fwrite(line, 3, (size_t)w, stdout);
    }
    free(line);
  } else {
    for (int i = 2; i + 1 < argc; i += 2) {
      long px, py;
      if (!number(argv[i], &px) || !number(argv[i + 1], &py) || px < 0 || py < 0 || px >= w ||
          py >= h) {
        fprintf(stderr, "screen-grab: the point %s %s lies outside the screen\n", argv[i],
                argv[i + 1]);
        status = 2;
        break;
      }
      unsigned long pixel = XGetPixel(image, (int)px, (int)py);
      printf("%d %d %d\n", channel(pixel, red), channel(pixel, green), channel(pixel, blue));
    }
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  return status;
}
