#pragma once
// Whether the system's fonts can draw a text. The native parts of the studio (the menu bar, window titles, file
// choosers and message dialogs) draw with them, not with the page's own fonts, so a language whose script has no
// system font shows there as boxes.
#include <string>
#include <string_view>

namespace kelm::fonts {

// The characters of a UTF-8 text that none of the fonts a font description (for example "Sans 10", as a widget's
// style names it) falls back through can draw, each once, in the order they come; white space and invisible
// characters (controls, joiners and other format characters) are not asked. Empty when every one can be drawn.
std::u32string undrawable_characters(std::string_view text, std::string_view font = "Sans");

// Whether the system's fonts draw the script a language is written in (an ISO 639 code: "en", "hi", "ta", "te"),
// judged on a sample text of the language.
bool language_has_font(std::string_view language);

}  // namespace kelm::fonts
