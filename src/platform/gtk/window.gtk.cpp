// The GTK windows: making them, their registry, their events, and closing them (asking the page first where the
// window says so).
#include "platform/gtk/webshell_impl.h"
#include "platform/main_thread.h"

namespace kelm {

GtkWindow* WebShell::create_window(GtkApplication* app, const WindowSpec& spec) {
  KELM_ASSERT_MAIN_THREAD();
  GtkWidget* w = app ? gtk_application_window_new(app) : gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (app && !app_) {
    app_ = app;
    // A window takes the application's menu bar model when it is realised, so the bar's one model is set now and
    // its contents replaced when the page sends its menu.
    menu_ = GRef<GMenu>::adopt(g_menu_new());
    gtk_application_set_menubar(app, G_MENU_MODEL(menu_.get()));
  }
  gtk_window_set_title(GTK_WINDOW(w), spec.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(w), spec.width, spec.height);
  if (spec.min_width > 0 || spec.min_height > 0) {
    GdkGeometry g{};
    g.min_width = spec.min_width;
    g.min_height = spec.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(w), nullptr, &g, GDK_HINT_MIN_SIZE);
  }
  GtkWidget* overlay = gtk_overlay_new();
  g_signal_connect(overlay, "get-child-position", G_CALLBACK(WebShellCallbacks::child_position), this);
  gtk_container_add(GTK_CONTAINER(w), overlay);
  gtk_widget_show(overlay);
  g_signal_connect(w, "destroy", G_CALLBACK(WebShellCallbacks::on_destroy), this);
  g_signal_connect(w, "delete-event", G_CALLBACK(WebShellCallbacks::on_delete), this);
  if (!spec.confirm_view.empty()) close_confirm_[spec.label] = CloseConfirm{spec.confirm_view};
  g_signal_connect(w, "focus-in-event", G_CALLBACK(WebShellCallbacks::on_focus), this);
  g_signal_connect(w, "focus-out-event", G_CALLBACK(WebShellCallbacks::on_focus), this);
  g_signal_connect(w, "configure-event", G_CALLBACK(WebShellCallbacks::on_configure), this);
  {
    std::lock_guard l(registry_lock_);
    windows_[spec.label] = GTK_WINDOW(w);
    overlays_[GTK_WINDOW(w)] = overlay;
  }
  if (spec.visible) gtk_widget_show(w);
  return GTK_WINDOW(w);
}

