// The front end's frame in the real studio window: it boots from the embedded assets in English, switches to
// Hindi, and a page that breaks shows its crash card and reaches the error log.
#include <gtest/gtest.h>

#include "support/studio.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;

namespace KELM_FILE_LOCAL {

StudioRun* run = nullptr;

class Frame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!run) run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
    ASSERT_TRUE(run->wait_shell_started());
  }
  // The studio stops before the process ends, not while the process tears itself down.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run); }
};

// Waits in the page until `condition` (a JS expression) holds; answers whether it did.
bool page_until(const std::string& condition) {
  auto r = run->run_js("shell", "for (let i = 0; i < 200; i++) { if (" + condition +
                                    ") return true; await new Promise((r) => setTimeout(r, 50)); } return false;");
  return r && *r == true;
}

// Opens a page of You through File › Settings… in the window's menu bar and the page's own row, as a person would.
bool open_you_page(const std::string& page) {
  GtkMenuShell* bar = kelm::testing::find_menu_bar(GTK_WIDGET(run->shell().window("studio")));
  GtkWidget* file = bar ? kelm::testing::menu_item(bar, "File") : nullptr;
  GtkWidget* menu = file ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(file)) : nullptr;
  GtkWidget* settings = menu ? kelm::testing::menu_item(GTK_MENU_SHELL(menu), "Settings") : nullptr;
  EXPECT_NE(settings, nullptr) << "no File › Settings… in the menu bar";
  if (!settings) return false;
  gtk_menu_item_activate(GTK_MENU_ITEM(settings));
  if (!page_until("document.querySelector('[data-page=" + page + "]')")) return false;
  auto r = run->run_js("shell", "document.querySelector('[data-page=" + page + "]').click(); return 1;");
  return r && *r == 1;
}

std::string heading() {
  auto r = run->run_js("shell", "const h = document.querySelector('h1'); return h ? h.textContent : '';");
  return r && r->is_string() ? r->get<std::string>() : "";
}

TEST_F(Frame, BootsInEnglishAndBreaksSafely) {
  ASSERT_TRUE(page_until("document.querySelector('h1')"));
  EXPECT_EQ(heading(), "Welcome to Kelm Studio");
  // Outside interference with the page's elements (as browser tools sometimes cause) breaks the next render.
  ASSERT_TRUE(open_you_page("about"));
  ASSERT_TRUE(page_until("[...document.querySelectorAll('button')].some((b) => b.textContent === 'In this app')"));
  ASSERT_TRUE(run->run_js("shell", R"JS(
    const open = [...document.querySelectorAll('button')].find((b) => b.textContent === 'In this app');
    open.click(); return 1;)JS"));
  ASSERT_TRUE(page_until("document.querySelector('main.content > section')"));
  ASSERT_TRUE(run->run_js("shell", R"JS(
    document.querySelector('main.content > section').remove();
    document.dispatchEvent(new CustomEvent('kelm:event', { detail: JSON.stringify({ event: 'menu-cmd', payload: 'home' }) }));
    return 1;)JS"));
  EXPECT_TRUE(page_until("document.body.innerText.includes('This page stopped working. The rest of Kelm Studio still works.')"));
  // The failure reached the core's error log through errlog_write.
  bool logged = run->pump_until(
      [&] {
        auto r = run->run_js("shell", R"JS(
          return await new Promise((resolve) => {
            const id = 'log-' + Math.random();
            document.addEventListener('kelm:reply', function done(e) { const r = JSON.parse(e.detail);
              if (r.id !== id) return; document.removeEventListener('kelm:reply', done); resolve(r); });
            document.dispatchEvent(new CustomEvent('kelm:invoke', { detail: JSON.stringify({ id, cmd: 'errlog_read',
              args: { env: 'production' } }) }));
          });)JS");
        return r && (*r)["ok"] == true && !(*r)["value"].empty();
      },
      std::chrono::seconds(15));
  EXPECT_TRUE(logged);
}

TEST_F(Frame, SwitchesToHindi) {
  ASSERT_TRUE(run->restart_shell_page());
  ASSERT_TRUE(page_until("document.querySelector('h1') && document.querySelector('h1').textContent === 'Welcome to Kelm Studio'"));
  ASSERT_TRUE(open_you_page("studio"));
  ASSERT_TRUE(page_until("[...document.querySelectorAll('button')].some((b) => b.textContent.includes('हिन्दी'))"));
  ASSERT_TRUE(run->run_js("shell", R"JS(
    const hi = [...document.querySelectorAll('button')].find((b) => b.textContent.includes('हिन्दी'));
    hi.click(); return 1;)JS"));
  // Home greets in Hindi now.
  ASSERT_TRUE(run->run_js("shell", R"JS(
    document.dispatchEvent(new CustomEvent('kelm:event', { detail: JSON.stringify({ event: 'menu-cmd', payload: 'home' }) }));
    return 1;)JS"));
  EXPECT_TRUE(page_until("document.querySelector('h1') && /[\u0900-\u097F]/.test(document.querySelector('h1').textContent)"));
  // The choice is the person's setting now.
  auto studio = states().find<kelm::Studio>();
  ASSERT_TRUE(studio);
  EXPECT_TRUE(run->pump_until([&] {
    return studio->settings.get().language == std::optional<std::string>("hi");
  }));
  if (const char* dir = std::getenv("KELM_SCREENSHOT_DIR")) {
    run->save_png("shell", std::filesystem::path(dir) / "hindi.png");
  }
}

}  // namespace
