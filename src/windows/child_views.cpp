/*
 * Lays web views over the studio window's content area, opens, navigates and closes course tools
 * in them, and decides which navigations a view may make. Opening a tool hides the other studio
 * child views, shows the tool's existing view or creates one with a navigation guard, and then
 * records it in Studio as shown and active. Label prefixes choose which views a hide, layout or
 * close touches. Content rectangle and frame radius are kept in Studio, so they must be stored
 * before corners are decided, and a view made later starts from the latest values.
 */
#include "windows/child_views.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "windows/site_language.h"
#include "core/errlog/errlog.h"
#include "platform/child_keys.h"
#include "platform/try.h"

namespace kelm {

namespace {

constexpr std::string_view kUnknownTool = "unknown tool";

}  // namespace

bool is_child_label(std::string_view label) {
  return label.starts_with("tool-") || label.starts_with("pane-") || label.starts_with("sealed-");
}

// Labels beginning "sealed-own-" drop out here, so hiding and laying out the studio's views pass
// them by, while close_child_views and set_frame, which use is_child_label, still reach them.
bool is_studio_child_label(std::string_view label) {
  return is_child_label(label) && !label.starts_with("sealed-own-");
}

// With A and B on screen and labels {B, C}, A gets a hidden-since time, B and C lose their hidden
// and asleep entries, and the shown set becomes {B, C}. The nested calls keep the comparison and
// the replacement on one state of the shown set.
void mark_shown_webviews(Studio& studio, const std::vector<std::string>& labels) {
  auto now = std::chrono::steady_clock::now();
  studio.shown_views.with([&](auto& shown) {
    studio.view_hidden_since.with([&](auto& hidden) {
      studio.asleep_views.with([&](auto& asleep) {
        // Must run before the set is replaced below, since the old set tells which views are
        // leaving. A view hidden earlier is no longer in it and so keeps its first hidden time.
        for (const auto& old : shown)
          if (std::find(labels.begin(), labels.end(), old) == labels.end()) hidden[old] = now;
        for (const auto& l : labels) {
          hidden.erase(l);
          asleep.erase(l);
        }
      });
    });
    shown = {labels.begin(), labels.end()};
  });
}

namespace {

// Rounded half away from zero and saturated to 32 bits; not-a-number becomes 0.
long long to_px(double v) {
  // Tested first because std::clamp lets not-a-number through, and converting that to an integer
  // is undefined.
  if (std::isnan(v)) return 0;
  double r = std::round(v);
  // Infinities end at the limits too. With values held to the int range, doubling a radius in
  // frame_rounds cannot overflow a long long.
  r = std::clamp(r, static_cast<double>(std::numeric_limits<int>::min()),
                 static_cast<double>(std::numeric_limits<int>::max()));
  return static_cast<long long>(r);
}

// std::max(v, 1.0) would hand back not-a-number unchanged, hence the separate test; 0.4 and -3
// both become 1.
double or_one(double v) { return std::isnan(v) ? 1.0 : std::max(v, 1.0); }

}  // namespace

// Radius 12 at scale 2 is 24 pixels, so both sides must exceed 48: a view of 400 by 300 points
// passes (800 by 600 pixels), one 20 points high does not (40 pixels).
bool frame_rounds(double radius, const Rect& rect, const Rect& content, double scale) {
  long long width_px = to_px(rect.width * scale), height_px = to_px(rect.height * scale);
  long long radius_px = to_px(radius * scale);
  // Compared in unscaled points, unlike the sizes: a gap of 1.5 counts as touching, a gap of
  // exactly 2 does not.
  bool bottom = std::abs((rect.y + rect.height) - (content.y + content.height)) < 2.0;
  return radius_px > 0 && bottom && 2 * radius_px < width_px && 2 * radius_px < height_px;
}

// Takes the radius and content rectangle from Studio and not from the caller, so a caller that
// changes either must store it first.
void apply_webview_frame(Shell& shell, Studio& studio, const std::string& label, const Rect& rect) {
  double radius = studio.frame_radius.get();
  Rect content = studio.content_rect.get();
  double scale = shell.scale_factor("studio");
  // WebKitGTK cannot clip a web view's corners, so the shell squares them whatever the answer; the decision is
  // kept so a shell that can clip rounds exactly the views that touch the content area's bottom.
  shell.set_view_corners(label, frame_rounds(radius, rect, content, scale) ? radius : 0.0);
}

// An empty `keep` equals no child label, which is how show_shell hides them all. A view that fails
// to hide does not stop the loop.
void hide_other_child_views(Shell& shell, std::string_view keep) {
  for (const auto& label : shell.view_labels())
    if (is_studio_child_label(label) && label != keep) (void)shell.hide_view(label);
}

bool is_view_open(Shell& shell, std::string_view label) {
  auto labels = shell.view_labels();
  return std::find(labels.begin(), labels.end(), label) != labels.end();
}

std::expected<void, std::string> show_child_webview(Shell& shell, const std::string& label) {
  return shell.show_view(label);
}

void layout_content_webviews(Shell& shell, Studio& studio, Rect r) {
  r.width = or_one(r.width);
  r.height = or_one(r.height);
  // Stored before the loop because apply_webview_frame reads it back to find the content area's
  // bottom; show_tool_webview also places new views by it.
  studio.content_rect.set(r);
  for (const auto& label : shell.view_labels()) {
    // Panes keep their own rectangles; the remaining studio child views each take the full content
    // rectangle.
    if (!is_studio_child_label(label) || label.starts_with("pane-")) continue;
    (void)shell.set_view_rect(label, r);
    apply_webview_frame(shell, studio, label, r);
  }
}

// ---- Tool views -------------------------------------------------------------------------------------------

namespace {

std::optional<std::string> host_of(std::string_view address) {
  auto u = url::parse(address);
  if (!u || !u->host) return std::nullopt;
  std::string h = u->hostname();
  if (h.empty()) return std::nullopt;
  return h;
}

// Compares decoded names, so "st%75dio=1" counts as a studio pair, and so does a bare "studio"
// without a value.
bool has_pair_named(const url::Url& u, std::string_view name) {
  if (!u.query) return false;
  for (const auto& [k, v] : url::form_urlencoded_parse(*u.query))
    if (k == name) return true;
  return false;
}

// Leaves the existing query text as written and encodes just the new pair: "a=1" becomes
// "a=1&studio=1", while a missing or empty query becomes the pair alone.
void append_pair(url::Url& u, const std::string& name, const std::string& value) {
  std::string pair = url::form_urlencoded_serialize({{name, value}});
  if (u.query && !u.query->empty()) *u.query += "&" + pair;
  else u.query = pair;
}

// The pointer leads into env.tools, so the Environment passed in must outlive it; callers here
// hold a local copy for that.
const Service* find_service(const Environment& env, std::string_view id) {
  for (const auto& s : env.tools)
    if (s.id == id) return &s;
  return nullptr;
}

}  // namespace

std::string tool_label(const Environment& env, std::string_view id) {
  return "tool-" + env.id + "-" + std::string(id);
}

// A service with an outside list adds nothing here. Its hosts are admitted through own_hosts
// instead, and so only in that service's own view.
std::set<std::string> tool_hosts_set(const Environment& env) {
  std::set<std::string> hosts;
  for (const auto& s : env.tools)
    if (s.outside.empty())
      if (auto h = host_of(s.start)) hosts.insert(*h);
  if (auto h = host_of(env.auth)) hosts.insert(*h);
  return hosts;
}

url::Url build_tool_url(const std::vector<Service>& services, url::Url address) {
  std::optional<std::string> lessons_host;
  for (const auto& s : services)
    if (s.id == "lessons") {
      lessons_host = host_of(s.home);
      break;
    }
  bool has_host = address.host && !address.hostname().empty();
  // Without a lessons service, or when its home has no host, the test turns round: just an address
  // that has no host itself counts as a lessons page.
  bool lessons_page = lessons_host ? (has_host && address.hostname() == *lessons_host) : !has_host;
  if (!lessons_page) return address;
  if (address.pathname().starts_with("/wp-admin")) return address;
  // Makes a second pass harmless: open_tool_at sends an address through here by way of
  // check_platform_url, and show_tool_webview does so again before creating the view.
  if (has_pair_named(address, "studio")) return address;
  append_pair(address, "studio", "1");
  if (std::string lang = site_language(); !lang.empty()) append_pair(address, "kelmlang", lang);
  return address;
}

// Text that does not parse returns the parser's reason; a parsed address with another scheme, no
// host or a host outside the set returns kNotAPlatformAddress.
std::expected<url::Url, std::string> check_platform_url(const Environment& env, std::string_view text) {
  auto u = TRY(url::parse(text));
  auto hosts = tool_hosts_set(env);
  if ((u.scheme != "http" && u.scheme != "https") || !u.host || !hosts.count(u.hostname()))
    return fail(kNotAPlatformAddress);
  return build_tool_url(env.tools, u);
}

GuardContext make_guard_context(const Environment& env, const std::string& label) {
  GuardContext ctx;
  if (label.ends_with("-signin") && env.box) ctx.signin_hosts = env.box->sso;
  ctx.env = env;
  ctx.label = label;
  // Fills own_hosts when the label is that of a tool with an outside list; for other labels it
  // stays empty and the guard skips that rule.
  for (const auto& s : env.tools)
    if (tool_label(env, s.id) == label && !s.outside.empty()) ctx.own_hosts = std::pair(s.outside, s.pass);
  ctx.tool_hosts = tool_hosts_set(env);
  return ctx;
}

void emit_studio_link(const std::string& address) {
  if (Shell* sh = shell()) sh->emit_all("studio-link", Json(address));
}

void emit_open_outside(const std::string& tool_id, const std::string& address) {
  if (Shell* sh = shell()) sh->emit_all("open-outside", Json::array({tool_id, address}));
}

// The first matching rule decides, so the order matters: hosts that may load in place come before
// the search for another tool that claims the address. Follow-ups capture their strings by value
// and stay valid after this call returns.
NavVerdict child_navigation_guard(const GuardContext& ctx, std::string_view address) {
  auto parsed = url::parse(address);
  if (!parsed) return {false, {}};
  const url::Url& u = *parsed;
  std::string href = u.href();
  if (u.scheme == "kelm-studio") return {false, [href] { emit_studio_link(href); }};
  bool web = u.scheme == "http" || u.scheme == "https";
  std::string host = u.host ? u.hostname() : "";
  if (web && !host.empty()) {
    if (ctx.tool_hosts.count(host)) return {true, {}};
    if (ctx.own_hosts && (host_in_list(host, ctx.own_hosts->first) || host_in_list(host, ctx.own_hosts->second)))
      return {true, {}};
  }
  // Sign-in hosts count over https alone, whereas the tool and own hosts above also load over
  // http.
  if (u.scheme == "https" && !host.empty() && host_in_list(host, ctx.signin_hosts)) return {true, {}};
  if (web) {
    // An address claimed by a different tool is refused here and announced as "open-outside" with
    // that tool's id. One claimed by the view's own tool, yet not admitted above, falls through to
    // the external opener.
    if (auto s = service_for_url(ctx.env.tools, u); s && tool_label(ctx.env, s->id) != ctx.label) {
      std::string id = s->id;
      return {false, [id, href] { emit_open_outside(id, href); }};
    }
    return {false, [href] {
              if (Shell* sh = shell()) sh->open_external(href);
            }};
  }
  // Lets pages such as about:blank load in place; the schemes left over are refused with no
  // follow-up.
  if (u.scheme == "about") return {true, {}};
  return {false, {}};
}

std::expected<void, std::string> show_tool_webview(Studio& studio, const std::string& tool_id,
                                                   std::optional<url::Url> start) {
  Shell* sh = shell();
  if (!sh) return fail(kWindowMissing);
  Environment env = current_environment(studio);
  const Service* service = find_service(env, tool_id);
  if (!service) return fail(kUnknownTool);
  std::string label = tool_label(env, tool_id);
  Rect rect = studio.content_rect.get();
  hide_other_child_views(*sh, label);
  auto labels = sh->view_labels();
  // An existing view is shown as it stands and `start` is ignored, so open_tool_at has to load its
  // address itself afterwards.
  if (std::find(labels.begin(), labels.end(), label) != labels.end()) {
    TRY(show_child_webview(*sh, label));
    (void)sh->focus_view(label);
  } else {
    if (!start) {
      start = TRY(url::parse(service->start));
    }
    url::Url address = build_tool_url(env.tools, std::move(*start));
    // Shared, so that copies of the guard function use one context and it lives as long as the
    // last of them.
    auto guard = std::make_shared<GuardContext>(make_guard_context(env, label));
    ChildViewSpec spec{.label = label,
                       .window = "studio",
                       .url = address.href(),
                       .rect = rect,
                       .guard = [guard](const std::string& uri) { return child_navigation_guard(*guard, uri); },
                       .on_load_started = {},
                       .key_hooks = true,
                       .store = {}};
    TRY(sh->create_child_view(spec));
    apply_webview_frame(*sh, studio, label, rect);
  }
  // Reached only once the view was shown or created; an earlier failure leaves the shown set and
  // the active tool as they were.
  mark_shown_webviews(studio, {label});
  studio.active.set(tool_id);
  return {};
}

namespace {

// Actions that run as a script in the page. "home" is handled in tool_nav because it needs the
// service's address.
constexpr const char* kNav[][2] = {
    {"back", "if (history.length > 1) history.back()"},
    {"forward", "history.forward()"},
    {"reload", "location.reload()"},
};

Result<void> tool_nav(Studio& studio, const std::string& action) {
  Environment env = current_environment(studio);
  std::optional<std::string> active = studio.active.get();
  // No active tool, as after show_shell, is a success that does nothing, not an error.
  if (!active) return {};
  const Service* service = find_service(env, *active);
  if (!service) return fail(kUnknownTool);
  std::string label = tool_label(env, *active);
  Shell* sh = shell();
  if (!sh || !is_view_open(*sh, label)) return fail(kToolNotOpen);
  for (auto& [name, script] : kNav)
    if (action == name) return sh->eval(label, script);
  if (action == "home") {
    auto home = TRY(url::parse(service->home));
    return sh->load(label, build_tool_url(env.tools, home).href());
  }
  return fail(kUnknownAction);
}

// Accepts an address on a platform host, or else one that the service list assigns to this very
// tool, such as a page on its outside hosts. If both refuse, the caller gets the error of the
// platform check.
Result<void> open_tool_at(Studio& studio, const std::string& tool_id, const std::string& text) {
  Environment env = current_environment(studio);
  url::Url target;
  if (auto checked = check_platform_url(env, text)) {
    target = std::move(*checked);
  } else {
    auto parsed = url::parse(text);
    auto claimed = parsed ? service_for_url(env.tools, *parsed) : std::nullopt;
    if (!parsed || !claimed || claimed->id != tool_id) return std::unexpected(checked.error());
    target = std::move(*parsed);
  }
  std::string label = tool_label(env, tool_id);
  Shell* sh = shell();
  if (sh && is_view_open(*sh, label)) {
    // Shown first, then loaded, because showing an open view does not navigate it.
    TRY(show_tool_webview(studio, tool_id, std::nullopt));
    return sh->load(label, target.href());
  }
  url::Url start = target;
  // A first opening of this tool may have to pass its sign-in. If the service's start is the
  // sign-in path on the target's host, the view starts there and carries the target along:
  // "/a/b?tab=1#top" is sent as redirect_to=%2Fa%2Fb%3Ftab%3D1%23top. Otherwise it starts at the
  // target directly.
  if (tool_id == "kelmhub")
    if (const Service* repo = find_service(env, "kelmhub"))
      if (auto s = url::parse(repo->start)) {
        bool same_host = (s->host ? s->hostname() : "") == (target.host ? target.hostname() : "");
        if (same_host && s->pathname().ends_with("/user/oauth2/authentik")) {
          std::string to = target.pathname();
          if (target.query) to += "?" + *target.query;
          if (target.fragment) to += "#" + *target.fragment;
          start = *s;
          append_pair(start, "redirect_to", to);
        }
      }
  return show_tool_webview(studio, tool_id, start);
}

}  // namespace

void close_child_views(Shell& sh) {
  for (const auto& label : sh.view_labels())
    if (is_child_label(label)) (void)sh.close_view(label);
}

void register_child_view_commands(Commands& c) {
  using namespace cmd;
  using S = std::string;

  c.quick("tool_nav", reads(shared<Studio>("studio"), arg<S>("action")), tool_nav);
  // Tasks, not quick commands, as they always were: the page awaits them like the other openings.
  c.task("open_tool", reads(shared<Studio>("studio"), arg<S>("toolId")),
         [](Studio& studio, const S& id) -> rt::Awaitable<Result<void>> {
           co_return show_tool_webview(studio, id, std::nullopt);
         });
  c.task("open_tool_at", reads(shared<Studio>("studio"), arg<S>("toolId"), arg<S>("url")),
         [](Studio& studio, const S& tool_id, const S& address) -> rt::Awaitable<Result<void>> {
           co_return open_tool_at(studio, tool_id, address);
         });
  c.quick(
      "set_content_rect",
      reads(shared<Studio>("studio"), arg<double>("x"), arg<double>("y"), arg<double>("width"), arg<double>("height")),
      [](Studio& studio, double x, double y, double w, double h) -> Result<void> {
        // Without a shell there is nothing to move, but the rectangle is still stored with the
        // same minimum size of 1 for views created later.
        if (Shell* sh = shell())
          layout_content_webviews(*sh, studio, Rect{x, y, w, h});
        else
          studio.content_rect.set(Rect{x, y, or_one(w), or_one(h)});
        return {};
      });
  c.quick("set_frame", reads(shared<Studio>("studio"), arg<double>("radius")),
          [](Studio& studio, double radius) -> Result<void> {
            // Held to 0 through 24, so 30 becomes 24 and -5 becomes 0; not-a-number is caught
            // apart because std::clamp would pass it on.
            double r = std::isnan(radius) ? 0.0 : std::clamp(radius, 0.0, 24.0);
            // Must precede the loop, where apply_webview_frame reads the radius back for each
            // view.
            studio.frame_radius.set(r);
            set_frame_rounded(r > 0);
            if (Shell* sh = shell())
              for (const auto& label : sh->view_labels())
                if (is_child_label(label))
                  if (auto rect = sh->view_rect(label)) apply_webview_frame(*sh, studio, label, *rect);
            return {};
          });
  // Clears the active tool as well, so tool_nav does nothing until a tool is opened again.
  c.quick("show_shell", reads(shared<Studio>("studio")), [](Studio& studio) -> Result<void> {
    if (Shell* sh = shell()) hide_other_child_views(*sh, "");
    mark_shown_webviews(studio, {});
    studio.active.set(std::nullopt);
    return {};
  });
  c.quick("shell_focus", reads(), []() -> Result<void> {
    Shell* sh = shell();
    if (!sh || !is_view_open(*sh, "shell")) return fail(kWindowMissing);
    return sh->focus_view("shell");
  });
}

}  // namespace kelm
