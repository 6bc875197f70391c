#pragma once
// Scripts in pane pages: whether the page takes typing, its title and address, a lesson page's transcript, and the
// lesson player's hooks. The core evaluates a short script in the pane's page and checks the shape of what comes
// back; a page that does not answer is no error, it gives null, false or an empty text.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/commands.h"
#include "platform/json.h"

namespace kelm {

inline constexpr std::chrono::milliseconds kPageScriptLimit{3000};
inline constexpr std::chrono::milliseconds kTitleLimit{2000};
inline constexpr std::string_view kBadLoop = "a loop runs from one second to a later one";

// The page's answer to `script` in view `label` read as one JSON value: none when the page answers no text in time
// (`limit` from the start of the wait), the text is not one JSON value, or the wait failed.
rt::Awaitable<std::optional<Json>> eval_in_pane(std::string label, std::string script,
                                                std::chrono::milliseconds limit = kPageScriptLimit);

// ---- Scripts and the checks of their answers ------------------------------------------------------------------

extern const char* const kTypingScript;
extern const char* const kPassagesScript;
extern const char* const kMomentScript;
extern const char* const kCaptionsScript;
extern const char* const kPauseScript;

// The hook template with the hook's name and the argument text put in.
std::string hook_script(std::string_view hook, std::string_view args);
// The argument text of kxLessonLoop: "a,b" for a loop, "null" for none; kBadLoop for any other pair.
Result<std::string> loop_arguments(std::optional<std::uint32_t> a, std::optional<std::uint32_t> b);

bool typing_answer(const std::optional<Json>& answer);
// true or false as they are; null for anything else.
OrderedJson hook_answer(const std::optional<Json>& answer);
// An object whose "lines" is an array, as compact JSON with sorted keys; else null.
OrderedJson passages_answer(const std::optional<Json>& answer);
// An object whose "t" is a non-negative integer, as compact JSON with sorted keys; else null.
OrderedJson moment_answer(const std::optional<Json>& answer);

// pane_typing, pane_info, lesson_passages, lesson_play, lesson_seek, lesson_loop, lesson_unmute, lesson_pause,
// lesson_moment, lesson_captions.
void register_pane_script_commands(Commands& c);

}  // namespace kelm
