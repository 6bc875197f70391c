/*
 * Opens a Library tool in its own child view and supplies what the view needs: address, web store,
 * injected scripts and bridge. open_library_package drives the flow under `open_lock`: it settles
 * who is signed in, fetches the listing, refuses a version older than one run here, then takes the
 * package from an open view's record, the cache or a download, in that order. Bytes from disk or
 * network pass verify_package before the package is recorded in `packages.windows`. Requests from
 * the views come back through tool_scheme_handler, which finds its state through states().
 */
#include "library/open_package.h"

#include <cmath>
#include <cstdio>

#include "core/files.h"
#include "library/tool_bridge.h"
#include "platform/crypto.h"
#include "platform/http.h"
#include "platform/url.h"
#include "servers/server_list.h"
#include "windows/child_views.h"
#include "windows/site_language.h"
#include "platform/try.h"

namespace kelm {

const std::string_view kLockdownScript = R"js((() => {
  const lock = (o, k, v) => {
    try { Object.defineProperty(o, k, { value: v, writable: false, configurable: false }); } catch (e) {}
  };
  lock(window, 'open', () => null);
  for (const k of ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel', 'RTCSessionDescription',
    'RTCIceCandidate']) lock(window, k, undefined);
  lock(Navigator.prototype, 'sendBeacon', () => false);
  const md = navigator.mediaDevices;
  if (md) {
    const no = () => Promise.reject(new DOMException('Not allowed in a Library tool', 'NotAllowedError'));
    lock(md, 'getUserMedia', no);
    lock(md, 'getDisplayMedia', no);
  }
})();
)js";

// Reports app-level keys pressed inside the tool by posting to /<first path segment>/__bridge/key,
// the segment being the tool id in tool_view_address. Ctrl-K or Cmd-K is reported even from a text
// field. Alt-Left yields to a focused field and, like Cmd-[, to a page that already handled the
// key; both are sent as 'alt-left'. Escape is the most cautious: it is kept back while the target
// is a field or inside a dialog, or while a dialog is showing, so the tool can use it to close its
// own.
const std::string_view kKeyForwardScript = R"js((() => {
  const seg = location.pathname.split('/')[1] || '';
  const report = (key) => {
    fetch('/' + seg + '/__bridge/key', {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ key }),
    }).catch(() => {});
  };
  const editable = (el) => !!el && (el.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(el.tagName));
  const shown = (el) => !!(el.offsetWidth || el.offsetHeight || el.getClientRects().length);
  const modal = 'input,textarea,select,[contenteditable],dialog,[role=dialog],[role=alertdialog],[aria-modal=true],.ask';
  window.addEventListener('keydown', (e) => {
    const cmd = e.metaKey || e.ctrlKey;
    if (cmd && !e.altKey && !e.shiftKey && (e.key === 'k' || e.key === 'K' || e.code === 'KeyK')) {
      e.preventDefault();
      return report('ctrl-k');
    }
    const altLeft = e.altKey && !e.ctrlKey && !e.metaKey && !e.shiftKey && e.key === 'ArrowLeft';
    const cmdBracket = e.metaKey && !e.ctrlKey && !e.altKey && !e.shiftKey && e.key === '[';
    if (altLeft || cmdBracket) {
      if (e.defaultPrevented || (altLeft && editable(document.activeElement))) return;
      e.preventDefault();
      return report('alt-left');
    }
    if (e.key !== 'Escape' || e.ctrlKey || e.metaKey || e.altKey || e.shiftKey || e.defaultPrevented) return;
    const t = e.target instanceof Element ? e.target : null;
    if (t && (editable(t) || t.closest(modal))) return;
    if (document.querySelector('dialog[open]')) return;
    for (const el of document.querySelectorAll('[role=dialog],[role=alertdialog],.ask')) if (shown(el)) return;
    report('esc');
  });
})();
)js";

