#pragma once
// The `kelmtool` scheme: a tool view's own package files from memory, the bridge script `__kelm.js`, and the
// bridge endpoints under `__bridge/` (keys here; ask and call handed to the bridge). Every request is checked
// against the package-window record of the requesting view.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/studio.h"
#include "library/library_state.h"
#include "platform/json.h"
#include "platform/scheme_request.h"

namespace kelm {

inline constexpr std::size_t kBridgeBodyLimit = 200'000;

// One bridge request handed on by the scheme, with everything the bridge reads of the view's record.
struct BridgeRequest {
  std::string label;
  std::string tool_id;
  bool trial = false;
  std::string language;
  std::shared_ptr<const ToolPackage> package;
  std::string endpoint;  // after "__bridge/"
  Json body;             // null when the body was not JSON
  SchemeResponder respond;
};

struct SchemeContext {
  Packages& packages;
  Studio& studio;
  Shell* shell = nullptr;
  // Starts the bridge's task for an ask or call; the task answers through the request's responder.
  std::function<void(BridgeRequest)> bridge;
};

SchemeResponse bridge_json_reply(int status, const Json& value);
SchemeResponse bridge_text_reply(int status);
std::optional<std::string> bridge_key_name(std::string_view text);
std::string_view content_type_for(std::string_view file_path);
SchemeResponse serve_package_file(Packages& packages, const SchemeRequest& req);
void package_protocol(const SchemeContext& ctx, SchemeRequest req, const SchemeResponder& respond);

// The bridge script every tool page loads as "__kelm.js".
extern const std::string_view kBridgeScriptText;

}  // namespace kelm
