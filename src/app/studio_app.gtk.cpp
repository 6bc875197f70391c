// Start-up on the GTK shell: the fatal-error hook, the application context on its own 8 MiB thread, the
// application with its handlers, and the setup step that creates the studio window with its shell page.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/studio_app.h"

#include "app/command_table.h"
#include "app/setup.h"
#include "app/shell_navigation.h"
#include "core/errlog/errlog.h"
#include "core/studio.h"
#include "core/watchdog.h"
#include "library/open_package.h"
#include "system/media_state.h"
#include "system/notifications.h"
#include "windows/app_menu.h"
#include "windows/panel_windows.h"
#include "windows/placements.h"
#include "platform/buildconfig.h"
#include "platform/csp.h"
#include "platform/desktop_portal.h"
#include "platform/fonts.h"
#include "platform/main_thread.h"
#include "platform/relaunch.h"
#include "platform/crypto.h"
#include "update_key.h"
#include "window_icon.h"

namespace kelm {

namespace {

using ApplicationInfoPtr = GHandle<WebKitApplicationInfo, webkit_application_info_unref>;

// The error log gets the text first, since abort ends the process without unwinding and nothing
// after it would run.
[[noreturn]] void fatal(const std::string& text) {
  errlog_core(text, "lib", "");
  std::fprintf(stderr, "%s\n", text.c_str());
  std::abort();
}

// Carries the result from the worker thread back. It lives on the stack of
// make_app_context_on_thread, which joins the thread before reading it.
struct ContextThread {
  std::unique_ptr<AppContext> result;
};

// No exception may leave a pthread start routine, so both handlers end the process here. _Exit
// skips static destructors and atexit handlers, which would otherwise run while the main thread is
// still waiting in the join.
void* build_context_thread(void* arg) {
  auto* out = static_cast<ContextThread*>(arg);
  try {
    out->result = std::make_unique<AppContext>(build_app_context(assets::embedded_table()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "making the application context failed: %s\n", e.what());
    std::_Exit(101);
  } catch (...) {
    std::fprintf(stderr, "making the application context failed\n");
    std::_Exit(101);
  }
  return nullptr;
}

// Any failure returns early and leaves GTK's default icon as it was. The loader must be closed
// before the picture is taken, because closing completes the decoding. The picture belongs to the
// loader, and GTK takes its own reference, so the loader can go at the end.
void set_default_window_icon() {
  auto loader = GRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader || !gdk_pixbuf_loader_write(loader.get(), kWindowIconPng, sizeof kWindowIconPng, nullptr)) return;
  if (!gdk_pixbuf_loader_close(loader.get(), nullptr)) return;
  if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader.get())) gtk_window_set_default_icon(icon);
}

// The studio window as the placement code sees it; every question and request runs on the main loop.
class GtkWindowOps final : public WindowOps {
 public:
  // The shell is kept by reference and must outlive this object. The window is kept by label alone
  // and looked up at each call, so a closed window gives an empty answer or false.
  GtkWindowOps(WebShell& shell, std::string label) : shell_(shell), label_(std::move(label)) {}

