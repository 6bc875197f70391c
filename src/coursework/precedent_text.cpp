/*
 * Turns snippets of HTML and licence addresses into short plain text. html_to_text first drops the
 * tags, then joins the white space, and only then hands the text to decode_html_entities, so an
 * encoded "&lt;b&gt;" survives as the visible text "<b>" instead of being dropped as a tag.
 * licence_name works apart from these two and matches parts of a lower-cased address.
 */
#include "coursework/precedent_text.h"

#include <algorithm>
#include <vector>

#include "core/errlog/chars.h"
#include "platform/text.h"

namespace kelm {

namespace {

// `from` must not be empty, or the search would never advance. Since each hit moves `at` forward,
// an `at` of 0 after the loop means no hit, and `text` is left as it was.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size())
    out.append(text, at, hit - at).append(to);
  if (at == 0) return;
  out.append(text, at, std::string::npos);
  text = std::move(out);
}

}  // namespace

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string decode_html_entities(std::string_view text) {
  std::string out(text);
  // With "&amp;" replaced first, a doubly encoded "&amp;lt;" becomes "&lt;" here and "<" two steps
  // later.
  replace_all(out, "&amp;", "&");
  replace_all(out, "&quot;", "\"");
  replace_all(out, "&#39;", "'");
  replace_all(out, "&lt;", "<");
  replace_all(out, "&gt;", ">");
  return std::string(trim_white_space(out));
}

std::string html_to_text(std::string_view html) {
  std::string bare;
  bare.reserve(html.size());
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] == '<') {
      std::size_t close = html.find('>', i);
      // A "<" that is never closed ends the text: the rest is dropped with it.
      if (close == std::string_view::npos) break;
      i = close;
    } else if (html[i] != '>') {
      bare.push_back(html[i]);
    }
  }
  // Collapse Unicode white space runs to one space, dropping them at both ends.
  std::string joined;
  joined.reserve(bare.size());
  bool pending_space = false;
  for (std::size_t i = 0; i < bare.size();) {
    std::size_t start = i;
    auto d = errlog_detail::decode(bare, i);
    i += d.len;
    char32_t cp = d.c;
    if (is_white_space(cp)) {
      // White space is only noted here and written before the next visible character, so a run at
      // the end leaves nothing behind.
      pending_space = !joined.empty();
      continue;
    }
    if (pending_space) joined.push_back(' ');
    pending_space = false;
    joined.append(bare, start, i - start);
  }
  return decode_html_entities(joined);
}

std::optional<std::string> licence_name(std::string_view address) {
  std::string lower = ascii_lower(address);
  if (lower.find(kCreativeCommonsDomain) == std::string::npos) return std::nullopt;
  if (lower.find("/publicdomain/zero") != std::string::npos) return "CC0 1.0";
  if (lower.find("/publicdomain/mark") != std::string::npos) return "Public Domain Mark";
  constexpr std::string_view kLicenses = "/licenses/";
  std::size_t at = lower.find(kLicenses);
  if (at == std::string::npos) return std::nullopt;
  at += kLicenses.size();
  std::size_t end = lower.find(kLicenses, at);
  // For ".../licenses/by-sa/4.0/" `rest` is "by-sa/4.0/": the type up to the slash gives "BY-SA",
  // the part up to the next slash "4.0", together "CC BY-SA 4.0". A second "/licenses/" cuts
  // `rest` short.
  std::string_view rest = std::string_view(lower).substr(at, end == std::string::npos ? std::string::npos : end - at);
  std::size_t slash = rest.find('/');
  std::string_view type = rest.substr(0, slash);
  std::string name = "CC ";
  for (char c : type) name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  if (slash != std::string_view::npos) {
    std::string_view after = rest.substr(slash + 1);
    name.append(" ").append(after.substr(0, after.find('/')));
  }
  return std::string(trim_white_space(name));
}

}  // namespace kelm
