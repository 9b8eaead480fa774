#include "x11_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace korvel::host::testing {

namespace {

Window findWindow(Display* display, Window root, const std::string& title) {
  const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Window parent_out, root_out, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &root_out, &parent_out, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, children[i], net_wm_name, 0, 1024, False, utf8, &type, &format, &items,
                           &after, &value) == Success &&
        value != nullptr) {
      if (title == reinterpret_cast<const char*>(value)) found = children[i];
      XFree(value);
    }
    if (found == 0) found = findWindow(display, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

bool x11WindowExists(const std::string& title) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const bool found = findWindow(display, DefaultRootWindow(display), title) != 0;
  XCloseDisplay(display);
  return found;
}

bool x11CloseWindow(const std::string& title) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Window window = findWindow(display, DefaultRootWindow(display), title);
  if (window != 0) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
  }
  XCloseDisplay(display);
  return window != 0;
}

}  // namespace korvel::host::testing
