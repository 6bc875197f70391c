/*
 * Checks three helpers with tables of input and expected output: HTML reduced to plain text,
 * entity decoding, and Creative Commons addresses turned into short licence names.
 */
#include "coursework/precedent_text.h"

#include <gtest/gtest.h>

using namespace kelm;

TEST(PrecedentText, HtmlToText) {
  // Tags go before entities are decoded, so &lt;b&gt; survives as visible text. An unclosed "<"
  // drops the rest, and Unicode spaces collapse like ASCII ones.
  struct Case {
    const char* html;
    const char* text;
  } cases[] = {
      {"<p>A&amp;B</p>", "A&B"},
      {"  <b>two</b>\n\t  words  ", "two words"},
      {"kept <i>and cut <never closed", "kept and cut"},
      {"a > b", "a b"},
      {"&lt;b&gt;shown&lt;/b&gt;", "<b>shown</b>"},
      {"x\u00a0\u2003y", "x y"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(html_to_text(c.html), c.text) << c.html;
}

TEST(PrecedentText, DecodesFiveEntitiesOnly) {
  // The ampersand is decoded before the others, so &amp;lt; becomes &lt; and then "<".
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"&amp;lt;", "<"},
      {"&quot;q&quot; &#39;s&#39;", "\"q\" 's'"},
      {"a&nbsp;b &#169; &eacute;", "a&nbsp;b &#169; &eacute;"},
      {"  &gt; spaced  ", "> spaced"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_html_entities(c.in), c.out) << c.in;
}

TEST(PrecedentText, LicenceNames) {
  // Letter case, country codes and deed pages are ignored. A missing version is left out of the
  // name, and the Public Domain Mark drops its 1.0.
  struct Case {
    const char* address;
    const char* name;  // null: none
  } cases[] = {
      {"https://creativecommons.org/licenses/by-sa/4.0/deed.en", "CC BY-SA 4.0"},
      {"https://creativecommons.org/licenses/by/2.0/uk/", "CC BY 2.0"},
      {"http://creativecommons.org/licenses/by-nc", "CC BY-NC"},
      {"https://creativecommons.org/licenses/by/", "CC BY"},
      {"https://creativecommons.org/publicdomain/zero/1.0/", "CC0 1.0"},
      {"https://creativecommons.org/publicdomain/mark/1.0/", "Public Domain Mark"},
      {"HTTPS://CreativeCommons.org/Licenses/By-NC-SA/3.0/igo/", "CC BY-NC-SA 3.0"},
      {"https://example.org/licenses/by/4.0/", nullptr},
      {"https://creativecommons.org/about/", nullptr},
  };
  for (const auto& c : cases) {
    auto got = licence_name(c.address);
    if (c.name)
      EXPECT_EQ(got, c.name) << c.address;
    else
      EXPECT_FALSE(got) << c.address;
  }
}
