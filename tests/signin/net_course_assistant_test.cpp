// The course assistant against the double on real host names over TLS: answers streamed in pieces cut anywhere
// (inside a line, inside a UTF-8 sequence), slow pieces, a stream cut half-way, staleness by lane, the token retry,
// error texts and marks; with the figures for the first line's latency and lines per second.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>

#include "signin/api_client.h"
#include "signin/course_assistant.h"
#include "support/assistant_route.h"
#include "support/course_server.h"
#include "support/memory_keychain.h"
#include "support/signin_service.h"

using namespace kelm;
using Clock = std::chrono::steady_clock;

namespace KELM_FILE_LOCAL {

// Runs the ask client against one scripted TLS server shared by the whole suite. A test queues
// answers on the route, starts an ask on another thread, and checks three things: the result, the
// events its Page collected and the requests the route recorded. These three pointers stay null
// when the server is unavailable, and each test then skips in SetUp. Keychain, token cache and
// environment are fresh for each test, while the server, the route, the sign-in service and the
// view-as slot outlive it and are reset in SetUp.
CourseServer* server = nullptr;
SignInService* service = nullptr;
AssistantRoute* route = nullptr;

// What reached the page, with when the first event came.
struct Page {
  std::mutex m;
  std::vector<Json> events;
  std::optional<Clock::time_point> first;
  std::function<void(std::size_t)> on_event;
  bool gone = false;
  // The sink holds a bare pointer to this Page, so the Page must outlive the ask. Returning false
  // tells the asker that nobody is listening any more.
  AskSink sink() {
    return [this](const Json& v) {
      std::size_t n;
      {
        std::lock_guard l(m);
        if (gone) return false;
        if (!first) first = Clock::now();
        events.push_back(v);
        n = events.size();
      }
      // Called after the lock is released, so a callback may call seen() without deadlocking on
      // the same mutex.
      if (on_event) on_event(n);
      return true;
    };
  }
  std::vector<Json> seen() {
    std::lock_guard l(m);
    return events;
  }
};

class NetAsk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!CourseServer::available()) return;
    server = new CourseServer();
    service = new SignInService(*server);
    route = new AssistantRoute(*server, *service);
  }
  static void TearDownTestSuite() {
    // The server stops before the route and the service that were built on it are deleted, and it
    // is deleted last. With no server, the deletes act on null and do nothing.
    if (server) server->stop();
    delete route;
    delete service;
    delete server;
    route = nullptr;
    service = nullptr;
    server = nullptr;
  }
  void SetUp() override {
    if (!server) GTEST_SKIP() << "needs tests/netns-run.sh";
    service->reset();
    route->reset();
    set_view_as_slot(std::nullopt);
    env.id = "box-0123456789ab";
    env.auth = SignInService::kAuthBase;
    env.gateway = SignInService::kGateway;
    // Only a refresh token is stored and the token cache starts empty, so a test's first ask has
    // to obtain an access token unless the test plants one.
    keychain->items["refresh-" + env.id] = service->issue_refresh("sam");
  }
  // Copies the environment, lane, slug and sink into the task, but passes auth by pointer because
  // its token cache must be shared. A future from std::async waits in its destructor. Tests
  // therefore declare the Page, and any promise its callback uses, before the future, so that a
  // failed ASSERT still joins the ask before they go.
  std::future<Result<void>> start(Page& page, std::optional<std::string> lane = std::nullopt,
                                  std::string slug = "design-101") {
    auto e = env;
    auto* a = &auth;
    auto sink = page.sink();
    return std::async(std::launch::async, [=] {
      return rt::block_on<Result<void>>([=] { return ask(e, *a, slug, Json{{"assistant", "tutor"}}, lane, sink); });
    });
  }
  Result<void> run(Page& page, std::optional<std::string> lane = std::nullopt, std::string slug = "design-101") {
    return start(page, std::move(lane), std::move(slug)).get();
  }
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  Auth auth{keychain};
  Environment env;
};

const std::string kDelta = R"({"type":"delta","text":"Light first, then \u00e9tude"})";
const std::string kDone = R"({"type":"done","seal":{"s":"abc"}})";

TEST_F(NetAsk, FourLinesGiveTwoEventsWhateverThePieces) {
  // Pieces of 1 byte split every line and the UTF-8 sequence of "é"; 7 bytes split lines at odd places.
  std::string body = kDelta + "\n\nplain words here\n" + kDone + "\n";
  // Puts a raw two-byte "é" in front of the JSON escape for the same letter, so one text checks
  // both the joining of split bytes and the unescaping. The empty line and the plain words are the
  // two lines that yield no event.
  body.insert(body.find("\\u00e9"), "\xc3\xa9 ");
  for (std::size_t piece : {std::size_t(1), std::size_t(7), body.size()}) {
    route->script({AssistantRoute::stream(body, piece)});
    Page page;
    auto r = run(page);
    ASSERT_TRUE(r) << r.error();
    auto events = page.seen();
    ASSERT_EQ(events.size(), 2u) << "piece " << piece;
    EXPECT_EQ(events[0]["type"], "delta");
    EXPECT_EQ(events[0]["text"], "Light first, then \xc3\xa9 \xc3\xa9tude");
    EXPECT_EQ(events[1]["seal"]["s"], "abc");
  }
  auto asked = route->asked();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().path, "/kelm-api/v1/courses/design-101/ask");
  EXPECT_EQ(Json::parse(asked.back().body), (Json{{"assistant", "tutor"}}));
}