  std::optional<bool> is_minimized() override { return state_has(GDK_WINDOW_STATE_ICONIFIED); }
  std::optional<bool> is_maximized() override { return state_has(GDK_WINDOW_STATE_MAXIMIZED); }
  std::optional<bool> is_fullscreen() override { return state_has(GDK_WINDOW_STATE_FULLSCREEN); }
  // GTK counts in logical pixels and the placement code in device pixels, so answers are
  // multiplied by the scale: a window at (100, 50) on a scale of 2 is reported at (200, 100). The
  // answer stays empty when no window has the label.
  std::optional<std::pair<std::int32_t, std::int32_t>> outer_position() override {
    std::optional<std::pair<std::int32_t, std::int32_t>> out;
    on_window([&](GtkWindow* w) {
      int x = 0, y = 0;
      gtk_window_get_position(w, &x, &y);
      int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
      out = std::pair(x * scale, y * scale);
    });
    return out;
  }
  std::optional<std::pair<std::uint32_t, std::uint32_t>> inner_size() override {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> out;
    on_window([&](GtkWindow* w) {
      int width = 0, height = 0;
      gtk_window_get_size(w, &width, &height);
      int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
      out = std::pair(static_cast<std::uint32_t>(width * scale), static_cast<std::uint32_t>(height * scale));
    });
    return out;
  }
  // The reverse of inner_size, with whole-number division: 1361 device pixels at scale 2 become
  // 680 logical ones, which read back as 1360. GTK needs sizes above zero, so a width of 1 at
  // scale 2, which divides to 0, is raised to 1.
  bool set_inner_size(std::uint32_t w, std::uint32_t h) override {
    return on_window([&](GtkWindow* win) {
      int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(win)));
      gtk_window_resize(win, std::max(1, static_cast<int>(w) / scale), std::max(1, static_cast<int>(h) / scale));
    });
  }
  // Division rounds toward zero, also left of or above the origin: -101 at scale 2 becomes -50 and
  // reads back as -100.
  bool set_outer_position(std::int32_t x, std::int32_t y) override {
    return on_window([&](GtkWindow* win) {
      int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(win)));
      gtk_window_move(win, x / scale, y / scale);
    });
  }
  bool maximize() override { return on_window([](GtkWindow* w) { gtk_window_maximize(w); }); }
  bool enter_fullscreen() override { return on_window([](GtkWindow* w) { gtk_window_fullscreen(w); }); }
  bool show() override { return on_window([](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); }); }
  // Gathers the displays on the main loop and leaves the choice and order to list_monitors. Each
  // monitor is multiplied by its own scale, so one of 1920 by 1080 logical pixels at scale 2 is
  // passed on as 3840 by 2160.
  std::vector<MonitorArea> monitors() override {
    std::optional<std::vector<DisplayInfo>> displays;
    std::optional<DisplayInfo> primary;
    shell_.post_and_wait(
        [&] {
          GdkDisplay* d = gdk_display_get_default();
          if (!d) return;
          // Filled in only once a display is found, so "no display" (empty optional) stays
          // distinct from "a display without monitors" (empty list).
          displays.emplace();
          auto info = [](GdkMonitor* m) {
            GdkRectangle g, wa;
            gdk_monitor_get_geometry(m, &g);
            gdk_monitor_get_workarea(m, &wa);
            int s = std::max(1, gdk_monitor_get_scale_factor(m));
            DisplayInfo di{g.x * s, g.y * s, static_cast<std::uint32_t>(g.width * s),
                           static_cast<std::uint32_t>(g.height * s),
                           MonitorArea{wa.x * s, wa.y * s, static_cast<std::uint32_t>(wa.width * s),
                                       static_cast<std::uint32_t>(wa.height * s), static_cast<double>(s), false}};
            return di;
          };
          for (int i = 0; i < gdk_display_get_n_monitors(d); ++i) displays->push_back(info(gdk_display_get_monitor(d, i)));
          // GDK may name no primary monitor, as on Wayland; the first one then stands in.
          if (GdkMonitor* p = gdk_display_get_primary_monitor(d)) primary = info(p);
          else if (gdk_display_get_n_monitors(d) > 0) primary = info(gdk_display_get_monitor(d, 0));
        },
        std::chrono::seconds(2));
    return list_monitors(displays, primary);
  }

 private:
  // The one way from these methods to the window: it runs f on the main loop with the window of
  // this label. True means that the step ran and found a window, not that the window manager
  // granted what f asked for.
  template <class F>
  bool on_window(F f) {
    bool done = false;
    bool ran = shell_.post_and_wait(
        [&] {
          if (GtkWindow* w = shell_.window(label_)) {
            f(w);
            done = true;
          }
        },
        std::chrono::seconds(2));
    return ran && done;
  }
  // A window that GTK has not realized yet has no GdkWindow and so no state flags; it answers
  // false. Only a window that was not reached gives an empty answer.
  std::optional<bool> state_has(GdkWindowState flag) {
    std::optional<bool> out;
    on_window([&](GtkWindow* w) {
      GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w));
      out = gw ? (gdk_window_get_state(gw) & flag) != 0 : false;
    });
    return out;
  }
  WebShell& shell_;
  std::string label_;
};

}  // namespace

