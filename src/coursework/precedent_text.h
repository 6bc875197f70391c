#pragma once
// Text tools for what outside sources send to the precedent lookup: HTML snippets to plain text, the five
// entities that matter, and Creative Commons licence addresses to their short names.
#include <optional>
#include <string>
#include <string_view>

namespace kelm {

// The domain of Creative Commons licence addresses.
inline constexpr std::string_view kCreativeCommonsDomain = "creativecommons.org";

// Replaces &amp; &quot; &#39; &lt; &gt; (in that order, each over the whole text) and trims white space.
std::string decode_html_entities(std::string_view text);
// Drops tags, collapses white space to single spaces, then decodes the entities.
std::string html_to_text(std::string_view html);
// "CC BY-SA 4.0", "CC0 1.0", "Public Domain Mark" for a Creative Commons address; none for any other.
std::optional<std::string> licence_name(std::string_view address);

// ASCII lower case, every byte at its place.
std::string ascii_lower(std::string_view text);

}  // namespace kelm
