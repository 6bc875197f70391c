// Asking the course AI from the real studio against the HTTPS double: the person joins through the joining cover,
// a question about feelings is kept on the computer with the care words, and a work question goes out once Ask is
// turned on, its answer streamed in pieces split inside lines and inside UTF-8 sequences.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/assistant_route.h"
#include "support/box_studio.gtk.h"
#include "support/page_pointer.gtk.h"

using namespace kelm;
using namespace std::chrono_literals;
using kelm::testing::StudioRun;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

CourseServer::Answer json_answer(const Json& body) {
  CourseServer::Answer a;
  a.body = body.dump();
  return a;
}

// The consent record of one person: not joined and Ask off until they say yes.
struct ConsentRoute {
  std::mutex m;
  bool joined = false;
  bool ask_on = false;
  std::vector<Json> answers;  // the POST bodies, in order

  Json state() const {
    return {{"joined", joined},
            {"join",
             {{"lang", "en"},
              {"purpose", "join"},
              {"title", "Joining the courses"},
              {"lead", "Your work stays yours."},
              {"items", Json::array({Json::array({"Your work", "is kept for the course only."})})},
              {"check", "I have read this and join."},
              {"fp", "fp-join-1"}}},
            {"page", "https://lessons.kelmtest.ac.in/consents/"},
            {"ask", ask_on ? "yes" : "no"},
            {"askWords",
             {{"lang", "en"},
              {"purpose", "ask-abroad"},
              {"title", "Ask sends your question to an AI outside the country"},
              {"lead", "Only the question and the lesson go."},
              {"fp", "fp-ask-1"}}},
            {"waiting", 0},
            {"mine", Json::array()},
            {"courses", Json::array()},
            {"requests", Json::array()}};
  }

  std::optional<CourseServer::Answer> answer(const CourseServer::Seen& s) {
    std::lock_guard l(m);
    if (s.method != "POST") return json_answer(state());
    Json body = Json::parse(s.body, nullptr, false);
    answers.push_back(body);
    std::string purpose = body.value("purpose", ""), said = body.value("answer", "");
    if (purpose == "join" && said == "yes" && body.value("fp", "") == "fp-join-1") joined = true;
    if (purpose == "ask-abroad" && body.value("fp", "") == "fp-ask-1") ask_on = said == "yes";
    return json_answer({{"state", state()}});
  }
};

class AskPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
    server.route(SignInService::kApiHost, "/kelm-api/v1/consent",
                 [this](const CourseServer::Seen& s) { return consent.answer(s); });
    server.answer(SignInService::kApiHost, "/kelm-api/v1/courses/design-101/assistants",
                  json_answer({{"assistants", Json::array({{{"id", "tutor"},
                                                            {"name", "Tutor · Design 101"},
                                                            {"description", "AI. Answers from the lectures."},
                                                            {"vision", false},
                                                            {"suggestions", Json::array()}}})},
                               {"hostedBy", nullptr}}));
    server.answer(SignInService::kApiHost, "/lesson/j1/",
                  CourseServer::html("<!doctype html><title>Joints</title><h1>Lecture 4: Joints</h1>"));
    // The person's course, whose next lesson is that one.
    server.answer(SignInService::kApiHost, "/kelm-api/v1/courses",
                  json_answer({{"courses", Json::array({{{"slug", "design-101"},
                                                          {"title", "Design 101"},
                                                          {"nextLesson",
                                                           {{"title", "Lecture 4: Joints"},
                                                            {"url", "https://lessons.kelmtest.ac.in/lesson/j1/"}}}}})}}));
    setenv("KELM_SERVERS", "on", 1);  // read when the studio starts
    run.emplace();
    ASSERT_TRUE(run->wait_loaded("shell"));
    auto box = kelm::testing::signed_in_box(*run, server, service, "sam");
    ASSERT_FALSE(box.id.empty());
    // The page learns the sign-in when it starts again.
    ASSERT_TRUE(run->restart_shell_page());
    ASSERT_TRUE(wait_js("return !!document.querySelector('main.content');"));
  }

  Json js(const std::string& body) {
    auto r = run->run_js("shell", body);
    return r ? *r : Json{{"error", r.error()}};
  }
  bool wait_js(const std::string& body, std::chrono::milliseconds limit = 20s) {
    return run->pump_until([&] { return js(body) == true; }, limit);
  }
  // Clicks the button inside `scope` whose text is `text`.
  bool click(const std::string& scope, const std::string& text) {
    return wait_js("const b = [...document.querySelectorAll(" + Json(scope + " button").dump() +
                   ")].find((e) => e.innerText.trim() === " + Json(text).dump() +
                   " && !e.disabled); if (!b) return false; b.click(); return true;");
  }
  // Types into the quick question's field as the page sees typing.
  bool type_question(const std::string& text) {
    return js("const t = document.querySelector('.ask-quick textarea'); if (!t || t.disabled) return false;"
              "t.focus(); Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(t, " +
              Json(text).dump() + "); t.dispatchEvent(new Event('input', { bubbles: true })); return true;") == true;
  }

  CourseServer server;
  SignInService service{server};
  AssistantRoute route{server, service};
  ConsentRoute consent;
  std::optional<StudioRun> run;
};

