#pragma once
// The GTK 3 + WebKitGTK 4.1 web-view shell: windows and views by label, the app's own scheme, the invoke channel
// through a reply-capable message handler kept in an isolated script world, events and channels, navigation
// policy, and main-loop dispatch. Every GTK call runs on the main thread; the Shell methods queue work there.
// The implementation lives in gtk/, one file per concern (window, webview, navigation, schemes, invoke, events,
// dispatch).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/assets.h"
#include "platform/gobject.h"
#include "platform/ipc.h"
#include "platform/scheme_request.h"
#include "platform/shell.h"

namespace kelm {

struct WindowSpec {
  std::string label;
  std::string title;
  int width = 800, height = 600;
  int min_width = 0, min_height = 0;
  bool visible = true;
  // Closing asks the page first: "window-close-requested" goes to `confirm_view`, which must take the request
  // within a few seconds (or the window closes) and then destroys the window or leaves it open.
  std::string confirm_view{};
};

enum class WindowEventKind { focused, unfocused, moved, resized, destroyed };

struct ViewSpec {
  std::string label;
  std::string window;  // label of the window that holds it
  std::string url;
  bool bridge = false;  // gets the invoke channel (the app's own pages)
  // Decides each navigation of the view; false cancels it. `new_window` for window.open and target=_blank.
  std::function<bool(const std::string& uri, bool new_window)> navigation_filter;
  // Decides the address the main frame has committed to (the filter cannot tell frames apart); false brings the
  // view back to the page before it, or to `url` when there is none.
  std::function<bool(const std::string& uri)> main_frame_filter = {};
};

class WebShell final : public Shell {
 public:
  struct Options {
    const assets::AssetTable* assets = nullptr;
    std::string policy;                                        // the stored content security policy of the app's pages
    std::function<void(Call)> on_invoke;                       // every page call, on the main thread
    // Handler of the kelmtool scheme; it answers each request once, from any thread.
    std::function<void(SchemeRequest, SchemeResponder)> tool_scheme;
    std::function<void(const std::string& window, WindowEventKind)> on_window_event;
    bool automation = false;  // test builds only: views controlled by WebDriver
  };

  explicit WebShell(Options o);
  ~WebShell() override;

  // Must run on the main thread after gtk_init.
  GtkWindow* create_window(GtkApplication* app, const WindowSpec& spec);
  WebKitWebView* add_view(const ViewSpec& spec);
  // add_view in two steps: the view is made and starts loading its page before its window exists (its web process
  // starts meanwhile), and is put in its window, which must exist by then, by place_view.
  WebKitWebView* prepare_view(const ViewSpec& spec);
  bool place_view(const std::string& label);
  GtkWindow* window(const std::string& label);
  WebKitWebView* view(const std::string& label);

  // Evaluates a script in a view's page (main world) and hands the JSON text of its value, or an error, to `done`
  // on the main thread. Used by the watchdog's checks and by tests.
  void evaluate(const std::string& label, const std::string& script,
                std::function<void(std::expected<std::string, std::string>)> done);

  // Shell
  std::vector<std::string> view_labels() override;
  std::vector<std::string> window_labels() override;
  std::optional<std::string> view_url(const std::string& label) override;
  std::expected<void, std::string> eval(const std::string& label, const std::string& script) override;
  std::expected<void, std::string> load(const std::string& label, const std::string& url) override;
  std::expected<void, std::string> close_view(const std::string& label) override;
  std::expected<void, std::string> request_close_window(const std::string& label) override;
  std::expected<void, std::string> set_color_scheme(const std::string& label, const std::string& scheme) override;
  void emit_to(const std::string& label, const std::string& event, const OrderedJson& payload) override;
  void emit_matching(const std::string& label_pattern, const std::string& event, const OrderedJson& payload) override;
  void emit_all(const std::string& event, const OrderedJson& payload) override;
  void send_channel(const std::string& label, std::uint64_t channel, const Json& message) override;
  bool on_main_thread() override;
  void post(std::function<void()> work) override;
  bool post_and_wait(std::function<void()> work, std::chrono::milliseconds limit) override;
  void open_external(const std::string& url) override;
  std::expected<void, std::string> create_child_view(const ChildViewSpec& spec) override;
  std::expected<void, std::string> show_view(const std::string& label) override;
  std::expected<void, std::string> hide_view(const std::string& label) override;
  std::expected<void, std::string> focus_view(const std::string& label) override;
  std::expected<void, std::string> set_view_rect(const std::string& label, Rect r) override;
  std::optional<Rect> view_rect(const std::string& label) override;
  double scale_factor(const std::string& window) override;
  void set_child_cookie(const Cookie& cookie) override;
  void clear_website_data(const std::string& label, ClearDone done) override;
  void close_request_taken(const std::string& window) override;
  void destroy_window(const std::string& window) override;
  void set_web_process_crash_handler(WebProcessCrashHandler handler) override;
  std::expected<void, std::string> end_web_process(const std::string& label) override;
  std::expected<void, std::string> reload_view(const std::string& label) override;
  std::expected<void, std::string> reload_view_when_shown(const std::string& label) override;
  std::expected<void, std::string> show_crash_page(const std::string& label) override;
  std::expected<void, std::string> eval_for_text(const std::string& label, const std::string& script,
                                                 TextAnswer on_text) override;
  std::expected<void, std::string> read_view_title(const std::string& label, TextAnswer on_title) override;
  std::expected<void, std::string> snapshot_jpeg(const std::string& label, double quality, PictureAnswer done) override;
  // What the crash page's restart button does; by default the window holding the view closes (the normal shutdown
  // when it is the studio window) and the program starts again once it has exited. Tests replace it.
  void set_restart(std::function<void(const std::string& window)> restart);
  // Panel windows and their views, the sealed systems' stores.
  std::vector<std::string> window_view_labels(const std::string& window) override;
  std::expected<void, std::string> create_panel_window(const PanelWindowSpec& spec) override;
  std::expected<void, std::string> add_panel_view(const PanelViewSpec& spec) override;
  void raise_window(const std::string& label) override;
  std::vector<std::string> data_stores(const std::string& prefix) override;
  std::expected<void, std::string> remove_data_store(const std::string& name) override;
  // The application menu, as a menu bar of the studio window.
  std::expected<std::uint64_t, std::string> install_app_menu(const std::vector<SubmenuSpec>& menu) override;
  void set_menu_item_enabled(std::uint64_t menu, std::size_t index, bool on) override;
  void popup_app_menu(std::uint64_t menu, double x, double y,
                      std::function<void(std::expected<void, std::string>)> done) override;
  void set_menu_handler(std::function<void(const std::string& id)> handler) override;

