// Claims with acting-Head orders, a month of visiting days sent without every check, and a teacher's ask about a
// course written in the studio bar, in the real studio window against the course-server double. Buttons are pressed
// and words typed with XTest; every call goes through the core's gateway.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "support/office_answers.h"
#include "support/office_more_routes.h"
#include "support/office_page.gtk.h"
#include "support/office_routes.h"
#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"
#include "support/signin_service.h"

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;
using nlohmann::json;
using office_answers::refuse;
using office_answers::reply;
using office_answers::split;

using namespace kelm::testing::shell;
using namespace kelm::testing::office;

namespace KELM_FILE_LOCAL {

// serve() cuts this prefix off each request path, so recorded calls and their lookups use the
// rest: the unit path followed by "/claims/41" is kept as "/claims/41".
const std::string kUnitPath = OfficeRoutes::unit_path();
const std::string kTermPath = OfficeRoutes::term_path();

// The claims (one acting-Head order the office recorded) and the visiting-days month, registered after the other
// Office routes so these paths are its own; the caller's identity (`/me`) is OfficeMoreRoutes'.
class ClaimsRoutes {
 public:
  // The handler keeps `this`, so the object has to outlive the requests the server may still pass
  // to it. Paths below the two registered ones come here too, such as "/claims/41" and
  // "/visiting/2026-08/sent"; serve() tells them apart.
  explicit ClaimsRoutes(CourseServer& server) {
    auto route = [this](const CourseServer::Seen& s) { return serve(s); };
    for (const std::string& p : {kUnitPath + "/claims", kTermPath + "/visiting"})
      server.route(SignInService::kApiHost, p, route);
  }

  void set_caller(std::string name) {
    std::lock_guard l(m_);
    caller_ = std::move(name);
  }

  // `path` is the part below the unit. `body` holds a JSON object in each record, {} when the
  // request had no body or one that is not an object.
  struct Call {
    std::string method, path;
    json body;
  };
  // Matches the whole path, so "/claims/41" leaves out the reads of "/claims". The record runs
  // through the whole suite: a test that looks up a path used earlier also gets the earlier calls,
  // oldest first.
  std::vector<Call> calls(const std::string& path) const {
    std::lock_guard l(m_);
    std::vector<Call> out;
    for (const auto& c : calls_)
      if (c.path == path) out.push_back(c);
    return out;
  }
  json order() const {
    std::lock_guard l(m_);
    return order_;
  }
  // Puts back an open order, whatever became of the last one. The recorded calls and the sent
  // month stay as they are, so only the order starts afresh for each test.
  void reset_order() {
    std::lock_guard l(m_);
    order_ = {{"id", 41},
              {"name", "Teacher Two"},
              {"role", "head"},
              {"acting", true},
              {"state", "open"},
              {"from", "2026-09-01"},
              {"to", "2026-09-30"},
              {"order", "IDS 2026 41"},
              {"recordedBy", "Office Person"},
              {"at", "2026-08-20 10:00:00"},
              {"until", "2026-09-03"}};
  }

 private:
  // Holds the lock for the whole answer. claims(), claims_answer() and visiting() therefore read
  // and change the state without locking, and must not call the public readers: the mutex is not
  // recursive, so locking it again on the same thread would hang or worse.
  std::optional<CourseServer::Answer> serve(const CourseServer::Seen& s) {
    std::lock_guard l(m_);
    const std::string below = s.path.substr(kUnitPath.size());
    // Parsing with exceptions off gives a discarded value for bad JSON. Turning that, and anything
    // else that is not an object, into {} matters because value() throws on other types.
    json body = s.body.empty() ? json::object() : json::parse(s.body, nullptr, false);
    if (!body.is_object()) body = json::object();
    // Recorded before the answer is chosen, so refused requests are counted as well.
    calls_.push_back({s.method, below, body});
    const auto parts = split(below);
    if (parts[0] == "claims") return claims(s.method, parts, body);
    // "/terms/<term>/visiting/2026-08/sent" splits into five parts; the first three lead here and
    // visiting() gets {"2026-08", "sent"}. The size check comes first because parts[2] does not
    // exist on a shorter path.
    if (parts.size() >= 3 && parts[2] == "visiting") return visiting(s.method, {parts.begin() + 3, parts.end()}, body);
    return refuse(404, "No such route.");
  }

  // The order as the caller sees it: the office recorded it; the Head may answer it.
  json claims_answer() const {
    // Works on a copy: `byMe` and `can` depend on who is asking and must not end up in the stored
    // order. `can` is either true or a sentence saying why not, and the json() wrappers give both
    // arms of the choice one type.
    json c = order_;
    const bool office = caller_ == "Office Person";
    c["byMe"] = office;
    c["can"] = office ? json("The Head confirms an acting-Head order.") : json(true);
    return {{"claims", json::array({c})}, {"claimable", json::object()}, {"programmes", {"BDes"}}};
  }

