#pragma once
// The Library's shared state `Packages` (open tool views, open permission questions, the opening lock), its folder
// in the cache (the person last seen, the versions run here, cached listing entries and packages), the listing and
// the tool-version rules.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/guarded.h"
#include "library/tool_package.h"
#include "platform/runtime.h"
#include "platform/shell.h"
#include "signin/signin.h"

namespace kelm {

inline constexpr std::string_view kLibOffline =
    "[lib-offline] the Library cannot be reached, and this tool has not been opened here before";
inline constexpr std::string_view kLibOlder =
    "[lib-older] the Library lists an older version of this tool than one this computer has run";

struct PackageWindow {
  std::string tool_id;
  std::string language;
  std::string look;
  std::shared_ptr<const ToolPackage> package;
  bool trial = false;
};

// The waiting half of a permission question: ends once answered, dropped, or timed out.
class QuestionSignal {
 public:
  void finish() { done_.store(true); }
  bool finished() const { return done_.load(); }

 private:
  std::atomic<bool> done_{false};
};

struct OpenQuestion {
  std::string label;
  // Finishing it (or dropping the question) ends the bridge's wait.
  std::shared_ptr<QuestionSignal> signal;
  OpenQuestion() = default;
  OpenQuestion(std::string l, std::shared_ptr<QuestionSignal> s) : label(std::move(l)), signal(std::move(s)) {}
  OpenQuestion(OpenQuestion&&) = default;
  OpenQuestion& operator=(OpenQuestion&&) = default;
  // Dropping the sending half ends the wait too.
  ~OpenQuestion() {
    if (signal) signal->finish();
  }
};

struct Packages {
  Guarded<std::map<std::string, PackageWindow>> windows;
  Guarded<std::map<std::uint64_t, OpenQuestion>> questions;
  Guarded<std::map<std::string, std::chrono::steady_clock::time_point>> last_asked;
  rt::AsyncMutex open_lock;
  std::atomic<std::uint64_t> question_counter{0};
};

// Labels of Library tool views: "tool-" and "-pkg-" or "-try-".
bool is_package_label(std::string_view label);

// <cache>/library/<env>; nothing when the cache folder is unknown. Creates nothing.
std::optional<std::filesystem::path> library_dir(std::string_view env_id);

// A plain write into the Library folder (made first); a failure is dropped: a torn cache file is read as absent.
void write_library_file(const std::filesystem::path& path, std::string_view data);

// Three unsigned 64-bit parts; a leading "+" is accepted on each.
std::optional<std::array<std::uint64_t, 3>> parse_tool_version(std::string_view text);
std::map<std::string, std::string> read_versions_seen(std::string_view env_id);
void record_version_run(std::string_view env_id, const std::string& id, const std::string& version);
// True when versions.json holds a usable entry for the tool that is newer than the listed version.
bool listing_is_older(std::string_view env_id, const std::string& id, const std::string& listed);

std::optional<PkgRef> pkg_ref_from_json(const Json& j);
std::string pkg_ref_text(const PkgRef& ref);

struct NotListed {};
using ListingAnswer = std::variant<PkgRef, NotListed>;
// What the listing call answered (or its error text), turned into the tool's entry; the cached entry is
// written, deleted or read as the listing rules say.
Result<ListingAnswer> listing_from_answer(std::string_view env_id, const std::string& id,
                                          const std::expected<Json, std::string>& answer);
rt::Awaitable<Result<ListingAnswer>> fetch_library_listing(Environment env, Auth& auth, std::string id);

// Closes the views of one tool (or of every tool) and drops their records and questions.
void close_package_windows(Shell* shell, Packages& packages, const std::optional<std::string>& id);
// Removes the Library's web profiles on background workers; returns at once.
void forget_storage(Shell* shell, Packages& packages, bool close_windows);
// The record of an open view of this version, read under one lock: a view closed meanwhile is simply not reused.
std::optional<PackageWindow> reusable_window(Packages& packages, const std::string& label, std::string_view version);
// Ends the question numbered `req`; an unknown number changes nothing.
void library_answer(Packages& packages, std::uint64_t req);

}  // namespace kelm
