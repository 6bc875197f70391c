/*
 * Sends HTTP requests through libcurl and hands the answer to a Sink as it arrives, or collects it
 * whole up to a size cap. The blocking call sets up an easy handle per request, ties it to the
 * client's shared pool, and lets a Transfer turn libcurl's header and body callbacks into one head
 * followed by chunks. The capped fetch is built on that streaming call, and the awaitable forms
 * wrap the blocking ones in jobs for the blocking pool. Two process-wide clients with different
 * time-outs and redirect rules are made on first use.
 */
#include "platform/http.h"

#include <curl/curl.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace kelm::http {

namespace {

void global_init() {
  static std::once_flag once;
  // If the start fails and throws, the flag stays unset, so the next caller tries again.
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl could not start");
  });
}

bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: tolower on a negative char is undefined, and header bytes may be above 127.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Line ends are cut only at the back, so "\r\n" becomes empty, which is how on_header recognises
// the end of a header block.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Sorts libcurl's codes into the kinds callers act on; whatever is not listed, such as a broken
// read or too many redirects, counts as transport.
FailureKind kind_of(CURLcode rc) {
  switch (rc) {
    case CURLE_OPERATION_TIMEDOUT:
      return FailureKind::timeout;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return FailureKind::connect;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return FailureKind::tls;
    default:
      return FailureKind::transport;
  }
}

// State of one request. It lives on send_blocking's stack and libcurl holds a raw pointer to it,
// so it must outlast curl_easy_perform.
struct Transfer {
  Sink* sink = nullptr;
  CURL* easy = nullptr;
  ResponseHead head;
  bool head_sent = false;
  // Set when the sink refuses, so that the write error libcurl then reports can be told from a
  // real failure.
  bool stopped = false;
  bool body_started = false;
  long block_status = 0;

  // Passes the head on at most once, at the first body bytes or, for an answer without a body,
  // after the transfer. Waiting until then means interim answers and followed redirects have
  // already been replaced by the final head.
  bool deliver_head() {
    if (head_sent) return true;
    head_sent = true;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
    // libcurl gives -1 when no length was declared; content_length is then left as it was.
    curl_off_t len = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len) == CURLE_OK && len >= 0)
      head.content_length = static_cast<std::uint64_t>(len);
    if (sink->on_head && !sink->on_head(head)) {
      stopped = true;
      return false;
    }
    return true;
  }

  // libcurl calls this once per complete header line, and the data has no terminating zero.
  // Returning anything but the full size would abort the transfer.
  static std::size_t on_header(char* data, std::size_t size, std::size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    std::string_view line(data, size * n);
    if (line.starts_with("HTTP/")) {
      t->head.headers.clear();  // a new answer: an interim one or the next hop of a redirect
      auto sp = line.find(' ');
      // For "HTTP/1.1 100 Continue" this gives 100, so the blank line after it does not mark the
      // body as started; "HTTP/2 200" gives 200, which does. A status line without a space gives
      // 0.
      t->block_status = sp == std::string_view::npos ? 0 : std::atol(std::string(line.substr(sp + 1, 3)).c_str());
    } else if (trim(line).empty()) {
      // The end of a header block: from here on a failure is one of reading the body.
      if (t->block_status >= 200) t->body_started = true;
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      // Splits at the first colon only, so "Date: 10:20" keeps "10:20" as its value. Repeated
      // names stay separate entries in the order received.
      t->head.headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    }
    return size * n;
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    t->body_started = true;
    // Returning 0 for a non-empty chunk makes libcurl end the transfer with an error.
    if (!t->deliver_head()) return 0;
    if (t->sink->on_chunk && !t->sink->on_chunk(std::string_view(data, size * n))) {
      t->stopped = true;
      return 0;
    }
    return size * n;
  }
};

}  // namespace

// Ignores case in the name and returns the first match; later entries of the same name are reached
// only through headers.
std::optional<std::string> ResponseHead::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (iequal(k, name)) return v;
  return std::nullopt;
}

// One pool per client: connections, TLS sessions and name look-ups shared by every request of the client.
struct Client::Pool {
  CURLSH* share = nullptr;
  // One mutex per kind of shared data, indexed by the value libcurl passes to the lock callbacks.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  Pool() {
    global_init();
    share = curl_share_init();
    if (!share) throw std::runtime_error("the HTTP client could not be built");
    curl_share_setopt(
        share, CURLSHOPT_LOCKFUNC,
        +[](CURL*, curl_lock_data d, curl_lock_access, void* p) { static_cast<Pool*>(p)->locks[d].lock(); });
    curl_share_setopt(
        share, CURLSHOPT_UNLOCKFUNC,
        +[](CURL*, curl_lock_data d, void* p) { static_cast<Pool*>(p)->locks[d].unlock(); });
    // The callbacks get this address back, so a Pool must stay where it was built; Client holds it
    // through a unique_ptr.
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    for (auto what : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_DNS})
      if (curl_share_setopt(share, CURLSHOPT_SHARE, what) != CURLSHE_OK) {
        // The destructor does not run when a constructor throws, so the share is released here.
        curl_share_cleanup(share);
        throw std::runtime_error("the HTTP client could not be built");
      }
  }
  ~Pool() { curl_share_cleanup(share); }
};

Client::Client(ClientSettings settings) : settings_(std::move(settings)), pool_(std::make_unique<Pool>()) {}
Client::~Client() = default;