// The closing "done" object is complete JSON here, yet it gives no event: the newline, not the end
// of the stream, completes a line. The ask still succeeds.
TEST_F(NetAsk, ALastLineWithoutNewlineIsDropped) {
  route->script({AssistantRoute::stream(kDelta + "\n" + kDone, 5)});
  Page page;
  ASSERT_TRUE(run(page));
  EXPECT_EQ(page.seen().size(), 1u);
}

TEST_F(NetAsk, SlowPiecesArriveOneByOneBeforeTheEnd) {
  // A piece of kDelta.size() + 1 bytes is exactly one delta line with its newline, so the three
  // lines travel as three pieces, 300 ms apart.
  auto a = AssistantRoute::stream(kDelta + "\n" + kDelta + "\n" + kDone + "\n", kDelta.size() + 1);
  a.gap = std::chrono::milliseconds(300);
  route->script({a});
  Page page;
  std::atomic<bool> ended{false};
  std::size_t seen_when_first = 0;
  page.on_event = [&](std::size_t n) {
    if (n == 1) seen_when_first = ended ? 99 : n;
  };
  auto f = start(page);
  auto r = f.get();
  ended = true;
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(seen_when_first, 1u);
  EXPECT_EQ(page.seen().size(), 3u);
}

TEST_F(NetAsk, AStreamCutHalfWayIsCutOffAfterWhatArrived) {
  // One whole line, then the first 10 bytes of another. The whole line is delivered before the
  // error, and the fragment gives no event.
  auto a = AssistantRoute::stream(kDelta + "\n" + kDelta.substr(0, 10), 8);
  a.cut = true;
  route->script({a});
  Page page;
  auto r = run(page);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("the answer was cut off: ")) << r.error();
  EXPECT_EQ(page.seen().size(), 1u);
}

TEST_F(NetAsk, AServerThatNeverEndsItsLineIsCutAtTheCap) {
  CourseServer::Answer a;
  a.content_type = "application/x-ndjson";
  // Ten blocks of 1 MiB with no newline make 10485760 bytes. Eight blocks reach the cap of 8388608
  // exactly, so the ninth is the one that passes it.
  std::string block(1 << 20, 'x');
  for (int i = 0; i < 10; ++i) a.pieces.push_back(block);
  route->script({a});
  Page page;
  auto r = run(page);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the answer was cut off: a line of the answer passed 8388608 bytes");
}

TEST_F(NetAsk, ASecondAskInTheLaneSilencesTheFirst) {
  auto slow = AssistantRoute::stream(kDelta + "\n" + kDelta + "\n" + kDelta + "\n" + kDone + "\n", kDelta.size() + 1);
  slow.gap = std::chrono::milliseconds(400);
  route->script({slow, AssistantRoute::stream(kDone + "\n", 100)});
  Page first, second;
  std::promise<void> got_one;
  first.on_event = [&](std::size_t n) {
    // Guarded by n == 1 because setting a promise a second time throws.
    if (n == 1) got_one.set_value();
  };
  auto f1 = start(first, "Main");  // a capital: lane "main"
  // The second ask starts only once the first has shown an event. This fixes which ask takes which
  // scripted answer, and leaves the first with lines still to come.
  got_one.get_future().wait();
  // No lane given means lane "main", the same one "Main" was turned into, so this ask makes the
  // first one stale.
  auto r2 = run(second, std::nullopt);
  ASSERT_TRUE(r2) << r2.error();
  auto r1 = f1.get();
  // Being overtaken is not an error: the first ask ends well, with just the one event it had
  // already delivered.
  ASSERT_TRUE(r1) << r1.error();
  EXPECT_EQ(first.seen().size(), 1u);
  EXPECT_EQ(second.seen().size(), 1u);
}

TEST_F(NetAsk, StopSilencesAndTheNextAskStillWorks) {
  auto slow = AssistantRoute::stream(kDelta + "\n" + kDelta + "\n" + kDone + "\n", kDelta.size() + 1);
  slow.gap = std::chrono::milliseconds(400);
  route->script({slow, AssistantRoute::stream(kDone + "\n", 100)});
  Page page, next, beside;
  std::promise<void> got_one;
  page.on_event = [&](std::size_t n) {
    if (n == 1) got_one.set_value();
  };
  auto f = start(page, "aside");
  got_one.get_future().wait();
  // Registering the lane again makes the running ask stale without starting another, so the page
  // keeps its single event and the ask ends without an error.
  register_ask_lane(ask_lane_name("aside"));  // what ask_stop does
  ASSERT_TRUE(f.get());
  EXPECT_EQ(page.seen().size(), 1u);
  ASSERT_TRUE(run(next, "aside"));
  EXPECT_EQ(next.seen().size(), 1u);
}

