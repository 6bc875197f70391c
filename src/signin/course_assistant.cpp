/*
 * Sends a question to a course's ask route and passes the answer on line by line while it is still
 * arriving. An ask takes a new number in its lane, fetches a token and starts a transfer whose
 * callbacks fill a shared AskStream; LineSplitter cuts the chunks and on_line hands each parsed
 * line to the sink. The lane table is shared between asks: a higher number makes an older ask stop
 * at its next parsed line. After the transfer the stream's flags are read in a fixed order to
 * choose between a retry, an error and a plain end.
 */
#include "signin/course_assistant.h"

#include <map>

#include "core/guarded.h"
#include "platform/http.h"
#include "platform/shell.h"
#include "platform/try.h"
#include "servers/server_list.h"
#include "signin/api_client.h"

namespace kelm {

namespace {

constexpr std::chrono::seconds kAskTimeout{240};
constexpr std::string_view kCutOff = "the answer was cut off: ";

// The newest ask of each lane, by a count.
using LaneTable = Guarded<std::map<std::string, std::uint64_t, std::less<>>>;
// Built on first use and kept for the life of the process; guarded because on_line reads the
// counts on the transfer's thread while commands raise them.
LaneTable& lane_table() {
  static LaneTable t;
  return t;
}

// What the transfer's callbacks learn, on the blocking pool's thread.
struct AskStream {
  std::string lane;
  std::uint64_t generation = 0;
  AskSink sink;
  LineSplitter lines;
  bool head = false;
  long status = 0;
  bool ended = false;     // stale or the page gone: the ask answers null
  bool too_long = false;  // a line passed the cap
  std::string error_body;
};

// A body that is not JSON counts as null, so the status still gives a text. With a code the result
// reads like "[some-code] message (403)", without one "message (403)".
std::string error_reply(long status, std::string_view body) {
  Json value = Json::parse(body, nullptr, false);
  if (value.is_discarded()) value = nullptr;
  ApiError e = api_error_from_body(static_cast<std::uint16_t>(status), value);
  std::string tail = e.message + " (" + std::to_string(status) + ")";
  return e.code ? "[" + *e.code + "] " + tail : tail;
}

// False stops the transfer. A line that is not JSON is skipped without a look at the lane; for the
// others the lane is tested first, so a stale ask no longer reaches the sink.
bool on_line(AskStream& s, std::string_view line) {
  Json value = Json::parse(line, nullptr, false);
  if (value.is_discarded()) return true;
  if (!ask_lane_current(s.lane, s.generation) || !s.sink(value)) {
    s.ended = true;
    return false;
  }
  return true;
}

}  // namespace

// The slug is pasted into the request path, so characters such as '/', '?' and '%' must not pass:
// "algebra-2" is accepted, "Algebra" and the empty slug are not.
bool is_course_slug(std::string_view slug) {
  if (slug.empty()) return false;
  for (char ch : slug)
    if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-')) return false;
  return true;
}

std::string ask_lane_name(const std::optional<std::string>& lane) {
  if (!lane || lane->empty() || lane->size() > 16) return "main";
  for (char ch : *lane)
    if (ch < 'a' || ch > 'z') return "main";
  return *lane;
}

// A lane not seen before starts at 0 in the map, so its first ask gets 1. Raising and reading
// happen inside one guarded call, so two asks in a lane do not get the same number.
std::uint64_t register_ask_lane(const std::string& lane) {
  return lane_table().with([&](auto& lanes) { return ++lanes[lane]; });
}

bool ask_lane_current(const std::string& lane, std::uint64_t generation) {
  return lane_table().with([&](const auto& lanes) {
    auto it = lanes.find(lane);
    return it != lanes.end() && it->second == generation;
  });
}

// The chunks "ab", "c\nd" and "\n" deliver "abc\n" and then "d\n". The view given to on_line holds
// only during the call, since it points into the chunk or into the buffer that is cleared right
// after.
LineSplitter::Fed LineSplitter::feed(std::string_view chunk, const std::function<bool(std::string_view)>& on_line) {
  // Lines wholly inside the chunk go out without being copied into the buffer.
  while (!chunk.empty()) {
    auto nl = chunk.find('\n');
    if (nl == std::string_view::npos) break;
    bool go_on;
    if (buf_.empty()) {
      go_on = on_line(chunk.substr(0, nl + 1));
    } else {
      buf_.append(chunk.substr(0, nl + 1));
      go_on = on_line(buf_);
      buf_.clear();
    }
    chunk.remove_prefix(nl + 1);
    if (!go_on) return Fed::stopped;
  }
  // What is left has no newline. The cap counts it together with the bytes already waiting, before
  // anything is appended.
  if (buf_.size() + chunk.size() > cap_) return Fed::too_long;
  buf_.append(chunk);
  return Fed::more;
}

rt::Awaitable<Result<void>> ask(Environment env, Auth& auth, std::string slug, Json question,
                                std::optional<std::string> lane_arg, AskSink sink) {
  if (!is_course_slug(slug)) co_return fail(kNotACourseSlug);
  std::string lane = ask_lane_name(lane_arg);
  // Registered before the View-as refusal and the token, so even an ask that fails at those steps
  // silences the older one in its lane.
  std::uint64_t generation = register_ask_lane(lane);
  std::string path = "/v1/courses/" + slug + "/ask";
  if (current_view_as())
    co_return fail(
        api_error_text(ApiError{"http", 403, std::string("view-as-read-only"), std::string(kViewAsRefusal), {}}));
  std::string body = question.dump(-1, ' ', false, Json::error_handler_t::replace);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The second attempt forces a refresh, because the server has just refused the first token
    // with a 401.
    auto token_or_error = co_await access_token(auth, env, attempt == 1);
    auto token = CO_TRY(std::move(token_or_error));
    http::Request req;
    req.method = "POST";
    req.url = env.gateway + path;
    req.body = body;
    req.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token}};
    req.timeout = kAskTimeout;
    // Each attempt gets a new AskStream, so the retry starts with clear flags and an empty buffer.
    // The callbacks share its ownership with this coroutine.
    auto stream =
        std::make_shared<AskStream>(AskStream{lane, generation, sink, LineSplitter{}, false, 0, false, false, {}});
    auto callbacks = std::make_shared<http::Sink>();
    callbacks->on_head = [stream](const http::ResponseHead& h) {
      stream->head = true;
      stream->status = h.status;
      return h.status != 401;  // the body of a 401 is not read
    };
    callbacks->on_chunk = [stream](std::string_view chunk) {
      if (stream->status < 200 || stream->status > 299) {
        if (stream->error_body.size() + chunk.size() > kAskLineCap) return false;
        stream->error_body.append(chunk);
        return true;
      }
      auto fed = stream->lines.feed(chunk, [&](std::string_view line) { return on_line(*stream, line); });
      if (fed == LineSplitter::Fed::too_long) stream->too_long = true;
      return fed == LineSplitter::Fed::more;
    };
    auto sent = co_await http::build_api_client().send(std::move(req), callbacks);
    // The stream's own findings are read before the transfer's error, because a callback that
    // answers false cuts the transfer short on purpose. A 401, a stale ask or an overlong line
    // would otherwise be reported as a broken connection.
    if (!stream->head)
      co_return fail("could not reach the Kelm gateway: " + (sent ? std::string() : sent.error().text));
    if (stream->status == 401) {
      if (attempt == 0) continue;
      co_return fail(kSignedOut);
    }
    if (stream->status < 200 || stream->status > 299) co_return fail(error_reply(stream->status, stream->error_body));
    if (stream->ended) co_return Result<void>{};
    if (stream->too_long)
      co_return fail(std::string(kCutOff) + "a line of the answer passed " + std::to_string(kAskLineCap) + " bytes");
    if (!sent) co_return fail(std::string(kCutOff) + sent.error().text);
    // A last line without its newline is not delivered.
    co_return Result<void>{};
  }
  co_return fail(kSignedOut);
}

