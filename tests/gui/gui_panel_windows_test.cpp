// Panel windows in the real studio: real top-level windows with the app's own page, opened, brought forward,
// rebuilt, closed and wound down at shutdown; the application menu's accelerators.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>

#include "support/studio.gtk.h"
#include "windows/panel_windows.h"
#include "windows/placements.h"

using namespace kelm;
using kelm::testing::StudioRun;

namespace KELM_FILE_LOCAL {

// Drives one running studio from inside its own pages: a test sends a command such as
// panel_window_open as page script, then checks the GTK windows, the WebKit views and the events
// the pages heard. The studio behind `run` starts once for the suite, so open windows, the menu
// model and recorded events carry over from test to test, and the order of the tests matters. A
// view must be given to listen before heard can find anything in it. The last test destroys the
// studio window, so a test that needs the shell page has to come before it.
StudioRun* run = nullptr;

std::string invoke_js(const std::string& cmd, const std::string& args) {
  return kelm::testing::invoke_script(cmd, args);
}

// A script that fails to run comes back in the same shape as a refused command, an object with
// "error" and no "ok". Callers can therefore compare ["ok"] with true in both cases and print the
// reply when it differs.
Json call(const std::string& cmd, const std::string& args, const std::string& from = "shell") {
  auto r = run->run_js(from, invoke_js(cmd, args));
  return r ? *r : Json{{"error", r.error()}};
}

// The events a view has heard since it was set to listen.
void listen(const std::string& label) {
  // The record lives in the page, so loading another page in the view loses it. Listening twice on
  // one page would record each event twice. A failed assertion here leaves only this helper, not
  // the test that called it.
  ASSERT_TRUE(run->run_js(label,
                          "window.__heard = []; document.addEventListener('kelm:event', (e) => "
                          "window.__heard.push(JSON.parse(e.detail))); return 1;"));
}
// The event name is pasted into the script between single quotes, so it must not contain one. A
// failed script gives an empty array, the same as no events.
Json heard(const std::string& label, const std::string& event) {
  auto r = run->run_js(label, "return (window.__heard || []).filter((e) => e.event === '" + event + "');");
  return r ? *r : Json::array();
}

// These are JavaScript literals, not JSON, and go into the script as they stand. Both have the key
// "wall" and so share the window label own-app-wall; only the slug tells the two pages apart.
const char* kWallS1 = R"({key: 'wall', title: 'Class wall', target: {t: 'app', query: {own: 'wall', slug: 's1'}}})";
const char* kWallS2 = R"({key: 'wall', title: 'Class wall', target: {t: 'app', query: {own: 'wall', slug: 's2'}}})";

class PanelWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
    // The shell page listens once for the whole suite and its record is not emptied between tests.
    // Later tests therefore compare with a count taken beforehand, or read the last entry.
    listen("shell");
  }
  // The studio stops before the process ends, not while the process tears itself down.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run); }
};

TEST_F(PanelWindows, OpenedTwiceIsFocusedAnotherIdentityRebuilds) {
  auto first = call("panel_window_open", kWallS1);
  ASSERT_EQ(first["ok"], true) << first.dump();
  ASSERT_TRUE(run->wait_loaded("own-app-wall"));
  GtkWindow* window = run->shell().window("own-app-wall");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window)));
  EXPECT_STREQ(gtk_window_get_title(window), "Class wall");
  WebKitWebView* view = run->shell().view("own-app-wall");
  EXPECT_STREQ(webkit_web_view_get_uri(view), "kelmapp://localhost/index.html?own=wall&slug=s1");
  // Its page is the app's own and may call the core.
  auto own = call("asleep_count", "{}", "own-app-wall");
  EXPECT_EQ(own["ok"], true) << own.dump();
  run->pump_for(std::chrono::milliseconds(1500));
  std::filesystem::create_directories(KELM_BINARY_DIR "/screens");
  EXPECT_TRUE(run->save_png("own-app-wall", KELM_BINARY_DIR "/screens/panel-window.png"));

  // The same target with its query keys swapped and a new title: neither the order of the keys nor
  // the title makes it another window, and the first title stays.
  auto again = call("panel_window_open",
                    R"({key: 'wall', title: 'Other title', target: {t: 'app', query: {slug: 's1', own: 'wall'}}})");
  ASSERT_EQ(again["ok"], true) << again.dump();
  EXPECT_EQ(run->shell().window("own-app-wall"), window) << "the same window, only brought forward";
  EXPECT_EQ(run->shell().view("own-app-wall"), view);
  EXPECT_STREQ(gtk_window_get_title(window), "Class wall");

  // The slug changes from s1 to s2, so the page is built anew under the same label. `window` and
  // `view` may be gone after this, which is why the view is looked up again by its label.
  auto other = call("panel_window_open", kWallS2);
  ASSERT_EQ(other["ok"], true) << other.dump();
  ASSERT_TRUE(run->wait_loaded("own-app-wall"));
  EXPECT_STREQ(webkit_web_view_get_uri(run->shell().view("own-app-wall")),
               "kelmapp://localhost/index.html?own=wall&slug=s2");
  EXPECT_TRUE(run->pump_until([] { return heard("shell", "panel-window-closed").size() >= 1; }));
}

