#pragma once
// The precedent lookup: the record a pasted link or DOI gives, the outside HTTP client it is fetched with, the
// Crossref (DOI) and Commons (file) lookups, and fetch_precedent_meta, which picks the lookup for a link.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http.h"
#include "platform/json.h"
#include "platform/url.h"

namespace kelm {

struct PrecedentMeta {
  std::string url;
  std::string kind;  // "paper", "image" or "link"
  std::optional<std::string> title, author, site, year, licence, licence_url, licence_from;
};
// A record of the url and kind alone, every other field absent.
inline PrecedentMeta bare_meta(std::string url, std::string kind) {
  PrecedentMeta m;
  m.url = std::move(url);
  m.kind = std::move(kind);
  return m;
}
// The page's object: the nine keys in the record's order, absent values as null.
void to_json(OrderedJson& j, const PrecedentMeta& m);

// The outside services. The defaults are the public ones; a test points them at its double.
struct PrecedentEndpoints {
  std::string crossref_base = "https://api.crossref.org";
  std::string doi_host = "doi.org";
  std::string commons_base = "https://commons.wikimedia.org";
  std::string media_domain = "wikimedia.org";
  std::string encyclopedia_domain = "wikipedia.org";
  std::string upload_host = "upload.wikimedia.org";
};
PrecedentEndpoints precedent_endpoints();
void set_precedent_endpoints(PrecedentEndpoints e);

inline constexpr std::string_view kPrecedentUserAgent = "Kelm-Studio/0.1 (precedent shelf; https://kelmhub.in/contact)";
inline constexpr int kPrecedentMaxRedirects = 5;

// The one client of every precedent request: its own user agent, no redirects of the library's own (they are
// followed by precedent_get), no cookies, no credentials.
const http::Client& precedent_http_client();

// A GET through the precedent client with the redirects followed here: at most 5, each to an http or https address,
// with any user name and password in an address dropped, all within one 10-second limit. `sink` hears the final
// answer only. Gives the final head and address, also when `sink` stopped the transfer (then `stopped`).
struct PrecedentAnswer {
  http::ResponseHead head;
  url::Url final_url;
  bool stopped = false;
};
std::expected<PrecedentAnswer, http::Failure> precedent_get(const url::Url& link, http::Sink& sink);

// Every byte but ASCII letters, digits and "-._~" as %XX (upper-case hex).
std::string percent_encode_unreserved(std::string_view text);

std::optional<std::string> doi_of_link(std::string_view text);
std::optional<std::string> commons_file_title(std::string_view link);
std::optional<std::string> crossref_author_name(const Json& entry);
std::expected<PrecedentMeta, std::string> crossref_meta(std::string_view doi);
// The Commons image-information lookup of a file title; none when Commons does not know it or cannot be asked.
std::optional<PrecedentMeta> commons_meta(std::string_view title, std::string_view typed_link);

inline constexpr std::size_t kPrecedentLinkMaxBytes = 2000;
inline constexpr std::string_view kLinkTooLong = "that link is too long";
inline constexpr std::string_view kNotALink = "that is not a link";
inline constexpr std::string_view kOnlyWebLinks = "only web links (https://...)";

// The body of precedent_meta: a DOI to Crossref, a Commons file to Commons, any other web link to the page scan.
std::expected<PrecedentMeta, std::string> fetch_precedent_meta(std::string_view text);

}  // namespace kelm