TEST_F(AskPanel, JoinedAskedOnceRefusedFeelingsAndAnAnswerStreamedIn) {
  const fs::path screens = fs::path(KELM_BINARY_DIR) / "screens";
  fs::create_directories(screens);

  // Not joined: the cover holds everything until the words are ticked and agreed to.
  ASSERT_TRUE(wait_js("return !!document.querySelector('.consent-cover');"));
  EXPECT_EQ(js("return document.querySelector('.consent-cover .is-primary').disabled;"), true);
  ASSERT_EQ(js("document.querySelector('.consent-cover input[type=checkbox]').click(); return true;"), true);
  ASSERT_TRUE(click(".consent-cover", "Continue"));
  ASSERT_TRUE(wait_js("return !document.querySelector('.consent-cover');"));
  {
    std::lock_guard l(consent.m);
    ASSERT_EQ(consent.answers.size(), 1u);
    EXPECT_EQ(consent.answers[0]["purpose"], "join");
    EXPECT_EQ(consent.answers[0]["fp"], "fp-join-1");
  }

  // The answer: sources first, then lines whose pieces break inside lines and inside "—" and "ज".
  std::string body = R"({"type":"meta","sources":[{"title":"Lecture 4: Joints","url":"https://lessons.kelmtest.ac.in/lesson/j1/#kelm-t=125"}]})"
                     "\n";
  const std::vector<std::string> lines = {"A joint slips when — the pin is loose.", "- Check the pin (जोड़).",
                                          "- Check the **glue**."};
  for (const auto& line : lines) body += Json{{"type", "delta"}, {"text", line + "\n"}}.dump() + "\n";
  body += R"({"type":"done","seal":"seal-1"})"
          "\n";
  route.script({AssistantRoute::stream(body, 7)});

  // In the course room, the quick question beside the work asks the course's first assistant.
  ASSERT_TRUE(kelm::testing::open_course_room(*run, "Design 101"));
  // Ctrl+; opens the quick question beside the work.
  kelm::testing::press_key(*run, XK_semicolon, XK_Control_L);
  ASSERT_TRUE(wait_js("const t = document.querySelector('.ask-quick textarea'); return !!t && !t.disabled;"));

  // Words about feelings are not sent: the field empties and the care words show.
  ASSERT_TRUE(type_question("I feel so low this week"));
  ASSERT_TRUE(click(".ask-quick", "Ask"));
  ASSERT_TRUE(wait_js("return !!document.querySelector('.ask-quick .is-care');"));
  EXPECT_EQ(js("return document.querySelector('.ask-quick textarea').value;"), "");
  EXPECT_NE(js("return document.querySelector('.ask-quick .is-care').innerText;").dump().find("Not sent"),
            std::string::npos);
  EXPECT_TRUE(route.asked().empty());

  // A work question waits for the Ask consent; Turn on Ask sends it once, with the words' fingerprint.
  ASSERT_TRUE(type_question("Why does the joint slip?"));
  ASSERT_TRUE(click(".ask-quick", "Ask"));
  ASSERT_TRUE(wait_js("return !!document.querySelector('.ask-quick .ask-consent');"));
  EXPECT_TRUE(route.asked().empty());
  ASSERT_TRUE(click(".ask-quick .ask-consent", "Turn on Ask"));
  ASSERT_TRUE(run->pump_until([&] { return route.asked().size() == 1; }));
  ASSERT_TRUE(wait_js("const a = document.querySelector('.ask-quick .ask-a'); "
                      "return !!a && a.getAttribute('aria-busy') === 'false' && a.innerText.includes('glue');",
                      30s));
  Json answer = js("return document.querySelector('.ask-quick .ask-a').innerText;");
  std::string shown = answer.is_string() ? answer.get<std::string>() : answer.dump();
  EXPECT_NE(shown.find("A joint slips when — the pin is loose."), std::string::npos) << shown;
  EXPECT_NE(shown.find("जोड़"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("**"), std::string::npos) << shown;  // light markup is drawn, never shown raw
  EXPECT_NE(shown.find("Lecture 4"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Check the pin"), std::string::npos) << shown;
  {
    std::lock_guard l(consent.m);
    ASSERT_EQ(consent.answers.size(), 2u);
    EXPECT_EQ(consent.answers[1]["purpose"], "ask-abroad");
    EXPECT_EQ(consent.answers[1]["answer"], "yes");
    EXPECT_EQ(consent.answers[1]["fp"], "fp-ask-1");
  }
  Json sent = Json::parse(route.asked()[0].body, nullptr, false);
  ASSERT_TRUE(sent.is_object()) << route.asked()[0].body;
  EXPECT_EQ(route.asked()[0].path, "/kelm-api/v1/courses/design-101/ask");
  EXPECT_EQ(sent["assistant"], "tutor");
  EXPECT_EQ(sent["messages"].back()["content"], "Why does the joint slip?");
  // The aside frame stands in the content's flow, after the room.
  js("document.querySelector('.ask-quick').scrollIntoView({ block: 'end' }); return 1;");
  run->pump_for(300ms);
  EXPECT_TRUE(run->save_png("shell", screens / "ask-panel.png"));
}

}  // namespace
