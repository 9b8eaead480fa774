/*
 * Decodes PNG bytes with a gdk-pixbuf loader and sets the picture as the icon of the window
 * "main", answering whether it did.
 */
#include "window_icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "desktop_shell.hpp"

namespace korvel::host {

bool setupWindowIcon(DesktopShell& shell, std::span<const unsigned char> png) {
  GtkWindow* window = shell.window("main");
  if (window == nullptr || png.empty()) return false;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return false;
  bool set = false;
  const bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) != FALSE;
  // The loader is closed even after a failed write and is unreffed afterwards. The pixbuf belongs
  // to the loader, so it is not unreffed here.
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr) != FALSE;
  if (written && closed) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
      gtk_window_set_icon(window, pixbuf);
      set = true;
    }
  }
  g_object_unref(loader);
  return set;
}

}  // namespace korvel::host