GtkWindow* WebShell::window(const std::string& label) {
  KELM_ASSERT_MAIN_THREAD();
  std::lock_guard l(registry_lock_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::string> WebShell::window_labels() {
  std::lock_guard l(registry_lock_);
  std::vector<std::string> out;
  for (auto& [label, _] : windows_) out.push_back(label);
  return out;
}

std::string WebShellCallbacks::window_label(WebShell* shell, GtkWidget* w) {
  std::lock_guard l(shell->registry_lock_);
  for (auto& [label, win] : shell->windows_)
    if (GTK_WIDGET(win) == w) return label;
  return {};
}

void WebShellCallbacks::on_destroy(GtkWidget* w, gpointer self) {
  auto* shell = static_cast<WebShell*>(self);
  // The handler still sees the window, so its last placement can be read and kept.
  std::string label = window_label(shell, w);
  if (!label.empty() && shell->o_.on_window_event) shell->o_.on_window_event(label, WindowEventKind::destroyed);
  {
    std::lock_guard l(shell->registry_lock_);
    shell->windows_.erase(label);
    for (auto it = shell->views_.begin(); it != shell->views_.end();)
      it = it->second.window == label ? shell->views_.erase(it) : std::next(it);
    shell->overlays_.erase(GTK_WINDOW(w));
  }
}

gboolean WebShellCallbacks::on_delete(GtkWidget* w, GdkEvent*, gpointer self) {
  auto* shell = static_cast<WebShell*>(self);
  std::string label = window_label(shell, w);
  auto it = shell->close_confirm_.find(label);
  if (it == shell->close_confirm_.end() || it->second.closing) return FALSE;
  WebShell::CloseConfirm& c = it->second;
  if (c.asked) return TRUE;  // the page is still deciding
  c.asked = true;
  c.taken = false;
  shell->emit_to(c.view, "window-close-requested", nullptr);
  // A page that does not take the request (hung, or still starting) must not keep the window open.
  g_timeout_add(
      3000,
      +[](gpointer data) -> gboolean {
        auto* args = static_cast<std::pair<WebShell*, std::string>*>(data);
        auto [shell, label] = *args;
        delete args;
        auto it = shell->close_confirm_.find(label);
        if (it != shell->close_confirm_.end() && it->second.asked && !it->second.taken) shell->destroy_window(label);
        return G_SOURCE_REMOVE;
      },
      new std::pair<WebShell*, std::string>(shell, label));
  return TRUE;
}

gboolean WebShellCallbacks::on_focus(GtkWidget* w, GdkEvent* e, gpointer self) {
  auto* shell = static_cast<WebShell*>(self);
  std::string label = window_label(shell, w);
  if (!label.empty() && shell->o_.on_window_event)
    shell->o_.on_window_event(label, e->focus_change.in ? WindowEventKind::focused : WindowEventKind::unfocused);
  return FALSE;
}

gboolean WebShellCallbacks::on_configure(GtkWidget* w, GdkEvent*, gpointer self) {
  auto* shell = static_cast<WebShell*>(self);
  std::string label = window_label(shell, w);
  if (!label.empty() && shell->o_.on_window_event) shell->o_.on_window_event(label, WindowEventKind::moved);
  return FALSE;
}

void WebShellCallbacks::on_view_close(WebKitWebView* view, gpointer self) {
  // A page asking to close (WebDriver's session end among others) closes its window.
  auto* shell = static_cast<WebShell*>(self);
  std::string label = shell->label_of(view);
  std::string window;
  {
    std::lock_guard l(shell->registry_lock_);
    if (auto it = shell->views_.find(label); it != shell->views_.end()) window = it->second.window;
  }
  if (auto* w = shell->window(window)) gtk_widget_destroy(GTK_WIDGET(w));
}

std::expected<void, std::string> WebShell::request_close_window(const std::string& label) {
  post([this, label] {
    if (GtkWindow* w = window(label)) gtk_window_close(w);
  });
  return {};
}

void WebShell::close_request_taken(const std::string& window_label) {
  post([this, window_label] {
    if (auto it = close_confirm_.find(window_label); it != close_confirm_.end() && it->second.asked) {
      it->second.taken = true;
      // The page answers only once per request: the next close asks again.
      it->second.asked = false;
    }
  });
}

void WebShell::destroy_window(const std::string& window_label) {
  post([this, window_label] {
    if (auto it = close_confirm_.find(window_label); it != close_confirm_.end()) it->second.closing = true;
    if (GtkWindow* w = window(window_label)) gtk_widget_destroy(GTK_WIDGET(w));
  });
}

double WebShell::scale_factor(const std::string& window_label) {
  double scale = 1.0;
  post_and_wait(
      [&] {
        if (GtkWindow* w = window(window_label)) scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
      },
      std::chrono::seconds(2));
  return scale > 0 ? scale : 1.0;
}

std::expected<void, std::string> WebShell::set_color_scheme(const std::string& label, const std::string& scheme) {
  post([this, label, scheme] {
    // GTK 3 has one dark-theme preference per process; the studio window is the only window that sets it.
    if (!view(label)) return;
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return;
    if (scheme == "dark" || scheme == "light")
      g_object_set(settings, "gtk-application-prefer-dark-theme", scheme == "dark" ? TRUE : FALSE, nullptr);
    else
      gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
  });
  return {};
}

}  // namespace kelm
