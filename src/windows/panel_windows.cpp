/*
 * Opens, replaces, remembers and closes the Desk's panel windows, each known by a key and a kind
 * that together form its window label. Opening checks the target in full, lets a differing window
 * under the same label save and go, then creates the window, places it and adds its view. Window
 * events feed the placement store and clear the records once a window is destroyed. Waits look up
 * the shell again by its generation at each step and let go of it while they sleep, because the
 * shell may end meanwhile. Own-app views are asked to save with "own-flush" and answer through the
 * own_flushed command, which takes them off the waiting list shared with flush_own_app_windows.
 */
#include "windows/panel_windows.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "core/guarded.h"
#include "platform/buildconfig.h"
#include "platform/shell.h"
#include "platform/shell_hold.h"
#include "platform/try.h"
#include "platform/url.h"
#include "servers/descriptor.h"
#include "servers/server_list.h"
#include "windows/sealed_views.h"

namespace kelm {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(40);
// The longest a replacement or wind-down is held up by views that do not report that they have
// saved.
constexpr auto kFlushLimit = std::chrono::seconds(4);
constexpr auto kGoneLimit = std::chrono::milliseconds(2500);

constexpr std::string_view kPanelKinds[] = {"crit",   "wall",   "tool",    "easel",
                                            "handin", "sealed", "lecture", "timetable"};
// The full set of query names an app window may carry; normalize_app_query refuses a query with
// any other.
constexpr std::string_view kAppQueryKeys[] = {"id",     "own",    "user",     "slug",      "date",
                                              "time",   "kind",   "unit",     "title",     "thing",
                                              "course", "review", "teaching", "charrette", "courseTitle"};

bool is_panel_kind(std::string_view kind) {
  return std::find(std::begin(kPanelKinds), std::end(kPanelKinds), kind) != std::end(kPanelKinds);
}

// Replaces ':' for use in window and view labels, so "crit:ab" becomes "crit-ab".
std::string label_key(std::string_view key) {
  std::string k(key);
  std::replace(k.begin(), k.end(), ':', '-');
  return k;
}

// What the panel windows keep between calls, each part under its own lock.
struct PanelWindowRecords {
  Guarded<std::map<std::string, std::string>> identities;  // window label -> what it shows
  Guarded<std::set<std::string>> flush_waiters;              // own-app views asked to save and not yet done
  struct Hooks {
    WindowOpsFactory window_ops;
    std::map<std::string, std::string> attached;  // window label -> panel key, for the window-event handler
  };
  // `attached` is filled only when a window has been fully opened, so events for other labels find
  // no key and are ignored.
  Guarded<Hooks> hooks;
};

PanelWindowRecords& records() {
  static PanelWindowRecords r;
  return r;
}

// Set by the first panel that opens, so that later ones do not start a second saver thread.
std::atomic<bool> panel_saver_started{false};

bool has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The factory is copied out and called after the lock is released, so it may use these records
// itself. Until one is set the answer is null, and placements are neither restored nor recorded.
std::shared_ptr<WindowOps> ops_for(const std::string& label) {
  auto factory = records().hooks.with([](const auto& h) { return h.window_ops; });
  return factory ? factory(label) : nullptr;
}

// The shell of the given generation, held; none once that shell has gone (its studio ended during a wait).
std::optional<ShellHold> same_shell(std::uint64_t generation) {
  // The hold is taken before the generation is compared, so the shell that was checked is the one
  // handed back. A newer shell with another number counts as gone.
  std::optional<ShellHold> sh(std::in_place);
  if (!*sh || sh->generation() != generation) return std::nullopt;
  return sh;
}

// Polls every 40 ms until `done` or the limit; the first look is at once. Answers false, without looking again,
// when the shell goes meanwhile: a wait never touches a shell that is no more.
rt::Awaitable<bool> wait_until(std::uint64_t generation, std::function<bool(Shell&)> done, Clock::duration limit) {
  // True means only that the shell is still there: it is also the answer when the limit passes
  // with `done` still false. A caller that needs to know which one happened must keep the result
  // of its own look, as flush_own_app_windows does with `left`.
  auto start = Clock::now();
  for (;;) {
    {
      // The inner block drops the hold before the sleep, so a waiting coroutine does not keep the
      // shell held between looks.
      auto sh = same_shell(generation);
      if (!sh) co_return false;
      // `done` is asked before the clock, so there is a last look even when the limit has already
      // passed.
      if (done(**sh) || Clock::now() - start >= limit) co_return true;
    }
    co_await rt::sleep_for(kPoll);
  }
}

// Places a new panel window where its key was left, for the present displays.
void restore_panel_placement(const std::string& key, const std::string& label) {
  auto ops = ops_for(label);
  if (!ops) return;
  // The stored placement is copied under the lock and the window calls are made outside it. A key
  // with no record goes on with an empty Saved.
  std::optional<Saved> saved;
  with_panel_placements([&](PanelPlacements& panels) {
    if (auto it = panels.find(key); it != panels.end()) saved = it->second;
  });
  auto placement = clamp_placement(saved.value_or(Saved{}), ops->monitors(), 1100, 760, 640, 420);
  // With no usable placement the window stays as the shell created it.
  if (!placement) return;
  (void)ops->set_inner_size(placement->rect.w, placement->rect.h);
  (void)ops->set_outer_position(placement->rect.x, placement->rect.y);
  if (placement->maximized) (void)ops->maximize();
}

// Stores the window's place under its panel key and the present display setup, so each arrangement
// of displays keeps its own rectangle.
void record_panel_placement(const std::string& key, WindowOps& window) {
  // A minimized window is not recorded, so its last real place is kept. When the state cannot be
  // read, it counts as not minimized.
  if (window.is_minimized().value_or(false)) return;
  auto pos = window.outer_position();
  auto size = window.inner_size();
  if (!pos || !size) return;
  PlacementRect present{pos->first, pos->second, size->first, size->second};
  bool maximized = window.is_maximized().value_or(false);
  std::string setup = setup_key(window.monitors());
  with_panel_placements([&](PanelPlacements& panels) {
    Saved& saved = panels[key];
    // A maximized window keeps the rectangle stored earlier for this setup, so its normal size is
    // not lost. If 800 by 600 was stored and the maximized window reports 1920 by 1080, then 800
    // by 600 is stored again with the maximized mark. Without an earlier entry the reported
    // rectangle is used.
    PlacementRect rect = present;
    if (maximized)
      if (auto it = saved.setups.find(setup); it != saved.setups.end()) rect = it->second.rect;
    remember_placement(saved, setup, Placement{rect, maximized, false});
  });
  // This only marks the change. Writing is left to the saver thread and to the save made when a
  // window is destroyed.
  mark_panel_placements_dirty();
}

// The checked target as the web view it becomes.
struct Described {
  PanelViewSpec view;
};

// Checks the target and builds its view without touching any window, so open_panel_window can call
// it while the old window is still up. The first rule that fails gives the error text.
rt::Awaitable<Result<Described>> describe(Studio& studio, const Call& call, const SignedInUser& user,
                                          const std::string& key, const std::string& window_label,
                                          const std::string& view_label, const PanelTarget& target) {
  Described d;
  d.view.label = view_label;
  d.view.window = window_label;
  switch (target.kind) {
    case PanelTarget::Kind::sealed: {
      // The key has to name the same system as the target: with id "ab" the key must end in ":ab".
      // A key without an id part is therefore refused here, although is_panel_key accepts it.
      if (!is_sealed_id(target.id) || !key.ends_with(":" + target.id)) co_return fail("not a system");
      auto parsed = url::parse(target.url);
      if (!parsed) co_return fail("not an address");
      if (!is_plain_web_url(*parsed) || is_builtin_sealed_host(*parsed))
        co_return fail("this address does not open in a sealed window");
      Environment env = current_environment(studio);
      // The domain rule applies only in an environment that has a box; elsewhere the address is
      // held to the checks above alone.
      std::optional<std::string> domain;
      if (env.box) domain = env.box->domain;
      if (domain && !host_within_domain(parsed->hostname(), *domain))
        co_return fail("off-domain: " + parsed->hostname() + " is outside this server's domain " + *domain);
      // This is the one wait in describe. A sign-in error ends the opening here, before an old
      // window is touched.
      auto name_or_error = co_await user(call, env.id);
      auto name = CO_TRY(std::move(name_or_error));
      bool shared = studio.settings.with([](const Settings& s) { return s.shared_on(); });
      // The assignment replaces the whole web spec, so the label and window are written into it
      // afterwards.
      d.view.web = panel_webview_attributes({view_label, target.id, env.id, name, *parsed, shared, domain, false});
      d.view.web.label = view_label;
      d.view.web.window = window_label;
      d.view.url = d.view.web.url;
      co_return d;
    }
    case PanelTarget::Kind::page: {
      auto parsed = url::parse(target.url);
      if (!parsed) co_return fail("not an address");
      if (!is_plain_web_url(*parsed)) co_return fail("only web addresses (http or https) open in a window");
      std::string host = parsed->hostname();
      ChildViewSpec& web = d.view.web;
      web.label = view_label;
      web.window = window_label;
      web.url = parsed->href();
      // The host is captured by value because the guard is called long after this coroutine has
      // ended. It stays the host of the opening address, wherever the view goes later.
      web.guard = [host](const std::string& uri) { return panel_page_navigation_guard(host, uri); };
      web.new_window = [](const std::string& uri) { refuse_new_window(uri); };
      web.refuse_downloads = true;
      d.view.url = web.url;
      co_return d;
    }
    case PanelTarget::Kind::app: {
      // The address is built from the normalized query and not from the caller's text, so only
      // listed names and encoded values reach it.
      auto query = normalize_app_query(target.query);
      if (!query) co_return fail("not a window of the app");
      d.view.app = true;
      d.view.url = std::string(build::kAppOrigin) + "/index.html?" + *query;
      d.view.app_filter = [](const std::string& uri) { return panel_app_navigation_guard(uri); };
      co_return d;
    }
  }
  co_return fail("not a panel");
}

}  // namespace