namespace {

// Ties the person file to the sign-in that wrote it: a digest of the environment and its refresh token. A name
// left by another person's sign-in on this computer is then never taken for the one signed in now.
std::optional<std::string> sign_in_binding(Auth& auth, const std::string& env_id) {
  auto refresh = read_refresh_token(auth, env_id);
  // With no refresh token there is nothing to bind to; stored_person then finds no match and
  // returns nothing.
  if (!refresh) return std::nullopt;
  auto d = crypto::sha256(env_id + ":" + *refresh);
  return crypto::hex_lower(d.data(), d.size());
}

// Asks the service for the current user and remembers the name. The stored name is a fallback for
// failures other than being signed out, which lets a tool open while the service cannot be
// reached. File and token work goes to the blocking pool.
rt::Awaitable<Result<std::string>> resolve_person(Auth& auth, const Environment& env) {
  auto user = co_await current_user(auth, env);
  std::string env_id = env.id;
  if (user) {
    auto keep = [&auth, env_id, name = *user] { remember_person(auth, env_id, name); };
    co_await rt::on_blocking_pool(keep);
    co_return *user;
  }
  // Checked before the fallback: a definite signed-out answer must not be overridden by a name
  // left on disk.
  if (user.error() == kSignedOut) co_return fail(kSignedOut);
  auto read = [&auth, env_id] { return stored_person(auth, env_id); };
  auto person = co_await rt::on_blocking_pool(read);
  if (!person) co_return fail(kSignedOut);
  co_return *person;
}

rt::Awaitable<Result<std::string>> download_package(const Environment& env, const PkgRef& ref) {
  auto address = url::parse(ref.url);
  if (!address) co_return fail(kAddressNotUsable);
  auto hosts = tool_hosts_set(env);
  // Checked before any request is made: the address comes from the listing, and only https
  // addresses on a host from tool_hosts_set are fetched.
  if (address->scheme != "https" || !address->host || !hosts.count(address->hostname()))
    co_return fail(kNotFromPlatform);
  http::Request req{
      .method = "GET", .url = address->href(), .headers = {}, .body = {}, .timeout = std::chrono::seconds(60)};
  auto answer = co_await http::build_api_client().fetch(std::move(req), kPackageLimit);
  if (!answer) co_return fail(kPackageOffline);
  long status = answer->head.status;
  if (status < 200 || status > 299) co_return fail("the package could not be fetched (" + std::to_string(status) + ")");
  if (answer->too_large) co_return fail(kPackageTooLarge);
  co_return std::move(answer->body);
}

}  // namespace

void remember_person(Auth& auth, const std::string& env_id, const std::string& name) {
  auto dir = library_dir(env_id);
  if (!dir) return;
  write_library_file(*dir / "person", name);
  if (auto b = sign_in_binding(auth, env_id))
    write_library_file(*dir / "person.sign-in", *b);
  else
    (void)remove_file_if_there(*dir / "person.sign-in");
}

std::optional<std::string> stored_person(Auth& auth, const std::string& env_id) {
  auto dir = library_dir(env_id);
  if (!dir) return std::nullopt;
  auto name = read_whole_file(*dir / "person");
  auto bound = read_whole_file(*dir / "person.sign-in");
  auto now = sign_in_binding(auth, env_id);
  // The name counts only if both files exist and the digest matches the present token. After the
  // refresh token changes, the name is refused until remember_person writes the pair again.
  if (!name || name->empty() || !bound || !now || *bound != *now) return std::nullopt;
  return name;
}

// The id becomes part of a view label, a cache file name and the first segment of the tool's
// address, hence the narrow alphabet without dots or slashes.
bool is_tool_id(std::string_view id) {
  if (id.empty() || id.size() > 40 || id.front() == '-' || id.back() == '-') return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  // Keeps the label markers "-pkg-" and "-try-" out of ids. The search is for a plain substring,
  // so "entry-log" is refused as well, because it contains "try-".
  return id.find("--") == std::string_view::npos && id.find("pkg-") == std::string_view::npos &&
         id.find("try-") == std::string_view::npos;
}

// Environment "prod" and tool "notes" give "tool-prod-pkg-notes", or "tool-prod-try-notes" for a
// trial, so both can be open side by side. is_package_label recognises this form; change the two
// together.
std::string package_label(std::string_view env_id, std::string_view id, bool trial) {
  return "tool-" + std::string(env_id) + (trial ? "-try-" : "-pkg-") + std::string(id);
}