  CourseServer::Answer claims(const std::string& method, const std::vector<std::string>& parts, const json& body) {
    if (method == "GET" && parts.size() == 1) return reply(200, claims_answer());
    // The id is stored as a number, and dump() turns 41 into "41" to compare with the path
    // segment. The checks run in order: an unknown id gets 404, a settled order 409, and only then
    // is the caller's right looked at.
    if (parts.size() != 2 || parts[1] != order_["id"].dump()) return refuse(404, "No such claim.");
    // An order takes one answer. After it is withdrawn or confirmed, further changes get 409 until
    // reset_order() opens a new one.
    if (order_["state"] != "open") return refuse(409, "This claim has its answer already.");
    if (method == "DELETE") {
      if (caller_ != "Office Person") return refuse(403, "Only the office takes its order back.");
      order_["state"] = "withdrawn";
      return reply(200, json::object());
    }
    if (method == "POST") {
      // The caller is known by name here, not by role, so become() has to be given exactly
      // "Teacher One" for the Head and "Office Person" for the office.
      if (caller_ != "Teacher One") return refuse(403, "The Head confirms an acting-Head order.");
      order_["state"] = body.value("state", "");
      // The undo handle is a number here, while the month's is the string "v1", so the page meets
      // both kinds in this suite. The undo time is 7000 ms, that is 7 seconds.
      return reply(200, {{"undo", 42}, {"undoInMs", 7000}});
    }
    return refuse(405, "Not here.");
  }

  // `sent_` drives the read answer: while it is null, the month and the MDes batch are "waiting";
  // once it is set, both turn to "sent". `canSend` carries a sentence instead of true, the reason
  // the plain sending is held back, while `mayWithout` offers the other way.
  CourseServer::Answer visiting(const std::string& method, const std::vector<std::string>& rest, const json& body) {
    if (method == "GET" && rest.empty())
      return reply(200, {{"term", {{"name", "Autumn 2026"}}},
                         {"month", "2026-08"},
                         {"monthName", "August 2026"},
                         {"months", json::array({{{"month", "2026-08"}, {"state", sent_.is_null() ? "waiting" : "sent"}}})},
                         {"rows", json::array()},
                         {"batches", json::array({{{"id", "BDes 1st Sem"}, {"name", "BDes 1st Sem"}, {"state", "checked"}},
                                                  {{"id", "MDes 1st Year ID"},
                                                   {"name", "MDes 1st Year ID"},
                                                   {"state", sent_.is_null() ? "waiting" : "sent"},
                                                   {"remindedAt", "2026-09-02 09:00:00"}}})},
                         {"over", json::array()},
                         {"afterTenure", json::array()},
                         {"sent", sent_},
                         {"mayWrite", true},
                         {"canSend", "MDes 1st Year ID has not checked August 2026."},
                         {"mayWithout", true},
                         {"withoutFrom", "2026-09-08"},
                         {"waitDays", 5},
                         {"queries", json::array()}});
    if (method == "POST" && rest.size() == 2 && rest[0] == "2026-08" && rest[1] == "sent") {
      // A body without the flag counts as false and gets 409, so only a request that says
      // {"without": true} marks the month sent.
      if (!body.value("without", false)) return refuse(409, "MDes 1st Year ID has not checked August 2026.");
      sent_ = {{"by", caller_}, {"at", "2026-09-10 11:00:00"}, {"without", {"MDes 1st Year ID"}}};
      return reply(200, {{"undo", "v1"}, {"undoInMs", 7000}});
    }
    return refuse(404, "No such route.");
  }

