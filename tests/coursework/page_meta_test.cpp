/*
 * Feeds short literal HTML strings and links to the page reader and compares the extracted fields.
 * The PageScan tests start at tag_attributes, whose attribute maps are the input of meta_content
 * and citation_authors, and work up to read_page, which returns the metadata with a DOI beside it.
 * The link tests then cover DOI and Commons file addresses, the links fetch_precedent_meta
 * refuses, and the JSON form of a record.
 */
#include "coursework/page_meta.h"

#include <gtest/gtest.h>

using namespace kelm;

namespace KELM_FILE_LOCAL {

// Drops the DOI, which read_page returns next to meta, so tests that need it call read_page
// themselves.
PrecedentMeta read(const std::string& html) {
  return read_page(html, "https://x.example/").meta;
}

TEST(PageScan, AttributeReader) {
  // Names are lowercased, while values keep their case, are trimmed and have entities decoded. In
  // the second tag the later name=y replaces x, checked has no "=" and is left out, and content=
  // gives an empty string. In the third, =dropped has no name, and the open quote ends at the
  // tag's ">".
  TagList tags = tag_attributes(
      "<META NAME=\"OG:Title\" Content='  A &amp; B  '><meta name=x name=y checked content=>"
      "<meta =dropped a='unclosed><meta/ b = \"v\"/>",
      "meta");
  ASSERT_EQ(tags.size(), 4u);
  EXPECT_EQ(tags[0], (AttributeMap{{"name", "OG:Title"}, {"content", "A & B"}}));
  EXPECT_EQ(tags[1], (AttributeMap{{"name", "y"}, {"content", ""}}));
  EXPECT_EQ(tags[2], (AttributeMap{{"a", "unclosed"}}));
  EXPECT_EQ(tags[3], (AttributeMap{{"b", "v"}}));
  // A no-break space neither ends an unquoted value nor is trimmed from it, unlike an ASCII space.
  EXPECT_EQ(tag_attributes("<meta name=\u00e9t\u00e9\u00a0x>", "meta")[0].at("name"), "\u00e9t\u00e9\u00a0x");
  // A prefix match, and a tag with no ">" ends the scan.
  EXPECT_EQ(tag_attributes("<a href=1><abbr title=t><a href=2", "a").size(), 2u);
}

TEST(PageScan, MetaListsKeepTheirOrder) {
  TagList metas = tag_attributes(
      "<meta property=og:title content=og><meta name=citation_title content=cite>"
      "<meta name=other property=twitter:title content=no><meta name=dc.rights content=''>",
      "meta");
  // The order of TITLE_KEYS decides, not the order in the page: og:title comes first here and
  // citation_title still wins.
  EXPECT_EQ(meta_content(metas, TITLE_KEYS), "cite");
  // Empty content counts as no value, so the lookup finds nothing although dc.rights is present.
  EXPECT_FALSE(meta_content(metas, LICENCE_KEYS));
  TagList five = tag_attributes(
      "<meta name=citation_author content=A><meta name=CITATION_AUTHOR content=B><meta property=citation_author "
      "content=P><meta name=citation_author content=''><meta name=citation_author content=D>"
      "<meta name=citation_author content=E>",
      "meta");
  // P is skipped because it sits in property, not name. The empty author is kept and uses up one
  // of the four places, so E falls off the end.
  EXPECT_EQ(citation_authors(five), (std::vector<std::string>{"A", "B", "", "D"}));
}

TEST(PageScan, TitleElement) {
  auto m = read("<html><HEAD><TITLE lang=en>\n Fish &amp; Chips </TITLE></head></html>");
  EXPECT_EQ(m.kind, "link");
  EXPECT_EQ(m.title, "Fish & Chips");
  EXPECT_FALSE(m.author || m.site || m.year || m.licence || m.licence_url || m.licence_from);
  // An empty title element gives an empty string, while an unclosed one gives no title at all.
  EXPECT_EQ(read("<title></title>").title, "");
  EXPECT_FALSE(read("<title>never closed").title);
}

TEST(PageScan, PaperAuthorsSiteYear) {
  auto m = read(
      "<meta name=citation_title content=T><meta name=citation_date content=2019/05/01>"
      "<meta property=og:site_name content=Journal><meta name=author content=Solo>");
  EXPECT_EQ(m.kind, "paper");
  EXPECT_EQ(m.year, "2019");
  EXPECT_EQ(m.site, "Journal");
  // With no citation_author in the page, the plain author tag supplies the name.
  EXPECT_EQ(m.author, "Solo");
  EXPECT_FALSE(read_page("<meta name=dc.identifier content=10.1/x>", "u").doi);  // not a paper
  EXPECT_EQ(read_page("<meta name=citation_doi content=https://doi.org/10.1/x>", "u").doi, "10.1/x");
}

TEST(PageScan, LicenceLinks) {
  // The rel value is matched by whole words without regard to case, so "licensed" does not count.
  // A link without href is passed over for the later anchor, and /terms stays relative instead of
  // being joined to the page address. Where the link yields no licence name, the meta text fills
  // it in.
  struct Case {
    std::string html;
    std::optional<std::string> licence, url, from;
  } cases[] = {
      {"<link rel=License href=https://creativecommons.org/licenses/by/4.0/>", "CC BY 4.0",
       "https://creativecommons.org/licenses/by/4.0/", "page"},
      {"<a rel='nofollow license' href=/terms>", std::nullopt, "/terms", "page"},
      {"<a rel=licensed href=/x>", std::nullopt, std::nullopt, std::nullopt},
      {"<link rel=license><a rel=license href=/later><meta name=dc.rights content='All rights'>", "All rights",
       "/later", "page"},
      {"<meta name=license content=Mine>", "Mine", std::nullopt, "page"},
  };
  for (const auto& c : cases) {
    auto m = read(c.html);
    EXPECT_EQ(m.licence, c.licence) << c.html;
    EXPECT_EQ(m.licence_url, c.url) << c.html;
    EXPECT_EQ(m.licence_from, c.from) << c.html;
  }
}

TEST(PrecedentLinks, Dois) {
  // Query, fragment and trailing slashes are cut off. A bare prefix such as 10.1000 has no suffix
  // and is refused, as is a DOI-shaped path on another host.
  struct Case {
    const char* text;
    const char* doi;  // null: none
  } cases[] = {
      {"10.1000/xyz123", "10.1000/xyz123"},
      {"  https://doi.org/10.1000/abc?x=1#f ", "10.1000/abc"},
      {"https://dx.doi.org/10.1000/abc///", "10.1000/abc"},
      {"https://doi.org/about", nullptr},
      {"10.1000", nullptr},
      {"https://example.org/10.1000/x", nullptr},
  };
  for (const auto& c : cases) {
    auto got = doi_of_link(c.text);
    // A null doi can't be compared as a string, so the "none" rows take their own branch.
    if (c.doi)
      EXPECT_EQ(got, c.doi) << c.text;
    else
      EXPECT_FALSE(got) << c.text;
  }
}

TEST(PrecedentLinks, CommonsTitles) {
  // A broken escape stays as written: %C3%A9 is decoded but the %2 before ".png" is kept. On the
  // upload host the last path segment is the title, except under thumb/, where the last segment is
  // the size and the one before it is used.
  struct Case {
    const char* link;
    const char* title;  // null: none
  } cases[] = {
      {"https://commons.wikimedia.org/wiki/File:Mona_Lisa.jpg", "Mona_Lisa.jpg"},
      {"https://en.wikipedia.org/wiki/Art#/media/File:A%20b%zz.png", nullptr},
      {"https://en.wikipedia.org/wiki/File:Caf%C3%A9%2.png", "Caf\u00e9%2.png"},
      {"https://upload.wikimedia.org/wikipedia/commons/a/ab/Foo.jpg/800px-Foo.jpg", "800px-Foo.jpg"},
      {"https://upload.wikimedia.org/wikipedia/commons/thumb/a/ab/Foo.jpg/800px", "Foo.jpg"},
      {"https://example.org/wiki/File:X.jpg", nullptr},
      {"not a link", nullptr},
  };
  for (const auto& c : cases) {
    auto got = commons_file_title(c.link);
    if (c.title)
      EXPECT_EQ(got, c.title) << c.link;
    else
      EXPECT_FALSE(got) << c.link;
  }
}

TEST(PrecedentLinks, RefusedBeforeAnyRequest) {
  struct Case {
    std::string text;
    std::string_view error;
  } cases[] = {
      {"ftp://example.org/x", kOnlyWebLinks},
      {"example.org", kNotALink},
      {"10.1000", kNotALink},
      {"https://example.org/" + std::string(2001 - 20, 'a'), kLinkTooLong},
  };
  for (const auto& c : cases) {
    // The added spaces must not change which error comes back.
    auto got = fetch_precedent_meta("  " + c.text + "  ");
    ASSERT_FALSE(got) << c.text;
    EXPECT_EQ(got.error(), c.error) << c.text;
  }
}

TEST(PrecedentLinks, RecordKeysInOrder) {
  PrecedentMeta m = bare_meta("u", "image");
  m.licence_from = "commons";
  // Absent fields are written as null, not left out, and the keys keep this fixed order.
  EXPECT_EQ(OrderedJson(m).dump(),
            "{\"url\":\"u\",\"kind\":\"image\",\"title\":null,\"author\":null,\"site\":null,\"year\":null,"
            "\"licence\":null,\"licenceUrl\":null,\"licenceFrom\":\"commons\"}");
  // The initialiser is positional and its values are all text, so swapping two members of the
  // struct would still compile and show up only in this comparison.
  PrecedentMeta full{"https://a.example/p", "paper",      "Form",           "Ana Rao", "a.example", "1999",
                     "CC BY-SA 4.0",        "https://l/", "the page itself"};
  EXPECT_EQ(OrderedJson(full).dump(),
            R"({"url":"https://a.example/p","kind":"paper","title":"Form","author":"Ana Rao","site":"a.example",)"
            R"("year":"1999","licence":"CC BY-SA 4.0","licenceUrl":"https://l/","licenceFrom":"the page itself"})");
  // The slash is encoded too, so a DOI fits into one path segment.
  EXPECT_EQ(percent_encode_unreserved("10.1000/a b?c#d"), "10.1000%2Fa%20b%3Fc%23d");
}

}  // namespace
