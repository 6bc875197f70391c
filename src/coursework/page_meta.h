#pragma once
// The page scan of the precedent lookup: an ordinary web page fetched and its head searched, without an HTML
// parser, for citation, Dublin Core, Open Graph and Twitter tags, the title element and licence links.
#include <array>
#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "coursework/precedent_lookup.h"

namespace kelm {

// One tag's attributes: lower-case names, entity-decoded trimmed values; the later of two equal names wins.
using AttributeMap = std::map<std::string, std::string>;
using TagList = std::vector<AttributeMap>;

inline constexpr std::size_t kPageBodyLimit = 1500000;

inline constexpr std::array<std::string_view, 4> LICENCE_KEYS = {"dc.rights", "dcterms.rights", "citation_license",
                                                                 "license"};
inline constexpr std::array<std::string_view, 3> TITLE_KEYS = {"citation_title", "og:title", "twitter:title"};
inline constexpr std::array<std::string_view, 2> PAPER_KEYS = {"citation_title", "citation_doi"};
inline constexpr std::array<std::string_view, 2> DOI_KEYS = {"citation_doi", "dc.identifier"};
inline constexpr std::array<std::string_view, 4> AUTHOR_KEYS = {"author", "article:author", "dc.creator",
                                                                "twitter:creator"};
inline constexpr std::array<std::string_view, 2> SITE_KEYS = {"og:site_name", "citation_journal_title"};
inline constexpr std::array<std::string_view, 3> DATE_KEYS = {"citation_publication_date", "citation_date",
                                                              "article:published_time"};

// Every "<{tag}" of the text (a prefix match: "a" also finds "abbr") with its attributes, in document order.
TagList tag_attributes(std::string_view html, std::string_view tag);
// The first non-empty content of a meta tag named (by `name`, else `property`) by the list's first name in use.
template <std::size_t N>
std::optional<std::string> meta_content(const TagList& metas, const std::array<std::string_view, N>& keys);
std::optional<std::string> meta_content(const TagList& metas, const std::string_view* keys, std::size_t n);
// The contents of the first four "citation_author" meta tags.
std::vector<std::string> citation_authors(const TagList& metas);

// What the scan of an already read page text gives, before any Crossref hand-over.
struct PageReading {
  PrecedentMeta meta;
  std::optional<std::string> doi;  // a paper's DOI, for the hand-over
};
PageReading read_page(std::string_view page_text, const std::string& final_url);

// Fetches the page and reads it; a paper with a DOI that Crossref knows answers Crossref's record.
std::expected<PrecedentMeta, std::string> page_meta(const url::Url& link);

template <std::size_t N>
std::optional<std::string> meta_content(const TagList& metas, const std::array<std::string_view, N>& keys) {
  return meta_content(metas, keys.data(), N);
}

}  // namespace kelm