  // Guards the fields below, which the test's thread and the request handler share. Mutable so
  // that the const readers can lock it.
  mutable std::mutex m_;
  std::string caller_ = "Teacher One";
  // Null until reset_order() first fills it, which the fixture's SetUp does before each test body.
  json order_;
  // Null means August has not been sent. Nothing sets it back, so a later test in this suite finds
  // the month sent.
  json sent_ = nullptr;
  std::vector<Call> calls_;
};

// A reference to the pointer the shell helpers hold, not a copy, so the helpers and this file work
// on the same studio.
StudioRun*& run = kelm::testing::shell::driven();
CourseServer* server = nullptr;
SignInService* service = nullptr;
OfficeRoutes* office = nullptr;
OfficeMoreRoutes* more = nullptr;
ClaimsRoutes* claims = nullptr;

// Both doubles get the new identity before roles_changed() is called, so a page that reads again
// afterwards finds the name and rights in step. The office role adds `acting` and `visit`; other
// roles get only `office` and `audit` from here. ClaimsRoutes needs the name as well, since its
// answers turn on it.
void become(const std::string& name, const Json& roles) {
  Json can = {{"office", true}, {"audit", true}};
  if (office_answers::holds(roles, "office")) can.update({{"acting", true}, {"visit", true}});
  more->set_extra(can, false);
  more->set_caller(name, roles);
  claims->set_caller(name);
  EXPECT_TRUE(kelm::testing::office::roles_changed());
}

// Answers the page's yes-or-no question with its button `ok`.
bool answer_question(const std::string& ok) {
  // The card has to be there before the press, which looks for the button only inside it. That
  // scope matters where the page shows the same label elsewhere, as with "Take the order back".
  if (!wait_for("return !!document.querySelector('.confirm-card');")) return false;
  return press(ok, "document.querySelector('.confirm-card')");
}

// One studio and one set of doubles serve all the tests here, so what one test does to the doubles
// is still there for the next, apart from the order that SetUp renews.
class OfficeClaims : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    // Set before the studio is started below, so the variable is already in the environment when
    // it comes up.
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    office = new OfficeRoutes(*server, "Teacher One", Json::array({"head"}));
    more = new OfficeMoreRoutes(*server);
    claims = new ClaimsRoutes(*server);
    ASSERT_TRUE(kelm::testing::office::start_signed_in(*server, *service, "hema", "Teacher One"));
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, claims, more, office, service, server); }
  void SetUp() override { claims->reset_order(); }
};

// The office reads the order it recorded among the claims, waiting for the Head, and takes it back after the
// question; then the Head confirms a fresh one, with an Undo from the server's numeric undo.
TEST_F(OfficeClaims, ActingOrdersInTheClaims) {
  become("Office Person", Json::array({"office"}));
  ASSERT_TRUE(open_office("tt-people")) << page_text();
  // The label must be exactly "Claims": the office has nothing to answer, so no count follows it.
  // The Head's tab further down reads "Claims (1 to answer)".
  ASSERT_TRUE(
      wait_for("return [...document.querySelectorAll('[role=tab]')].some((t) => t.textContent === 'Claims');", 60s))
      << page_text();
  ASSERT_TRUE(press("Claims", "document.querySelector('[role=tablist]')"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-claim=\"41\"]');", 30s)) << page_text();
  EXPECT_TRUE(page_has("You recorded")) << page_text();
  EXPECT_TRUE(page_has("Order: Teacher Two as acting Head,")) << page_text();
  EXPECT_TRUE(page_has("(order IDS 2026 41, recorded by you)")) << page_text();
  EXPECT_TRUE(page_has("Waits for the Head")) << page_text();
  EXPECT_TRUE(page_has("if nobody answers")) << page_text();
  js("document.querySelector('[data-claims]').scrollIntoView(); return 1;");
  screenshot("office-claims-recorded");

  ASSERT_TRUE(press("Take the order back", "document.querySelector('[data-claim=\"41\"]')"));
  // The first press only brings up the question; its button has the same words, and it is this
  // second press that leads to the DELETE.
  ASSERT_TRUE(answer_question("Take the order back")) << page_text();
  ASSERT_TRUE(page_has("The order for Teacher Two is taken back")) << page_text();
  auto deleted = claims->calls("/claims/41");
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].method, "DELETE");
  EXPECT_EQ(claims->order()["state"], "withdrawn");

  // The order is withdrawn by now, and the double would refuse the Head's answer with 409, so a
  // fresh open one is needed before the page is read again.
  claims->reset_order();
  become("Teacher One", Json::array({"head"}));
  ASSERT_TRUE(open_office("tt-people")) << page_text();
  // The Head has an order to answer: the claims tab opens first.
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-claim=\"41\"] button');", 60s)) << page_text();
  EXPECT_TRUE(page_has("Claims (1 to answer)")) << page_text();
  EXPECT_TRUE(page_has("(order IDS 2026 41, recorded by Office Person)")) << page_text();
  ASSERT_TRUE(press("Confirm", "document.querySelector('[data-claim=\"41\"]')"));
  ASSERT_TRUE(page_has("Teacher Two is acting Head,")) << page_text();
  // The office's taking back came first on this path; the Head's answer follows it.
  auto answered = claims->calls("/claims/41");
  ASSERT_EQ(answered.size(), 2u);
  EXPECT_EQ(answered[1].method, "POST");
  EXPECT_EQ(answered[1].body["state"], "confirmed");
  ASSERT_TRUE(wait_for("return [...document.querySelectorAll('[data-claims] button')].some((b) => b.textContent === "
                       "'Undo');"))
      << page_text();
  ASSERT_TRUE(wait_for("return document.querySelector('[data-claim=\"41\"]')?.innerText.includes('Confirmed');"))
      << page_text();
  js("document.querySelector('[data-claims]').scrollIntoView(); return 1;");
  screenshot("office-claims-confirmed");
}

