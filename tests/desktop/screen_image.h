// A rectangle of the X screen as 8-bit RGB, read from the server in one request.
#ifndef LUMARA_SCREEN_IMAGE_H
#define LUMARA_SCREEN_IMAGE_H

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

struct RgbImage {
  int width, height;
  unsigned char* rgb;  // width * height * 3 bytes, row after row
  // Where the pixels live: the server's image (packed over in place), else a copy.
  Display* display;
  XImage* image;
  XShmSegmentInfo segment;
  int shared;
  unsigned char* copy;
};

// Reads the rectangle of the window (on its screen's visual); false when the server gives none.
int read_rgb(Display* display, Window window, int x, int y, int width, int height,
             struct RgbImage* out);
void free_rgb(struct RgbImage* image);  // before the display is closed

#endif
