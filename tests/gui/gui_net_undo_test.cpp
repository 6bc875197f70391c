// The undo service in the real studio against the HTTPS double: a moment moved to the Trash from the Moments page
// comes back to its room with the undo key (Ctrl+Z, pressed for real) and again with the toast's Undo button.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/outbox_page.gtk.h"

// Xlib's macros clash with C++ headers, so it comes last.
#include <X11/keysym.h>

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

constexpr const char* kId = "m1765870000000-cd34";
constexpr const char* kRoom = "design-101";

Json js(StudioRun& run, const std::string& body) {
  return kelm::testing::shell_js(run, body);
}

bool wait_js(StudioRun& run, const std::string& body, std::chrono::milliseconds limit = 20s) {
  return kelm::testing::wait_shell_js(run, body, limit);
}

// Where this moment's record lies below the person's caught folders: "trash", "room" or "" when it is not there once.
std::string where_is(const fs::path& caught) {
  auto found = kelm::testing::moment_files(caught, kId);
  if (found.size() != 1) return "";
  if (found[0].starts_with(".trash/") || found[0].find("/.trash/") != std::string::npos) return "trash";
  return found[0].find(std::string("/") + kRoom + "/") != std::string::npos ? "room" : "";
}

void trash_from_moments_page(StudioRun& run, const fs::path& caught) {
  ASSERT_TRUE(wait_js(
      run, "const b = document.querySelector('[data-place=studio]'); if (!b) return false; b.click(); return true;"));
  ASSERT_TRUE(wait_js(
      run, "const b = document.querySelector('[data-go=moments]'); if (!b) return false; b.click(); return true;"));
  std::string row = "document.querySelector('[data-moment=\"" + std::string(kId) + "\"]')";
  ASSERT_TRUE(wait_js(run, "return !!" + row + ";"));
  ASSERT_EQ(js(run, "const row = " + row +
                        "; row.querySelector('[aria-haspopup=menu]').click();"
                        "for (let i = 0; i < 30; i++) { const item = [...document.querySelectorAll('[role=menuitem]')]"
                        ".find((b) => b.innerText.trim() === 'Move to the Trash'); if (item) { item.click(); return "
                        "true; } await new Promise((r) => setTimeout(r, 50)); } return false;"),
            true);
  ASSERT_TRUE(run.pump_until([&] { return where_is(caught) == "trash"; }));
  ASSERT_TRUE(wait_js(run, "return !!document.querySelector('.undo-toast button');"));
}

TEST(GuiUndo, TrashedMomentComesBackWithTheKeyAndTheToast) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  kelm::testing::OutboxStudio studio("sam");
  ASSERT_TRUE(studio.ready);
  StudioRun& run = studio.run;
  fs::path caught = run.home() / ".local/share" / "org.kelmhub.studio" / "caught";
  Json moment = kelm::testing::easel_moment(kId, kRoom, "Lecture 5: Hinges", "Which way does the hinge open?");
  kelm::testing::page_call(
      run, "caught_save",
      {{"user", "sam"}, {"room", kRoom}, {"id", kId}, {"json", moment.dump()}, {"picture", nullptr}});
  ASSERT_EQ(where_is(caught), "room");

  // Trashed, then Ctrl+Z with the focus on the page (not in a field): back in its room, and on the page.
  trash_from_moments_page(run, caught);
  EXPECT_TRUE(run.save_screen("undo-toast"));
  gtk_window_present(run.shell().window("studio"));
  gtk_widget_grab_focus(GTK_WIDGET(run.shell().view("shell")));
  ASSERT_TRUE(run.run_js("shell", "document.activeElement?.blur(); return 1;"));
  run.pump_for(300ms);
  kelm::testing::press_chord(XK_Control_L, XK_z);
  ASSERT_TRUE(run.pump_until([&] { return where_is(caught) == "room"; })) << "Ctrl+Z did not put it back";
  EXPECT_TRUE(wait_js(run, "return !!document.querySelector('[data-moment=\"" + std::string(kId) + "\"]');"));
  EXPECT_TRUE(wait_js(run, "return document.querySelector('.undo-toast')?.innerText.includes('Undone') ?? false;"));

  // Trashed again, and the toast's Undo button puts it back.
  trash_from_moments_page(run, caught);
  ASSERT_EQ(js(run, "document.querySelector('.undo-toast button').click(); return true;"), true);
  ASSERT_TRUE(run.pump_until([&] { return where_is(caught) == "room"; })) << "the toast's Undo did not put it back";
  EXPECT_TRUE(wait_js(run, "return !!document.querySelector('[data-moment=\"" + std::string(kId) + "\"]');"));
}

}  // namespace
