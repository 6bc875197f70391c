/*
 * Turns a typed link or DOI into one PrecedentMeta record by asking Crossref, Wikimedia Commons or
 * the linked page itself. fetch_precedent_meta picks the source, and requests go through
 * precedent_get, which follows redirects by hand under a single time limit. JSON answers are read
 * with at_key, first_of and text_of, which turn a missing or unexpected value into an empty field
 * instead of an error. The endpoints are shared state behind a guard, and the lookups work on
 * copies of them.
 */
#include "coursework/precedent_lookup.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "core/errlog/chars.h"
#include "core/guarded.h"
#include "coursework/page_meta.h"
#include "coursework/precedent_text.h"
#include "platform/text.h"
#include "platform/try.h"

namespace kelm {

namespace {

// Limits a whole redirect chain as well as one request. The timeout text in precedent_get spells
// the number out, so the two must change together.
constexpr std::chrono::milliseconds kPrecedentTimeLimit{10000};

Guarded<PrecedentEndpoints>& endpoints() {
  static Guarded<PrecedentEndpoints> e;
  return e;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

http::Failure redirect_failure(std::string text) {
  return http::Failure{.kind = http::FailureKind::transport, .text = std::move(text)};
}

// The whole body of a GET of an address given as text.
std::expected<std::string, http::Failure> get_whole(const std::string& address) {
  auto link = url::parse(address);
  if (!link) return std::unexpected(redirect_failure("URL rejected: " + link.error()));
  std::string body;
  // Any status is accepted here; whether the answer is usable shows when the caller parses it.
  http::Sink sink{.on_head = [](const http::ResponseHead&) { return true; },
                  .on_chunk =
                      [&body](std::string_view chunk) {
                        body.append(chunk);
                        return true;
                      }};
  TRY(precedent_get(*link, sink));
  return body;
}

// A JSON value at a key of an object; null for anything else.
const Json& at_key(const Json& v, std::string_view key) {
  // The result refers into v or to this lasting null, so calls can be nested without checks in
  // between, but v must outlive the reference.
  static const Json none;
  if (!v.is_object()) return none;
  auto it = v.find(key);
  return it == v.end() ? none : *it;
}
const Json& first_of(const Json& v) {
  static const Json none;
  return v.is_array() && !v.empty() ? v.front() : none;
}
std::optional<std::string> text_of(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  return std::nullopt;
}

}  // namespace

// Found by the JSON library through the argument's namespace. All nine keys are written each time,
// so a reader can count on them.
void to_json(OrderedJson& j, const PrecedentMeta& m) {
  j = {{"url", m.url},
       {"kind", m.kind},
       {"title", or_null(m.title)},
       {"author", or_null(m.author)},
       {"site", or_null(m.site)},
       {"year", or_null(m.year)},
       {"licence", or_null(m.licence)},
       {"licenceUrl", or_null(m.licence_url)},
       {"licenceFrom", or_null(m.licence_from)}};
}

PrecedentEndpoints precedent_endpoints() {
  return endpoints().get();
}
void set_precedent_endpoints(PrecedentEndpoints e) {
  endpoints().set(std::move(e));
}

const http::Client& precedent_http_client() {
  static const http::Client client([] {
    http::ClientSettings s;
    s.request_timeout = kPrecedentTimeLimit;
    s.user_agent = std::string(kPrecedentUserAgent);
    // Must stay off: precedent_get checks each target and strips its credentials before it sends
    // the next request.
    s.follow_redirects = false;
    return s;
  }());
  return client;
}

// The caller's sink sees only the response that ends the chain. A stop asked for by that sink is a
// success with the head it saw, which is how page_meta can leave a body unread.
std::expected<PrecedentAnswer, http::Failure> precedent_get(const url::Url& link, http::Sink& sink) {
  const auto deadline = std::chrono::steady_clock::now() + kPrecedentTimeLimit;
  url::Url current = link;
  for (int redirects = 0;; ++redirects) {
    // Credentials written into an address are never sent.
    current.username.clear();
    current.password.clear();
    // Every hop gets what the earlier ones left: after 4000 ms of redirects the next request has
    // 6000.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return std::unexpected(
          http::Failure{.kind = http::FailureKind::timeout, .text = "Operation timed out after 10000 milliseconds"});
    http::Request req;
    req.url = current.href(true);
    req.timeout = left;
    std::optional<std::string> location;
    std::optional<http::ResponseHead> final_head;
    http::Sink hop{.on_head =
                       [&](const http::ResponseHead& head) {
                         if (is_redirect(head.status)) {
                           // A redirect status without a Location header falls through and counts
                           // as the final response.
                           location = head.header("location");
                           if (location) return false;  // the next hop is ours to make; its body is not read
                         }
                         final_head = head;
                         return sink.on_head(head);
                       },
                   .on_chunk = [&](std::string_view chunk) { return sink.on_chunk(chunk); }};
    auto head = precedent_http_client().send_blocking(req, hop);
    // Tested before the result of the send, because stopping a hop to follow its redirect makes
    // that send report a failure too.
    if (!location) {
      if (head) return PrecedentAnswer{std::move(*head), std::move(current)};
      if (head.error().kind == http::FailureKind::stopped && final_head)
        return PrecedentAnswer{std::move(*final_head), std::move(current), true};
      return std::unexpected(std::move(head.error()));
    }
    // Checked after the response, so the limit counts redirects and not requests; one request more
    // than the limit can be sent.
    if (redirects == kPrecedentMaxRedirects)
      return std::unexpected(
          redirect_failure("Maximum (" + std::to_string(kPrecedentMaxRedirects) + ") redirects followed"));
    // A relative Location such as "/b" is resolved against the address that sent it. The scheme is
    // then tested again, as fetch_precedent_meta has tested only the typed link.
    auto next = url::parse(*location, &current);
    if (!next) return std::unexpected(redirect_failure("the link redirected to an address that cannot be read"));
    if (next->scheme != "http" && next->scheme != "https")
      return std::unexpected(redirect_failure("the link redirected to a " + next->scheme + ": address"));
    current = std::move(*next);
  }
}

std::string percent_encode_unreserved(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(c);
    } else {
      // char may be signed; the cast keeps both table indexes between 0 and 15. "/" becomes "%2F"
      // and "é" becomes "%C3%A9".
      auto b = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

std::optional<std::string> doi_of_link(std::string_view text) {
  std::string_view t = trim_white_space(text);
  const std::string resolver = precedent_endpoints().doi_host + "/";
  std::string_view taken;
  // The resolver may stand anywhere in the text, so the scheme or a subdomain in front of it does
  // not matter. Without it, only a text that itself begins like a DOI is taken.
  if (std::size_t at = t.find(resolver); at != std::string_view::npos)
    taken = t.substr(at + resolver.size());
  else if (t.starts_with("10."))
    taken = t;
  else
    return std::nullopt;
  // The query goes first, so that a slash in front of it becomes a trailing one: "10.1000/ab/?x=1"
  // ends as "10.1000/ab".
  taken = taken.substr(0, taken.find_first_of("#?"));
  while (!taken.empty() && taken.back() == '/') taken.remove_suffix(1);
  if (!taken.starts_with("10.") || taken.find('/') == std::string_view::npos) return std::nullopt;
  return std::string(taken);
}

std::optional<std::string> commons_file_title(std::string_view link) {
  auto u = url::parse(link);
  if (!u || !u->host) return std::nullopt;
  const PrecedentEndpoints e = precedent_endpoints();
  std::string host = u->hostname();
  if (!host.ends_with(e.media_domain) && !host.ends_with(e.encyclopedia_domain)) return std::nullopt;
  std::string path = u->pathname();
  std::string bytes;
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  // The path is decoded before the search, so "File%3APlan.jpg" is found like "File:Plan.jpg" and
  // both give "Plan.jpg".
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && hex(path[i + 1]) && hex(path[i + 2])) {
      bytes.push_back(static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      bytes.push_back(path[i]);
    }
  }
  std::string decoded = errlog_detail::lossy_utf8(bytes);
  if (std::size_t at = decoded.find("File:"); at != std::string::npos) return decoded.substr(at + 5);
  // Without "File:" only an address on the upload host is read further; a page elsewhere has no
  // file title.
  if (host != e.upload_host) return std::nullopt;
  std::string_view rest = decoded;
  while (true) {
    std::size_t slash = rest.rfind('/');
    std::string_view piece = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    if (piece.find('.') != std::string_view::npos && !piece.ends_with("px")) return std::string(piece);
    if (slash == std::string_view::npos) return std::nullopt;
    rest = rest.substr(0, slash);
  }
}

std::optional<std::string> crossref_author_name(const Json& entry) {
  auto family = text_of(at_key(entry, "family"));
  if (!family) return std::nullopt;
  if (auto given = text_of(at_key(entry, "given"))) return *given + " " + *family;
  return family;
}

std::expected<PrecedentMeta, std::string> crossref_meta(std::string_view doi) {
  const PrecedentEndpoints e = precedent_endpoints();
  // The slash inside the DOI is encoded too, which keeps the whole DOI one path segment.
  auto body = get_whole(e.crossref_base + "/works/" + percent_encode_unreserved(doi));
  if (!body) return std::unexpected(std::move(body.error().text));
  Json answer = Json::parse(*body, nullptr, false);
  if (answer.is_discarded())
    return std::unexpected(std::string("error decoding response body: the answer is not JSON"));
  const Json& m = at_key(answer, "message");
  PrecedentMeta r = bare_meta("https://" + e.doi_host + "/" + std::string(doi), "paper");
  r.title = text_of(first_of(at_key(m, "title")));
  std::string authors;
  const Json& list = at_key(m, "author");
  if (list.is_array())
    for (const Json& a : list)
      if (auto name = crossref_author_name(a)) authors.append(authors.empty() ? "" : ", ").append(*name);
  if (!authors.empty()) r.author = authors;
  r.site = text_of(first_of(at_key(m, "container-title")));
  // date-parts is a list of lists: [[2019, 4, 1]] gives 2019, and [[null]] leaves the year unset.
  const Json& year = first_of(first_of(at_key(at_key(m, "issued"), "date-parts")));
  // An unsigned value above INT64_MAX would not survive the conversion to a signed number, so it
  // is left out.
  if (year.is_number_integer() && (year.is_number_unsigned() ? year.get<std::uint64_t>() <= INT64_MAX : true))
    r.year = std::to_string(year.get<std::int64_t>());
  r.licence_url = text_of(at_key(first_of(at_key(m, "license")), "URL"));
  // Without a licence address the licence stays empty; an address that licence_name cannot name
  // gets the general label.
  if (r.licence_url) r.licence = licence_name(*r.licence_url).value_or("Publisher's licence");
  r.licence_from = "crossref";
  return r;
}

// Every failure is nullopt and not an error text, since fetch_precedent_meta then goes on to read
// the page.
std::optional<PrecedentMeta> commons_meta(std::string_view title, std::string_view typed_link) {
  const PrecedentEndpoints e = precedent_endpoints();
  auto body =
      get_whole(e.commons_base + "/w/api.php?action=query&format=json&prop=imageinfo&iiprop=extmetadata&titles=" +
                percent_encode_unreserved("File:" + std::string(title)));
  if (!body) return std::nullopt;
  Json answer = Json::parse(*body, nullptr, false);
  if (answer.is_discarded()) return std::nullopt;
  const Json& pages = at_key(at_key(answer, "query"), "pages");
  if (!pages.is_object() || pages.empty()) return std::nullopt;
  // One title was asked for, so the first entry is taken as its page.
  const Json& page = pages.begin().value();  // the object's keys are kept in byte order
  if (page.is_object() && page.contains("missing")) return std::nullopt;
  const Json& ext = at_key(first_of(at_key(page, "imageinfo")), "extmetadata");
  if (!ext.is_object()) return std::nullopt;
  // Values can hold HTML. One that is empty once cleaned counts as absent, which lets the title
  // fall back on the file name.
  auto field = [&ext](std::string_view key) -> std::optional<std::string> {
    auto v = text_of(at_key(at_key(ext, key), "value"));
    if (!v) return std::nullopt;
    std::string clean = html_to_text(*v);
    if (clean.empty()) return std::nullopt;
    return clean;
  };
  PrecedentMeta r = bare_meta(std::string(trim_white_space(typed_link)), "image");
  r.title = field("ObjectName");
  if (!r.title) {
    std::string t(title);
    std::replace(t.begin(), t.end(), '_', ' ');
    r.title = t;
  }
  r.author = field("Artist");
  r.site = "Wikimedia Commons";
  if (auto date = field("DateTimeOriginal")) {
    // Steps over four characters: "2014-05-03" gives "2014".
    std::size_t i = 0;
    for (int n = 0; n < 4 && i < date->size(); ++n) i += errlog_detail::decode(*date, i).len;
    r.year = date->substr(0, i);
  }
  r.licence = field("LicenseShortName");
  r.licence_url = field("LicenseUrl");
  r.licence_from = "commons";
  return r;
}

std::expected<PrecedentMeta, std::string> fetch_precedent_meta(std::string_view text) {
  std::string_view link = trim_white_space(text);
  if (link.size() > kPrecedentLinkMaxBytes) return std::unexpected(std::string(kLinkTooLong));
  // Comes before the URL parse, because a bare "10.1000/xyz" is not a web address. A Crossref
  // failure is returned as the error here, while page_meta falls back on its own reading.
  if (auto doi = doi_of_link(link)) return crossref_meta(*doi);
  auto parsed = url::parse(link);
  if (!parsed) return std::unexpected(std::string(kNotALink));
  if (parsed->scheme != "https" && parsed->scheme != "http") return std::unexpected(std::string(kOnlyWebLinks));
  // A file title without a usable Commons record falls through to the page scan.
  if (auto title = commons_file_title(link))
    if (auto meta = commons_meta(*title, link)) return std::move(*meta);
  return page_meta(*parsed);
}

}  // namespace kelm