// A key is a panel kind alone, such as "crit", or a kind with an id, such as "crit:ab", in at most
// 60 bytes.
bool is_panel_key(std::string_view key) {
  if (key.size() > 60) return false;
  auto colon = key.find(':');
  // Without a ':' the position is npos and substr takes the whole key, so one test serves both
  // forms.
  if (!is_panel_kind(key.substr(0, colon))) return false;
  // The id after the first ':' follows the sealed-id rule, so a second ':' is refused.
  return colon == std::string_view::npos || is_sealed_id(key.substr(colon + 1));
}

// For "crit:ab" and "page" this gives "own-page-crit-ab". Other code here finds windows and views
// by the "own-" and "own-app-" prefixes, so changing the form here means changing those tests too.
std::string panel_label(std::string_view key, std::string_view kind_word) {
  return "own-" + std::string(kind_word) + "-" + label_key(key);
}

// A key can have one window of each kind at the same time, so commands that know only the key
// compare a label with all three.
bool is_panel_window_of(std::string_view window_label, std::string_view key) {
  for (auto kind : {"page", "app", "sealed"})
    if (window_label == panel_label(key, kind)) return true;
  return false;
}

// Checks only the shape: the tag, the fields it needs and their types. Unknown fields are passed
// over, and whether the address or query is allowed is decided later in describe.
std::expected<PanelTarget, std::string> read_panel_target(const Json& v) {
  if (!v.is_object())
    return std::unexpected("invalid type: " + args::describe(v) + ", expected internally tagged enum Target");
  auto t = v.find("t");
  if (t == v.end()) return std::unexpected(std::string("missing field `t`"));
  if (!t->is_string()) return std::unexpected("invalid type: " + args::describe(*t) + ", expected variant identifier");
  auto text = [&](const char* name) -> std::expected<std::string, std::string> {
    auto it = v.find(name);
    if (it == v.end()) return std::unexpected("missing field `" + std::string(name) + "`");
    if (!it->is_string()) return std::unexpected("invalid type: " + args::describe(*it) + ", expected a string");
    return it->get<std::string>();
  };
  // The page branch sets no kind and relies on the one a new PanelTarget starts with, so that
  // default must stay `page`.
  PanelTarget out;
  std::string tag = t->get<std::string>();
  if (tag == "sealed") {
    out.kind = PanelTarget::Kind::sealed;
    auto id = TRY(text("id"));
    auto u = TRY(text("url"));
    out.id = id;
    out.url = u;
  } else if (tag == "page") {
    auto u = TRY(text("url"));
    out.url = u;
  } else if (tag == "app") {
    out.kind = PanelTarget::Kind::app;
    auto q = v.find("query");
    if (q == v.end()) return std::unexpected(std::string("missing field `query`"));
    if (!q->is_object()) return std::unexpected("invalid type: " + args::describe(*q) + ", expected a map");
    // One value that is not a text refuses the whole target; numbers are not converted.
    for (auto it = q->begin(); it != q->end(); ++it) {
      if (!it->is_string()) return std::unexpected("invalid type: " + args::describe(*it) + ", expected a string");
      out.query[it.key()] = it->get<std::string>();
    }
  } else {
    return std::unexpected("unknown variant `" + tag + "`, expected one of `sealed`, `page`, `app`");
  }
  return out;
}

