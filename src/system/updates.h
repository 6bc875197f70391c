#pragma once
// Updates: the freshness record that vouches for the feed, the check with the app's own refusal rules, `Pending`,
// and the install (download, Minisign verification, the switch of the install folder's "current" link, restart).
//
// The feed is a static JSON document: {"version", "notes"?, "pub_date"?, "platforms": {"linux-x86_64":
// {"url", "signature"}}}. The bundle it names is one self-contained executable file; see the README.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands.h"
#include "core/guarded.h"
#include "core/studio.h"
#include "platform/http.h"

namespace kelm {

inline constexpr std::string_view kFreshnessFormat = "kelm-update-freshness/1";
inline constexpr std::string_view kUpdateTarget = "linux-x86_64";

inline constexpr std::string_view kSignatureUnreadable = "the update's signature cannot be read";
inline constexpr std::string_view kKeyNotTrusted =
    "the update is signed by a key this app does not trust; it is refused";
inline constexpr std::string_view kCommentNamesOther =
    "the update's signature does not name the version offered; it is refused";
inline constexpr std::string_view kFreshnessRefused =
    "the update feed's freshness record did not check out; the update is refused";
inline constexpr std::string_view kBelowFloor = "the update offered is older than the security floor; it is refused";
inline constexpr std::string_view kNotSignedLatest =
    "the update offered is not the feed's signed latest version; it is refused";
inline constexpr std::string_view kFeedChanged = "the update feed changed while it was read; try again";
inline constexpr std::string_view kNothingToInstall = "There is no new version to install.";
// The updater's own texts.
inline constexpr std::string_view kBundleMismatch = "the downloaded update does not match its signature; it is refused";
inline constexpr std::string_view kCommentNamesOtherFile =
    "the update's signature names another file than the one downloaded; it is refused";
inline constexpr std::string_view kNoBundleName = "the update's download address does not name a file";
inline constexpr std::string_view kNotInstalledFromBundle =
    "this copy of Kelm Studio was not installed from an update bundle; update it the way it was installed";

// The application context's updater settings. `pubkey` is the one update key: the updater verifies downloads with
// it and it is the only entry of the trusted-key table.
struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // standard base64 of a whole Minisign public-key file
  std::string current_version;
};
// From the context's {"endpoints", "pubkey", ...} and the product version.
UpdaterSettings updater_settings_from(const Json& updater, std::string_view version);

struct TrustedKey {
  std::string name;
  std::string key;
};
std::vector<TrustedKey> trusted_update_keys(const UpdaterSettings& settings);

// The updater's record of an offered update.
struct UpdateRecord {
  std::string version;
  std::string current_version;
  std::optional<std::string> notes;
  std::string download_url;
  std::string signature;  // standard base64 of a Minisign signature file over the bundle
  std::string pubkey;     // the key the download is verified with
  bool operator==(const UpdateRecord&) const = default;
};

// The update the last check accepted.
struct Pending {
  Guarded<std::optional<UpdateRecord>> update;
};

// What the update commands use of the application, set once at setup.
struct Updater {
  UpdaterSettings settings;
  std::optional<std::filesystem::path> install_folder;  // none: this copy cannot replace itself
  const http::Client* feed_client = nullptr;
  const http::Client* download_client = nullptr;
  // The panel windows' flush before an install (wait for their saves, at most 4 s); unset: nothing to flush.
  std::function<rt::Awaitable<void>()> flush_panel_windows;
  // Ends the program and starts `program` in its place.
  std::function<void(const std::filesystem::path& program)> restart;
};
// The download client: connection set-up 15 s, no whole-request limit, redirects followed up to 10.
const http::Client& build_download_client();

// ---- Freshness -------------------------------------------------------------------------------------------------

struct Freshness {
  std::string state;  // "fresh", "stale", "refused", "missing"
  std::optional<std::string> latest;
  std::optional<std::string> floor;
  std::optional<std::uint64_t> expires;
  bool below_floor = false;
  std::optional<std::string> from;
};
void to_json(OrderedJson& j, const Freshness& f);

Result<std::vector<std::string>> freshness_sources(const Studio& studio);
// Asks the sources in order. A fresh accepted record ends the search; a stale one does not, so one source cannot
// freeze or roll back the state: of every accepted record the one issued last wins.
Freshness fetch_freshness(const std::vector<std::string>& sources, const std::vector<TrustedKey>& keys,
                          std::string_view app_version, const http::Client& client, std::uint64_t now);
Result<Freshness> fetch_freshness(const Studio& studio, const Updater& updater);

// Standard base64 (white space around it ignored) read as UTF-8 text: how signatures and keys travel.
std::optional<std::string> base64_text(std::string_view b64);

// Whole seconds since the Unix epoch (0 before it).
std::uint64_t unix_seconds_now();

Result<TrustedKey> check_signing_key(std::string_view signature, const std::vector<TrustedKey>& keys);
bool version_below(std::string_view version, std::string_view floor);

// ---- Check -------------------------------------------------------------------------------------------------------

std::optional<std::string> signature_comment(std::string_view signature);
bool comment_names(std::string_view comment, std::string_view version);

// The updater's own check: the first endpoint whose feed can be read decides; an update only when its version is
// newer than the current one.
Result<std::optional<UpdateRecord>> updater_check(const UpdaterSettings& settings, const http::Client& client);
// The updater's "newer": numeric major.minor.patch, then a release above its pre-releases.
bool feed_version_newer(std::string_view offered, std::string_view current);

// The check against these sources and trusted keys at wall-clock second `now`.
Result<OrderedJson> check_update(const std::vector<std::string>& sources, const Updater& updater,
                                 const std::vector<TrustedKey>& keys, Pending& pending, std::uint64_t now);
Result<OrderedJson> check_update(const Studio& studio, const Updater& updater, Pending& pending);

// ---- Install -----------------------------------------------------------------------------------------------------

// The bundle's file name: the last segment of the download address's path.
Result<std::string> bundle_file_name(std::string_view download_url);
// Checks `bundle` against the record's signature with the record's key (both Minisign forms, the global
// signature over the trusted comment included), then that the verified comment names the record's version and,
// when it names a file, `file_name`.
Result<void> verify_bundle(const UpdateRecord& update, std::string_view bundle, std::string_view file_name);
// Writes a verified bundle to versions/<file_name> (executable) and switches "current" to it. Answers the program
// to start.
Result<std::filesystem::path> place_bundle(const std::filesystem::path& install_folder, std::string_view file_name,
                                           std::string_view bundle);
// Download, verification and placing; nothing in the install folder changes unless all of it passed.
Result<std::filesystem::path> download_and_install(const UpdateRecord& update, const Updater& updater);

rt::Awaitable<Result<void>> install_update(const Updater& updater, Pending& pending);

void register_update_commands(Commands& c);

}  // namespace kelm
