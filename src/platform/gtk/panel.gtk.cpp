// Panel windows: top-level windows of their own, each filled by one web view (the app's own page or a course
// page), and the website data stores that course pages keep under names of their own.
#include <filesystem>
#include <set>

#include "platform/gtk/webshell_impl.h"
#include "platform/main_thread.h"
#include "platform/paths.h"

namespace kelm {

namespace fs = std::filesystem;

std::vector<std::string> WebShell::window_view_labels(const std::string& window) {
  std::lock_guard l(registry_lock_);
  std::vector<std::string> out;
  for (auto& [label, rec] : views_)
    if (rec.window == window) out.push_back(label);
  return out;
}

std::expected<void, std::string> WebShell::create_panel_window(const PanelWindowSpec& spec) {
  std::expected<void, std::string> result = unsupported();
  post_and_wait(
      [&] {
        if (window(spec.label)) {
          result = std::unexpected("a window labelled " + spec.label + " already exists");
          return;
        }
        WindowSpec w{.label = spec.label,
                     .title = spec.title,
                     .width = spec.width,
                     .height = spec.height,
                     .min_width = spec.min_width,
                     .min_height = spec.min_height,
                     .visible = false,
                     // The app's own page saves its work before its window goes.
                     .confirm_view = spec.label.starts_with("own-app-") ? spec.label : std::string()};
        result = create_window(nullptr, w) ? std::expected<void, std::string>{}
                                           : std::unexpected("the window " + spec.label + " could not be made");
      },
      std::chrono::seconds(10));
  return result;
}

std::expected<void, std::string> WebShell::add_panel_view(const PanelViewSpec& spec) {
  std::expected<void, std::string> result = unsupported();
  post_and_wait(
      [&] {
        GtkWindow* win = window(spec.window);
        if (!win) {
          result = std::unexpected("no window labelled " + spec.window);
          return;
        }
        {
          std::lock_guard l(registry_lock_);
          if (views_.count(spec.label)) {
            result = std::unexpected("a web view labelled " + spec.label + " already exists");
            return;
          }
        }
        if (spec.app) {
          auto filter = spec.app_filter;
          ViewSpec v{.label = spec.label,
                     .window = spec.window,
                     .url = spec.url,
                     .bridge = true,
                     .navigation_filter = [filter](const std::string& uri, bool) { return !filter || filter(uri); }};
          result = add_view(v) ? std::expected<void, std::string>{}
                               : std::unexpected("the web view " + spec.label + " could not be made");
          return;
        }
        ChildViewSpec web = spec.web;
        web.label = spec.label;
        web.window = spec.window;
        WebKitWebView* view = make_child_view(web);
        GtkWidget* overlay = nullptr;
        {
          std::lock_guard l(registry_lock_);
          overlay = overlays_[win];
        }
        // The window's main child: it fills the window and follows its size.
        gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
        gtk_widget_show(GTK_WIDGET(view));
        if (web.take_focus) gtk_widget_grab_focus(GTK_WIDGET(view));
        webkit_web_view_load_uri(view, spec.url.c_str());
        result = {};
      },
      std::chrono::seconds(10));
  return result;
}

void WebShell::raise_window(const std::string& label) {
  auto raise = [this, label] {
    if (GtkWindow* w = window(label)) {
      gtk_window_deiconify(w);
      gtk_widget_show(GTK_WIDGET(w));
      gtk_window_present(w);
    }
  };
  if (on_main_thread())
    raise();
  else
    post(raise);
}

std::vector<std::string> WebShell::data_stores(const std::string& prefix) {
  KELM_ASSERT_MAIN_THREAD();
  std::set<std::string> names;
  // A link in place of the stores' folder is not listed through: what it points at holds no store of ours.
  std::error_code ec;
  if (auto data = paths::app_data_dir(); data && fs::is_directory(fs::symlink_status(*data / prefix, ec))) {
    for (fs::directory_iterator it(*data / prefix, ec), end; !ec && it != end; it.increment(ec))
      names.insert(prefix + "/" + it->path().filename().string());
  }
  for (auto& [name, ctx] : child_contexts_)
    if (name.starts_with(prefix + "/")) names.insert(name);
  return {names.begin(), names.end()};
}

std::expected<void, std::string> WebShell::remove_data_store(const std::string& name) {
  KELM_ASSERT_MAIN_THREAD();
  {
    std::lock_guard l(registry_lock_);
    for (auto& [label, rec] : views_)
      if (rec.store == name) return std::unexpected("the store " + name + " is in use by " + label);
  }
  // A context of the store stays until its last view has gone; a later view of the store makes a new one.
  child_contexts_.erase(name);
  for (auto root : {paths::app_data_dir(), paths::app_cache_dir()}) {
    if (!root) continue;
    if (!paths::remove_in_place(*root, name)) return std::unexpected("the store " + name + " could not be removed");
  }
  return {};
}

}  // namespace kelm
