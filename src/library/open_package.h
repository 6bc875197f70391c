#pragma once
// Opening a Library tool: the listing, the version rules, the package from the cache or the platform, its checks,
// the record in `Packages`, and a locked-down view on the tool scheme; and the Library's commands.
#include <optional>
#include <string>
#include <string_view>

#include "core/commands.h"
#include "core/studio.h"
#include "library/library_state.h"
#include "library/tool_scheme.h"
#include "platform/json.h"

namespace kelm {

inline constexpr std::string_view kNotALibraryTool = "[lib-not-listed] not a Library tool";
inline constexpr std::string_view kNoLongerListed = "[lib-not-listed] the Library no longer lists this tool";
inline constexpr std::string_view kVersionNotUsable = "the listing's version is not usable";
inline constexpr std::string_view kAddressNotUsable = "the listing's address is not usable";
inline constexpr std::string_view kNotFromPlatform = "packages come only from the platform itself";
inline constexpr std::string_view kPackageOffline = "[lib-offline] the package could not be fetched";

// The person file, tied to the sign-in that wrote it (a digest of the environment and its refresh token, kept
// beside it as "person.sign-in"), so that a name another person's sign-in left on this computer is never used.
void remember_person(Auth& auth, const std::string& env_id, const std::string& name);
std::optional<std::string> stored_person(Auth& auth, const std::string& env_id);

bool is_tool_id(std::string_view id);
std::string package_label(std::string_view env_id, std::string_view id, bool trial);

struct ToolLook {
  std::string language;
  std::optional<std::string> theme;
  std::optional<std::string> scale;
  std::string look() const { return theme.value_or("") + "|" + scale.value_or(""); }
};
ToolLook tool_look(const std::optional<std::string>& lang, const std::optional<std::string>& theme,
                   const std::optional<Json>& scale, const std::string& site_language);
std::string tool_view_address(std::string_view id, const ToolLook& look, bool shared, bool keeps, bool trial);
// The 16-byte identifier of a tool's persistent store for one person in one environment, in hex.
std::string tool_store_id(std::string_view env_id, std::string_view person, std::string_view id);
bool package_nav_allowed(std::string_view address, std::string_view id);
bool is_usable_version(std::string_view version);

extern const std::string_view kLockdownScript;
extern const std::string_view kKeyForwardScript;

struct OpenRequest {
  std::string id;
  bool trial = false;
  std::optional<std::string> lang, theme;
  std::optional<Json> scale;
};
rt::Awaitable<Result<void>> open_library_package(Studio& studio, Auth& auth, Packages& packages, OpenRequest req);

// What the scheme handler needs from the running studio.
SchemeContext library_scheme_context(Studio& studio, Auth& auth, Packages& packages);

// The kelmtool scheme of the running studio: the registered states, or "Not here." before they exist.
void tool_scheme_handler(SchemeRequest req, SchemeResponder respond);

// Closes a trial's view and drops its record and questions.
void end_trial(Studio& studio, Packages& packages, const std::string& id);

// open_package, library_answer, end_trial.
void register_library_commands(Commands& c);

}  // namespace kelm
