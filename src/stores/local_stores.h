#pragma once
// Everything the studio keeps on this computer for a person, store by store, and the sweep that deletes the stores
// by removal class when a person signs out and at start-up on a shared computer.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelm {

enum class StoreRoot { data, cache };

struct StoreFolder {
  StoreRoot root;
  std::string_view name;
};

// Removal classes.
inline constexpr std::uint8_t kRemovedAlways = 0;
inline constexpr std::uint8_t kPersonalWork = 1;
inline constexpr std::uint8_t kNeverRemoved = 2;

struct LocalStore {
  std::string_view name;
  std::span<const StoreFolder> folders;
  std::string_view description;
  std::uint8_t removal_class;
};

// The computer's local stores, in their fixed order.
std::span<const LocalStore> local_stores();

// The application data and cache folders; either may be unresolvable.
struct AppRoots {
  std::optional<std::filesystem::path> data;
  std::optional<std::filesystem::path> cache;
};
AppRoots live_app_roots();

// The folders a sweep removes, in order; none when either root is missing.
std::vector<std::filesystem::path> local_data_folders(const AppRoots& roots, bool all_work);

// The sweep: every chosen store folder removed once without following a link (paths::remove_in_place), errors
// dropped, nothing reported. Blocks while it deletes.
void forget_local_data(const AppRoots& roots, bool all_work);

// The web-view stores' website data kept on disk (the shell's and the child views' shared store).
// A marker in the data folder says that a website-data clear was asked for and has not finished; while it is there
// the next start removes those stores before any view exists, so the next person never inherits the cookies.
inline constexpr std::string_view kWebsiteClearMarker = "website-data-clear-pending";
void mark_website_clear_pending(const AppRoots& roots);
void website_clear_finished(const AppRoots& roots);
bool website_clear_pending(const AppRoots& roots);
// When the marker is there: removes the shell's and the child views' website data folders, then the marker.
// Answers whether it had anything to finish.
bool finish_pending_website_clear(const AppRoots& roots);

}  // namespace kelm
