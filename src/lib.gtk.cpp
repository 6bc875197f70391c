// Start-up on the GTK shell: the fatal-error hook, the application context on its own 8 MiB thread, the
// application with its handlers, and the setup step that creates the studio window with its shell page.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "errlog.h"
#include "lib.h"
#include "lib_gtk.h"
#include "platform/buildconfig.h"
#include "platform/csp.h"
#include "window_icon.h"

namespace kelm {

namespace {

// Logs before aborting, as nothing runs after that. While no log target is set, the text still
// reaches stderr.
[[noreturn]] void fatal(const std::string& text) {
  errlog_core(text, "lib", "");
  std::fprintf(stderr, "%s\n", text.c_str());
  std::abort();
}

// The slot through which the thread hands back its result. It lives on the stack of
// make_app_context_on_thread, which joins the thread before reading it.
struct ContextThread {
  std::unique_ptr<AppContext> result;
};

void* build_context_thread(void* arg) {
  auto* out = static_cast<ContextThread*>(arg);
  // No exception may leave a thread's start function, so each failure ends the process here. _Exit
  // skips destructors and exit handlers, which matters while the main thread is waiting in the
  // join.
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

// The icon is optional: any failure leaves the default as it was and start-up goes on.
void set_default_window_icon() {
  auto loader = GRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader || !gdk_pixbuf_loader_write(loader.get(), kWindowIconPng, sizeof kWindowIconPng, nullptr)) return;
  // Closing tells the loader that the data is complete; the pixbuf is fetched after that. It
  // belongs to the loader and is not released here, since GTK takes its own reference.
  if (!gdk_pixbuf_loader_close(loader.get(), nullptr)) return;
  if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader.get())) gtk_window_set_default_icon(icon);
}

}  // namespace

AppContext build_app_context(assets::EmbeddedTable table) {
  AppContext ctx{.assets = assets::AssetTable(table), .policy = csp::stored_policy()};
  return ctx;
}

std::unique_ptr<AppContext> make_app_context_on_thread() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ContextThread out;
  pthread_t thread;
  // If the stack size is refused, no thread is created, so there is nothing to join on this path.
  if (pthread_attr_setstacksize(&attr, 8 * 1024 * 1024) != 0 ||
      pthread_create(&thread, &attr, build_context_thread, &out) != 0) {
    pthread_attr_destroy(&attr);
    fatal("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attr);
  // After the join the thread can no longer touch out, so its result can be moved without a lock.
  pthread_join(thread, nullptr);
  return std::move(out.result);
}

// Wires the shell to the command gate and prepares the GTK application, but makes no window; that
// waits for the activate signal. The shell is given a pointer to the asset table inside context_,
// so the context must outlive it.
StudioApp::StudioApp(std::unique_ptr<AppContext> context, bool automation) : context_(std::move(context)) {
  WebShell::Options o;
  o.assets = &context_->assets;
  o.policy = context_->policy;
  o.automation = automation;
  o.on_invoke = [](Call call) { handle_invoke(std::move(call), build::kAppOrigin); };
  o.on_window_event = [this](const std::string& window, WindowEventKind kind) { window_event_handler(window, kind); };
  shell_ = std::make_unique<WebShell>(std::move(o));
  // From here on shell() finds this object, as the open_url branch of handle_invoke needs.
  set_shell(shell_.get());
  app_ = GRef<GtkApplication>::adopt(
      gtk_application_new(std::string(build::kIdentifier).c_str(), G_APPLICATION_NON_UNIQUE));
  g_signal_connect(app_.get(), "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
                     auto* me = static_cast<StudioApp*>(self);
                     // GTK may emit activate more than once. The flag is set before app_setup
                     // runs, so a further signal cannot build a second window.
                     if (me->set_up_) return;
                     me->set_up_ = true;
                     if (auto r = me->app_setup(); !r) fatal("Failed to setup app: " + r.error());
                   }),
                   this);
}

// The body runs before the members are destroyed, so the global pointer is cleared while shell_
// still exists.
StudioApp::~StudioApp() { set_shell(nullptr); }

void StudioApp::window_event_handler(const std::string& window, WindowEventKind kind) {
  if (window == "studio" && kind == WindowEventKind::destroyed) {
    // The studio window is gone: the program ends once GTK's application loses its last window.
  }
}

// Core state comes first, then the icon and the automation handler, then the window and its view.
// Either of the two creation failures is returned as text, and the activate handler treats it as
// fatal.
std::expected<void, std::string> StudioApp::app_setup() {
  // Must run on the main thread.
  setup_core_state();

  // Created hidden and shown at the end, once the shell view is in place, so no empty window
  // appears.
  WindowSpec w{.label = "studio", .title = std::string(build::kProductName), .width = 1360, .height = 860,
               .min_width = 960, .min_height = 620, .visible = false};
  set_default_window_icon();
  if (shell_->options().automation) hand_views_to_webdriver();
  GtkWindow* studio = shell_->create_window(app_.get(), w);
  if (!studio) return std::unexpected(std::string("the studio window could not be made"));
  WebShell* shell = shell_.get();
  ViewSpec v{.label = "shell", .window = "studio", .url = std::string(build::kAppEntry), .bridge = true,
             .navigation_filter = [shell](const std::string& uri, bool) {
               return shell_navigation_filter(uri, [shell](const std::string& u) { shell->open_external(u); });
             }};
  if (!shell_->add_view(v)) return std::unexpected(std::string("the shell view could not be made"));
  gtk_widget_show(GTK_WIDGET(studio));
  return {};
}

// Test builds only: a WebDriver session drives the studio window's own shell view.
void StudioApp::hand_views_to_webdriver() {
  g_signal_connect(shell_->app_context(), "automation-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                     WebKitApplicationInfo* info = webkit_application_info_new();
                     webkit_application_info_set_name(info, "kelm-studio");
                     webkit_application_info_set_version(info, 0, 5, 10);
                     webkit_automation_session_set_application_info(session, info);
                     // The session keeps its own reference, so the one from the constructor is
                     // released here.
                     webkit_application_info_unref(info);
                     g_signal_connect(session, "create-web-view",
                                      G_CALLBACK(+[](WebKitAutomationSession*, gpointer me) -> WebKitWebView* {
                                        // Answers the driver's request for a web view with the
                                        // existing shell view; no new one is made.
                                        return static_cast<StudioApp*>(me)->shell().view("shell");
                                      }),
                                      self);
                   }),
                   this);
}

// Blocks until the application ends and returns its exit status. No command-line arguments are
// passed on to GTK.
int StudioApp::run() { return g_application_run(G_APPLICATION(app_.get()), 0, nullptr); }

// Runs the same set-up as run() but without entering the main loop. An application must be
// registered before it can be activated, hence the order.
void StudioApp::start_for_test() {
  g_application_register(G_APPLICATION(app_.get()), nullptr, nullptr);
  g_application_activate(G_APPLICATION(app_.get()));
}

// The context is complete before the application object exists, because the StudioApp constructor
// reads its policy and asset table straight away.
int app_main(bool automation) {
  install_fatal_error_hook();
  auto context = make_app_context_on_thread();
  if (!context) fatal("error while running Kelm Studio: no application context");
  StudioApp app(std::move(context), automation);
  return app.run();
}

}  // namespace kelm
