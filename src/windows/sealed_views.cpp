/*
 * Opens outside systems as child views of a window and decides where each one may navigate. An
 * opening checks the id and address, asks for the person's name, then shows the view already
 * carrying the environment-and-id label or creates one from a spec. The spec carries the
 * navigation guard, the address reporter and the name of the view's data store. Removing stores
 * runs separately on blocking-pool threads and the main thread. The two sides share a locked
 * counter, which must be read before the stores are listed so that stores made again meanwhile are
 * spared.
 */
#include "windows/sealed_views.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "core/guarded.h"
#include "core/studio.h"
#include "core/watchdog.h"
#include "platform/buildconfig.h"
#include "platform/crypto.h"
#include "platform/paths.h"
#include "platform/try.h"
#include "servers/descriptor.h"
#include "servers/server_list.h"
#include "windows/child_views.h"
#include "windows/panel_windows.h"

namespace kelm {

namespace {

// The page only ever runs these fixed scripts; the caller's action text selects one and is never
// evaluated itself.
constexpr const char* kNavScripts[][2] = {
    {"back", "if (history.length > 1) history.back()"},
    {"forward", "history.forward()"},
    {"reload", "location.reload()"},
};

// Compares the whole name, case included, and gives null for an unknown action, so callers must
// test the result before using it.
const char* nav_script(std::string_view action) {
  for (auto& [name, script] : kNavScripts)
    if (action == name) return script;
  return nullptr;
}

// Changes the bytes A to Z only, whatever the locale; all other bytes pass through unchanged.
std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

void open_outside(const std::string& address) {
  if (Shell* sh = shell()) sh->open_external(address);
}

// When each store was last made for a view, by a process-wide count: a removal that began before a store was
// made again leaves it alone.
struct StoresMade {
  // Holds the latest count for each store name; making a store again overwrites the older count.
  std::map<std::string, std::uint64_t> made_at;
  // Incremented before use, so the first store made gets 1 and a removal that read 0 spares every
  // store noted after it.
  std::uint64_t clock = 0;
};
Guarded<StoresMade> stores_made;

// Advances the clock and stores its value under one lock, so no two notes share a count.
void note_store_made(const std::string& store) {
  stores_made.with([&](StoresMade& s) { s.made_at[store] = ++s.clock; });
}

std::uint64_t store_clock_now() {
  return stores_made.with([](const StoresMade& s) { return s.clock; });
}

// Strictly greater: if a removal read 3, a store noted at 3 may go, while one noted next gets 4
// and stays. A store never noted in this process counts as not made since.
bool store_made_since(const std::string& store, std::uint64_t since) {
  return stores_made.with([&](const StoresMade& s) {
    auto it = s.made_at.find(store);
    return it != s.made_at.end() && it->second > since;
  });
}

// Environment "a" and id "wiki" give "sealed-a-wiki". The same id in another environment has
// another label, so a view is found only while its own environment is current.
std::string sealed_label(const Environment& env, std::string_view id) {
  return "sealed-" + env.id + "-" + std::string(id);
}

// Nothing here means no domain limit: the guard and the opening check then skip their domain test.
std::optional<std::string> env_domain(const Environment& env) {
  if (env.box) return env.box->domain;
  return std::nullopt;
}

}  // namespace

// The empty test must come first, because front() and back() are undefined on an empty view.
bool is_sealed_id(std::string_view id) {
  if (id.empty() || id.size() > 40 || id.front() == '-' || id.back() == '-') return false;
  if (id.find("--") != std::string_view::npos) return false;
  return std::all_of(id.begin(), id.end(),
                     [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-'; });
}

bool is_plain_web_url(const url::Url& u) {
  return (u.scheme == "http" || u.scheme == "https") && u.host && !u.hostname().empty() && u.username.empty() &&
         u.password.empty();
}

// The dot put before the suffix makes this match whole host labels; a longer name that merely ends
// in the same letters does not match.
bool is_builtin_sealed_host(const url::Url& u) {
  if (!u.host) return false;
  std::string host = lower_ascii(u.hostname());
  return host == kBuiltinSealedHost || host.ends_with("." + std::string(kBuiltinSealedHost));
}

// Two hashes: the first 8 bytes of the environment-and-user hash become 16 hex digits, which are
// hashed again with the environment and id. Changing the format of either string gives every
// system a new store name, so existing sign-ins would no longer be found.
std::array<std::uint8_t, 16> sealed_data_store_id(std::string_view env, std::string_view user, std::string_view id) {
  auto a = crypto::sha256("sealed:" + std::string(env) + ":" + std::string(user));
  std::string z = crypto::hex_lower(a.data(), 8);
  auto b = crypto::sha256("sealed:" + std::string(env) + ":" + z + ":" + std::string(id));
  std::array<std::uint8_t, 16> out{};
  std::copy_n(b.begin(), 16, out.begin());
  return out;
}

// The order matters: the built-in host is refused before the domain test, so it leaves the view
// even when the domain would cover it. An address that does not parse is refused with nothing to
// follow.
NavVerdict sealed_navigation_guard(const std::optional<std::string>& domain, std::string_view address) {
  auto parsed = url::parse(address);
  if (!parsed) return {false, {}};
  std::string href = parsed->href();
  bool plain = is_plain_web_url(*parsed);
  // Only plain web addresses go to the system opener: it would also run file:, mailto: or custom handlers.
  auto outside = [&]() -> NavVerdict {
    if (!plain) return {false, {}};
    // The address is captured by value because the action is returned and runs after this
    // function's locals are gone.
    return {false, [href] { open_outside(href); }};
  };
  if (is_builtin_sealed_host(*parsed)) return outside();
  if (domain && (!parsed->host || !host_within_domain(parsed->hostname(), *domain))) return outside();
  // Reached by addresses the domain test let through, or any others when there is no domain, such
  // as a web address with a password in it.
  if (!plain) return {false, {}};
  return {true, {}};
}

// The last address sits behind a shared pointer so that copies of the returned function compare
// against the same value. Addresses that are not plain web ones are skipped without changing it.
std::function<void(const std::string&)> sealed_address_reporter(std::string id) {
  // Main thread only, like the load it follows.
  auto last = std::make_shared<std::optional<std::string>>();
  return [id = std::move(id), last](const std::string& address) {
    auto parsed = url::parse(address);
    if (!parsed || !is_plain_web_url(*parsed)) return;
    std::string href = parsed->href();
    if (*last == href) return;
    *last = href;
    if (Shell* sh = shell()) sh->emit_to("shell", "sealed-at", Json::array({id, href}));
  };
}

// Allows the page's own host and hosts below it; any other plain web address is refused and handed
// to the system opener through the verdict's action.
NavVerdict panel_page_navigation_guard(std::string_view page_host, std::string_view address) {
  auto parsed = url::parse(address);
  if (!parsed || !is_plain_web_url(*parsed)) return {false, {}};
  std::string host = parsed->hostname();
  if (host == page_host || host.ends_with("." + std::string(page_host))) return {true, {}};
  std::string href = parsed->href();
  return {false, [href] { open_outside(href); }};
}

// Returns a bare bool, so unlike the other guards it has no action to hand back and opens the
// outside address itself before refusing.
bool panel_app_navigation_guard(std::string_view address) {
  auto parsed = url::parse(address);
  if (!parsed) return false;
  const std::string& s = parsed->scheme;
  // The app's own scheme is the only place this shell serves the front end; the invoke channel has no address.
  if (s == "ipc" || s == "data" || s == "blob" || s == "about" || s == build::kAppScheme) return true;
  if (s == "http" || s == "https") {
    if (is_plain_web_url(*parsed)) open_outside(parsed->href());
    return false;
  }
  return false;
}

void refuse_new_window(std::string_view address) {
  auto parsed = url::parse(address);
  if (parsed && is_plain_web_url(*parsed)) open_outside(parsed->href());
}

// Leaves the window and rectangle for the caller to fill in. The guard keeps its own copy of the
// domain, so a later environment change does not alter an existing view's limit.
ChildViewSpec panel_webview_attributes(const SealedViewInputs& in) {
  ChildViewSpec spec;
  spec.label = in.label;
  spec.url = in.start.href();
  auto guard = [domain = in.domain](const std::string& uri) { return sealed_navigation_guard(domain, uri); };
  spec.guard = guard;
  if (in.report) spec.on_committed = sealed_address_reporter(in.id);
  spec.new_window = [](const std::string& uri) { refuse_new_window(uri); };
  spec.refuse_downloads = true;
  spec.take_focus = true;
  if (in.shared) {
    // A shared computer's view names no store, so there is nothing to note for the removal.
    spec.ephemeral = true;
  } else {
    auto id = sealed_data_store_id(in.env, in.user, in.id);
    spec.store = std::string(kSealedStores) + "/" + crypto::hex_lower(id.data(), id.size());
    // Noted while the spec is built, before the view exists, so a removal already under way sees
    // the new count and leaves the store alone.
    note_store_made(spec.store);
  }
  return spec;
}

// The prefix "own-" also covers the "own-sealed-" windows. Results are ignored so that one failed
// request does not keep the other windows from being asked.
void close_panels_and_sealed_views(Shell& sh, const std::string& window) {
  for (const auto& label : sh.window_labels())
    if (label.starts_with("own-")) (void)sh.request_close_window(label);
  close_sealed_webviews(sh, window);
}

void close_sealed_panel_windows(Shell& sh) {
  for (const auto& label : sh.window_labels())
    if (label.starts_with("own-sealed-")) (void)sh.request_close_window(label);
}

// Each wait for the main thread (up to 5 s) holds a blocking-pool thread, never a runtime worker.
rt::Awaitable<void> remove_data_stores() {
  Shell* sh = shell();
  if (!sh) co_return;
  // Must be read before the listing: a store made again between the two steps then has a higher
  // count and is spared.
  std::uint64_t started = store_clock_now();
  std::vector<std::string> stores;
  auto list = [&] {
    return sh->post_and_wait([&] { stores = sh->data_stores(std::string(kSealedStores)); }, std::chrono::seconds(5));
  };
  // Without a list there is nothing to work from, so the removal ends here and no store is
  // touched.
  if (!co_await rt::on_blocking_pool(list)) co_return;
  for (const auto& store : stores) {
    // Up to 20 tries with 500 ms after each failure, so 10 s of pauses per store besides the
    // waits. A store that still fails is passed over and the next one is tried.
    for (int attempt = 0; attempt < 20; ++attempt) {
      bool removed = false;
      auto remove = [&] {
        return sh->post_and_wait(
            [&] {
              // Checked on the main thread, where views are made: a store made again since the removal began is
              // someone's new store now.
              if (store_made_since(store, started)) {
                // Reported as removed, though the store stays, to end the retries for it.
                removed = true;
                return;
              }
              removed = sh->remove_data_store(store).has_value();
            },
            std::chrono::seconds(5));
      };
      bool ran = co_await rt::on_blocking_pool(remove);
      if (ran && removed) break;
      co_await rt::sleep_for(std::chrono::milliseconds(500));
    }
  }
}

void spawn_data_store_removal() {
  rt::spawn([]() -> rt::Awaitable<void> { return remove_data_stores(); });
}

// Closing comes first because the views use the stores about to be removed. With no window given
// nothing is closed, but the removals still start.
void reset_sealed_profiles(const std::optional<std::string>& window) {
  if (window)
    if (Shell* sh = shell()) close_panels_and_sealed_views(*sh, *window);
  spawn_data_store_removal();
  if (auto data = paths::app_data_dir()) start_profile_folder_removal(*data / "sealed-profiles");
}

namespace {

// The id and address are taken by value so they live in the coroutine across its wait; the studio,
// call and user references must outlive it.
rt::Awaitable<Result<void>> sealed_open(Studio& studio, const Call& call, const SealedUser& user, std::string id,
                                        std::string address) {
  std::string window = call.window.empty() ? "studio" : call.window;
  if (!is_sealed_id(id)) co_return fail("not a system");
  auto parsed = url::parse(address);
  if (!parsed) co_return fail("not an address");
  if (!is_plain_web_url(*parsed)) co_return fail("only web addresses (http or https) open in a sealed pane");
  if (is_builtin_sealed_host(*parsed)) co_return fail("this address opens in the browser only, never in a sealed pane");
  // Taken once, before the wait, so the domain, label and store all belong to the same environment
  // even if the current one changes meanwhile.
  Environment env = current_environment(studio);
  auto domain = env_domain(env);
  if (domain && (!parsed->host || !host_within_domain(parsed->hostname(), *domain)))
    co_return fail("off-domain: " + parsed->hostname() + " is outside this server's domain " + *domain);
  // Asked only after the address has passed its checks; an error is returned to the caller
  // unchanged.
  auto name_or_error = co_await user(call, env.id);
  auto name = CO_TRY(std::move(name_or_error));
  Shell* sh = shell();
  if (!sh) co_return fail(kWindowMissing);
  std::string label = sealed_label(env, id);
  Rect rect = studio.content_rect.get();
  for (const auto& other : sh->window_view_labels(window))
    if (is_child_label(other) && other != label) (void)sh->hide_view(other);
  auto here = sh->window_view_labels(window);
  if (std::find(here.begin(), here.end(), label) != here.end()) {
    // An open view is shown and focused as it stands; the address given is checked above but not
    // loaded into it.
    CO_TRY(show_child_webview(*sh, label));
    (void)sh->focus_view(label);
  } else {
    bool shared = studio.settings.with([](const Settings& s) { return s.shared_on(); });
    ChildViewSpec spec = panel_webview_attributes({label, id, env.id, name, *parsed, shared, domain, /*report=*/true});
    spec.window = window;
    spec.rect = rect;
    CO_TRY(sh->create_child_view(spec));
    apply_webview_frame(*sh, studio, label, rect);
  }
  mark_shown_webviews(studio, {label});
  // An early return from either branch above leaves the active entry as it was.
  studio.active.set(std::nullopt);
  co_return Result<void>{};
}

// Searches only the calling window's views, so a command cannot reach a view of the same label in
// another window.
std::optional<std::string> first_view_of(Shell& sh, const std::string& window, const std::string& label) {
  for (const auto& l : sh.window_view_labels(window))
    if (l == label) return l;
  return std::nullopt;
}

}  // namespace

void register_sealed_commands(Commands& c, SealedUser user) {
  using namespace cmd;
  using S = std::string;
  // Shared ownership lets copies of the command's handler use one function object.
  auto shared_user = std::make_shared<const SealedUser>(std::move(user));
  c.task("sealed_open", reads(shared<Studio>("studio"), caller, arg<S>("id"), arg<S>("url")),
         [shared_user](Studio& studio, const Call& call, const S& id, const S& address) -> rt::Awaitable<Result<void>> {
           auto work = sealed_open(studio, call, *shared_user, id, address);
           co_return co_await std::move(work);
         });
  c.quick("sealed_nav", reads(shared<Studio>("studio"), caller, arg<S>("id"), arg<S>("action")),
          [](Studio& studio, const Call& call, const S& id, const S& action) -> Result<void> {
            if (!is_sealed_id(id)) return fail("not a system");
            Shell* sh = shell();
            std::string label = sealed_label(current_environment(studio), id);
            std::string window = call.window.empty() ? "studio" : call.window;
            if (!sh || !first_view_of(*sh, window, label)) return fail("not open");
            const char* script = nav_script(action);
            // Tested after the view lookup, so an unknown action on a closed view answers "not
            // open".
            if (!script) return fail(kUnknownAction);
            return sh->eval(label, script);
          });
  // Closing a view that is not open succeeds, so repeating the command is harmless; only a
  // malformed id fails.
  c.quick("sealed_close", reads(shared<Studio>("studio"), caller, arg<S>("id")),
          [](Studio& studio, const Call& call, const S& id) -> Result<void> {
            if (!is_sealed_id(id)) return fail("not a system");
            Shell* sh = shell();
            std::string label = sealed_label(current_environment(studio), id);
            std::string window = call.window.empty() ? "studio" : call.window;
            if (sh && first_view_of(*sh, window, label)) (void)sh->close_view(label);
            return {};
          });
}

}  // namespace kelm
