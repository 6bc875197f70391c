#pragma once
// The course assistant: a page's question goes to the course server's assistant, whose answer comes back as JSON
// lines, each handed to the page's channel as it arrives; questions run in named lanes so that a newer question
// or Stop silences the older one. Also the marks an answer speaks of in a picture.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/commands.h"
#include "platform/json.h"
#include "signin/signin.h"

namespace kelm {

inline constexpr std::string_view kNotACourseSlug = "not a course";
// The longest unfinished answer line kept between chunks; a server that never ends its line cannot grow the
// buffer past it.
inline constexpr std::size_t kAskLineCap = 8u << 20;

bool is_course_slug(std::string_view slug);
// 1 to 16 lower-case ASCII letters, else "main".
std::string ask_lane_name(const std::optional<std::string>& lane);
// Bumps the lane's generation and answers the new number.
std::uint64_t register_ask_lane(const std::string& lane);
bool ask_lane_current(const std::string& lane, std::uint64_t generation);

// Cuts a byte stream into lines at each '\n', keeping only the unfinished line between chunks.
class LineSplitter {
 public:
  explicit LineSplitter(std::size_t cap = kAskLineCap) : cap_(cap) {}
  enum class Fed { more, stopped, too_long };
  // Calls on_line with each complete line (its '\n' included); stops when on_line answers false.
  Fed feed(std::string_view chunk, const std::function<bool(std::string_view line)>& on_line);
  std::size_t pending() const { return buf_.size(); }

 private:
  std::size_t cap_;
  std::string buf_;
};

// Where the answer's lines go: false when the page is gone.
using AskSink = std::function<bool(const Json& event)>;

// The whole ask after its arguments were read: null at the end of the answer, when stale or when the page is gone.
rt::Awaitable<Result<void>> ask(Environment env, Auth& auth, std::string slug, Json question,
                                std::optional<std::string> lane, AskSink sink);

// ask, ask_stop, ask_marks.
void register_course_assistant_commands(Commands& c);

}  // namespace kelm