// The label and window stay those of a panel that could call the core; only the loaded page
// changes, so the refusal must come from where the page is from.
TEST_F(PanelWindows, ADataPageInAnAppWindowCannotCall) {
  ASSERT_EQ(call("panel_window_open", kWallS1)["ok"], true);
  ASSERT_TRUE(run->wait_loaded("own-app-wall"));
  webkit_web_view_load_uri(run->shell().view("own-app-wall"), "data:text/html,<p>hello</p>");
  ASSERT_TRUE(run->pump_until([] {
    const char* u = webkit_web_view_get_uri(run->shell().view("own-app-wall"));
    // The address can change before the load ends, so both are checked, and the address may be
    // null.
    return u && std::string(u).starts_with("data:") && !webkit_web_view_is_loading(run->shell().view("own-app-wall"));
  }));
  auto r = call("asleep_count", "{}", "own-app-wall");
  // A missing "ok" also passes this check, so the next one looks for the refusal's own words.
  EXPECT_NE(r["ok"], true) << r.dump();
  EXPECT_NE(r.dump().find("not allowed"), std::string::npos) << r.dump();
}

TEST_F(PanelWindows, APageThatNeverFlushesIsReplacedAfterTheWait) {
  ASSERT_EQ(call("panel_window_open", kWallS1)["ok"], true);
  ASSERT_TRUE(run->wait_loaded("own-app-wall"));
  // A page with no one listening for "own-flush".
  webkit_web_view_load_uri(run->shell().view("own-app-wall"), "data:text/html,<p>busy</p>");
  ASSERT_TRUE(run->wait_loaded("own-app-wall"));
  auto start = std::chrono::steady_clock::now();
  auto other = call("panel_window_open", kWallS2);
  ASSERT_EQ(other["ok"], true) << other.dump();
  // The call returns only with the command's reply, so its duration includes the wait for the old
  // page. Less than 4 s would mean the page was cut off early; 8 s or more, that the replacement
  // took far longer than that wait.
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::seconds(4));
  EXPECT_LT(took, std::chrono::seconds(8));
  ASSERT_TRUE(run->wait_loaded("own-app-wall"));
  EXPECT_STREQ(webkit_web_view_get_uri(run->shell().view("own-app-wall")),
               "kelmapp://localhost/index.html?own=wall&slug=s2");
}

TEST_F(PanelWindows, ClosingWritesPlacementsAndTellsTheShellPage) {
  // The colon in the key turns into a dash in the label: 'crit:7' is found as own-app-crit-7.
  // Commands, the closed event and the placements file use the key, while window and view lookups
  // use the label.
  ASSERT_EQ(call("panel_window_open",
                 R"({key: 'crit:7', title: 'Crit', target: {t: 'app', query: {own: 'crit', id: '7'}}})")["ok"],
            true);
  ASSERT_TRUE(run->wait_loaded("own-app-crit-7"));
  // Walls replaced in earlier tests have already left closed events in the record, so only growth
  // beyond this count tells of this window.
  std::size_t before = heard("shell", "panel-window-closed").size();
  // A move is only a request to the window system. Pumping the main loop lets the new position
  // come back before the window is closed.
  gtk_window_move(run->shell().window("own-app-crit-7"), 120, 90);
  run->pump_for(std::chrono::milliseconds(500));
  ASSERT_EQ(call("panel_window_close", "{key: 'crit:7'}")["ok"], true);
  ASSERT_TRUE(
      run->pump_until([] { return run->shell().window("own-app-crit-7") == nullptr; }, std::chrono::seconds(8)));
  ASSERT_TRUE(run->pump_until([&] { return heard("shell", "panel-window-closed").size() > before; }));
  EXPECT_EQ(heard("shell", "panel-window-closed").back()["payload"], "crit:7");
  std::ifstream in(run->home() / ".config/org.kelmhub.studio/panel-windows.json");
  std::stringstream text;
  text << in.rdbuf();
  // Parsing without exceptions turns a missing, empty or broken file into a value that is not an
  // object, so the next check fails and prints the text.
  auto json = Json::parse(text.str(), nullptr, false);
  ASSERT_TRUE(json.is_object()) << text.str();
  EXPECT_TRUE(json.contains("crit:7")) << text.str();
}

