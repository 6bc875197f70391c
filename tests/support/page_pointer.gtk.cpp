#include "support/page_pointer.gtk.h"

#include <chrono>

// X11 last: its macros (None, Bool) would break other headers.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace kelm::testing {
namespace {

Display* display() {
  return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

void pump(StudioRun& run, int ms) {
  run.pump_for(std::chrono::milliseconds(ms));
}

}  // namespace

bool click_element(StudioRun& run, const std::string& selector) {
  auto rect = run.run_js("shell", "const e = document.querySelector(" + Json(selector).dump() +
                                      "); if (!e) return null; e.scrollIntoView({block: 'center'}); "
                                      "const b = e.getBoundingClientRect(); "
                                      "return [Math.round(b.left + b.width / 2), Math.round(b.top + b.height / 2)];");
  if (!rect || !rect->is_array()) return false;
  GtkWidget* shell = GTK_WIDGET(run.shell().view("shell"));
  GtkWidget* top = gtk_widget_get_toplevel(shell);
  int x = 0, y = 0, ox = 0, oy = 0;
  gtk_widget_translate_coordinates(shell, top, (*rect)[0].get<int>(), (*rect)[1].get<int>(), &x, &y);
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  XTestFakeMotionEvent(display(), -1, ox + x, oy + y, CurrentTime);
  XFlush(display());
  pump(run, 60);
  XTestFakeButtonEvent(display(), 1, True, CurrentTime);
  XFlush(display());
  pump(run, 40);
  XTestFakeButtonEvent(display(), 1, False, CurrentTime);
  XFlush(display());
  pump(run, 120);
  return true;
}

void press_key(StudioRun& run, unsigned long keysym, unsigned long modifier) {
  KeyCode mod = modifier ? XKeysymToKeycode(display(), modifier) : 0;
  KeyCode key = XKeysymToKeycode(display(), keysym);
  if (mod) XTestFakeKeyEvent(display(), mod, True, CurrentTime);
  XTestFakeKeyEvent(display(), key, True, CurrentTime);
  XTestFakeKeyEvent(display(), key, False, CurrentTime);
  if (mod) XTestFakeKeyEvent(display(), mod, False, CurrentTime);
  XFlush(display());
  pump(run, 40);
}

void type_text(StudioRun& run, const std::string& text) {
  for (char c : text) {
    if (c == ' ')
      press_key(run, XK_space);
    else if (c >= 'A' && c <= 'Z')
      press_key(run, static_cast<unsigned long>(c), XK_Shift_L);
    else
      press_key(run, static_cast<unsigned long>(c));
  }
}

}  // namespace kelm::testing
