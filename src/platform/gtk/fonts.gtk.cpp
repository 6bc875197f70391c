// Font coverage through Pango on fontconfig, the same font map and fallback the toolkit draws the native parts with.
#include "platform/fonts.h"

#include <pango/pangocairo.h>

#include "platform/gobject.h"
#include "platform/text.h"

namespace kelm::fonts {

namespace {

using FontDescriptionPtr = GHandle<PangoFontDescription, pango_font_description_free>;

// Characters drawn without a glyph of their own: nothing to ask a font for.
bool is_invisible(char32_t c) {
  if (is_white_space(c)) return true;
  GUnicodeType type = g_unichar_type(static_cast<gunichar>(c));
  return type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT;
}

std::u32string undrawable_in(std::string_view text, std::string_view font, PangoLanguage* language) {
  // The default font map is the one of this thread; on the main thread it is the toolkit's own.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  auto context = GRef<PangoContext>::adopt(pango_font_map_create_context(map));
  FontDescriptionPtr description(pango_font_description_from_string(std::string(font).c_str()));
  auto fontset =
      GRef<PangoFontset>::adopt(pango_font_map_load_fontset(map, context.get(), description.get(), language));
  std::u32string missing;
  for (std::size_t i = 0; i < text.size();) {
    Utf8Scalar s = decode_utf8_at(text, i);
    i += s.len;
    if (is_invisible(s.c) || missing.find(s.c) != std::u32string::npos) continue;
    // The fontset answers the font it would draw the character with: the first that has it, else its first font.
    auto chosen = fontset ? GRef<PangoFont>::adopt(pango_fontset_get_font(fontset.get(), s.c)) : GRef<PangoFont>();
    if (!chosen || !pango_font_has_char(chosen.get(), s.c)) missing.push_back(s.c);
  }
  return missing;
}

}  // namespace

std::u32string undrawable_characters(std::string_view text, std::string_view font) {
  return undrawable_in(text, font, nullptr);
}

bool language_has_font(std::string_view language) {
  PangoLanguage* lang = pango_language_from_string(std::string(language).c_str());
  return undrawable_in(pango_language_get_sample_string(lang), "Sans", lang).empty();
}

}  // namespace kelm::fonts