// Puts the updater's settings under "updater" in plugins, where app_setup picks them up again for
// setup_core_state.
AppContext build_app_context(assets::EmbeddedTable table) {
  Json endpoints = Json::array();
  for (auto e : build::kUpdateEndpoints) endpoints.push_back(std::string(e));
  // A test build's own key file, when it was given one, in the form the built-in key has.
  std::string_view test_key(reinterpret_cast<const char*>(kUpdateKeyFile), sizeof kUpdateKeyFile - 1);
  // The length taken above leaves out the array's last byte, so a one-byte array counts as empty
  // and selects the built-in key; anything longer is encoded as base64.
  std::string pubkey = test_key.empty() ? std::string(build::kUpdatePublicKey) : crypto::base64_encode(test_key);
  Json updater = {{"endpoints", endpoints},
                  {"pubkey", pubkey},
                  {"windows", {{"installMode", "passive"}}}};
  return AppContext{.assets = assets::AssetTable(table), .policy = csp::stored_policy(), .plugins = {{"updater", updater}}};
}

// The stack size must be in the attributes before the thread is created. The join makes the result
// complete before it is moved out, and the attributes are destroyed on the failure path too.
std::unique_ptr<AppContext> make_app_context_on_thread() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ContextThread out;
  pthread_t thread;
  if (pthread_attr_setstacksize(&attr, 8 * 1024 * 1024) != 0 ||
      pthread_create(&thread, &attr, build_context_thread, &out) != 0) {
    pthread_attr_destroy(&attr);
    fatal("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  return std::move(out.result);
}

// Builds the shell, publishes it through set_shell for code that asks shell(), and then starts the
// page. The shell gets the assets by address, so context_ has to live as long as the shell uses
// them.
StudioApp::StudioApp(std::unique_ptr<AppContext> context, bool automation) : context_(std::move(context)) {
  WebShell::Options o;
  o.assets = &context_->assets;
  o.policy = context_->policy;
  o.automation = automation;
  o.on_invoke = [](Call call) { handle_invoke(command_table(), std::move(call), build::kAppOrigin); };
  o.tool_scheme = tool_scheme_handler;
  o.on_window_event = [this](const std::string& window, WindowEventKind kind) { window_event_handler(window, kind); };
  shell_ = std::make_unique<WebShell>(std::move(o));
  set_shell(shell_.get());
  shell_->set_menu_handler(menu_cmd_forwarder);
  WebShell* shell = shell_.get();
  set_panel_window_ops([shell](const std::string& label) { return std::make_shared<GtkWindowOps>(*shell, label); });
  // With NON_UNIQUE a second start is an application of its own; its activation is not forwarded
  // to a running one.
  app_ = GRef<GtkApplication>::adopt(
      gtk_application_new(std::string(build::kIdentifier).c_str(), G_APPLICATION_NON_UNIQUE));
  g_signal_connect(app_.get(), "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
                     auto* me = static_cast<StudioApp*>(self);
                     // GTK may send "activate" more than once. The flag is set before the setup
                     // runs, so a repeated signal, even one arriving during setup, makes no second
                     // window or second set of threads.
                     if (me->set_up_) return;
                     me->set_up_ = true;
                     if (auto r = me->app_setup(); !r) fatal("Failed to setup app: " + r.error());
                   }),
                   this);
  start_shell_page();
}