TEST_F(PanelWindows, AMenuAcceleratorReachesTheShellPageOnly) {
  ASSERT_EQ(call("panel_window_open", kWallS1)["ok"], true);
  ASSERT_TRUE(run->wait_loaded("own-app-wall"));
  // The panel page must be listening too, or finding no events in it further down would prove
  // nothing.
  listen("own-app-wall");
  auto set = call("set_app_menu", R"({model: [
      {label: 'Kelm', items: [{id: 'find', label: 'Find', accel: 'Cmd+K', enabled: true}, {sep: true},
                              {native: 'quit', label: 'Quit'}]},
      {label: 'Help', items: [{id: 'text-bigger', label: 'Bigger', accel: 'Cmd+Equal', enabled: true}]}]})");
  ASSERT_EQ(set["ok"], true) << set.dump();
  GtkWindow* studio = run->shell().window("studio");
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(studio));
  GdkEventKey key{};
  key.type = GDK_KEY_PRESS;
  key.window = gw;
  key.send_event = TRUE;
  key.time = GDK_CURRENT_TIME;
  // The model says 'Cmd+K', and the key pressed here is Control with k: Cmd in an accelerator
  // stands for Control on this platform.
  key.state = GDK_CONTROL_MASK;
  key.keyval = GDK_KEY_k;
  // GTK finds accelerators by the key's hardware code, as a real key press carries it.
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  ASSERT_TRUE(
      gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), GDK_KEY_k, &keys, &n));
  key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  key.group = static_cast<guint8>(keys[0].group);
  g_free(keys);
  // The window learns of new accelerators from the main loop.
  run->pump_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(gtk_window_activate_key(studio, &key));
  ASSERT_TRUE(run->pump_until([] { return heard("shell", "menu-cmd").size() >= 1; }, std::chrono::seconds(5)));
  // The first entry is the right one only because no earlier test sets off a menu command.
  EXPECT_EQ(heard("shell", "menu-cmd")[0]["payload"], "find");
  // Gives a wrongly sent event time to arrive in the panel before its record is checked for being
  // empty.
  run->pump_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(heard("own-app-wall", "menu-cmd").empty());
  // A disabled item's accelerator does nothing.
  ASSERT_EQ(call("app_menu_state", "{enabled: {find: false}}")["ok"], true);
  run->pump_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(gtk_window_activate_key(studio, &key));
}

// The menu that is open now, if any: a pop-up window holding a GtkMenu.
GtkMenuShell* open_menu() {
  GtkMenuShell* found = nullptr;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l && !found; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    // GTK keeps a menu's pop-up window after the menu closes, only hidden, so visibility is what
    // tells an open menu from an old one.
    if (!gtk_widget_get_visible(w) || gtk_window_get_window_type(GTK_WINDOW(w)) != GTK_WINDOW_POPUP) continue;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
    if (child && GTK_IS_MENU(child)) found = GTK_MENU_SHELL(child);
  }
  // The list belongs to the caller, the windows in it do not.
  g_list_free(tops);
  return found;
}

