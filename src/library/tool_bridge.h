#pragma once
// The tool bridge: a tool's permission questions (one open per view, a pause between them, only from the view on
// screen) and its calls to the Library's call endpoint, answered to the page as JSON; and trial mode, which
// answers a trial view's requests from sample data on this computer.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/tool_scheme.h"
#include "platform/runtime.h"

namespace kelm {

inline constexpr std::string_view kBridgeUnknown = "the bridge does not know that";
inline constexpr std::string_view kAskUndeclared = "[lib-not-asked] ask for a permission the tool declared";
inline constexpr std::string_view kAskNotShown = "[lib-not-shown] only the tool on screen can ask";
inline constexpr std::string_view kAskPending = "[lib-ask-pending] a question from this tool is already open";
inline constexpr std::string_view kAskWait = "[lib-ask-wait] this tool asked a moment ago";
inline constexpr std::string_view kWhichCall = "which call?";
inline constexpr std::string_view kCallUndeclared = "[lib-not-asked] the tool did not declare this";
inline constexpr std::string_view kTrialUnknown = "[lib-unknown-call] a trial does not know that";

using LibraryCall =
    std::function<rt::Awaitable<std::expected<Json, std::string>>(std::string tool, std::string call, Json args)>;

struct BridgeDeps {
  Packages* packages = nullptr;
  Studio* studio = nullptr;
  Shell* shell = nullptr;
  LibraryCall library_call;
  std::chrono::steady_clock::duration question_limit = std::chrono::seconds(300);
  std::chrono::steady_clock::duration ask_spacing = std::chrono::seconds(60);
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

std::optional<std::string> call_area(std::string_view call);
Json declared_perms(const Json& requested, const std::vector<std::string>& declared);
// The status and code a failure reaches the page with.
std::pair<int, std::string> bridge_failure(std::string_view message);
SchemeResponse bridge_answer(const std::expected<Json, std::string>& result);

rt::Awaitable<void> library_bridge_call(BridgeDeps deps, BridgeRequest req);
std::expected<Json, std::string> trial_answers(const std::vector<std::string>& declared, std::string_view language,
                                               std::string_view endpoint, const Json& body);

// POST /v1/library/call {args, call, tool} in the current environment, with the person's sign-in.
LibraryCall server_library_call(Studio& studio, Auth& auth);

}  // namespace kelm