// The shell page starts loading before GTK's application start-up, which can wait a while for the desktop portal
// (asked for here, so that it starts meanwhile): its web and network processes start in that time too. Nothing the
// page asks is handled before the setup step has run, as the main loop runs only after it.
void StudioApp::start_shell_page() {
  start_desktop_portal();
  gtk_init(nullptr, nullptr);
  if (shell_->options().automation) hand_views_to_webdriver();
  WebShell* shell = shell_.get();
  // The window named here does not exist yet. The view loads without it until app_setup creates
  // the window and calls place_view.
  ViewSpec v{.label = "shell", .window = "studio", .url = std::string(build::kAppEntry), .bridge = true,
             .navigation_filter = [shell](const std::string& uri, bool) {
               return shell_navigation_filter(uri, [shell](const std::string& u) { shell->open_external(u); });
             },
             .main_frame_filter = [](const std::string& uri) { return shell_main_frame_filter(uri); }};
  shell_->prepare_view(v);
}

// Both hooks lead to the shell, so they are cleared in the destructor's body, which runs before
// the members are destroyed.
StudioApp::~StudioApp() {
  set_panel_window_ops({});
  set_shell(nullptr);
}

// Translates the shell's events for the placement code. For panel windows a resize counts as a
// move and focus changes are ignored; for the studio window, gaining and losing focus are both
// passed on as focused.
void StudioApp::window_event_handler(const std::string& window, WindowEventKind kind) {
  if (window != "studio") {
    if (kind == WindowEventKind::moved || kind == WindowEventKind::resized)
      panel_window_event(window, WindowEvent::moved);
    else if (kind == WindowEventKind::destroyed)
      panel_window_event(window, WindowEvent::destroyed);
    return;
  }
  // Events that arrive while app_setup is still making the window are dropped, as there is nothing
  // yet to ask for its position.
  if (!studio_ops_) return;
  switch (kind) {
    using enum WindowEventKind;
    case focused:
    case unfocused:
      // The kelm:: prefix is needed: without it the name finds this member function, which takes
      // other arguments.
      kelm::window_event_handler(window, WindowEvent::focused, *studio_ops_);
      break;
    case moved:
      kelm::window_event_handler(window, WindowEvent::moved, *studio_ops_);
      break;
    case resized:
      kelm::window_event_handler(window, WindowEvent::resized, *studio_ops_);
      break;
    case destroyed:
      kelm::window_event_handler(window, WindowEvent::destroyed, *studio_ops_);
      break;
  }
}

// Order matters: setup_core_state registers the shared states first, then come the window, its
// view and studio_ops_, and the watchdog last, since its questions concern that window. An error
// returned here is made fatal by the activate handler.
std::expected<void, std::string> StudioApp::app_setup() {
  KELM_ASSERT_MAIN_THREAD();
  WebShell* shell = shell_.get();
  // The installed bundle starts in place of this run once the studio window's shutdown has run.
  auto restart = [shell](const std::filesystem::path& program) {
    relaunch_at_exit(program);
    shell->destroy_window("studio");
  };
  setup_core_state({.updater = context_->plugins.value("updater", Json::object()),
                    .restart = restart,
                    .language_has_font = fonts::language_has_font});
  install_notices();
  // The program lives until the shutdown task asks it to end, not merely until its last window goes.
  g_application_hold(G_APPLICATION(app_.get()));
  GApplication* gapp = G_APPLICATION(app_.get());
  // Keeps the code for run() to return, and posts the quit so that it happens on the main loop.
  set_exit_request([this, gapp](int code) {
    exit_code_ = code;
    shell_->post([gapp] { g_application_quit(gapp); });
    return true;
  });
  std::thread([] { idle_window_sweeper(); }).detach();

  WindowSpec w{.label = "studio", .title = std::string(build::kProductName), .width = 1360, .height = 860,
               .min_width = 960, .min_height = 620, .visible = false, .confirm_view = "shell"};
  set_default_window_icon();
  GtkWindow* studio = shell_->create_window(app_.get(), w);
  if (!studio) return std::unexpected(std::string("the studio window could not be made"));
  if (!shell_->place_view("shell")) return std::unexpected(std::string("the shell view could not be made"));
  studio_ops_ = std::make_shared<GtkWindowOps>(*shell_, "studio");
  // On the main thread its window requests run at once, so the saved placements are in place before the first
  // window event can record a new one.
  start_studio_placement(studio_ops_);

  DogHost host = real_dog_host();
  host.studio_window_visible = [shell] {
    bool visible = false;
    shell->post_and_wait(
        [&] {
          GtkWindow* w = shell->window("studio");
          GdkWindow* gw = w ? gtk_widget_get_window(GTK_WIDGET(w)) : nullptr;
          // A minimized window still counts as visible to GTK, hence the separate look at its
          // state. Being active is required too, so a window behind another program's answers
          // false, as does a missing one.
          visible = w && gtk_widget_get_visible(GTK_WIDGET(w)) && gw &&
                    !(gdk_window_get_state(gw) & GDK_WINDOW_STATE_ICONIFIED) && gtk_window_is_active(w);
        },
        std::chrono::seconds(2));
    return visible;
  };
  host.reload_shell_view = [shell] {
    // Posted without waiting, unlike the question above. The view is looked up when the step runs,
    // so one that has gone by then is skipped.
    shell->post([shell] {
      if (WebKitWebView* v = shell->view("shell")) webkit_web_view_reload(v);
    });
  };
  auto dog = std::make_shared<Dog>(host);
  states().manage(dog);
  // The detached thread holds its own share of the dog, so the object lives as long as the timer
  // uses it.
  std::thread([dog] { watchdog_timer(dog); }).detach();
  return {};
}

