#pragma once
// Pictures of web views: what one view shows now, as a JPEG data URL, and the last picture of each pane kept per
// person in the cache folder's "snapshots" store for the Desk's tiles.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/commands.h"
#include "platform/paths.h"

namespace kelm {

inline constexpr std::chrono::milliseconds kSnapshotLimit{5000};
inline constexpr std::string_view kPaneDidNotAnswer = "the pane did not answer";
inline constexpr std::string_view kJpegDataUrlPrefix = "data:image/jpeg;base64,";

// 1 to 80 bytes of ASCII letters, digits and characters of `punctuation` (the names of the Desk's folders).
bool is_name_part(std::string_view name, std::string_view punctuation);

// JPEG quality: 0.7, or 0.45 in low-spec mode.
double snapshot_quality(bool low_spec);

// <cache>/snapshots/<keep>/<label>.jpg: the keep name 1 to 80 bytes of ASCII letters, digits, '-', '_' and '.', not
// beginning with '.', the label only ASCII letters, digits and '-'; none when a rule is broken or there is no cache
// folder. Creates nothing.
std::optional<std::filesystem::path> snapshot_path(std::string_view keep, std::string_view label,
                                                   const std::optional<std::filesystem::path>& cache);
inline std::optional<std::filesystem::path> snapshot_path(std::string_view keep, std::string_view label) {
  return snapshot_path(keep, label, paths::app_cache_dir());
}

// "data:image/jpeg;base64," and the bytes in standard base64.
std::string jpeg_data_url(std::string_view bytes);

// Captures the view `label` and answers the picture's data URL within 5 s, or "the pane did not answer", or the
// capture's own error text. With a keep name the picture is also kept at its snapshot_path (whole or not at all;
// a failure to keep is not reported).
rt::Awaitable<Result<std::string>> snapshot_webview(std::string label, std::optional<std::string> keep);

}  // namespace kelm
