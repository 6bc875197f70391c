/*
 * Takes a JPEG of a web view and returns it as a data URL, optionally storing a copy in the cache.
 * snapshot_webview starts the capture through the shell, waits for the answer, and uses
 * snapshot_path to decide whether and where the copy goes. The name checks come before the path is
 * built, so a refused name costs the copy but not the picture.
 */
#include "windows/snapshots.h"

#include <algorithm>

#include "core/files.h"
#include "core/studio.h"
#include "platform/crypto.h"
#include "windows/page_answers.h"

namespace kelm {

namespace {

// is_name_part has already refused an empty name when front() is read, so the order of the two
// tests matters. The ban on a leading dot also rules out "." and "..", which would lead out of the
// keep folder.
bool keep_name_ok(std::string_view name) {
  return is_name_part(name, "-_.") && name.front() != '.';
}

bool label_ok(std::string_view label) {
  return std::all_of(label.begin(), label.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

using Picture = std::expected<std::string, std::string>;

}  // namespace

bool is_name_part(std::string_view name, std::string_view punctuation) {
  if (name.empty() || name.size() > 80) return false;
  return std::all_of(name.begin(), name.end(), [&](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           punctuation.find(c) != std::string_view::npos;
  });
}

double snapshot_quality(bool low_spec) {
  return low_spec ? 0.45 : 0.7;
}

// With keep "ana" and label "pane-1" the path ends in snapshots/ana/pane-1.jpg; keep ".ana" or
// label "a/b" gives none.
std::optional<std::filesystem::path> snapshot_path(std::string_view keep, std::string_view label,
                                                   const std::optional<std::filesystem::path>& cache) {
  if (!label_ok(label) || !keep_name_ok(keep) || !cache) return std::nullopt;
  return *cache / "snapshots" / std::string(keep) / (std::string(label) + ".jpg");
}

std::string jpeg_data_url(std::string_view bytes) {
  return std::string(kJpegDataUrlPrefix) + crypto::base64_encode(bytes);
}

// The parameters are taken by value because the coroutine suspends, and references to the caller's
// strings could dangle by the time it resumes.
rt::Awaitable<Result<std::string>> snapshot_webview(std::string label, std::optional<std::string> keep) {
  // Read once: a switch to low-spec mode meanwhile applies from the next picture.
  const double quality = snapshot_quality(low_spec());
  std::function<std::expected<void, std::string>(std::function<void(Picture)>)> start =
      [label, quality](std::function<void(Picture)> send) -> std::expected<void, std::string> {
    Shell* sh = shell();
    if (!sh) return std::unexpected(std::string(kNoEventLoop));
    return sh->snapshot_jpeg(label, quality, std::move(send));
  };
  auto waiting = await_main_thread_answer<Picture>(std::move(start), kSnapshotLimit);
  auto got = co_await std::move(waiting);
  // The failures are tested from the outside in: no delivery, a failed wait, no answer in time,
  // then an error from the capture itself. The double dereference below is valid only after the
  // last two tests.
  if (got.not_delivered) co_return fail(*got.not_delivered);
  if (got.wait_failed) co_return fail(*got.wait_failed);
  if (!got.answer) co_return fail(kPaneDidNotAnswer);
  if (!*got.answer) co_return fail(got.answer->error());
  const std::string& bytes = **got.answer;
  if (keep)
    if (auto path = snapshot_path(*keep, label)) {
      // Through the atomic writer, so the Desk and keep_moment never read half a picture. A cache: no flush.
      std::error_code ec;
      // The error_code overload reports a failure without throwing, so a folder that cannot be
      // made skips the write and the caller still gets the picture.
      std::filesystem::create_directories(path->parent_path(), ec);
      if (!ec) (void)write_file_atomically(*path, bytes, Flush::skip);
    }
  co_return jpeg_data_url(bytes);
}

}  // namespace kelm
