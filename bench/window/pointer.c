/*
 * Moves the X pointer as a user's hand would, for bench/window.mjs: real input events through the
 * XTest extension, at their own pace, which the window under test takes in (and coalesces) as it
 * can. WebDriver's pointer actions instead hand the page each step and wait for it, which is not how
 * a busy page meets a mouse.
 *
 * Reads commands on stdin, one a line, and answers "ok" to each:
 *   move X Y     pointer to root-window coordinates X, Y
 *   down / up    the left button
 *   sleep MS     waits MS milliseconds
 */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Reads the numbers after `word` into out[0..n); true when the line holds exactly that. */
static int numbers_after(const char* line, const char* word, long* out, int n) {
  size_t len = strlen(word);
  if (strncmp(line, word, len) != 0 || line[len] != ' ') return 0;
  const char* p = line + len;
  for (int i = 0; i < n; i++) {
    char* end;
    out[i] = strtol(p, &end, 10);
    if (end == p) return 0;
    p = end;
  }
  return *p == '\n' || *p == '\0';
}

static void pause_ms(long ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
}

int main(void) {
  Display* display = XOpenDisplay(NULL);
  int event, error, major, minor;
  if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
    fprintf(stderr, "pointer: no display with the XTest extension\n");
    return 1;
  }
  char line[128];
  setvbuf(stdout, NULL, _IOLBF, 0);
  while (fgets(line, sizeof line, stdin)) {
    long v[2];
    if (numbers_after(line, "move", v, 2))
      XTestFakeMotionEvent(display, -1, (int)v[0], (int)v[1], CurrentTime);
    else if (strncmp(line, "down", 4) == 0)
      XTestFakeButtonEvent(display, 1, True, CurrentTime);
    else if (strncmp(line, "up", 2) == 0)
      XTestFakeButtonEvent(display, 1, False, CurrentTime);
    else if (numbers_after(line, "sleep", v, 1))
      pause_ms(v[0]);
    else {
      fprintf(stderr, "pointer: unknown command %s", line);
      continue;
    }
    XFlush(display);
    puts("ok");
  }
  XCloseDisplay(display);
  return 0;
}
