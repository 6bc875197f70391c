// The studio in each of its languages, started from a profile whose settings name it: the menu bar that GTK draws
// with the system's fonts draws every label (no boxes), opened with F10 as a person would; and a studio whose
// language's script has no system font says so in its error log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/errlog/errlog.h"
#include "platform/fonts.h"
#include "support/latin_fonts_only.h"
#include "support/studio.gtk.h"
#include "support/tempdir.h"

// Xlib's macros clash with C++ headers, so it comes last.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

using namespace kelm;
using kelm::testing::StudioRun;

namespace KELM_FILE_LOCAL {

constexpr const char* kLanguagePhase = "KELM_TEST_LANGUAGE";
constexpr std::chrono::seconds kStartLimit{60};

struct Language {
  const char* id;
  const char* file_menu;  // the page's label of the File menu in the language
};
constexpr Language kLanguages[] = {{"en", "File"},
                                   {"hi", "\u092B\u093C\u093E\u0907\u0932"},
                                   {"ta", "\u0B95\u0BCB\u0BAA\u0BCD\u0BAA\u0BC1"},
                                   {"te", "\u0C2B\u0C48\u0C32\u0C4D"}};

const char* phase_language() {
  return std::getenv(kLanguagePhase);
}

std::string file_menu_of(const std::string& id) {
  for (const auto& l : kLanguages)
    if (id == l.id) return l.file_menu;
  return {};
}

// A studio started on a fresh profile whose settings.json names the language of this phase; one studio per process,
// so each phase runs one of these tests alone.
class LanguagePhase : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!phase_language()) GTEST_SKIP() << "run by NativeFonts in a process of its own";
    auto settings = home_.path() / ".config" / "org.kelmhub.studio" / "settings.json";
    std::filesystem::create_directories(settings.parent_path());
    std::ofstream(settings) << "{\"language\": \"" << phase_language() << "\"}";
    run_ = new StudioRun(home_.path());
    // A fresh profile's first start, four of them one after another: on a busy machine it takes a while.
    ASSERT_TRUE(run_->wait_shell_started(kStartLimit));
    studio_ = run_->shell().window("studio");
    ASSERT_NE(studio_, nullptr);
    // The page sends its menu in its language once its words are loaded; the window shows the bar from then on.
    auto in_language = [&] {
      bar_ = kelm::testing::find_menu_bar(GTK_WIDGET(studio_));
      return bar_ && label_text(first_item(bar_)) == file_menu_of(phase_language());
    };
    ASSERT_TRUE(run_->pump_until(in_language, kStartLimit))
        << "the menu bar is not in " << phase_language() << ": " << (bar_ ? label_text(first_item(bar_)) : "none");
  }
  void TearDown() override { kelm::testing::stop_studio_then(run_); }

  static GtkWidget* first_item(GtkMenuShell* shell) {
    GList* items = gtk_container_get_children(GTK_CONTAINER(shell));
    GtkWidget* first = items ? GTK_WIDGET(items->data) : nullptr;
    g_list_free(items);
    return first;
  }
  static GtkLabel* label_of(GtkWidget* item) {
    GtkWidget* child = item && GTK_IS_MENU_ITEM(item) ? gtk_bin_get_child(GTK_BIN(item)) : nullptr;
    return child && GTK_IS_LABEL(child) ? GTK_LABEL(child) : nullptr;
  }
  static std::string label_text(GtkWidget* item) {
    GtkLabel* label = label_of(item);
    return label ? gtk_label_get_text(label) : "";
  }
  // The labels of a menu's items, separators left out.
  static std::vector<GtkLabel*> labels(GtkMenuShell* shell) {
    std::vector<GtkLabel*> out;
    GList* items = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* l = items; l; l = l->next)
      if (GtkLabel* label = label_of(GTK_WIDGET(l->data)); label && *gtk_label_get_text(label)) out.push_back(label);
    g_list_free(items);
    return out;
  }

  TempDir home_;
  StudioRun* run_ = nullptr;
  GtkWindow* studio_ = nullptr;
  GtkMenuShell* bar_ = nullptr;
};

// The font GTK draws a label with, as its style names it (for example "Sans 10").
std::string font_of(GtkLabel* label) {
  const PangoFontDescription* d = pango_context_get_font_description(gtk_widget_get_pango_context(GTK_WIDGET(label)));
  GCharPtr text(pango_font_description_to_string(d));
  return text.p;
}

