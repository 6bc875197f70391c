/*
 * Handles an added server's life in three steps: look, add and check. look_server turns typed text
 * into a bare https address, fetches the descriptor and remembers the pair; add_server accepts
 * just an id remembered that way and moves the pair into the stored list. check_server fetches
 * again later, and apply_check decides whether the record is updated, kept or blocked. The list
 * lock guards the stored records and is released before each network wait, so a record has to be
 * found again afterwards.
 */
#include "servers/server_list.h"

#include <algorithm>
#include <map>

#include "core/blocking.h"
#include "core/guarded.h"
#include "platform/buildconfig.h"
#include "platform/http.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/try.h"

// Fetching and checking a server's descriptor, looking a server up and adding it, and their commands.
namespace kelm {

using Fail = std::unexpected<std::string>;

namespace {

constexpr std::string_view kExampleAddress = "lessons.school.ac.in";

}  // namespace

// Does nothing while there is no shell. The event carries no data, so a listener has to ask for
// the list itself.
void emit_servers_changed() {
  if (Shell* s = shell()) s->emit_to("shell", "servers-changed", Json(nullptr));
}

// Turns each failure into a text that begins with a short code and a colon, such as
// "unreachable:". The address is taken by reference, so the caller has to keep it alive until the
// wait ends.
rt::Awaitable<std::expected<Descriptor, std::string>> fetch_descriptor(const url::Url& address) {
  if (!address.host) co_return Fail(std::string("bad-address: no host"));
  std::string host = address.hostname();
  http::Request req;
  // The slash that ends a bare address is trimmed, so the path does not begin with two.
  req.url = trim_slashes(address.href()) + "/.well-known/kelm-box.json";
  req.headers = {{"Accept", "application/json"}};
  const auto& client = http::build_descriptor_client();
  auto got = co_await client.fetch(std::move(req), kDescriptorCap);
  if (!got) {
    // A failure after the body has begun means the host was reached, so the message does not claim
    // otherwise.
    if (got.error().body_started) co_return Fail("unreachable: " + got.error().text);
    co_return Fail("unreachable: could not reach " + host + " (" + got.error().text + ")");
  }
  long status = got->head.status;
  // The status is judged before size and content: 302 gives "redirected", 404 gives
  // "no-descriptor", and just 200 to 299 goes on to be opened.
  if (status >= 300 && status <= 399)
    co_return Fail("redirected: " + host + " sends the descriptor elsewhere; the app asks the address you typed only");
  if (status < 200 || status > 299)
    co_return Fail("no-descriptor: " + host + " has no Kelm server descriptor (" + std::to_string(status) + ")");
  // The message spells out 64 KB while the limit is kDescriptorCap, so a change to one needs a
  // change to the other.
  if (got->too_large) co_return Fail(std::string("too-large: the descriptor is larger than 64 KB"));
  // The host passed on is the one that was asked, so the domain rules are applied to that host.
  co_return open_descriptor_document(got->body, host);
}

// These texts are the reply of the server_check command, so renaming one changes what its callers
// receive.
std::string_view outcome_text(CheckOutcome o) {
  switch (o) {
    case CheckOutcome::same:
      return "same";
    case CheckOutcome::updated:
      return "updated";
    case CheckOutcome::older:
      return "older";
    case CheckOutcome::blocked:
      return "blocked";
    case CheckOutcome::still_blocked:
      return "stillBlocked";
  }
  return "same";
}

namespace {

// The checked record's changes and the write happen under the list lock, on the blocking pool.
std::expected<CheckOutcome, std::string> apply_check(const std::string& id, const Descriptor& fresh) {
  auto& sl = server_list();
  std::lock_guard lock(sl.m);
  auto it = std::find_if(sl.list.begin(), sl.list.end(), [&](const Stored& s) { return s.id == id; });
  if (it == sl.list.end()) return Fail(std::string(kNotAdded));
  // A change of domain is an error, not an outcome: it returns before the record is touched, so
  // even the time of the last check stays as it was.
  if (fresh.domain != it->descriptor.domain)
    return Fail(std::string("off-domain: the descriptor speaks for another domain"));
  std::uint64_t now = now_seconds();
  it->checked = now;
  // The key is compared before version and content, so a descriptor under a different key cannot
  // replace the stored one, however high its version. White space around a key does not count as a
  // difference.
  bool same_key = trim_white_space(fresh.key) == trim_white_space(it->key);
  CheckOutcome outcome;
  // The first different key blocks the server. The new key is kept beside the old one, while the
  // trusted key and descriptor stay as they were.
  if (!same_key && !it->blocked) {
    it->blocked = Blocked{fresh.key, key_fingerprint(fresh.key), now};
    outcome = CheckOutcome::blocked;
  } else if (!same_key) {
    // On a server already blocked, the newest offered key and its fingerprint replace the earlier
    // ones; the time recorded when the block began stays.
    it->blocked->key = fresh.key;
    it->blocked->fingerprint = key_fingerprint(fresh.key);
    outcome = CheckOutcome::still_blocked;
  } else if (it->blocked) {
    // Seeing the old key again does not lift a block.
    outcome = CheckOutcome::still_blocked;
  } else if (fresh.version < it->descriptor.version) {
    // With version 5 stored, a fetched version 4 is reported as older and not taken over. An equal
    // version with different content goes on to the update below.
    outcome = CheckOutcome::older;
  } else if (descriptor_equal(fresh, it->descriptor)) {
    outcome = CheckOutcome::same;
  } else {
    it->descriptor = fresh;
    outcome = CheckOutcome::updated;
  }
  // The store is written for each outcome, even "same", because the time of the check has changed.
  TRY(write_servers_store());
  return outcome;
}

struct Looked {
  std::string address;
  Descriptor descriptor;
};
// The servers looked up in this run and not yet added, by id.
Guarded<std::map<std::string, Looked>>& looked_servers() {
  // A function-local static is created on first use, and its initialisation is thread-safe.
  static Guarded<std::map<std::string, Looked>> looked;
  return looked;
}

bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// Decodes UTF-8 by hand and trusts the lead byte for the length, so the text must already be
// valid. Bytes C2 85 give 2, then (2 << 6) | 5 = 0x85, which is_control reports.
bool has_space_or_control(std::string_view s) {
  auto cps = s;
  for (std::size_t i = 0; i < cps.size();) {
    auto b0 = static_cast<unsigned char>(cps[i]);
    std::size_t n = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < n && i + k < cps.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(cps[i + k]) & 0x3F);
    if (is_white_space(cp) || is_control(cp)) return true;
    i += n;
  }
  return false;
}

}  // namespace