// Unknown values are dropped rather than reported: a language outside the four falls back to the
// site's, while an unknown theme or an out-of-range scale stays unset and is left out of the
// address.
ToolLook tool_look(const std::optional<std::string>& lang, const std::optional<std::string>& theme,
                   const std::optional<Json>& scale, const std::string& site_language) {
  ToolLook look;
  look.language = lang && (*lang == "en" || *lang == "hi" || *lang == "ta" || *lang == "te") ? *lang : site_language;
  if (theme && (*theme == "hc" || *theme == "dim" || *theme == "hcd" || *theme == "dark" || *theme == "light"))
    look.theme = *theme;
  if (scale && scale->is_number()) {
    double s = scale->get<double>();
    if (s >= 0.8 && s <= 2.0) {
      char buf[16];
      // Two decimals give equal scales one spelling, 1.5 and 1.501 both becoming "1.50". With the
      // range limited to 0.8 to 2.0 the text is four characters, well within the buffer.
      std::snprintf(buf, sizeof buf, "%.2f", s);
      look.scale = buf;
    }
  }
  return look;
}

std::string tool_view_address(std::string_view id, const ToolLook& look, bool shared, bool keeps, bool trial) {
  url::FormPairs pairs;
  if (!look.language.empty()) pairs.emplace_back("lang", look.language);
  if (shared) pairs.emplace_back("shared", "1");
  if (!keeps) pairs.emplace_back("keep", "0");
  if (trial) pairs.emplace_back("trial", "1");
  if (look.theme) pairs.emplace_back("theme", *look.theme);
  if (look.scale) pairs.emplace_back("scale", *look.scale);
  std::string address = "kelmtool://localhost/" + std::string(id) + "/index.html";
  if (!pairs.empty()) address += "?" + url::form_urlencoded_serialize(pairs);
  return address;
}

// The same environment, person and tool give the same 32 hex digits each time, which is how a tool
// finds its stored data again; changing any part of the recipe would point it at a new, empty
// store. The person enters only as the first 8 bytes of a digest, so the name does not show in the
// folder name.
std::string tool_store_id(std::string_view env_id, std::string_view person, std::string_view id) {
  auto first = crypto::sha256(std::string(env_id) + ":" + std::string(person));
  std::string h = crypto::hex_lower(first.data(), 8);
  auto second = crypto::sha256("kelmtool:" + std::string(env_id) + ":" + h + ":" + std::string(id));
  return crypto::hex_lower(second.data(), 16);
}

bool package_nav_allowed(std::string_view address, std::string_view id) {
  if (address == "about:blank") return true;
  auto u = url::parse(address);
  if (!u || u->scheme != "kelmtool" || !u->host || u->hostname() != "localhost" || !u->username.empty()) return false;
  // The closing slash matters: without it, tool "notes" could also navigate to
  // "/notes-2/index.html".
  return u->pathname().starts_with("/" + std::string(id) + "/");
}

// The version goes into a cache file name, so path separators and the names "." and ".." are
// refused. The last test also demands three numeric parts, which makes the version comparable once
// recorded; "+1.2.3" parses but fails here on its plus sign.
bool is_usable_version(std::string_view v) {
  if (v.empty() || v.size() > 200 || v == "." || v == "..") return false;
  for (char c : v)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
  return parse_tool_version(v).has_value();
}