// The map is walked in key order, so equal queries give equal text whatever order the page wrote
// them in: own "crit" with id "7" gives "id=7&own=crit". panel_identity relies on this to
// recognise a window that already shows the same thing. "own" is required and must be a panel
// kind.
std::optional<std::string> normalize_app_query(const std::map<std::string, std::string>& query) {
  auto own = query.find("own");
  if (own == query.end() || !is_panel_kind(own->second)) return std::nullopt;
  url::FormPairs pairs;
  for (const auto& [k, v] : query) {
    if (std::find(std::begin(kAppQueryKeys), std::end(kAppQueryKeys), k) == std::end(kAppQueryKeys))
      return std::nullopt;
    // The limit counts bytes, so text outside ASCII reaches it with fewer than 200 characters.
    if (v.size() > 200) return std::nullopt;
    // Controls: C0 (bytes below 0x20), DEL, and C1 (U+0080..U+009F, encoded C2 80..C2 9F).
    for (std::size_t i = 0; i < v.size(); ++i) {
      auto b = static_cast<unsigned char>(v[i]);
      if (b < 0x20 || b == 0x7f) return std::nullopt;
      // C2 85 is refused as a control, while C2 A0, the no-break space, passes because its second
      // byte is above 9F.
      if (b == 0xc2 && i + 1 < v.size() && static_cast<unsigned char>(v[i + 1]) <= 0x9f) return std::nullopt;
    }
    pairs.emplace_back(k, v);
  }
  return url::form_urlencoded_serialize(pairs);
}

