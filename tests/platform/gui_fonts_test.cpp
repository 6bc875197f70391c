// The system's font coverage as the toolkit sees it: on this machine (with the fonts the studio's dependencies
// install) and on a machine whose only fonts are Latin ones.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/fonts.h"
#include "support/latin_fonts_only.h"
#include "support/studio.gtk.h"
#include "support/tempdir.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

constexpr const char* kLatinOnlyPhase = "KELM_LATIN_FONTS_ONLY";

struct LanguageText {
  const char* language;
  const char* text;  // a menu label of the language
};
constexpr LanguageText kLanguages[] = {{"en", "File"},
                                       {"hi", "\u092B\u093C\u093E\u0907\u0932"},        // फ़ाइल
                                       {"ta", "\u0B95\u0BCB\u0BAA\u0BCD\u0BAA\u0BC1"},  // கோப்பு
                                       {"te", "\u0C2B\u0C48\u0C32\u0C4D"}};             // ఫైల్

TEST(Fonts, EveryLanguageOfTheStudioHasASystemFont) {
  if (std::getenv(kLatinOnlyPhase)) GTEST_SKIP() << "this machine's fonts, not the Latin-only ones";
  for (const auto& l : kLanguages) {
    EXPECT_TRUE(fonts::language_has_font(l.language)) << l.language;
    EXPECT_EQ(fonts::undrawable_characters(l.text), U"") << l.language;
    EXPECT_EQ(fonts::undrawable_characters(l.text, "Monospace 9"), U"") << l.language << ": every family falls back";
  }
}

TEST(Fonts, OnAMachineWithLatinFontsOnly) {
  if (std::getenv(kLatinOnlyPhase)) GTEST_SKIP() << "runs the phase, not inside it";
  TempDir t;
  auto config = write_latin_fonts_only_config(t.path());
  ASSERT_EQ(kelm::testing::run_tests_in_new_process("FontsLatinOnly.*",
                                                    {{kLatinOnlyPhase, "1"}, {"FONTCONFIG_FILE", config.string()}}),
            0);
}

TEST(FontsLatinOnly, OnlyLatinIsDrawn) {
  if (!std::getenv(kLatinOnlyPhase)) GTEST_SKIP() << "run by Fonts.OnAMachineWithLatinFontsOnly";
  EXPECT_TRUE(fonts::language_has_font("en"));
  for (const char* language : {"hi", "ta", "te"}) EXPECT_FALSE(fonts::language_has_font(language)) << language;
  // Each character once, in order; the tab and the Latin letters of the shortcut are drawn.
  EXPECT_EQ(fonts::undrawable_characters("\u092B\u093C\u093E\u0907\u0932\tCtrl+K \u092B\u093C\u093E\u0907\u0932"),
            U"\u092B\u093C\u093E\u0907\u0932");
  // Joiners and other invisible characters have no glyph to ask for.
  EXPECT_EQ(fonts::undrawable_characters("\u0B95\u0BCD\u200D\u0BB7"), U"\u0B95\u0BCD\u0BB7");
  EXPECT_EQ(fonts::undrawable_characters("a\u200C\u200D\u00AD\u2060 \n"), U"");
}

}  // namespace
