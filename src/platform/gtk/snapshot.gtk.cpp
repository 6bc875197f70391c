// Pictures of web views: WebKit's snapshot of what a view shows, scaled to the view's width in points and encoded as
// JPEG by gdk-pixbuf, all on the main thread.
#include <cairo.h>

#include <cmath>
#include <memory>

#include "platform/gtk/webshell_impl.h"
#include "platform/main_thread.h"

namespace kelm {

namespace {

using CairoSurfacePtr = GHandle<cairo_surface_t, cairo_surface_destroy>;

constexpr const char* kPictureNotMade = "the picture could not be made";

struct PendingPicture {
  Shell::PictureAnswer done;
  double quality = 0.7;
  int width = 1;  // the picture's width in pixels
};

std::expected<std::string, std::string> encode_jpeg(cairo_surface_t* surface, int width, double quality) {
  int sw = cairo_image_surface_get_width(surface), sh = cairo_image_surface_get_height(surface);
  if (sw <= 0 || sh <= 0) return std::unexpected(std::string(kPictureNotMade));
  auto full = GRef<GdkPixbuf>::adopt(gdk_pixbuf_get_from_surface(surface, 0, 0, sw, sh));
  if (!full) return std::unexpected(std::string(kPictureNotMade));
  GRef<GdkPixbuf> picture = full;
  if (width != sw) {
    int height = std::max(1, static_cast<int>(std::lround(static_cast<double>(sh) * width / sw)));
    picture = GRef<GdkPixbuf>::adopt(gdk_pixbuf_scale_simple(full.get(), width, height, GDK_INTERP_BILINEAR));
    if (!picture) return std::unexpected(std::string(kPictureNotMade));
  }
  std::string q = std::to_string(std::clamp(static_cast<int>(std::lround(quality * 100)), 0, 100));
  gchar* buffer = nullptr;
  gsize size = 0;
  GErrorPtr err;
  if (!gdk_pixbuf_save_to_buffer(picture.get(), &buffer, &size, "jpeg", err.out(), "quality", q.c_str(), nullptr))
    return std::unexpected(std::string(kPictureNotMade));
  GCharPtr owned(buffer);
  return std::string(buffer, size);
}

void finish_snapshot(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingPicture> pending(static_cast<PendingPicture*>(data));
  GErrorPtr err;
  CairoSurfacePtr surface(webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, err.out()));
  if (!surface) {
    pending->done(std::unexpected("capture failed (" + std::string(err.message("")) + ")"));
    return;
  }
  pending->done(encode_jpeg(surface.get(), pending->width, pending->quality));
}

}  // namespace

std::expected<void, std::string> WebShell::snapshot_jpeg(const std::string& label, double quality, PictureAnswer done) {
  post([this, label, quality, done = std::move(done)]() mutable {
    WebKitWebView* v = view(label);
    if (!v) return;  // closed meanwhile: `done` goes unheard, and its waiter learns so at once
    GtkWidget* w = GTK_WIDGET(v);
    // A view in no window counts as scale 1; the width in points is the view's width over the window's scale.
    double scale = gtk_widget_is_toplevel(gtk_widget_get_toplevel(w)) ? gtk_widget_get_scale_factor(w) : 1.0;
    if (scale < 1) scale = 1;
    int width = std::max(1, static_cast<int>(std::lround(gtk_widget_get_allocated_width(w) / scale)));
    auto* pending = new PendingPicture{std::move(done), quality, width};
    webkit_web_view_get_snapshot(v, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                 finish_snapshot, pending);
  });
  return {};
}

}  // namespace kelm