// A text that is equal for two targets when they show the same thing. A refused app query gives
// just "app ", but open_panel_window does not store it, since describe fails first.
std::string panel_identity(const PanelTarget& target) {
  switch (target.kind) {
    case PanelTarget::Kind::page:
      return "page " + target.url;
    case PanelTarget::Kind::sealed:
      return "sealed " + target.id + " " + target.url;
    case PanelTarget::Kind::app:
      return "app " + normalize_app_query(target.query).value_or("");
  }
  return {};
}

std::optional<std::string> panel_identity_of(const std::string& window_label) {
  return records().identities.with([&](const auto& ids) -> std::optional<std::string> {
    auto it = ids.find(window_label);
    if (it == ids.end()) return std::nullopt;
    return it->second;
  });
}

void forget_panel_identity(const std::string& window_label) {
  records().identities.with([&](auto& ids) { ids.erase(window_label); });
}

void set_panel_window_ops(WindowOpsFactory factory) {
  records().hooks.with([&](auto& h) { h.window_ops = std::move(factory); });
}

rt::Awaitable<Result<void>> open_panel_window(Studio& studio, const Call& call, const SignedInUser& user,
                                              std::string key, std::string title, PanelTarget target) {
  if (!is_panel_key(key)) co_return fail("not a panel");
  Shell* sh = shell();
  if (!sh) co_return fail("the window's event loop is gone");
  // The number names the shell this opening began with, so the wait further down can tell when
  // that one has gone.
  const std::uint64_t generation = ShellHold().generation();
  const char* kind = target.kind == PanelTarget::Kind::page  ? "page"
                     : target.kind == PanelTarget::Kind::app ? "app"
                                                             : "sealed";
  std::string window_label = panel_label(key, kind);
  std::string view_label;
  switch (target.kind) {
    case PanelTarget::Kind::page:
      view_label = panel_label(key, "page-view");
      break;
    case PanelTarget::Kind::app:
      // An app view shares its window's label and so starts with "own-app-", the prefix by which
      // flush_own_app_windows picks the views to ask.
      view_label = window_label;
      break;
    case PanelTarget::Kind::sealed:
      // The environment is part of the label, so the same system opened in two environments gets
      // two different view labels.
      view_label = "sealed-own-" + current_environment(studio).id + "-" + target.id;
      break;
  }
  std::string identity = panel_identity(target);
  // A window with no record gives an empty text, which equals no identity because each of those
  // begins with its kind.
  std::string stored = panel_identity_of(window_label).value_or("");
  bool open = has(sh->window_labels(), window_label);
  // The same target is only brought to the front, so its page is not loaded again and keeps its
  // state.
  if (open && stored == identity) {
    sh->raise_window(window_label);
    co_return Result<void>{};
  }
  // The new target is checked before an old window goes, so a refused one leaves the old window as it was.
  auto described_or_error = co_await describe(studio, call, user, key, window_label, view_label, target);
  auto described = CO_TRY(std::move(described_or_error));
  if (open) {
    auto views = sh->window_view_labels(window_label);
    // The views' own labels are used when the shell lists them, and the expected label otherwise.
    // For page and sealed windows this returns at once, as only own-app views are asked. A view
    // that does not finish in time does not stop the replacement.
    auto flush = flush_own_app_windows(views.empty() ? std::vector<std::string>{view_label} : views);
    (void)co_await std::move(flush);
    // The window is looked for again because it may have closed during the flush.
    if (has(sh->window_labels(), window_label)) sh->destroy_window(window_label);
    // The new window takes the same label, so the old one is given time to disappear first. After
    // 2.5 seconds the opening goes on even if the label is still listed.
    auto gone = wait_until(
        generation, [window_label](Shell& now) { return !has(now.window_labels(), window_label); }, kGoneLimit);
    if (!co_await std::move(gone)) co_return fail("the window's event loop is gone");
  }
  PanelWindowSpec spec{.label = window_label, .title = title};
  CO_TRY(sh->create_panel_window(spec));
  restore_panel_placement(key, window_label);
  CO_TRY(sh->add_panel_view(described.view));
  // exchange returns the earlier value, so of several openings at once just one sees false and
  // starts the thread.
  if (!panel_saver_started.exchange(true)) std::thread([] { panel_windows_saver(); }).detach();
  // Recorded only after the view was added, so a failed opening is not later taken for a window
  // that already shows this target.
  records().identities.with([&](auto& ids) { ids[window_label] = identity; });
  // From here on moves and resizes are recorded. For a label with no earlier entry, events caused
  // by restoring the placement before this line are ignored.
  records().hooks.with([&](auto& h) { h.attached[window_label] = key; });
  sh->raise_window(window_label);
  co_return Result<void>{};
}