rt::Awaitable<Result<void>> open_library_package(Studio& studio, Auth& auth, Packages& packages, OpenRequest req) {
  const std::string& id = req.id;
  if (!is_tool_id(id)) co_return fail(kNotALibraryTool);
  // Held until the coroutine ends, so openings run one at a time and two requests for the same
  // tool cannot both download it or create its view.
  auto held = co_await packages.open_lock.lock();
  Environment env = current_environment(studio);
  std::string label = package_label(env.id, id, req.trial);
  auto person_or_error = co_await resolve_person(auth, env);
  auto person = CO_TRY(std::move(person_or_error));
  auto listing_or_error = co_await fetch_library_listing(env, auth, id);
  auto listing = CO_TRY(std::move(listing_or_error));
  if (std::holds_alternative<NotListed>(listing)) {
    // A delisted tool loses its open views too, trial and ordinary alike, since the match is by
    // tool id.
    close_package_windows(shell(), packages, id);
    co_return fail(kNoLongerListed);
  }
  PkgRef ref = std::get<PkgRef>(listing);
  auto is_older = [&] { return listing_is_older(env.id, id, ref.version); };
  // Comes before the reuse check, so an older listing is refused even while a view of that version
  // is open.
  if (co_await rt::on_blocking_pool(is_older)) co_return fail(kLibOlder);
  ToolLook look = tool_look(req.lang, req.theme, req.scale, site_language());
  // A match means the package was verified when its record was made, so loading, checking and
  // recording the version are skipped.
  std::optional<PackageWindow> previous = reusable_window(packages, label, ref.version);
  if (!previous) {
    if (!is_usable_version(ref.version)) co_return fail(kVersionNotUsable);
    auto dir = library_dir(env.id);
    std::string file_name = id + "-" + ref.version + ".kelmtool";
    auto from_cache = [&]() -> std::shared_ptr<const ToolPackage> {
      if (!dir) return nullptr;
      auto bytes = read_whole_file(*dir / file_name);
      if (!bytes) return nullptr;
      // Cached bytes are verified on every read, because the cache is written plainly and may hold
      // a torn file. A failure here is not an error; it only leads to a fresh download.
      auto pkg = verify_package(id, ref.version, ref, *bytes);
      return pkg ? *pkg : nullptr;
    };
    std::shared_ptr<const ToolPackage> pkg = co_await rt::on_blocking_pool(from_cache);
    if (!pkg) {
      auto bytes_or_error = co_await download_package(env, ref);
      auto bytes = CO_TRY(std::move(bytes_or_error));
      auto check = [&] { return verify_package(id, ref.version, ref, bytes); };
      auto verified_or_error = co_await rt::on_blocking_pool(check);
      pkg = CO_TRY(std::move(verified_or_error));
      // Saved only after verification. A failed save goes unnoticed and costs another download
      // next time.
      auto keep = [&] {
        if (dir) write_library_file(*dir / file_name, bytes);
      };
      co_await rt::on_blocking_pool(keep);
    }
    // Reached only with a verified package, so a version that failed its checks never raises the
    // bar that listing_is_older applies.
    auto record = [&] { record_version_run(env.id, id, ref.version); };
    co_await rt::on_blocking_pool(record);
    packages.windows.with([&](auto& windows) {
      windows[label] = PackageWindow{id, look.language, look.look(), pkg, req.trial};
    });
  }
  Shell* sh = shell();
  if (!sh) co_return fail(kWindowMissing);
  bool shared = studio.settings.with([](const Settings& s) { return s.shared_on(); });
  // Trials and shared computers keep nothing: the view gets no store folder and is marked
  // ephemeral, and the address carries keep=0.
  bool keeps = !req.trial && !shared;
  std::string address = tool_view_address(id, look, shared, keeps, req.trial);
  Rect rect = studio.content_rect.get();
  hide_other_child_views(*sh, label);
  if (is_view_open(*sh, label)) {
    CO_TRY(show_child_webview(*sh, label));
    // An open view is reloaded only if its version, language or look changed; a new version leaves
    // `previous` empty. Otherwise it is just shown and focused, so the page keeps its current
    // state.
    bool same = previous && previous->language == look.language && previous->look == look.look();
    if (!same) {
      packages.windows.with([&](auto& windows) {
        // Looked up again because the record may have gone since it was read; indexing the map
        // instead would create a record with no package.
        if (auto it = windows.find(label); it != windows.end()) {
          it->second.language = look.language;
          it->second.look = look.look();
        }
      });
      (void)sh->load(label, address);
    }
    (void)sh->focus_view(label);
  } else {
    // The guard takes its own copy of `id`, since the original belongs to this coroutine's request
    // and the view outlives the opening.
    ChildViewSpec spec{.label = label,
                       .window = "studio",
                       .url = address,
                       .rect = rect,
                       .guard =
                           [id](const std::string& uri) {
                             NavVerdict v;
                             v.allow = package_nav_allowed(uri, id);
                             v.final = !v.allow;
                             return v;
                           },
                       .on_load_started = {},
                       .key_hooks = false,
                       .store = keeps ? "library-profiles/" + tool_store_id(env.id, person, id) : std::string(),
                       .ephemeral = !keeps,
                       .script_all_frames = std::string(kLockdownScript),
                       .script_main_frame = std::string(kKeyForwardScript)};
    CO_TRY(sh->create_child_view(spec));
    apply_webview_frame(*sh, studio, label, rect);
    (void)sh->focus_view(label);
  }
  mark_shown_webviews(studio, {label});
  studio.active.set(std::nullopt);
  co_return Result<void>{};
}

