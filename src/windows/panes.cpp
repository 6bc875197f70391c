/*
 * Lays out course pages as child views to match a list sent by the room's page: studio views
 * missing from the list are hidden, open ones are moved and shown, and the rest are created behind
 * a navigation guard. The list is read strictly from JSON, and each key becomes a view label that
 * carries the environment's id, so the same key in two environments names two views. Layouts run
 * one at a time under studio.panes_lock. Navigation commands work only on a pane that is already
 * open.
 */
#include "windows/panes.h"

#include <algorithm>
#include <cmath>

#include "windows/child_views.h"
#include "platform/try.h"

namespace kelm {

std::expected<std::string, std::string> pane_label(const Environment& env, std::string_view key) {
  // The test for an empty key is needed because all_of holds for an empty range.
  bool ok = !key.empty() && key.size() <= 80 &&
            std::all_of(key.begin(), key.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
  if (!ok) return fail(kBadPaneName);
  return "pane-" + env.id + "-" + std::string(key);
}

std::expected<std::string, std::string> open_pane_label(Studio& studio, std::string_view key) {
  auto label = TRY(pane_label(current_environment(studio), key));
  Shell* sh = shell();
  // Past this test the shell exists, which is why pane_nav uses shell() without testing it again.
  if (!sh || !is_view_open(*sh, label)) return fail(kPaneNotOpen);
  return label;
}

// A failed test hands the address back untouched. For key "a-lessons", a path with /lesson/ and
// the query "studio=1&v=2", the result is "studio=1&v=2&stage=1".
url::Url lesson_pane_url(std::string_view key, url::Url address) {
  if (key.size() < 8 || !key.ends_with("-lessons")) return address;
  if (address.pathname().find("/lesson/") == std::string::npos) return address;
  auto pairs = address.query ? url::form_urlencoded_parse(*address.query) : url::FormPairs{};
  bool studio = std::any_of(pairs.begin(), pairs.end(), [](auto& p) { return p.first == "studio" && p.second == "1"; });
  if (!studio) return address;
  // A stage pair of whatever value wins, so a second pass over the same address adds nothing.
  if (std::any_of(pairs.begin(), pairs.end(), [](auto& p) { return p.first == "stage"; })) return address;
  std::string pair = url::form_urlencoded_serialize({{"stage", "1"}});
  // Appended to the raw query text, not rebuilt from the parsed pairs, so the existing part keeps
  // its exact encoding.
  address.query = address.query && !address.query->empty() ? *address.query + "&" + pair : pair;
  return address;
}

namespace {

// The array form takes its values in the order of `fields`. Both forms end as pointers into `v`,
// so one set of type checks serves both. Unknown members of an object are ignored.
std::expected<PaneSpec, std::string> pane_from(const Json& v) {
  auto num = [](const Json& j, const char* name) -> std::expected<double, std::string> {
    if (!j.is_number()) return std::unexpected("invalid type: " + args::describe(j) + ", expected f64 for `" + name + "`");
    return j.get<double>();
  };
  auto text = [](const Json& j, const char* name) -> std::expected<std::string, std::string> {
    if (!j.is_string())
      return std::unexpected("invalid type: " + args::describe(j) + ", expected a string for `" + name + "`");
    return j.get<std::string>();
  };
  static constexpr const char* fields[] = {"key", "url", "x", "y", "width", "height"};
  std::vector<const Json*> values(6, nullptr);
  if (v.is_array()) {
    if (v.size() != 6)
      return std::unexpected("invalid length " + std::to_string(v.size()) + ", expected struct PaneSpec with 6 elements");
    for (std::size_t i = 0; i < 6; ++i) values[i] = &v[i];
  } else if (v.is_object()) {
    for (std::size_t i = 0; i < 6; ++i) {
      auto it = v.find(fields[i]);
      if (it == v.end()) return std::unexpected(std::string("missing field `") + fields[i] + "`");
      values[i] = &*it;
    }
  } else {
    return std::unexpected("invalid type: " + args::describe(v) + ", expected struct PaneSpec");
  }
  PaneSpec p;
  auto key = TRY(text(*values[0], "key"));
  auto u = TRY(text(*values[1], "url"));
  p.key = key;
  p.url = u;
  double* nums[] = {&p.x, &p.y, &p.width, &p.height};
  for (std::size_t i = 0; i < 4; ++i) {
    *nums[i] = TRY(num(*values[2 + i], fields[2 + i]));
  }
  return p;
}

// NaN is tested first because std::max(NaN, 1.0) returns its first argument. Zero and negative
// sizes become 1.
double at_least_one(double v) { return std::isnan(v) ? 1.0 : std::max(v, 1.0); }

}  // namespace

namespace args {

template <>
std::expected<std::vector<PaneSpec>, std::string> read<std::vector<PaneSpec>>(const Call& call, std::string_view arg) {
  auto raw = TRY(args::read<Json>(call, arg));
  if (!raw.is_array())
    return std::unexpected(args::invalid_args(arg, call.cmd, "invalid type: " + args::describe(raw) + ", expected a sequence"));
  std::vector<PaneSpec> out;
  // One bad pane refuses the whole list, so no partial layout is attempted.
  for (const auto& v : raw) {
    auto p = pane_from(v);
    if (!p) return std::unexpected(args::invalid_args(arg, call.cmd, p.error()));
    out.push_back(std::move(*p));
  }
  return out;
}

}  // namespace args

rt::Awaitable<std::expected<void, std::string>> show_panes(Studio& studio, std::vector<PaneSpec> panes) {
  auto guard = co_await studio.panes_lock.lock();
  Shell* sh = shell();
  if (!sh) co_return fail(kWindowMissing);
  Environment env = current_environment(studio);
  std::vector<std::string> labels;
  // Every key is checked before a view is touched, so a bad name leaves the screen as it was. From
  // here labels[i] belongs to panes[i].
  for (const auto& p : panes) {
    auto l = CO_TRY(pane_label(env, p.key));
    labels.push_back(l);
  }
  for (const auto& label : sh->view_labels())
    if (is_studio_child_label(label) && std::find(labels.begin(), labels.end(), label) == labels.end())
      (void)sh->hide_view(label);
  for (std::size_t i = 0; i < panes.size(); ++i) {
    const PaneSpec& p = panes[i];
    Rect rect{p.x, p.y, at_least_one(p.width), at_least_one(p.height)};
    // Asked anew for each pane, so that a key listed twice is created once and then moved to its
    // second rectangle.
    auto existing = sh->view_labels();
    if (std::find(existing.begin(), existing.end(), labels[i]) != existing.end()) {
      (void)sh->set_view_rect(labels[i], rect);
      // A pane that is already open keeps the page it is on; its url in the list is neither
      // checked nor loaded.
      apply_webview_frame(*sh, studio, labels[i], rect);
      CO_TRY(show_child_webview(*sh, labels[i]));
      continue;
    }
    auto checked = CO_TRY(check_platform_url(env, p.url));
    url::Url address = build_tool_url(env.tools, lesson_pane_url(p.key, std::move(checked)));
    // The guard's lambda shares ownership of this context, which therefore outlives the coroutine.
    // It is built from the environment read at the start of this layout.
    auto ctx = std::make_shared<GuardContext>(make_guard_context(env, labels[i]));
    ChildViewSpec spec{.label = labels[i],
                       .window = "studio",
                       .url = address.href(),
                       .rect = rect,
                       .guard = [ctx](const std::string& uri) { return child_navigation_guard(*ctx, uri); },
                       .on_load_started = {},
                       .key_hooks = true,
                       .store = {}};
    CO_TRY(sh->create_child_view(spec));
    apply_webview_frame(*sh, studio, labels[i], rect);
  }
  // Reached only when every pane succeeded; an earlier failure returns with the panes laid so far
  // left in place.
  mark_shown_webviews(studio, labels);
  studio.active.set("room");
  co_return std::expected<void, std::string>{};
}

void register_panes_commands(Commands& c) {
  using namespace cmd;
  using S = std::string;
  c.task("show_panes", reads(shared<Studio>("studio"), arg<std::vector<PaneSpec>>("panes")),
         [](Studio& studio, std::vector<PaneSpec>& panes) { return show_panes(studio, std::move(panes)); });
  c.quick("pane_nav", reads(shared<Studio>("studio"), arg<S>("key"), arg<S>("action"), arg<std::optional<S>>("url")),
          [](Studio& studio, const S& key, const S& action, const std::optional<S>& target) -> Result<void> {
            // The pane must be open before the action is looked at, so an unknown action on a
            // closed pane reports the closed pane.
            auto label = TRY(open_pane_label(studio, key));
            Environment env = current_environment(studio);
            Shell* sh = shell();
            if (action == "go") {
              auto checked = TRY(check_platform_url(env, target.value_or("")));
              return sh->load(label, lesson_pane_url(key, std::move(checked)).href());
            }
            // The scripts are fixed texts: the caller's action picks one and is never put into it.
            if (action == "back") return sh->eval(label, "if (history.length > 1) history.back()");
            if (action == "forward") return sh->eval(label, "history.forward()");
            if (action == "reload") return sh->eval(label, "location.reload()");
            return fail(kUnknownAction);
          });
}

}  // namespace kelm