// Clicks on our notices bring the studio window forward and reach the pages.
void StudioApp::install_notices() {
  WebShell* shell = shell_.get();
  NoticeHost host{
      .raise_studio =
          [shell] {
            shell->post([shell] {
              GtkWindow* w = shell->window("studio");
              if (!w) return;
              // Three calls for three cases: minimized, hidden, and merely behind other windows.
              gtk_window_deiconify(w);
              gtk_widget_show(GTK_WIDGET(w));
              gtk_window_present(w);
            });
          },
      .emit_all = [shell](const std::string& event, const OrderedJson& payload) { shell->emit_all(event, payload); },
  };
  states().manage(make_notices(std::move(host)));
  // The desktop's media keys reach the pages as "media-key".
  states().manage(
      make_media_controls([shell](const std::string& event, const Json& payload) { shell->emit_all(event, payload); }));
}

// Test builds only: a WebDriver session drives the studio window's own shell view.
void StudioApp::hand_views_to_webdriver() {
  g_signal_connect(shell_->app_context(), "automation-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                     // The session takes its own reference to the info; ours is released when the
                     // handler returns.
                     ApplicationInfoPtr info(webkit_application_info_new());
                     webkit_application_info_set_name(info.get(), "kelm-studio");
                     webkit_application_info_set_version(info.get(), 0, 5, 10);
                     webkit_automation_session_set_application_info(session, info.get());
                     g_signal_connect(session, "create-web-view",
                                      G_CALLBACK(+[](WebKitAutomationSession*, gpointer me) -> WebKitWebView* {
                                        // The session is given the existing shell view instead of
                                        // a new one, so a test drives the page a person would see.
                                        return static_cast<StudioApp*>(me)->shell().view("shell");
                                      }),
                                      self);
                   }),
                   this);
}

// A failure status from GTK wins over the requested code: status 0 with a requested 3 returns 3,
// but status 1 returns 1.
int StudioApp::run() {
  int status = g_application_run(G_APPLICATION(app_.get()), 0, nullptr);
  return status != 0 ? status : exit_code_;
}

// Runs the activate handler, and with it app_setup, without entering the main loop. GIO requires
// an application to be registered before it is activated.
void StudioApp::start_for_test() {
  g_application_register(G_APPLICATION(app_.get()), nullptr, nullptr);
  g_application_activate(G_APPLICATION(app_.get()));
}

// The hook goes in first so that it also covers making the context. The app is a local, so its
// destructor clears the shell hooks after the main loop has ended.
int app_main(bool automation) {
  install_fatal_error_hook();
  auto context = make_app_context_on_thread();
  if (!context) fatal("error while running Kelm Studio: no application context");
  StudioApp app(std::move(context), automation);
  return app.run();
}

}  // namespace kelm
