#pragma once
// The sketchbook push: one Easel sheet of the signed-in person, with its picture, to the sketchbook of its course
// on the server; the outcome is kept per course in `Studio`, recorded in the sync record when the sheet no longer
// needs pushing, and sent to every page as the event "sketchbook". Command: sketchbook_push.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/studio.h"
#include "coursework/sketchbook_state.h"
#include "platform/runtime.h"

namespace kelm {

class Commands;

inline constexpr std::string_view kSketchbookOff = "the sketchbook is kept only on this computer";
inline constexpr std::string_view kNotASketchbook = "not a sketchbook";
// 38 MiB of scene and picture text together.
inline constexpr std::uint64_t kSketchbookMaxBytes = 39845888;
inline constexpr auto kNoProjectRetry = std::chrono::seconds(600);
inline constexpr auto kErrorRetry = std::chrono::seconds(300);

struct EaselForPush {
  std::string text;
  std::uint64_t seconds = 0;  // modification time, whole Unix seconds
  std::uint64_t size = 0;
};
// The sheet's whole text with the modification time and size it was read with.
Result<EaselForPush> read_easel_for_push(std::string_view env, std::string_view user, std::string_view room);

// Sends the sheet and records the outcome. Answers the status when it is kept or too large; for a missing project
// or any other failed request the request's error text (the status is recorded and sent first).
// `studio` and `auth` must outlive the returned task.
rt::Awaitable<Result<SketchbookStatus>> push_sketchbook(Studio& studio, Auth& auth, Environment env, std::string room,
                                                        std::optional<std::string> picture, SketchbookClocks clocks);

// sketchbook_status, sketchbook_now, sketchbook_flush (quick), sketchbook_pending and sketchbook_push (tasks, on
// the signed-in user of the current environment).
void register_sketchbook_commands(Commands& c, SketchbookClocks clocks = {});

}  // namespace kelm