  const Options& options() const { return o_; }
  WebKitWebContext* app_context();

 private:
  struct ViewRecord {
    WebKitWebView* view = nullptr;  // owned by its window's widget tree (by the shell until placed there)
    std::string window;
    bool bridge = false;
    std::function<bool(const std::string&, bool)> filter;
    std::function<bool(const std::string&)> main_frame_filter;
    std::string home;  // the address it was made with
    // Child views only.
    bool child = false;
    Rect rect;
    std::function<NavVerdict(const std::string&)> guard;
    std::function<void()> on_load_started;
    std::function<void(const std::string&)> on_committed;
    bool key_hooks = false;
    // Its web process has ended while it was hidden: it loads its address again when shown.
    bool reload_when_shown = false;
    // It shows the crash page, whose button may restart the studio.
    bool crash_page = false;
    std::string store;  // its own website data store, when it has one
    bool refuse_downloads = false;
    std::function<void(const std::string&)> new_window;
  };
  // Makes a course-page view from its spec and records it; the caller places it in its window.
  WebKitWebView* make_child_view(const ChildViewSpec& spec);
  void run_native_menu_item(const std::string& name);
  WebKitWebContext* child_context(const std::string& store);
  void register_schemes(WebKitWebContext* ctx);
  std::optional<ViewRecord> record_of(WebKitWebView* v, std::string* label = nullptr);
  void serve_app_scheme(WebKitURISchemeRequest* req);
  void on_message(WebKitWebView* view, JSCValue* value, WebKitScriptMessageReply* reply);
  // Calls a function body in the bridge's world with named text arguments.
  void send_to_view(WebKitWebView* view, const char* body,
                    std::initializer_list<std::pair<const char*, std::string>> args);
  std::string label_of(WebKitWebView* v);

  Options o_;
  GRef<WebKitWebContext> app_context_;
  std::map<std::string, GRef<WebKitWebContext>> child_contexts_;
  std::mutex registry_lock_;  // guards the two maps for readers on other threads
  std::map<std::string, GtkWindow*> windows_;
  std::map<std::string, ViewRecord> views_;
  std::map<GtkWindow*, GtkWidget*> overlays_;
  // Views made before their window: held here until place_view puts them in it.
  std::map<std::string, GRef<WebKitWebView>> unplaced_;
  struct CloseConfirm {
    std::string view;
    bool asked = false;
    bool taken = false;
    bool closing = false;
  };
  std::map<std::string, CloseConfirm> close_confirm_;  // by window label; main thread only
  WebProcessCrashHandler crash_handler_;               // guarded by registry_lock_
  std::function<void(const std::string& window)> restart_;
  GtkApplication* app_ = nullptr;  // of the first window made with one
  // The installed application menu: its handle, its model, its command items' actions in order.
  std::uint64_t menu_handle_ = 0;
  GRef<GMenu> menu_;
  std::vector<std::string> menu_actions_;
  std::function<void(const std::string&)> menu_handler_;  // guarded by registry_lock_
  void restart_studio(const std::string& window);
  // Sets a flag of a view's record; false when there is no such view.
  bool mark_view(const std::string& label, bool ViewRecord::*flag, bool on);

  friend struct WebShellCallbacks;
};

// The script injected into the isolated world of every bridged view (top frame only).
extern const char* const kBridgeScript;
// The crash page's own address, and the address its restart button asks for.
inline constexpr const char* kCrashPageAddress = "kelmapp://localhost/crashed.html";
inline constexpr const char* kRestartAddress = "kelmapp://localhost/restart-studio";
inline constexpr const char* kBridgeWorld = "kelm-bridge";

}  // namespace kelm