Display* display() {
  return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

TEST_F(LanguagePhase, TheOpenMenuBarDrawsEveryLabel) {
  // Nothing to say when the language's script has a font.
  auto target = error_log_target();
  ASSERT_TRUE(target);
  for (const auto& e : read_error_log(target->dir)) EXPECT_NE(e.where, "fonts") << e.msg;

  // F10 reaches the window under the pointer (no window manager gives focus here).
  gtk_window_present(studio_);
  gtk_widget_grab_focus(GTK_WIDGET(run_->shell().view("shell")));
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(studio_)), &x, &y);
  XTestFakeMotionEvent(display(), -1, x + 400, y + 300, CurrentTime);
  XFlush(display());
  run_->pump_for(std::chrono::milliseconds(300));
  KeyCode f10 = XKeysymToKeycode(display(), XK_F10);
  XTestFakeKeyEvent(display(), f10, True, CurrentTime);
  XTestFakeKeyEvent(display(), f10, False, CurrentTime);
  XFlush(display());
  ASSERT_TRUE(run_->pump_until([&] { return gtk_menu_shell_get_selected_item(bar_) != nullptr; }))
      << "F10 did not open the menu bar";
  GtkWidget* file = gtk_menu_shell_get_selected_item(bar_);
  GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(file));
  ASSERT_NE(sub, nullptr);
  ASSERT_TRUE(run_->pump_until([&] { return gtk_widget_get_mapped(sub); }));
  run_->pump_for(std::chrono::milliseconds(200));

  auto shown = labels(bar_);
  auto in_menu = labels(GTK_MENU_SHELL(sub));
  ASSERT_GE(shown.size(), 4u);
  ASSERT_GE(in_menu.size(), 3u);
  shown.insert(shown.end(), in_menu.begin(), in_menu.end());
  for (GtkLabel* label : shown) {
    std::string text = gtk_label_get_text(label);
    // What GTK drew: a character without a glyph in the chosen fonts is drawn as a box.
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(gtk_label_get_layout(label)), 0) << text << " has boxes";
    // The fonts the label's font falls back through cover every character.
    EXPECT_EQ(fonts::undrawable_characters(text, font_of(label)), U"") << text << " in " << font_of(label);
  }
  EXPECT_TRUE(run_->save_window_screen(std::string("menu-") + phase_language()));
  gtk_menu_shell_deactivate(bar_);
}

// The studio in Hindi on a machine whose fonts are Latin only: its start logs the missing script once, and the menu
// bar's labels are the boxes the checks above catch.
TEST_F(LanguagePhase, WithoutAFontForTheScriptTheStartSaysSo) {
  auto target = error_log_target();
  ASSERT_TRUE(target);
  int lines = 0;
  for (const auto& e : read_error_log(target->dir))
    if (e.where == "fonts") {
      ++lines;
      EXPECT_NE(e.msg.find("No system font draws the Devanagari script of Hindi"), std::string::npos) << e.msg;
    }
  EXPECT_EQ(lines, 1);
  GtkLabel* file = label_of(first_item(bar_));
  ASSERT_NE(file, nullptr);
  EXPECT_GT(pango_layout_get_unknown_glyphs_count(gtk_label_get_layout(file)), 0);
  EXPECT_NE(fonts::undrawable_characters(gtk_label_get_text(file), font_of(file)), U"");
}

class NativeFonts : public ::testing::TestWithParam<Language> {};

TEST_P(NativeFonts, MenuBarInTheLanguage) {
  if (phase_language()) GTEST_SKIP() << "runs the phase, not inside it";
  ASSERT_EQ(kelm::testing::run_tests_in_new_process("LanguagePhase.TheOpenMenuBarDrawsEveryLabel",
                                                    {{kLanguagePhase, GetParam().id}}),
            0);
}

INSTANTIATE_TEST_SUITE_P(Languages, NativeFonts, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.id); });

TEST(NativeFontsMissing, HindiOnAMachineWithLatinFontsOnly) {
  if (phase_language()) GTEST_SKIP() << "runs the phase, not inside it";
  TempDir t;
  auto config = write_latin_fonts_only_config(t.path());
  ASSERT_EQ(kelm::testing::run_tests_in_new_process("LanguagePhase.WithoutAFontForTheScriptTheStartSaysSo",
                                                    {{kLanguagePhase, "hi"}, {"FONTCONFIG_FILE", config.string()}}),
            0);
}

}  // namespace