std::expected<ResponseHead, Failure> Client::send_blocking(const Request& req, Sink& sink) const {
  CURL* easy = curl_easy_init();
  if (!easy) return std::unexpected(Failure{FailureKind::transport, "could not start a request"});
  Transfer t;
  t.sink = &sink;
  t.easy = easy;
  // Starts zeroed, so an empty first byte later means libcurl wrote no detail and the general text
  // for the code is used.
  std::array<char, CURL_ERROR_SIZE> error{};
  curl_slist* headers = nullptr;
  for (const auto& [k, v] : req.headers) headers = curl_slist_append(headers, (k + ": " + v).c_str());

  curl_easy_setopt(easy, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(easy, CURLOPT_SHARE, pool_->share);
  // Keeps libcurl from using signals for time-outs, which would disturb a process with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error.data());
  // Only web addresses: an address from outside can never make the client read files or speak other protocols.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (settings_.connect_timeout.count() > 0)
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connect_timeout.count()));
  // A request's own time-out replaces the client's: with a client limit of 10 s, a request asking
  // for 30 s gets 30.
  auto whole = req.timeout ? req.timeout : settings_.request_timeout;
  if (whole) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(whole->count()));
  if (settings_.idle_keep) curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, static_cast<long>(settings_.idle_keep->count()));
  if (settings_.user_agent) curl_easy_setopt(easy, CURLOPT_USERAGENT, settings_.user_agent->c_str());
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, settings_.follow_redirects ? 1L : 0L);
  if (settings_.follow_redirects) curl_easy_setopt(easy, CURLOPT_MAXREDIRS, settings_.max_redirects);
  if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  if (req.method == "HEAD") {
    // Without this libcurl would wait for the body that a declared length promises but a HEAD
    // answer never carries.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (req.method != "GET" || req.body) {
    // Setting a body makes libcurl send POST, so other methods, for example PUT, replace the word
    // in the request line.
    if (req.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    if (req.body) {
      // The explicit size lets a body contain zero bytes. libcurl does not copy the data, so req
      // must stay alive until the transfer ends.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body->size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, req.body->data());
    }
  }
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);

  CURLcode rc = curl_easy_perform(easy);
  std::expected<ResponseHead, Failure> out;
  if (rc == CURLE_OK) {
    // No body arrived, so the sink sees the head only now and can still refuse it.
    if (!t.deliver_head()) {
      out = std::unexpected(Failure{FailureKind::stopped, "stopped by the reader", false});
    } else {
      out = t.head;
    }
  } else if (t.stopped) {
    out = std::unexpected(Failure{FailureKind::stopped, "stopped by the reader", t.body_started});
  } else {
    std::string text = error[0] ? std::string(error.data()) : std::string(curl_easy_strerror(rc));
    out = std::unexpected(Failure{kind_of(rc), std::move(text), t.body_started});
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  return out;
}

std::expected<Client::Whole, Failure> Client::fetch_blocking(const Request& req, std::size_t cap) const {
  Whole w;
  Sink sink;
  sink.on_head = [&](const ResponseHead& h) {
    w.head = h;
    // Refuses on the declared length, before any of the body is stored.
    if (h.content_length && *h.content_length > cap) {
      w.too_large = true;
      return false;
    }
    // A declared length is the size to hold: a large download is then not copied again as the buffer grows.
    if (h.content_length) w.body.reserve(*h.content_length);
    return true;
  };
  sink.on_chunk = [&](std::string_view chunk) {
    // The body never exceeds cap, so the subtraction cannot wrap, whereas adding the sizes could.
    // With cap 100 and 90 bytes held, a chunk of 10 fits and one of 11 is refused.
    if (chunk.size() > cap - w.body.size()) {
      w.too_large = true;
      return false;
    }
    w.body.append(chunk);
    return true;
  };
  auto r = send_blocking(req, sink);
  if (!r) {
    // Passing the cap is a result and not a failure: the caller gets the head, too_large set and
    // an empty body.
    if (r.error().kind == FailureKind::stopped && w.too_large) {
      w.body.clear();
      return w;
    }
    return std::unexpected(r.error());
  }
  w.head = *r;
  return w;
}

// The job owns the request and shares the sink, but keeps only a plain pointer to the client,
// which must outlive it.
rt::Awaitable<std::expected<ResponseHead, Failure>> Client::send(Request req, std::shared_ptr<Sink> sink) const {
  // The job is a named local: GCC 12 may destroy a temporary in a co_await expression twice.
  auto job = [this, req = std::move(req), sink] { return send_blocking(req, *sink); };
  co_return co_await rt::on_blocking_pool(std::move(job));
}

rt::Awaitable<std::expected<Client::Whole, Failure>> Client::fetch(Request req, std::size_t cap) const {
  auto job = [this, req = std::move(req), cap] { return fetch_blocking(req, cap); };
  co_return co_await rt::on_blocking_pool(std::move(job));
}

ClientSettings api_client_settings() {
  ClientSettings s;
  s.connect_timeout = std::chrono::seconds(15);
  s.idle_keep = std::chrono::seconds(60);
  s.follow_redirects = true;
  s.max_redirects = 10;
  return s;
}

ClientSettings descriptor_client_settings() {
  ClientSettings s;
  s.connect_timeout = std::chrono::seconds(5);
  s.request_timeout = std::chrono::seconds(10);
  s.user_agent = "Kelm-Studio/0.5.10";
  // A redirect comes back to the caller as the answer itself, with its 3xx status and headers.
  s.follow_redirects = false;
  return s;
}

// Built on first use, once: callers that arrive during the build wait for it. A client that cannot be built
// with its settings is a fatal error; there is no fallback to a client without time-outs that follows redirects.
const Client& build_api_client() {
  static const Client client(api_client_settings());
  return client;
}

const Client& build_descriptor_client() {
  static const Client client(descriptor_client_settings());
  return client;
}

}  // namespace kelm::http