// The id is taken by value so that it outlives the suspensions. The lock covers just the copying
// of the address.
rt::Awaitable<std::expected<CheckOutcome, std::string>> check_server(std::string id) {
  if (!read_servers_switch()) co_return Fail(std::string(kServersOff));
  std::string address;
  {
    auto& sl = server_list();
    std::lock_guard lock(sl.m);
    auto it = std::find_if(sl.list.begin(), sl.list.end(), [&](const Stored& s) { return s.id == id; });
    if (it == sl.list.end()) co_return Fail(std::string(kNotAdded));
    address = it->address;
  }
  auto parsed = CO_TRY(url::parse(address));
  auto fresh_or_error = co_await fetch_descriptor(parsed);
  auto fresh = CO_TRY(std::move(fresh_or_error));
  // Jobs are named locals: GCC 12 may destroy a temporary in a co_await expression twice.
  std::function<std::expected<CheckOutcome, std::string>()> job = [id, d = std::move(fresh)] {
    return apply_check(id, d);
  };
  co_return co_await run_blocking<CheckOutcome>(std::move(job), "check_server");
}

rt::Awaitable<std::expected<OrderedJson, std::string>> look_server(std::string typed) {
  if (!read_servers_switch()) co_return Fail(std::string(kServersOff));
  // Invalid UTF-8 is left untrimmed and refused by the next test. The view points into typed,
  // which lives in the coroutine's frame.
  std::string_view text = is_valid_utf8(typed) ? trim_white_space(typed) : std::string_view(typed);
  // The order matters: has_space_or_control may run only after the validity test. The limit of 300
  // counts bytes after trimming.
  if (text.empty() || text.size() > 300 || !is_valid_utf8(text) || has_space_or_control(text))
    co_return Fail("bad-address: type the server's address, for example " + std::string(kExampleAddress));
  std::string with_scheme(text);
  if (with_scheme.find("://") == std::string::npos) with_scheme = "https://" + with_scheme;
  auto u = url::parse(with_scheme);
  if (!u) co_return Fail(std::string("bad-address: not an address"));
  if (!u->host || !u->host->is_domain())
    co_return Fail(std::string("bad-address: an IP address is not a server's name"));
  if (u->has_credentials()) co_return Fail(std::string("bad-address: an address with a name or password in it"));
  std::string host = u->hostname();
  if (!registrable_domain(host))
    co_return Fail("unknown-domain: the app cannot tell the registrable domain of " + host);
  if (u->scheme != "https") co_return Fail(std::string("bad-address: only https addresses"));
  // Rebuilding from scheme, host and port drops path, query and fragment: ":8443/courses?x=1"
  // after the host leaves just ":8443".
  std::string base = u->scheme + "://" + host + (u->port ? ":" + std::to_string(*u->port) : "");
  auto address = CO_TRY(url::parse(base));
  auto d_or_error = co_await fetch_descriptor(address);
  auto d = CO_TRY(std::move(d_or_error));
  for (std::string_view builtin : {build::kPlatformDomain, build::kDevDomain})
    if (d.domain == builtin) co_return Fail("built-in: " + d.domain + " is built into the app");
  // The id comes from the descriptor's domain, not from the typed host, so two hosts that state
  // the same domain lead to one entry.
  std::string id = server_id_for_domain(d.domain);
  std::uint64_t now = now_seconds();
  Stored record{id, trim_slashes(address.href()), d, d.key, now, now, std::nullopt};
  OrderedJson view = server_view(record);
  {
    auto& sl = server_list();
    std::lock_guard lock(sl.m);
    // If the server is already added under another key, the view shows it as blocked. The stored
    // record is not changed by a look.
    for (const auto& s : sl.list)
      if (s.id == id && trim_white_space(s.key) != trim_white_space(d.key)) {
        view["blocked"] = Blocked{d.key, key_fingerprint(d.key), now};
      }
  }
  {
  // Runs last because it moves d away. Looking again replaces the earlier entry for the same id.
  looked_servers().with([&](auto& looked) { looked.insert_or_assign(id, Looked{record.address, std::move(d)}); });
  }
  co_return view;
}

