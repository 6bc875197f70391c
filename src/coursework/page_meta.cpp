/*
 * Fetches a web page and reads its title, author, date, site and licence by plain text search.
 * page_meta streams the answer into a string, stopping early for images, PDFs and long pages, and
 * passes the text to read_page. That collects the meta tags once and asks meta_content for one
 * field after another, by key lists in order of preference. A DOI found on a paper's page leads to
 * Crossref, whose record replaces the page's own reading when it can be had.
 */
#include "coursework/page_meta.h"

#include <algorithm>

#include "core/errlog/chars.h"
#include "coursework/precedent_text.h"

namespace kelm {

namespace {

bool ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Each round consumes at least one character, so broken markup still ends the loop. A name without
// "=" is not stored, which also drops the rest of a longer tag name, such as "bbr" when "<a"
// matched "<abbr".
AttributeMap read_attributes(std::string_view t) {
  AttributeMap out;
  std::size_t i = 0;
  auto skip_space = [&] {
    while (i < t.size() && ascii_space(t[i])) ++i;
  };
  // The value after "=" (i at the "="'s next character).
  auto read_value = [&]() -> std::string_view {
    skip_space();
    if (i < t.size() && (t[i] == '"' || t[i] == '\'')) {
      char q = t[i++];
      std::size_t end = t.find(q, i);
      // Without a closing quote the value runs to the end of the tag.
      std::string_view v = t.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
      i = end == std::string_view::npos ? t.size() : end + 1;
      return v;
    }
    std::size_t start = i;
    while (i < t.size() && !ascii_space(t[i])) ++i;
    return t.substr(start, i - start);
  };
  while (true) {
    skip_space();
    if (i >= t.size()) return out;
    std::size_t start = i;
    while (i < t.size() && !ascii_space(t[i]) && t[i] != '/' && t[i] != '=') ++i;
    if (i == start) {
      if (t[i] == '/') {
        ++i;
      } else {  // "=" with no name: its value is read and dropped
        ++i;
        read_value();
      }
      continue;
    }
    std::string name = ascii_lower(t.substr(start, i - start));
    skip_space();
    if (i >= t.size() || t[i] != '=') continue;
    ++i;
    out[std::move(name)] = decode_html_entities(read_value());
  }
}

const std::string* attribute(const AttributeMap& m, const char* name) {
  auto it = m.find(name);
  return it == m.end() ? nullptr : &it->second;
}

// rel is a list of words parted by white space: "nofollow License" matches, "licensed" does not.
bool rel_has_license(const std::string& rel) {
  std::string lower = ascii_lower(rel);
  std::size_t i = 0;
  while (i < lower.size()) {
    while (i < lower.size() && ascii_space(lower[i])) ++i;
    std::size_t start = i;
    while (i < lower.size() && !ascii_space(lower[i])) ++i;
    if (std::string_view(lower).substr(start, i - start) == "license") return true;
  }
  return false;
}

std::string first_chars(const std::string& s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < s.size(); ++k) i += errlog_detail::decode(s, i).len;
  return s.substr(0, i);
}

// The tags of one name, searched in the page's lower-cased copy (made once for every search of a page).
TagList tags_in(std::string_view html, std::string_view lower, std::string_view tag) {
  const std::string needle = "<" + ascii_lower(tag);
  TagList out;
  std::size_t at = 0;
  while ((at = lower.find(needle, at)) != std::string_view::npos) {
    std::size_t start = at + needle.size();
    std::size_t close = lower.find('>', start);
    if (close == std::string_view::npos) break;
    // Positions found in the lower-cased copy are used on the original, so both must have the same
    // length. This way the values keep their case.
    out.push_back(read_attributes(html.substr(start, close - start)));
    at = close;
  }
  return out;
}

}  // namespace

TagList tag_attributes(std::string_view html, std::string_view tag) {
  return tags_in(html, ascii_lower(html), tag);
}

std::optional<std::string> meta_content(const TagList& metas, const std::string_view* keys, std::size_t n) {
  // Keys are the outer loop, so their order beats the page's: citation_title wins even where
  // og:title comes first. They must be lower case, since only the tag's name is lowered. An empty
  // content is passed over and the search goes on.
  for (std::size_t k = 0; k < n; ++k) {
    for (const AttributeMap& tag : metas) {
      const std::string* own = attribute(tag, "name");
      if (!own) own = attribute(tag, "property");
      if (!own || ascii_lower(*own) != keys[k]) continue;
      const std::string* content = attribute(tag, "content");
      if (content && !content->empty()) return *content;
    }
  }
  return std::nullopt;
}

std::vector<std::string> citation_authors(const TagList& metas) {
  std::vector<std::string> out;
  for (const AttributeMap& tag : metas) {
    if (out.size() == 4) break;
    const std::string* name = attribute(tag, "name");
    const std::string* content = attribute(tag, "content");
    if (name && content && ascii_lower(*name) == "citation_author") out.push_back(*content);
  }
  return out;
}