void panel_window_event(const std::string& window_label, WindowEvent event) {
  // The key is copied out, because the destroyed case still needs it after erasing the entry.
  auto key = records().hooks.with([&](const auto& h) -> std::optional<std::string> {
    if (auto it = h.attached.find(window_label); it != h.attached.end()) return it->second;
    return std::nullopt;
  });
  if (!key) return;
  switch (event) {
    using enum WindowEvent;
    case moved:
    case resized:
      if (auto ops = ops_for(window_label)) record_panel_placement(*key, *ops);
      break;
    case destroyed: {
      // Unsaved placements are written now rather than left to the saver thread. The records go
      // before the shell page is told, so a window opened again under this label starts with no
      // old identity.
      save_panel_windows_if_dirty();
      forget_panel_identity(window_label);
      records().hooks.with([&](auto& h) { h.attached.erase(window_label); });
      if (Shell* sh = shell()) sh->emit_to("shell", "panel-window-closed", Json(*key));
      break;
    }
    default:
      break;
  }
}

// True when each view that was asked has reported or gone, or when there was nothing to ask; false
// when the limit passed or the shell went.
rt::Awaitable<bool> flush_own_app_windows(std::vector<std::string> labels) {
  std::vector<std::string> kept;
  std::uint64_t generation = 0;
  {
    ShellHold sh;
    if (!sh) co_return true;
    generation = sh.generation();
    auto views = sh->view_labels();
    // Labels that are not own-app views, are not present or are repeated are dropped, since
    // waiting for them would only use up the limit.
    for (auto& l : labels)
      if (l.starts_with("own-app-") && has(views, l) && !has(kept, l)) kept.push_back(l);
    if (kept.empty()) co_return true;
    // The labels go on the list before the event is sent. The other way round, a quick own_flushed
    // would find nothing to erase, and its label would then wait out the full limit.
    records().flush_waiters.with([&](auto& waiters) { waiters.insert(kept.begin(), kept.end()); });
    for (const auto& l : kept) sh->emit_to(l, "own-flush", nullptr);
  }
  bool left = true;
  // The look captures `kept` and `left` by reference; both live in this coroutine's frame, which
  // lasts until the wait is over.
  auto wait = wait_until(
      generation,
      [&kept, &left](Shell& now) {
        auto now_views = now.view_labels();
        // A view no longer counts once it has reported or been closed, so closing a window during
        // the flush does not hold it up.
        left = records().flush_waiters.with([&](const auto& waiters) {
          return std::any_of(kept.begin(), kept.end(),
                             [&](const std::string& k) { return waiters.count(k) && has(now_views, k); });
        });
        return !left;
      },
      kFlushLimit);
  bool shell_stayed = co_await std::move(wait);
  // Views that did not report are taken off, so they do not stay on the shared list after this
  // flush.
  records().flush_waiters.with([&](auto& waiters) {
    for (const auto& k : kept) waiters.erase(k);
  });
  // wait_until answers true on a timeout too, so `left` is what tells finished views from a limit
  // that ran out.
  co_return shell_stayed && !left;
}