std::expected<std::string, std::string> add_server(const std::string& id) {
  if (!read_servers_switch()) return Fail(std::string(kServersOff));
  // The entry is taken out at once, so it can be used for one attempt: if a later test refuses it,
  // the server has to be looked up again.
  auto taken = looked_servers().with([&](auto& looked) -> std::optional<Looked> {
    auto it = looked.find(id);
    if (it == looked.end()) return std::nullopt;
    Looked out = std::move(it->second);
    looked.erase(it);
    return out;
  });
  if (!taken) return Fail(std::string("not-looked: look the server up first"));
  Looked kept = std::move(*taken);
  std::string box_id = server_id_for_domain(kept.descriptor.domain);
  {
    auto& sl = server_list();
    std::lock_guard lock(sl.m);
    std::uint64_t now = now_seconds();
    const std::string domain = kept.descriptor.domain;
    for (std::string_view builtin : {build::kPlatformDomain, build::kDevDomain})
      if (domain == builtin) return Fail("built-in: " + domain + " is built into the app");
    for (const auto& s : sl.list)
      if (s.id == box_id) return Fail("already-added: " + domain + " is already on this computer; remove it first");
    if (sl.list.size() >= kMaxServers) return Fail(std::string("too-many: twenty servers at most"));
    // Key and domain are copied out first because the next line moves the descriptor.
    std::string key = kept.descriptor.key;
    sl.list.push_back(Stored{box_id, kept.address, std::move(kept.descriptor), std::move(key), now, now, std::nullopt});
    TRY(write_servers_store());
  }
  // Sent after the block has released the list lock, so a listener that reads the list does not
  // have to wait for it.
  emit_servers_changed();
  return box_id;
}

// Afterwards add_server answers "not-looked" until a new look succeeds.
void forget_looked_servers() {
  looked_servers().with([](auto& looked) { looked.clear(); });
}

void register_server_list_commands(Commands& c) {
  using namespace cmd;
  using S = std::string;
  c.task("server_look", reads(arg<S>("address")), [](S& address) -> rt::Awaitable<Result<OrderedJson>> {
    auto view = co_await look_server(std::move(address));
    co_return view;
  });
  c.blocking("server_add", reads(arg<S>("id")), [](const S& id) { return add_server(id); });
  c.task("server_check", reads(arg<S>("id")), [](const S& id) -> rt::Awaitable<Result<std::string>> {
    if (!read_servers_switch()) co_return fail(kServersOff);
    auto outcome_or_error = co_await check_server(id);
    auto outcome = CO_TRY(std::move(outcome_or_error));
    // These two outcomes change what environment_list returns: new content, or a server dropped
    // from it. The others leave it as it was, so no event is sent.
    if (outcome == CheckOutcome::updated || outcome == CheckOutcome::blocked) emit_servers_changed();
    co_return std::string(outcome_text(outcome));
  });
}

}  // namespace kelm