SchemeContext library_scheme_context(Studio& studio, Auth& auth, Packages& packages) {
  SchemeContext ctx{packages, studio, shell(), {}};
  ctx.bridge = [&studio, &auth, &packages](BridgeRequest req) {
    // Built anew for each request, so the bridge uses the shell present at that moment rather than
    // the one in `ctx`.
    BridgeDeps deps;
    deps.packages = &packages;
    deps.studio = &studio;
    deps.shell = shell();
    deps.library_call = server_library_call(studio, auth);
    // Not a coroutine lambda: its captures are handed to the coroutine as parameters (see rt::spawn).
    rt::spawn([deps = std::move(deps), req = std::move(req)]() { return library_bridge_call(deps, req); });
  };
  return ctx;
}

void tool_scheme_handler(SchemeRequest req, SchemeResponder respond) {
  auto studio = states().find<Studio>();
  auto auth = states().find<Auth>();
  auto packages = states().find<Packages>();
  // A request may arrive when one of the three states is not available; it is answered with 403
  // instead of being left without a reply.
  if (!studio || !auth || !packages) return respond(bridge_text_reply(403));
  package_protocol(library_scheme_context(*studio, *auth, *packages), std::move(req), respond);
}

// Ends only the trial in the current environment; an ordinary view of the same tool has a
// different label and stays open. The record and questions are dropped even without a shell, and
// dropping a question ends its wait.
void end_trial(Studio& studio, Packages& packages, const std::string& id) {
  std::string label = package_label(current_environment(studio).id, id, true);
  if (Shell* sh = shell()) (void)sh->close_view(label);
  packages.windows.with([&](auto& windows) { windows.erase(label); });
  packages.questions.with(
      [&](auto& questions) { std::erase_if(questions, [&](const auto& q) { return q.second.label == label; }); });
}

void register_library_commands(Commands& c) {
  using namespace cmd;
  using S = std::string;
  using OS = std::optional<std::string>;
  c.task("open_package",
         reads(shared<Studio>("studio"), shared<Auth>("auth"), shared<Packages>("packages"), arg<S>("id"),
               arg<std::optional<bool>>("trial"), arg<OS>("lang"), arg<OS>("theme"), arg<std::optional<Json>>("scale")),
         [](Studio& studio, Auth& auth, Packages& packages, const S& id, const std::optional<bool>& trial,
            const OS& lang, const OS& theme, const std::optional<Json>& scale) -> rt::Awaitable<Result<void>> {
           // The request holds copies of the arguments and is moved into the coroutine, which can
           // then use them after it suspends. A missing `trial` means an ordinary opening.
           OpenRequest req{id, trial.value_or(false), lang, theme, scale};
           co_return co_await open_library_package(studio, auth, packages, std::move(req));
         });
  c.quick("library_answer", reads(shared<Packages>("packages"), arg<std::uint64_t>("req")),
          [](Packages& packages, std::uint64_t req) -> Result<void> {
            library_answer(packages, req);
            return {};
          });
  c.quick("end_trial", reads(shared<Studio>("studio"), shared<Packages>("packages"), arg<S>("id")),
          [](Studio& studio, Packages& packages, const S& id) -> Result<void> {
            end_trial(studio, packages, id);
            return {};
          });
}

}  // namespace kelm
