// Reads a rectangle of the screen through a shared memory segment (MIT-SHM) where the server offers
// one: a large rectangle then crosses no socket. Without it, or when attaching fails (a server on
// another machine or in another namespace), the image comes by XGetImage.
#include "screen_image.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>

static int attach_failed;
static int note_failure(Display* display, XErrorEvent* event) {
  (void)display;
  (void)event;
  attach_failed = 1;
  return 0;
}

// The image through a shared segment, or NULL (the segment is then already released).
static XImage* shm_image(Display* display, Window window, int x, int y, int width, int height,
                         XShmSegmentInfo* segment) {
  if (!XShmQueryExtension(display)) return NULL;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return NULL;
  XImage* image = XShmCreateImage(display, attributes.visual, (unsigned)attributes.depth, ZPixmap,
                                  NULL, segment, (unsigned)width, (unsigned)height);
  if (image == NULL) return NULL;
  segment->shmid =
      shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * (size_t)height, IPC_CREAT | 0600);
  if (segment->shmid < 0) {
    XDestroyImage(image);
    return NULL;
  }
  segment->shmaddr = image->data = shmat(segment->shmid, NULL, 0);
  segment->readOnly = False;
  int attached = 0, ok = 0;
  if (segment->shmaddr != (char*)-1) {
    // A refusal comes as an X error: noted here, where the default handler would end the process.
    XErrorHandler previous = XSetErrorHandler(note_failure);
    attach_failed = 0;
    attached = XShmAttach(display, segment) && XSync(display, False) && !attach_failed;
    ok = attached && XShmGetImage(display, window, image, x, y, AllPlanes) &&
         XSync(display, False) && !attach_failed;
    if (attached && !ok) {
      XShmDetach(display, segment);
      XSync(display, False);
    }
    XSetErrorHandler(previous);
  }
  // Marked for removal at once: it goes with the last detach, also if this process dies.
  shmctl(segment->shmid, IPC_RMID, NULL);
  if (!ok) {
    if (segment->shmaddr != (char*)-1) shmdt(segment->shmaddr);
    image->data = NULL;
    XDestroyImage(image);
    return NULL;
  }
  return image;
}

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

static unsigned char channel(unsigned long pixel, struct Channel c) {
  return c.mask ? (unsigned char)(((pixel >> c.shift) & c.mask) * 255 / c.mask) : 0;
}

// The common TrueColor layout: 32 bits a pixel, a byte a channel, blue lowest in memory.
static int plain_bgrx(const XImage* image) {
  return image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
         image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff;
}

// Any layout, pixel by pixel through the image's masks, into OUT (RGB, row after row).
static void masks_to_rgb(XImage* image, unsigned char* out) {
  struct Channel red = channel_of(image->red_mask), green = channel_of(image->green_mask),
                 blue = channel_of(image->blue_mask);
  for (int row = 0; row < image->height; ++row) {
    for (int col = 0; col < image->width; ++col, out += 3) {
      unsigned long pixel = XGetPixel(image, col, row);
      out[0] = channel(pixel, red);
      out[1] = channel(pixel, green);
      out[2] = channel(pixel, blue);
    }
  }
}

// Packs the pixels as RGB in place, over the image's own data: a pixel takes at least as many bytes
// there (24 or 32 bits a pixel on a TrueColor screen), and a second buffer of the screen's size
// costs a page fault per page. Rows are written ahead of where they are read.
static int pack_rgb(XImage* image) {
  int width = image->width, height = image->height;
  unsigned char* out = (unsigned char*)image->data;
  if (plain_bgrx(image)) {
    for (int row = 0; row < height; ++row) {
      const unsigned char* in =
          (const unsigned char*)image->data + (size_t)row * image->bytes_per_line;
      for (int col = 0; col < width; ++col, in += 4, out += 3) {
        unsigned char blue = in[0];
        out[0] = in[2];
        out[1] = in[1];
        out[2] = blue;
      }
    }
    return 1;
  }
  if (image->bits_per_pixel < 24) return 0;
  masks_to_rgb(image, out);
  return 1;
}

// Any other image (fewer bits a pixel than RGB takes): into a buffer of its own.
static unsigned char* copy_rgb(XImage* image) {
  unsigned char* rgb = malloc((size_t)image->width * image->height * 3);
  if (rgb != NULL) masks_to_rgb(image, rgb);
  return rgb;
}

int read_rgb(Display* display, Window window, int x, int y, int width, int height,
             struct RgbImage* out) {
  out->display = display;
  out->image = shm_image(display, window, x, y, width, height, &out->segment);
  out->shared = out->image != NULL;
  if (!out->shared) {
    out->image =
        XGetImage(display, window, x, y, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (out->image == NULL) return 0;
  }
  out->width = width;
  out->height = height;
  out->copy = NULL;
  if (pack_rgb(out->image)) {
    out->rgb = (unsigned char*)out->image->data;
  } else {
    out->rgb = out->copy = copy_rgb(out->image);
  }
  if (out->rgb == NULL) free_rgb(out);
  return out->rgb != NULL;
}

void free_rgb(struct RgbImage* image) {
  free(image->copy);
  if (image->shared) {
    XShmDetach(image->display, &image->segment);
    shmdt(image->segment.shmaddr);
    image->image->data = NULL;
  }
  XDestroyImage(image->image);
  image->image = NULL;
  image->rgb = image->copy = NULL;
}
