/* Watches an X display for the next top-level window to appear and reports what it shows until it
   shows content: the moment it was mapped, the colour of its first frame, the lightest blank frame,
   and the moment content (text, lines, pictures) first covers part of it. Times are CLOCK_MONOTONIC
   in nanoseconds, so the caller can subtract the moment it started a program.

   usage: first-paint-probe [TIMEOUT_SECONDS]
   Prints "ready" once it watches (start the program after that), then one line per finding:
     mapped NS WINDOW_ID WIDTH HEIGHT
     first-frame NS R G B        (mean colour of the first frame read)
     blank-max-luma L            (0..255: the lightest mean of the frames before content)
     blank-ground R G B          (mean colour of the last drawn blank frame, when one was seen;
                                  frames of the display's black root, not yet drawn, do not count)
     content NS R G B            (mean colour of the first frame with content)
   and exits 0 once content showed, 1 when the time ran out. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

/* A frame shows content when this share of its sampled pixels stands apart from its ground colour
   by more than the threshold: the page's glows and star pattern stay below it, text does not. */
#define CONTENT_SHARE 0.003
#define CONTENT_THRESHOLD 48
#define SAMPLE_STEP 3

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static int ignore_errors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

typedef struct {
  double r, g, b;
  double content_share;
} FrameLook;

static unsigned channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = __builtin_ctzl(mask);
  unsigned long value = (pixel & mask) >> shift;
  unsigned long max = mask >> shift;
  return (unsigned)(value * 255 / max);
}

/* The ground is the most common colour (quantised to 4 bits a channel) among the samples. */
static FrameLook look_at(XImage* image) {
  static unsigned counts[4096];
  FrameLook look = {0, 0, 0, 0};
  for (int i = 0; i < 4096; ++i) counts[i] = 0;
  double n = 0;
  for (int y = 0; y < image->height; y += SAMPLE_STEP) {
    for (int x = 0; x < image->width; x += SAMPLE_STEP) {
      unsigned long p = XGetPixel(image, x, y);
      unsigned r = channel(p, image->red_mask), g = channel(p, image->green_mask),
               b = channel(p, image->blue_mask);
      look.r += r;
      look.g += g;
      look.b += b;
      counts[((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)]++;
      n += 1;
    }
  }
  if (n == 0) return look;
  look.r /= n;
  look.g /= n;
  look.b /= n;
  int ground = 0;
  for (int i = 1; i < 4096; ++i) {
    if (counts[i] > counts[ground]) ground = i;
  }
  int gr = ((ground >> 8) & 15) * 16 + 8, gg = ((ground >> 4) & 15) * 16 + 8,
      gb = (ground & 15) * 16 + 8;
  double apart = 0;
  for (int y = 0; y < image->height; y += SAMPLE_STEP) {
    for (int x = 0; x < image->width; x += SAMPLE_STEP) {
      unsigned long p = XGetPixel(image, x, y);
      int dr = abs((int)channel(p, image->red_mask) - gr);
      int dg = abs((int)channel(p, image->green_mask) - gg);
      int db = abs((int)channel(p, image->blue_mask) - gb);
      int d = dr > dg ? dr : dg;
      if (db > d) d = db;
      if (d > CONTENT_THRESHOLD) apart += 1;
    }
  }
  look.content_share = apart / n;
  return look;
}

int main(int argc, char** argv) {
  double timeout = argc > 1 ? atof(argv[1]) : 60.0;
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  printf("ready\n");
  fflush(stdout);

  const long long until = now_ns() + (long long)(timeout * 1e9);
  /* Windows mapped so far and when; a window may map small and take its size just after. */
  Window candidates[64];
  long long mapped_at[64];
  int count = 0;
  Window window = 0;
  int width = 0, height = 0;
  while (!window) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != MapNotify || event.xmap.override_redirect || count == 64) continue;
      candidates[count] = event.xmap.window;
      mapped_at[count++] = now_ns();
    }
    for (int i = 0; i < count && !window; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, candidates[i], &attributes)) continue;
      /* Small windows (a tray icon, a splash) are not the program's window. */
      if (attributes.map_state != IsViewable || attributes.width < 300 || attributes.height < 200) {
        continue;
      }
      window = candidates[i];
      width = attributes.width;
      height = attributes.height;
      printf("mapped %lld 0x%lx %d %d\n", mapped_at[i], window, width, height);
      fflush(stdout);
    }
    if (window) break;
    if (now_ns() > until) return 1;
    struct timespec pause = {0, 2000000};
    nanosleep(&pause, NULL);
  }

  /* What is on screen in the window's rectangle: read from the root, since a window drawn through
     OpenGL can hold children of another depth, undefined in a read of the window itself. */
  int left = 0, top = 0;
  Window unused;
  XTranslateCoordinates(display, window, root, 0, 0, &left, &top, &unused);
  int screen_width = DisplayWidth(display, DefaultScreen(display));
  int screen_height = DisplayHeight(display, DefaultScreen(display));
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (left + width > screen_width) width = screen_width - left;
  if (top + height > screen_height) height = screen_height - top;

  XShmSegmentInfo shm = {0};
  XImage* image = NULL;
  int screen = DefaultScreen(display);
  if (XShmQueryExtension(display)) {
    image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                            ZPixmap, NULL, &shm, width, height);
    if (image) {
      shm.shmid =
          shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * image->height, IPC_CREAT | 0600);
      shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
      shm.readOnly = False;
      XShmAttach(display, &shm);
      shmctl(shm.shmid, IPC_RMID, NULL);
    }
  }

  int frames = 0;
  double blank_max_luma = 0;
  FrameLook blank_ground = {-1, -1, -1, 0};
  while (now_ns() < until) {
    XImage* frame = NULL;
    if (image) {
      if (XShmGetImage(display, root, image, left, top, AllPlanes)) frame = image;
    } else {
      frame = XGetImage(display, root, left, top, (unsigned)width, (unsigned)height, AllPlanes,
                        ZPixmap);
    }
    long long at = now_ns();
    if (frame) {
      FrameLook look = look_at(frame);
      if (frame != image) XDestroyImage(frame);
      if (frames++ == 0) {
        printf("first-frame %lld %.0f %.0f %.0f\n", at, look.r, look.g, look.b);
        fflush(stdout);
      }
      if (look.content_share >= CONTENT_SHARE) {
        printf("blank-max-luma %.0f\n", blank_max_luma);
        if (blank_ground.r >= 0) {
          printf("blank-ground %.0f %.0f %.0f\n", blank_ground.r, blank_ground.g, blank_ground.b);
        }
        printf("content %lld %.0f %.0f %.0f\n", at, look.r, look.g, look.b);
        fflush(stdout);
        return 0;
      }
      double luma = 0.2126 * look.r + 0.7152 * look.g + 0.0722 * look.b;
      if (luma > blank_max_luma) blank_max_luma = luma;
      if (look.r + look.g + look.b >= 3) blank_ground = look;
    }
    struct timespec pause = {0, 8000000};
    nanosleep(&pause, NULL);
  }
  printf("blank-max-luma %.0f\n", blank_max_luma);
  return 1;
}
