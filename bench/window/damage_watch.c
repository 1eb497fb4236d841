// Prints one line per X damage report on the root window of $DISPLAY:
//   "<wall-clock ms> <x> <y> <width> <height>"
// so a benchmark can tell when a window's new content reached the screen. Runs until
// its standard input closes or the given number of seconds has passed.
//
//   damage_watch [seconds]
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? atof(argv[1]) : 120.0;
  Display* dpy = XOpenDisplay(NULL);
  if (dpy == NULL) {
    fputs("damage_watch: cannot open the display\n", stderr);
    return 2;
  }
  int event_base = 0, error_base = 0;
  if (!XDamageQueryExtension(dpy, &event_base, &error_base)) {
    fputs("damage_watch: no DAMAGE extension\n", stderr);
    return 2;
  }
  // Raw rectangles: every drawing operation is reported, not only the first one after a reset.
  XDamageCreate(dpy, DefaultRootWindow(dpy), XDamageReportRawRectangles);
  XFlush(dpy);
  printf("ready %.1f\n", now_ms());
  fflush(stdout);

  const double end = now_ms() + seconds * 1000.0;
  struct pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  char sink[256];
  while (now_ms() < end) {
    while (XPending(dpy) > 0) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type != event_base + XDamageNotify) continue;
      const XDamageNotifyEvent* d = (const XDamageNotifyEvent*)&ev;
      printf("%.1f %d %d %d %d\n", now_ms(), d->area.x, d->area.y, d->area.width, d->area.height);
    }
    fflush(stdout);
    if (poll(fds, 2, 200) < 0) break;
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      if (read(STDIN_FILENO, sink, sizeof sink) <= 0) break;
    }
  }
  XCloseDisplay(dpy);
  return 0;
}