PageReading read_page(std::string_view text, const std::string& final_url) {
  const std::string lower = ascii_lower(text);
  const TagList metas = tags_in(text, lower, "meta");
  std::optional<std::string> licence_address;
  // A licence on a link element wins over one on an anchor, wherever the two stand in the page.
  for (const char* tag : {"link", "a"}) {
    if (licence_address) break;
    for (const AttributeMap& m : tags_in(text, lower, tag)) {
      const std::string* rel = attribute(m, "rel");
      const std::string* href = attribute(m, "href");
      if (rel && href && rel_has_license(*rel)) {
        licence_address = *href;
        break;
      }
    }
  }
  auto meta_licence = meta_content(metas, LICENCE_KEYS);
  PageReading r;
  PrecedentMeta& m = r.meta;
  m.url = final_url;
  m.title = meta_content(metas, TITLE_KEYS);
  if (!m.title) {
    // Each step hands npos on to the next, so a missing or unclosed title element leaves m.title
    // unset.
    std::size_t open = lower.find("<title");
    std::size_t gt = open == std::string::npos ? open : lower.find('>', open);
    std::size_t close = gt == std::string::npos ? gt : lower.find("</title", gt + 1);
    if (close != std::string::npos) m.title = html_to_text(text.substr(gt + 1, close - gt - 1));
  }
  // Only a page with citation_title or citation_doi counts as a paper; elsewhere a dc.identifier
  // is not taken for a DOI.
  const bool paper = meta_content(metas, PAPER_KEYS).has_value();
  if (paper)
    if (auto doi_text = meta_content(metas, DOI_KEYS)) r.doi = doi_of_link(*doi_text);
  auto authors = citation_authors(metas);
  if (!authors.empty()) {
    std::string joined;
    for (const auto& a : authors) joined.append(joined.empty() ? "" : ", ").append(a);
    m.author = joined;
  } else {
    m.author = meta_content(metas, AUTHOR_KEYS);
  }
  m.kind = paper ? "paper" : "link";
  m.site = meta_content(metas, SITE_KEYS);
  // "2021/03/15" gives "2021".
  if (auto date = meta_content(metas, DATE_KEYS)) m.year = first_chars(*date, 4);
  // A name known for the licence address beats the meta tag's wording; an unknown address is still
  // kept as licence_url beside that wording.
  std::optional<std::string> named = licence_address ? licence_name(*licence_address) : std::nullopt;
  m.licence = named ? named : meta_licence;
  m.licence_url = licence_address;
  if (licence_address || meta_licence) m.licence_from = "page";
  return r;
}

std::expected<PrecedentMeta, std::string> page_meta(const url::Url& link) {
  enum class Early { none, image, pdf, full };
  Early early = Early::none;
  std::string body;
  http::Sink sink{.on_head =
                      [&early](const http::ResponseHead& head) {
                        if (head.status < 200 || head.status > 299) return false;
                        auto type = head.header("content-type");
                        if (type && std::all_of(type->begin(), type->end(),
                                                [](char c) { return c == '\t' || (c >= 0x20 && c < 0x7F); })) {
                          std::string lower = ascii_lower(*type);
                          if (lower.starts_with("image/"))
                            early = Early::image;
                          else if (lower.find("pdf") != std::string::npos)
                            early = Early::pdf;
                        }
                        return early == Early::none;
                      },
                  .on_chunk =
                      [&](std::string_view chunk) {
                        body.append(chunk);
                        // A page over the limit is cut, not refused: the last chunk is kept whole
                        // and the text so far is scanned.
                        if (body.size() <= kPageBodyLimit) return true;
                        early = Early::full;
                        return false;
                      }};
  auto answer = precedent_get(link, sink);
  if (!answer) {
    // A link whose body had begun did open, so its error goes out without the prefix.
    if (answer.error().body_started) return std::unexpected(answer.error().text);
    return std::unexpected("could not open the link: " + answer.error().text);
  }
  if (answer->head.status < 200 || answer->head.status > 299)
    return std::unexpected("the link answered " + std::to_string(answer->head.status));
  const std::string final_url = answer->final_url.href();
  if (early == Early::image) return bare_meta(final_url, "image");
  if (early == Early::pdf) return bare_meta(final_url, "paper");
  // The body may end inside a character or use another encoding, so it is made valid UTF-8 before
  // the scan.
  PageReading reading = read_page(errlog_detail::lossy_utf8(body), final_url);
  if (reading.doi)
    if (auto crossref = crossref_meta(*reading.doi)) return std::move(*crossref);
  return std::move(reading.meta);
}

}  // namespace kelm
