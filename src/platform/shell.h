#pragma once
// The web-view shell as the core sees it: windows and views by label, scripts, loads, events, main-loop
// dispatch and the system opener. The GTK + WebKitGTK implementation lives in platform/gtk/; tests use
// a fake. Every method may be called from any thread: the implementation queues work to the main loop.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/json.h"

namespace kelm {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// What a child view's navigation guard decides for one address. A refusal's `then` (an event, the system
// opener) runs only once the refusal is final for the page's main frame.
struct NavVerdict {
  bool allow = false;
  std::function<void()> then;
  // A refusal that holds at once, whatever the frame: the address must never be requested (a redirect carrying
  // a secret to a loopback address nothing of ours listens on).
  bool final = false;
};

struct ChildViewSpec {
  std::string label;
  std::string window = "studio";
  std::string url;
  Rect rect;  // logical points of the window's content
  // Judges main-frame navigations and new-window requests; sub-frames load without it. Empty: allow all.
  std::function<NavVerdict(const std::string& uri)> guard;
  std::function<void()> on_load_started;
  // Called on the main thread once per main-frame load, when it commits, with the view's address then.
  std::function<void(const std::string& uri)> on_committed = {};
  // Sends the chord keys pressed inside the view to the shell page as "pane-key".
  bool key_hooks = false;
  // A website data store of its own under this name in the app data folder; empty: the shared child store.
  std::string store;
  // Private website data that goes with the view (wins over `store`).
  bool ephemeral = false;
  // Set: every new-window request is refused and its address handed here; unset: an allowed one opens in the view.
  std::function<void(const std::string& uri)> new_window = {};
  bool refuse_downloads = false;
  bool take_focus = false;
  // Scripts run before the page's own: in every frame, and in the main frame only.
  std::string script_all_frames{};
  std::string script_main_frame{};
};

// The application menu as the core builds it from the page's model.
struct MenuItemSpec {
  enum class Kind { separator, native, command } kind = Kind::separator;
  std::string name;   // native: the standard item's name
  std::string label;
  std::string id;     // command: the page's id, handed to the menu handler when chosen
  std::string accel;  // command: a GTK accelerator, or empty for none
  bool enabled = true;
};
struct SubmenuSpec {
  std::string label;
  std::vector<MenuItemSpec> items;
};

// A top-level window of its own beside the studio window, made hidden and without a parent.
struct PanelWindowSpec {
  std::string label;
  std::string title;
  int width = 1100, height = 760;          // logical points
  int min_width = 640, min_height = 420;
};

// The one web view of a panel window, filling it and following its size.
struct PanelViewSpec {
  std::string label;
  std::string window;
  std::string url;
  // The app's own page: the app's store and the invoke channel; `app_filter` decides its navigations.
  bool app = false;
  std::function<bool(const std::string& uri)> app_filter;
  // Course pages: the guard, new-window handler, store and download rule of a child view.
  ChildViewSpec web;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Registry of views and windows.
  virtual std::vector<std::string> view_labels() = 0;
  virtual std::vector<std::string> window_labels() = 0;
  virtual std::optional<std::string> view_url(const std::string& label) = 0;

  // Page and window requests, queued to the main loop. They fail only when the loop is gone.
  virtual std::expected<void, std::string> eval(const std::string& label, const std::string& script) = 0;
  virtual std::expected<void, std::string> load(const std::string& label, const std::string& url) = 0;
  virtual std::expected<void, std::string> close_view(const std::string& label) = 0;
  virtual std::expected<void, std::string> request_close_window(const std::string& label) = 0;
  // "dark", "light", or anything else to follow the system.
  virtual std::expected<void, std::string> set_color_scheme(const std::string& label, const std::string& scheme) = 0;

  // Events with JSON payloads to page listeners. A payload keeps its members in the order it was built with, so a
  // fixed record reaches the page in its own field order.
  virtual void emit_to(const std::string& label, const std::string& event, const OrderedJson& payload) = 0;
  virtual void emit_matching(const std::string& label_pattern, const std::string& event, const OrderedJson& payload) = 0;
  virtual void emit_all(const std::string& event, const OrderedJson& payload) = 0;
  // Feeds a streamed-answer channel of a view.
  virtual void send_channel(const std::string& label, std::uint64_t channel, const Json& message) = 0;

  // Main-loop dispatch.
  virtual bool on_main_thread() = 0;
  virtual void post(std::function<void()> work) = 0;
  // Runs `work` on the main loop and waits at most `limit`; false when it did not run in time.
  virtual bool post_and_wait(std::function<void()> work, std::chrono::milliseconds limit) = 0;

  // Hands an address to the system opener without waiting for it.
  virtual void open_external(const std::string& url) = 0;