TEST_F(NetAsk, AGonePageEndsTheAskWithNull) {
  route->script({AssistantRoute::stream(kDelta + "\n" + kDelta + "\n" + kDone + "\n", 1000)});
  Page page;
  // Gone before the first event, so the sink refuses it and records nothing. The ask counts this
  // as a normal end.
  page.gone = true;
  EXPECT_TRUE(run(page));
  EXPECT_TRUE(page.seen().empty());
}

TEST_F(NetAsk, RefusalsAndErrorTexts) {
  Page page;
  // A capital letter or an empty slug is refused before any request is made; the count of requests
  // below confirms it.
  EXPECT_EQ(run(page, std::nullopt, "Design").error(), "not a course");
  EXPECT_EQ(run(page, std::nullopt, "").error(), "not a course");

  set_view_as_slot("student");
  EXPECT_EQ(run(page).error(), "Not in View as: nothing you do here is real. (403)");
  set_view_as_slot(std::nullopt);

  CourseServer::Answer busy;
  busy.status = 500;
  busy.body = R"({"error":"busy","code":"x"})";
  CourseServer::Answer garbled;
  garbled.status = 500;
  garbled.body = "<html>";
  route->script({busy, garbled});
  // A JSON error body gives its code, text and status; a body that is not JSON leaves only the
  // status to report.
  EXPECT_EQ(run(page).error(), "[x] busy (500)");
  EXPECT_EQ(run(page).error(), "no answer (500)");
  // Just the two scripted failures reached the route, so the bad slugs and the View as refusal
  // were settled on the client.
  EXPECT_EQ(route->asked().size(), 2u);

  keychain->items.clear();
  // The cache has to be emptied as well as the keychain, since an access token still held there
  // could serve the ask without a refresh token.
  auth.tokens.with([](auto& t) { t.clear(); });
  EXPECT_EQ(run(page).error(), "signed-out");
  EXPECT_TRUE(page.seen().empty());
}

TEST_F(NetAsk, AnExpiredTokenIsRefreshedOnceAndOnlyTheSecondAnswerIsSeen) {
  // The planted token has an hour left by the local clock, so only the server's refusal can reveal
  // that it is stale. The key must equal env.id for the ask to pick it up.
  auth.tokens.with([](auto& t) { t["box-0123456789ab"] = {"stale-token", Clock::now() + std::chrono::hours(1)}; });
  route->script({AssistantRoute::stream(kDone + "\n", 100)});
  Page page;
  ASSERT_TRUE(run(page));
  EXPECT_EQ(route->refused(), 1);
  EXPECT_EQ(page.seen().size(), 1u);
  // One refusal, one refresh and one event: the retry got the single scripted answer, so the
  // refused request did not use it up.
  EXPECT_EQ(service->refresh_grants(), 1);
}

// A plain call with one JSON answer, not a stream, through the same environment and tokens.
TEST_F(NetAsk, MarksComeBackUnchanged) {
  auto e = env;
  auto* a = &auth;
  auto r = rt::block_on<Result<Json>>([=] {
    return api_call(e, *a, "POST", "/v1/courses/design-101/marks", Json{{"answer", "the arch"}});
  });
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["answer"], "the arch");
  EXPECT_EQ((*r)["marks"].size(), 1u);
}

TEST_F(NetAsk, FiguresFirstLineLatencyAndLinesPerSecond) {
  std::string line = R"({"type":"delta","text":"a short piece of the answer, as the assistant writes it"})";
  std::string body;
  for (int i = 0; i < 10'000; ++i) body += line + "\n";
  route->script({AssistantRoute::stream(line + "\n", 4096), AssistantRoute::stream(body, 4096)});
  // The warm-up ask bears the cost of getting an access token, so the timed ask measures the
  // stream.
  Page warm;
  ASSERT_TRUE(run(warm));
  Page page;
  auto t0 = Clock::now();
  ASSERT_TRUE(run(page));
  auto t1 = Clock::now();
  ASSERT_EQ(page.seen().size(), 10'000u);
  // The count asserted above guarantees that first is set before it is dereferenced. The figures
  // are printed and not compared with a limit, so a slow machine does not fail the test.
  double first_ms = std::chrono::duration<double, std::milli>(*page.first - t0).count();
  double secs = std::chrono::duration<double>(t1 - t0).count();
  std::cout << "first line after " << first_ms << " ms; 10000 lines in " << secs * 1000 << " ms (" << 10'000 / secs
            << " lines/s)\n";
}

}  // namespace
