/*
 * Answers requests on the tool scheme from memory. package_protocol splits the path into a tool id
 * and the rest, and looks up the record of the requesting view, which must be for that same tool.
 * The bridge script and key presses are answered here, other bridge endpoints go to ctx.bridge,
 * which replies later through the responder, and everything else is looked up among the package's
 * files by serve_package_file.
 */
#include "library/tool_scheme.h"

#include <algorithm>

#include "platform/json_compact.h"

namespace kelm {

namespace {

constexpr std::string_view kNotHere = "Not here.";
// An empty list "()" turns the feature off for the page and for any frame inside it.
constexpr std::string_view kPermissionsPolicy =
    "camera=(), microphone=(), geolocation=(), display-capture=(), usb=(), serial=(), bluetooth=()";

struct Route {
  bool has_inner = false;  // a "/" follows the tool id
  std::string tool_id;
  std::string inner;
};

// "/dots/js/app.js" gives tool "dots" and inner "js/app.js"; "/dots/" gives an empty inner.
// "/dots" has no slash after the id, so has_inner stays false and the request ends as a 404.
Route route_of(std::string_view path) {
  if (path.empty()) path = "/";
  while (path.starts_with('/')) path.remove_prefix(1);
  std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return {};
  return {true, std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

// The view's record when it is for this tool id.
std::optional<PackageWindow> record_for(Packages& packages, const std::string& label, const std::string& tool_id) {
  return packages.windows.with([&](auto& windows) -> std::optional<PackageWindow> {
    auto it = windows.find(label);
    if (it == windows.end() || it->second.tool_id != tool_id) return std::nullopt;
    // Returns a copy, so the caller can go on using the record after the visit to the map has
    // ended.
    return it->second;
  });
}

// Header values may hold no control characters (tab aside) and no line breaks.
bool is_header_value(std::string_view v) {
  return std::none_of(v.begin(), v.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up would be negative and count as control characters
    // without this cast.
    auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && u != '\t') || u == 0x7f;
  });
}

SchemeResponse not_allowed() {
  return bridge_json_reply(403, Json{{"code", "other"}, {"error", "not allowed"}});
}

}  // namespace

SchemeResponse bridge_json_reply(int status, const Json& value) {
  return {status, {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}}, value.dump()};
}

SchemeResponse bridge_text_reply(int status) {
  return {status, {{"Content-Type", "text/plain"}}, std::string(kNotHere)};
}

std::optional<std::string> bridge_key_name(std::string_view text) {
  for (std::string_view k : {"esc", "ctrl-k", "alt-left"})
    if (text == k) return std::string(k);
  return std::nullopt;
}

// The ending is matched by case, so "a.PNG" falls back to the generic type. A path without a dot
// is compared whole.
std::string_view content_type_for(std::string_view file_path) {
  std::size_t dot = file_path.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? file_path : file_path.substr(dot + 1);
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"html", "text/html; charset=utf-8"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},
      {"woff2", "font/woff2"},
  };
  for (auto& [e, type] : kTypes)
    if (ext == e) return type;
  return "application/octet-stream";
}

SchemeResponse serve_package_file(Packages& packages, const SchemeRequest& req) {
  Route r = route_of(req.path);
  if (!r.has_inner) return bridge_text_reply(404);
  auto record = record_for(packages, req.label, r.tool_id);
  if (!record) return bridge_text_reply(403);
  // Only the tool's root opens the index page; an inner path such as "docs/" is looked up as it
  // stands and gives a 404.
  const std::string file = r.inner.empty() ? "index.html" : r.inner;
  const ToolPackage& pkg = *record->package;
  auto it = pkg.files.find(file);
  if (it == pkg.files.end()) return bridge_text_reply(404);
  // The policy text comes from the manifest. If it cannot be sent as a header the file is
  // withheld, rather than served without its policy.
  if (!is_header_value(pkg.csp)) return SchemeResponse{500, {}, {}};
  return {200,
          {{"Content-Type", std::string(content_type_for(file))},
           {"Content-Security-Policy", pkg.csp},
           {"X-Content-Type-Options", "nosniff"},
           {"X-DNS-Prefetch-Control", "off"},
           {"Referrer-Policy", "no-referrer"},
           {"Permissions-Policy", std::string(kPermissionsPolicy)},
           {"Cache-Control", "no-store"}},
          it->second};
}

void package_protocol(const SchemeContext& ctx, SchemeRequest req, const SchemeResponder& respond) {
  Route r = route_of(req.path);
  if (!r.has_inner) return respond(serve_package_file(ctx.packages, req));
  auto record = record_for(ctx.packages, req.label, r.tool_id);
  // This name and the "__bridge/" prefix are taken before the package's files, so a package file
  // under either is not served to its view.
  if (r.inner == "__kelm.js") {
    if (!record) return respond(serve_package_file(ctx.packages, req));
    return respond({200,
                    {{"Content-Type", "text/javascript; charset=utf-8"},
                     {"X-Content-Type-Options", "nosniff"},
                     {"Cache-Control", "no-store"}},
                    std::string(kBridgeScriptText)});
  }
  if (!r.inner.starts_with("__bridge/")) return respond(serve_package_file(ctx.packages, req));
  // A body of exactly 200,000 bytes still passes.
  if (!record || req.method != "POST" || req.body.size() > kBridgeBodyLimit) return respond(not_allowed());
  // A body that is not JSON becomes null instead of an error here; each endpoint decides what null
  // means.
  Json body = parse_json_text(req.body).value_or(Json());
  std::string endpoint = r.inner.substr(std::string_view("__bridge/").size());
  if (endpoint == "key") {
    Json key = body.is_object() && body.contains("key") ? body["key"] : Json();
    auto name = bridge_key_name(key.is_string() ? key.get<std::string>() : std::string());
    bool on_screen = ctx.studio.shown_views.with([&](const auto& shown) { return shown.count(req.label) > 0; });
    if (name && on_screen && ctx.shell)
      ctx.shell->emit_to("shell", "pane-key", Json{{"key", *name}, {"pane", req.label}});
    // The page gets the same reply whether or not the key was known, the view was on screen and
    // the shell was told.
    return respond(bridge_json_reply(200, Json{{"ok", true}}));
  }
  if (!ctx.bridge) return respond(not_allowed());
  // The tool id, trial flag and permissions come from the view's record, never from the page's
  // body, so a page cannot speak for another tool. The responder is copied because the answer may
  // come after this function has returned.
  ctx.bridge(BridgeRequest{.label = req.label,
                           .tool_id = record->tool_id,
                           .trial = record->trial,
                           .language = record->language,
                           .package = record->package,
                           .endpoint = std::move(endpoint),
                           .body = std::move(body),
                           .respond = respond});
}

}  // namespace kelm