TEST_F(PanelWindows, PopUpMenuAndF10) {
  auto set =
      call("set_app_menu", R"({model: [{label: 'Kelm', items: [{id: 'text-bigger', label: 'Bigger', enabled: true}]},
      {label: 'Help', items: [{id: 'find', label: 'Find', enabled: true}]}]})");
  ASSERT_EQ(set["ok"], true) << set.dump();
  // The accelerator test has already left a menu command in the record.
  std::size_t before = heard("shell", "menu-cmd").size();
  // The call answers once the menu is up; the menu stays open after it.
  ASSERT_TRUE(run->run_js("shell", R"JS(
    window.__popped = undefined;
    document.addEventListener('kelm:reply', (e) => { const r = JSON.parse(e.detail); if (r.id === 'pop') window.__popped = r; });
    document.dispatchEvent(new CustomEvent('kelm:invoke', { detail: JSON.stringify({ id: 'pop', cmd: 'app_menu_popup', args: { x: -5, y: 20000 } }) }));
    return 1;)JS"));
  // The script above returns at once instead of waiting for the reply, so the menu and the answer
  // can be checked separately. The asked point has a negative x and a y of 20000, and a menu must
  // still open.
  ASSERT_TRUE(run->pump_until([] { return open_menu() != nullptr; }, std::chrono::seconds(5)));
  auto popped = [] {
    auto r = run->run_js("shell", "return window.__popped || null;");
    return r && !r->is_null();
  };
  EXPECT_TRUE(run->pump_until(popped, std::chrono::seconds(5))) << "no answer while the menu is open";
  ASSERT_NE(open_menu(), nullptr);
  EXPECT_EQ(run->run_js("shell", "return window.__popped ? window.__popped.ok : null;").value_or(Json()), true);
  // The page's other calls do not wait behind the open menu.
  EXPECT_EQ(call("app_menu_state", "{enabled: {find: true}}")["ok"], true);
  ASSERT_NE(open_menu(), nullptr);
  GtkMenuShell* menu = open_menu();
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
  ASSERT_NE(items, nullptr);
  // The first entry is the "Kelm" submenu; choose its item.
  GtkWidget* kelm = GTK_WIDGET(items->data);
  g_list_free(items);
  GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(kelm));
  ASSERT_NE(sub, nullptr);
  GList* subitems = gtk_container_get_children(GTK_CONTAINER(sub));
  ASSERT_NE(subitems, nullptr);
  // Activating the item runs its command but does not close the menu, so the menu is closed by
  // hand afterwards.
  gtk_menu_item_activate(GTK_MENU_ITEM(subitems->data));
  g_list_free(subitems);
  gtk_menu_shell_deactivate(menu);
  ASSERT_TRUE(run->pump_until([&] { return heard("shell", "menu-cmd").size() > before; }, std::chrono::seconds(5)));
  EXPECT_EQ(heard("shell", "menu-cmd").back()["payload"], "text-bigger");

  // F10 opens the menu bar from the keyboard.
  run->pump_for(std::chrono::milliseconds(300));
  ASSERT_EQ(open_menu(), nullptr);
  GtkWindow* studio = run->shell().window("studio");
  gtk_window_present(studio);
  GdkEvent* f10 = gdk_event_new(GDK_KEY_PRESS);
  // Freeing the event also drops a reference to its window, so the event needs one of its own;
  // without it the studio's window would lose a reference it still counts on.
  f10->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(studio))));
  f10->key.send_event = TRUE;
  f10->key.time = GDK_CURRENT_TIME;
  f10->key.keyval = GDK_KEY_F10;
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  ASSERT_TRUE(
      gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), GDK_KEY_F10, &keys, &n));
  f10->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  // An event made by hand has no device until one is set.
  gdk_event_set_device(f10, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  // Hands the key to the window's ordinary key handling, where gtk_window_activate_key in the
  // accelerator test tries only accelerators and mnemonics.
  gtk_widget_event(GTK_WIDGET(studio), f10);
  gdk_event_free(f10);
  GtkMenuShell* bar = kelm::testing::find_menu_bar(GTK_WIDGET(studio));
  ASSERT_NE(bar, nullptr) << "the studio window shows the menu bar";
  EXPECT_TRUE(
      run->pump_until([&] { return gtk_menu_shell_get_selected_item(bar) != nullptr; }, std::chrono::seconds(5)));
  // Leaves the menu bar's keyboard mode, so that the next test does not start with a menu
  // selected.
  gtk_menu_shell_deactivate(bar);
}

// Last: the studio window goes, the app page that never answers its flush is waited for, and the program ends
// with exit code 0.
TEST_F(PanelWindows, ShutdownEndsWithZeroEvenWhenAPageNeverFlushes) {
  ASSERT_EQ(call("panel_window_open", kWallS1)["ok"], true);
  ASSERT_TRUE(run->wait_loaded("own-app-wall"));
  // A page with no one listening for "own-flush".
  webkit_web_view_load_uri(run->shell().view("own-app-wall"), "data:text/html,<p>busy</p>");
  ASSERT_TRUE(run->wait_loaded("own-app-wall"));
  // A promise cannot be copied, so the handler shares it through a pointer. That also keeps it
  // alive if an assertion ends the test while the handler is still set. The promise takes one
  // value only; a second exit request would throw.
  auto code = std::make_shared<std::promise<int>>();
  set_exit_request([code](int c) {
    code->set_value(c);
    return true;
  });
  auto start = std::chrono::steady_clock::now();
  gtk_widget_destroy(GTK_WIDGET(run->shell().window("studio")));
  auto f = code->get_future();
  // Asks with a zero wait and never blocks: the shutdown runs on the main loop that this thread is
  // pumping, so a blocking wait would stop what it waits for.
  ASSERT_TRUE(run->pump_until([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                              std::chrono::seconds(15)));
  EXPECT_EQ(f.get(), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(run->shell().window("own-app-wall"), nullptr);
  // Takes the handler away before the suite's teardown stops the studio.
  set_exit_request({});
}

}  // namespace