void register_course_assistant_commands(Commands& c) {
  using namespace cmd;
  using S = std::string;
  using OS = std::optional<std::string>;
  c.task("ask",
         reads(shared<Studio>("studio"), shared<Auth>("auth"), arg<S>("slug"), arg<Json>("question"),
               arg<Channel>("onEvent"), arg<OS>("lane")),
         [](Studio& studio, Auth& auth, const S& slug, const Json& question, const Channel& channel,
            const OS& lane) -> rt::Awaitable<Result<void>> {
           // Answers false once the asking view is gone, so on_line ends the transfer instead of
           // reading on for nobody.
           AskSink sink = [channel](const Json& event) {
             Shell* sh = shell();
             if (!sh) return false;
             auto labels = sh->view_labels();
             if (std::find(labels.begin(), labels.end(), channel.label) == labels.end()) return false;
             sh->send_channel(channel.label, channel.id, event);
             return true;
           };
           auto work = ask(current_environment(studio), auth, slug, question, lane, std::move(sink));
           co_return co_await std::move(work);
         });
  // Stop only takes a new number in the lane; the running ask notices at its next parsed line and
  // ends without an error.
  c.quick("ask_stop", reads(arg<OS>("lane")), [](const OS& lane) -> Result<void> {
    register_ask_lane(ask_lane_name(lane));
    return {};
  });
  c.task("ask_marks", reads(shared<Studio>("studio"), shared<Auth>("auth"), arg<S>("slug"), arg<Json>("request")),
         [](Studio& studio, Auth& auth, const S& slug, const Json& request) -> rt::Awaitable<Result<Json>> {
           if (!is_course_slug(slug)) co_return fail(kNotACourseSlug);
           auto work = api_call(current_environment(studio), auth, "POST", "/v1/courses/" + slug + "/marks", request);
           co_return co_await std::move(work);
         });
}

}  // namespace kelm