  // Child views laid over a window's content. Each fails only when the main loop is gone (or, in a shell without
  // child views, always).
  virtual std::expected<void, std::string> create_child_view(const ChildViewSpec&) { return unsupported(); }
  virtual std::expected<void, std::string> show_view(const std::string&) { return unsupported(); }
  virtual std::expected<void, std::string> hide_view(const std::string&) { return unsupported(); }
  virtual std::expected<void, std::string> focus_view(const std::string&) { return unsupported(); }
  virtual std::expected<void, std::string> set_view_rect(const std::string&, Rect) { return unsupported(); }
  // The labels of the views that one window holds.
  virtual std::vector<std::string> window_view_labels(const std::string&) { return view_labels(); }
  // Panel windows: made, given their view, brought forward (unminimised, shown, focused).
  virtual std::expected<void, std::string> create_panel_window(const PanelWindowSpec&) { return unsupported(); }
  virtual std::expected<void, std::string> add_panel_view(const PanelViewSpec&) { return unsupported(); }
  virtual void raise_window(const std::string&) {}
  // A window's inner size in physical pixels, when it can be measured.
  virtual std::optional<std::pair<int, int>> inner_size(const std::string&) { return std::nullopt; }
  // The names of the website data stores made for views with a store of their own under `prefix`, and the
  // removal of one (its data and its folder); a store still in use by a view is not removed.
  virtual std::vector<std::string> data_stores(const std::string&) { return {}; }
  virtual std::expected<void, std::string> remove_data_store(const std::string&) { return unsupported(); }
  // The application menu: installed whole (its handle, or the shell's error), an item's enabled state by its index
  // among the command items, popped up in the studio window (`done` hears once it is shown), and the one handler
  // that hears every chosen command item's id.
  virtual std::expected<std::uint64_t, std::string> install_app_menu(const std::vector<SubmenuSpec>&) {
    return std::unexpected(unsupported().error());
  }
  virtual void set_menu_item_enabled(std::uint64_t, std::size_t, bool) {}
  virtual void popup_app_menu(std::uint64_t, double, double, std::function<void(std::expected<void, std::string>)> done) {
    done(unsupported());
  }
  virtual void set_menu_handler(std::function<void(const std::string& id)>) {}
  // A view's place in logical points of its window, when it can be read.
  virtual std::optional<Rect> view_rect(const std::string&) { return std::nullopt; }
  // The window's scale factor (physical pixels per logical point); 1 when it cannot be read.
  virtual double scale_factor(const std::string&) { return 1.0; }
  // Rounds a view's two bottom corners to this radius in points, or squares them for 0.
  virtual void set_view_corners(const std::string&, double) {}

  // Puts a cookie into the store that the child views share (course tools and the sign-in page); fire and forget.
  struct Cookie {
    std::string name, value, domain, path = "/";
    std::int64_t max_age_seconds = 0;
    bool secure = false, http_only = false;
    bool same_site_lax = false;
  };
  virtual void set_child_cookie(const Cookie&) {}

  // Removes the website data of every type (cookies, storage, caches), of every age, from the store of the view
  // `label` and from the stores the child views share. Runs on the main thread; `done` hears once, on the main
  // thread, of success or of the failure text.
  using ClearDone = std::function<void(std::expected<void, std::string>)>;
  virtual void clear_website_data(const std::string&, ClearDone done) { done(unsupported()); }

  // A window whose page asked to confirm its closing: the page has taken the request (it answers within
  // moments, or the window closes anyway), or has decided to close.
  virtual void close_request_taken(const std::string&) {}
  virtual void destroy_window(const std::string&) {}

  // Web processes of views. The handler hears (on the main thread) of every view whose web process ended without
  // being asked to, with the reason in words; without one the shell reloads such a view at once.
  using WebProcessCrashHandler = std::function<void(const std::string& label, const std::string& reason)>;
  virtual void set_web_process_crash_handler(WebProcessCrashHandler) {}
  // Ends a view's web process (a hidden view's, to free its memory); the view loads its last address again when it
  // is next shown. Fails when no such view exists.
  virtual std::expected<void, std::string> end_web_process(const std::string&) { return unsupported(); }
  virtual std::expected<void, std::string> reload_view(const std::string&) { return unsupported(); }
  virtual std::expected<void, std::string> reload_view_when_shown(const std::string&) { return unsupported(); }
  // Replaces the view's page by a plain page saying that it kept crashing, with a button that restarts the studio.
  virtual std::expected<void, std::string> show_crash_page(const std::string&) { return unsupported(); }

  // Page answers and pictures. Each hands its work to the main loop and returns; the callback runs there at most
  // once and is destroyed either way, so a waiter holding the other end of a channel learns at once of an answer
  // that will never come. They fail only when the request cannot reach the main loop.
  //
  // Evaluates a script in the page's own world; `on_text` hears the script's completion value when it is a text.
  using TextAnswer = std::function<void(std::string)>;
  virtual std::expected<void, std::string> eval_for_text(const std::string&, const std::string&, TextAnswer) {
    return unsupported();
  }
  // Reads the view's title; `on_title` hears it when the view has one.
  virtual std::expected<void, std::string> read_view_title(const std::string&, TextAnswer) { return unsupported(); }
  // Captures what the view shows as a JPEG picture at `quality` (0 to 1), its width the view's width divided by the
  // window's scale factor; `done` hears the picture's bytes or an error text. A view that is gone hears nothing.
  using PictureAnswer = std::function<void(std::expected<std::string, std::string>)>;
  virtual std::expected<void, std::string> snapshot_jpeg(const std::string&, double, PictureAnswer) {
    return unsupported();
  }

 protected:
  static std::expected<void, std::string> unsupported() {
    return std::unexpected(std::string("the window's event loop is gone"));
  }
};

// The process's shell; set once by the start-up (or by a test).
Shell* shell();
void set_shell(Shell* s);

}  // namespace kelm