void close_sealed_webviews(Shell& sh, const std::string& window) {
  for (const auto& label : sh.window_view_labels(window))
    if (label.starts_with("sealed-")) (void)sh.close_view(label);
}

// When the shell goes during the wind-down (its owner ended the program meanwhile), the wind-down stops there: what
// it would close went with the shell, and the program is already ending.
rt::Awaitable<void> close_panel_windows(WindDown reason) {
  // Stays empty when there is no shell at the start. The window steps are then skipped, but a
  // closed studio still ends the program.
  std::optional<std::uint64_t> generation;
  std::vector<std::string> own;
  {
    ShellHold sh;
    if (sh) {
      generation = sh.generation();
      for (auto& l : sh->view_labels())
        if (l.starts_with("own-app-")) own.push_back(l);
    }
  }
  if (generation) {
    // The answer is ignored: views that cannot save in time do not keep the program from closing.
    // Only the loss of the shell stops the steps below.
    auto flush = flush_own_app_windows(std::move(own));
    (void)co_await std::move(flush);
    if (!same_shell(*generation)) co_return;
  }
  // Before an update install the views are asked to save, but the windows stay open.
  if (generation && reason != WindDown::update_install) {
    if (auto sh = same_shell(*generation)) {
      for (const auto& l : (*sh)->window_labels())
        if (l.starts_with("own-")) (*sh)->destroy_window(l);
    } else {
      co_return;
    }
    // Panel windows get up to 2.5 seconds to go before the sealed views inside the studio window
    // are closed.
    auto gone = wait_until(
        *generation,
        [](Shell& now) {
          auto windows = now.window_labels();
          return std::none_of(windows.begin(), windows.end(),
                              [](const std::string& w) { return w.starts_with("own-"); });
        },
        kGoneLimit);
    if (!co_await std::move(gone)) co_return;
    auto sh = same_shell(*generation);
    if (!sh) co_return;
    if (has((*sh)->window_labels(), "studio")) close_sealed_webviews(**sh, "studio");
  }
  if (reason != WindDown::studio_closed) co_return;
  // Asked while the shell is held, so the shell's owner is still there to hear it.
  std::optional<ShellHold> sh;
  // The assignment inside the condition keeps the hold in `sh` until after end_program is called.
  // If the shell from the start has gone, nothing is ended here.
  if (generation && !(sh = same_shell(*generation))) co_return;
  end_program(0);
}