// The office sends August without the check of a batch that has not checked, after the page's question.
TEST_F(OfficeClaims, MonthSentWithoutEveryCheck) {
  become("Office Person", Json::array({"office"}));
  ASSERT_TRUE(open_office("tt-visit")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-send-without] button');", 60s)) << page_text();
  EXPECT_TRUE(page_has("5 working days have passed since the month ended")) << page_text();
  // If no button has this label, `?.disabled` gives no true value and the check fails, so it
  // proves both that the plain button is there and that it is off.
  EXPECT_EQ(js("return [...document.querySelectorAll('button')].find((b) => b.textContent === 'Mark August 2026 "
               "sent')?.disabled;"),
            true);
  ASSERT_TRUE(press("Send without the check of MDes 1st Year ID…"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.confirm-card');")) << page_text();
  EXPECT_NE(text_of(".confirm-card").find("Send August 2026 without every check?"), std::string::npos)
      << text_of(".confirm-card");
  // Looked at while the question is still open: the press that raised it must not have sent
  // anything yet.
  EXPECT_TRUE(claims->calls("/terms/" + std::string(OfficeRoutes::kTerm) + "/visiting/2026-08/sent").empty());
  screenshot("office-claims-send-without-question");
  ASSERT_TRUE(answer_question("Send it")) << page_text();
  ASSERT_TRUE(page_has("August 2026 marked sent, not checked by MDes 1st Year ID")) << page_text();
  auto sent = claims->calls("/terms/" + std::string(OfficeRoutes::kTerm) + "/visiting/2026-08/sent");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  // Compares the whole body, so an extra field would fail the test as surely as a missing flag.
  EXPECT_EQ(sent[0].body, json({{"without", true}}));
  ASSERT_TRUE(page_has("without the check of MDes 1st Year ID. The visiting teachers see their own days."))
      << page_text();
  screenshot("office-claims-send-without");
}

// A teacher asks about a course in the studio bar: the weeks are read from the words and the ask reaches the
// double; the card's Undo takes it back and opens the bar about the course again.
TEST_F(OfficeClaims, AskAboutACourseWrittenInTheStudioBar) {
  become("Teacher Two", Json::array({"faculty"}));
  ASSERT_TRUE(open_office("tt-my")) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-course=\"o3\"]');", 60s)) << page_text();
  ASSERT_TRUE(press("Ask for a change", "document.querySelector('[data-course=\"o3\"]')"));
  // The placeholder shows that the bar has turned to this course; words sent before that would not
  // be known to be about o3.
  ASSERT_TRUE(wait_for("return document.querySelector('.sbar-field')?.placeholder === 'Which weeks would suit you "
                       "better? (no need to say why)';"))
      << page_text();
  ASSERT_TRUE(wait_for("return document.querySelector('[data-course=\"o3\"] [data-tag]')?.textContent === 'Writing a "
                       "request';"))
      << page_text();
  screenshot("office-claims-ask-in-bar");
  ASSERT_TRUE(send_in_bar("w9-10 and 12 if the jury allows")) << page_text();
  ASSERT_TRUE(wait_for("return document.body.innerText.includes('Read only by the timetable coordinator and the "
                       "Head. Not the office, not other teachers.');"))
      << text_of("body");

  Json asks = more->asks();
  ASSERT_EQ(asks.size(), 1u) << asks.dump();
  EXPECT_EQ(asks[0]["off"], "o3");
  // "w9-10" gives the range 9 and 10, and "and 12" adds a single week. The rest of the sentence
  // adds no week, and the text itself is sent unchanged.
  EXPECT_EQ(asks[0]["weeks"], Json::array({9, 10, 12}));
  EXPECT_EQ(asks[0]["text"], "w9-10 and 12 if the jury allows");
  ASSERT_TRUE(wait_for("return document.querySelector('[data-course=\"o3\"]')?.dataset.state === 'asked';"))
      << page_text();
  ASSERT_TRUE(page_has("Change asked. The timetable coordinator sees it on their Today")) << page_text();
  screenshot("office-claims-asked");

  // Undo takes the ask back and opens the writer about the course again.
  ASSERT_TRUE(press("Undo", "document.querySelector('[data-course=\"o3\"]')"));
  // Waits for the card to leave its asked state first, so that the double is looked at only after
  // the page has dealt with the Undo.
  ASSERT_TRUE(wait_for("return document.querySelector('[data-course=\"o3\"]')?.dataset.state !== 'asked';"))
      << page_text();
  EXPECT_TRUE(more->asks().empty()) << more->asks().dump();
  ASSERT_TRUE(wait_for("return document.querySelector('.sbar-field')?.placeholder === 'Which weeks would suit you "
                       "better? (no need to say why)';"))
      << page_text();
}

}  // namespace