void register_panel_window_commands(Commands& c, SignedInUser user) {
  using namespace cmd;
  using S = std::string;
  auto shared_user = std::make_shared<const SignedInUser>(std::move(user));
  c.task("panel_window_open",
         reads(shared<Studio>("studio"), caller, arg<S>("key"), arg<S>("title"), arg<Json>("target")),
         [shared_user](Studio& studio, const Call& call, const S& key, const S& title,
                       const Json& target) -> rt::Awaitable<Result<void>> {
           // A target of the wrong shape is reported as a bad argument of this command, while one
           // that is well formed but not allowed gets its error from open_panel_window.
           auto read = read_panel_target(target);
           if (!read) co_return fail(args::invalid_args("target", call.cmd, read.error()));
           auto work = open_panel_window(studio, call, *shared_user, key, title, std::move(*read));
           co_return co_await std::move(work);
         });
  // Brings up each window of the key, whatever its kind. A valid key with no open window is a
  // success that does nothing.
  c.quick("panel_window_focus", reads(arg<S>("key")), [](const S& key) -> Result<void> {
    if (!is_panel_key(key)) return fail("not a panel");
    if (Shell* sh = shell())
      for (const auto& label : sh->window_labels())
        if (is_panel_window_of(label, key)) sh->raise_window(label);
    return {};
  });
  // Asks each window of the key to close, where a replacement in open_panel_window destroys it
  // outright.
  c.quick("panel_window_close", reads(arg<S>("key")), [](const S& key) -> Result<void> {
    if (!is_panel_key(key)) return fail("not a panel");
    if (Shell* sh = shell())
      for (const auto& label : sh->window_labels())
        if (is_panel_window_of(label, key)) (void)sh->request_close_window(label);
    return {};
  });
  // The view is known by the caller's label and not by an argument, so a page can report only for
  // itself. A report that comes after the limit erases nothing and does no harm.
  c.quick("own_flushed", reads(caller), [](const Call& call) -> Result<void> {
    records().flush_waiters.with([&](auto& waiters) { waiters.erase(call.label); });
    return {};
  });
}

}  // namespace kelm
