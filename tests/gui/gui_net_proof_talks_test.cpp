// Proof-of-making talks in the real studio window, against the course-server double: a student books a talk from
// the course's proof page and joins it; the call's signalling runs through the double between the studio's page and
// a second page of the same studio (an own window) that plays the examiner. A teacher switches the proof on for a
// course and approves a student's personal brief. Buttons are pressed and words typed with XTest; every call goes
// through the core's gateway.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <iostream>

#include "support/page_pointer.gtk.h"
#include "support/proof_routes.h"
#include "support/shell_page.gtk.h"
#include "support/teaching_routes.h"
#include "support/walk_page.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;
using namespace std::chrono_literals;
using namespace kelm::testing::shell;

namespace KELM_FILE_LOCAL {

StudioRun*& run = kelm::testing::shell::driven();
CourseServer* server = nullptr;
SignInService* service = nullptr;
TeachingRoutes* teaching = nullptr;
ProofRoutes* proof = nullptr;
// The teacher teaches form-101 and studies type-201.
const char* kCourse = "form-101";
const char* kStudied = "type-201";

// An ISO time `minutes` from now, as the server writes starts.
std::string in_minutes(int minutes) {
  const std::time_t t = std::time(nullptr) + minutes * 60;
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
  return out;
}

bool press(const std::string& selector) {
  return kelm::testing::click_element(*run, selector);
}

void open_place(const std::string& place) {
  ASSERT_TRUE(kelm::testing::walk::open_teaching_place(*run, place)) << page_text();
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-screen=" + place + "]');")) << page_text();
}

// The examiner's side, run in a second page of the studio: it says hello through the gateway and polls the call's
// mailbox, keeping what reaches it. When the web engine carries real-time media it also makes the offer, as the
// later role does.
std::string examiner_script(const std::string& call) {
  return R"JS(
    const call = (args) => new Promise((resolve) => {
      const id = 'ex-' + Math.random();
      const done = (e) => { const r = JSON.parse(e.detail); if (r.id !== id) return;
        document.removeEventListener('kelm:reply', done); resolve(r); };
      document.addEventListener('kelm:reply', done);
      document.dispatchEvent(new CustomEvent('kelm:invoke', { detail: JSON.stringify({ id, cmd: 'gateway', args }) }));
    });
    const base = '/v1/proof-call/)JS" +
         call + R"JS(';
    const me = { seen: [], session: 'examiner01', rtc: typeof RTCPeerConnection, offered: false };
    window.examiner = me;
    const send = (to, data) => call({ path: base + '?as=examiner1', method: 'POST', body: { to, data }, typed: true });
    await send('all', { t: 'hello', s: me.session });
    let n = 0;
    (async () => {
      for (let i = 0; i < 240; i++) {
        const r = await call({ path: base + '?since=' + n + '&as=examiner1', typed: true });
        if (r.ok) {
          n = r.value.n;
          for (const m of r.value.msgs) {
            me.seen.push(m);
            if (m.data.t === 'hello' && !me.offered && typeof RTCPeerConnection === 'function') {
              me.offered = true;
              const pc = new RTCPeerConnection({ iceServers: [] });
              pc.addTransceiver('audio'); pc.addTransceiver('video');
              pc.addTransceiver('video', { direction: 'recvonly' });
              const offer = await pc.createOffer();
              await pc.setLocalDescription(offer);
              await send('student', { t: 'offer', sdp: offer, s: me.session, ts: m.data.s });
            }
          }
        }
        await new Promise((ok) => setTimeout(ok, 400));
      }
    })();
    return true;)JS";
}

class ProofTalks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    setenv("KELM_SERVERS", "on", 1);
    server = new CourseServer();
    service = new SignInService(*server);
    teaching = new TeachingRoutes(*server);
    proof = new ProofRoutes(*server, {kCourse, kStudied});
    // Who the page's person is: the evidence pack keeps its draft under this user name.
    server->route(SignInService::kApiHost, "/kelm-api/v1/me", [](const CourseServer::Seen&) {
      CourseServer::Answer a;
      a.body = R"({"username":"tara","name":"Tara Nair"})";
      return std::optional<CourseServer::Answer>(a);
    });
    Json people = Json::array({{{"name", "Asha"}}});
    teaching->set_courses(Json::array({{{"slug", kCourse},
                                        {"title", "Form and Space"},
                                        {"teaching", true},
                                        {"status", "publish"},
                                        {"students", 1},
                                        {"people", people},
                                        {"term", {{"key", "spring-2027"}}},
                                        {"programme", {{"key", "bdes"}}}},
                                       {{"slug", kStudied},
                                        {"title", "Type Studio"},
                                        {"teaching", false},
                                        {"status", "publish"},
                                        {"term", {{"key", "spring-2027"}}}}}));
    ASSERT_FALSE(start_signed_in_studio(*server, *service, "tara").empty());
    gtk_window_present(run->shell().window("studio"));
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, proof, teaching, service, server); }
};

TEST_F(ProofTalks, ATalkBookedAndItsSignallingRunBetweenTwoPages) {
  // The student handed in a pack and has one talk booked tomorrow; a free time starts in five minutes.
  proof->set_state({{"on", true},
                    {"role", "student"},
                    {"consent", "yes"},
                    {"title", "Type Studio"},
                    {"mine", {{"id", "p1"}, {"receipt", "R-1"}}},
                    {"talks", Json::array({{{"id", "t1"},
                                            {"start", in_minutes(24 * 60)},
                                            {"minutes", 20},
                                            {"when", "Tomorrow 10:00"},
                                            {"format", "video"},
                                            {"state", "booked"}}})}});
  proof->set_slots({{"slots", Json::array({{{"id", "s-soon"}, {"when", "Today, soon"}, {"minutes", 20}, {"start", in_minutes(5)}},
                                           {{"id", "s-later"}, {"when", "Friday 11:00"}, {"minutes", 30}, {"start", in_minutes(3 * 24 * 60)}}})},
                    {"rooms", Json::array()},
                    {"kinds", Json::array({"first"})},
                    {"kind", "first"}});

  // Live lists the booked talk; it leads to the course's evidence pack, whose "During the term" tab holds the
  // booking panel.
  ASSERT_TRUE(wait_for("const b = document.querySelector('[data-place=live]'); if (!b) return false; b.click(); return true;"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('button[data-talk=t1]');", 40s)) << page_text();
  ASSERT_TRUE(press("button[data-talk=t1]"));
  ASSERT_TRUE(wait_for("const t = [...document.querySelectorAll('[role=tab]')].find((x) => x.textContent === 'During "
                       "the term'); if (!t) return false; t.setAttribute('data-term-tab', ''); return true;",
                       30s))
      << page_text();
  ASSERT_TRUE(press("[data-term-tab]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-slot=s-soon] input');", 30s)) << page_text();
  EXPECT_TRUE(wait_text("[data-talks]", "Tomorrow 10:00"));
  ASSERT_TRUE(press("[data-slot=s-soon] input"));
  ASSERT_TRUE(press("[data-format=video] input"));
  ASSERT_TRUE(wait_for("return !document.querySelector('[data-act=book]').disabled;"));
  ASSERT_TRUE(press("[data-act=book]"));
  ASSERT_TRUE(run->pump_until([] { return proof->bookings().size() == 1; }, 20s));
  const Json booked = proof->bookings()[0];
  EXPECT_EQ(booked["slot"], "s-soon");
  EXPECT_EQ(booked["format"], "video");
  EXPECT_EQ(booked["kind"], "first");
  // The new talk opens within the join window; the one tomorrow does not.
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-talk=t100] [data-act=join]');")) << page_text();
  EXPECT_FALSE(js("return !!document.querySelector('[data-talk=t1] [data-act=join]');") == true);
  screenshot("proof-talk-booked");

  // The web engine's real-time media, as this window offers it.
  const Json media = js(
      "return { rtc: typeof RTCPeerConnection, media: typeof navigator.mediaDevices, "
      "gum: typeof navigator.mediaDevices?.getUserMedia };");
  std::cout << "[proof] real-time media in the studio window: " << media.dump() << std::endl;
  RecordProperty("media", media.dump());

  ASSERT_TRUE(press("[data-talk=t100] [data-act=join]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-panel=proof-call][data-call=t100]');")) << page_text();
  // The student's hello goes to all, with its session word.
  ASSERT_TRUE(run->pump_until(
      [] {
        for (const auto& m : proof->mailbox("t100"))
          if (m["from"] == "student" && m["data"]["t"] == "hello" && m["to"] == "all") return true;
        return false;
      },
      30s));
  std::string student_session;
  for (const auto& m : proof->mailbox("t100"))
    if (m["data"]["t"] == "hello") student_session = m["data"]["s"];
  EXPECT_EQ(student_session.size(), 10u);

  // The second page: an own window of the same studio, whose page plays the examiner through the gateway.
  Json open = js(kelm::testing::invoke_script(
      "panel_window_open", R"({key: 'wall:proof', title: 'Class wall', target: {t: 'app', query: {own: 'wall', slug: 'form-101'}}})"));
  ASSERT_EQ(open["ok"], true) << open.dump();
  std::string label;
  ASSERT_TRUE(run->pump_until([&] {
    for (const auto& l : run->shell().window_labels())
      if (l.starts_with("own-app-wall")) label = l;
    return !label.empty();
  }));
  ASSERT_TRUE(run->wait_loaded(label));
  auto started = run->run_js(label, examiner_script("t100"));
  ASSERT_TRUE(started.has_value()) << started.error();
  auto examiner_saw = [&](const std::string& test) {
    return run->pump_until(
        [&] {
          auto v = run->run_js(label, "return (window.examiner?.seen ?? []).some((m) => " + test + ");");
          return v.has_value() && *v == true;
        },
        30s);
  };
  // The examiner reads the student's hello; the student, who never makes the offer to an examiner, answers the
  // examiner's hello with a reply addressed to the examiner's session.
  EXPECT_TRUE(examiner_saw("m.from === 'student' && m.data.t === 'hello' && !m.data.re"));
  EXPECT_TRUE(examiner_saw("m.from === 'student' && m.data.t === 'hello' && m.data.re === true && m.data.ts === 'examiner01'"));
  for (const auto& m : proof->mailbox("t100")) EXPECT_NE(m["data"]["t"], "offer") << "the student made an offer";
  if (media["rtc"] == "function") {
    // With media in the engine, the examiner's offer gets the student's answer.
    EXPECT_TRUE(examiner_saw("m.from === 'student' && m.data.t === 'answer' && m.data.ts === 'examiner01'"));
  }
  EXPECT_TRUE(wait_text("[data-call-line]", "Connecting"));
  screenshot("proof-call");

  // Leaving says bye to all.
  ASSERT_TRUE(press("[data-panel=proof-call] [data-act=leave]"));
  EXPECT_TRUE(examiner_saw("m.from === 'student' && m.data.t === 'bye'"));
  EXPECT_TRUE(wait_for("return !document.querySelector('[data-panel=proof-call]');"));
  // The examiner's window goes, so the studio window is in front again for the pointer.
  EXPECT_EQ(js(kelm::testing::invoke_script("panel_window_close", "{key: 'wall:proof'}"))["ok"], true);
  EXPECT_TRUE(run->pump_until([&] { return run->shell().window(label) == nullptr; }, 10s));
  gtk_window_present(run->shell().window("studio"));
  run->pump_for(500ms);
}

TEST_F(ProofTalks, ACourseSetUpByItsTeacherAndAPersonalBriefApproved) {
  // A course without settings; one student has sent a place for a personal brief.
  proof->set_state({{"students", 1}});
  proof->set_briefs({{"briefs", Json::array({{{"student", "s1"},
                                               {"name", "Asha"},
                                               {"state", "waiting"},
                                               {"place", "The ward near the old market"},
                                               {"why", "I grew up there"},
                                               {"text", ""},
                                               {"checks", Json::array()},
                                               {"ai", false}}})},
                      {"checks", Json::array({"scope", "deliverable", "time", "cost"})}});
  open_place("t-classes");
  ASSERT_TRUE(wait_for("const c = document.querySelector('[data-class=form-101] button'); if (!c) return false; c.click(); return true;", 30s))
      << page_text();
  ASSERT_TRUE(wait_for("const t = [...document.querySelectorAll('[role=tab]')].find((x) => x.textContent.trim() === 'Proof of making');"
                       " if (!t) return false; t.click(); return true;"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-proof-setup]');", 30s)) << page_text();

  ASSERT_TRUE(press("[data-field=on]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-field=min]');"));
  // Without settings the form shows 5 and 8.
  EXPECT_EQ(js("return document.querySelector('[data-field=min]').value;"), "5");
  EXPECT_EQ(js("return document.querySelector('[data-field=max]').value;"), "8");
  ASSERT_TRUE(press("[data-outcome='0'] input"));
  kelm::testing::type_text(*run, "Material honesty");
  // Keys arrive after the call returns: the whole name is in its field before the next field takes focus.
  ASSERT_TRUE(wait_for("return document.querySelector(\"[data-outcome='0'] input\").value === 'Material honesty';"));
  ASSERT_TRUE(press(".pom-field input"));  // the brief family's title
  kelm::testing::type_text(*run, "Ward reading rooms");
  ASSERT_TRUE(wait_for("return document.querySelector('.pom-field input').value === 'Ward reading rooms';"))
      << js("return [...document.querySelectorAll('.pom-setup input')].map((i) => i.value).join('|') + ' focus=' + "
            "document.activeElement?.outerHTML.slice(0, 120);")
             .dump();
  screenshot("proof-setup");
  ASSERT_TRUE(press("[data-act=save-setup]"));
  ASSERT_TRUE(run->pump_until([] { return !proof->setup().is_null(); }, 20s));
  const Json setup = proof->setup();
  EXPECT_EQ(setup["on"], true);
  EXPECT_EQ(setup["outcomes"][0]["name"], "Material honesty");
  EXPECT_EQ(setup["min"], 5);
  EXPECT_EQ(setup["max"], 8);
  EXPECT_EQ(setup["dead"], true);
  EXPECT_EQ(setup["family"]["title"], "Ward reading rooms");
  EXPECT_TRUE(wait_text("[data-proof-setup]", "Saved. Diziv av Irarar is on for this course"));

  // The personal briefs: Asha's waits; approving needs every check and 40 characters.
  ASSERT_TRUE(wait_text("[data-go=briefs]", "1 to approve")) << page_text();
  ASSERT_TRUE(press("[data-go=briefs]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-brief=s1] [data-field=brief]');")) << page_text();
  ASSERT_TRUE(press("[data-brief=s1] [data-field=brief]"));
  kelm::testing::type_text(*run, "A reading room for the ward near the old market");
  ASSERT_TRUE(wait_for("return document.querySelector('[data-field=brief]').value.endsWith('old market');"));
  for (const char* check : {"scope", "deliverable", "time"}) ASSERT_TRUE(press(std::string("[data-check=") + check + "]"));
  EXPECT_TRUE(js("return document.querySelector('[data-act=approve]').disabled;") == true);
  ASSERT_TRUE(press("[data-check=cost]"));
  ASSERT_TRUE(wait_for("return !document.querySelector('[data-act=approve]').disabled;"));
  ASSERT_TRUE(press("[data-act=approve]"));
  ASSERT_TRUE(run->pump_until([] { return proof->brief_posts().size() == 1; }, 20s));
  const Json post = proof->brief_posts()[0];
  EXPECT_EQ(post["student"], "s1");
  EXPECT_EQ(post["action"], "approve");
  EXPECT_EQ(post["text"], "A reading room for the ward near the old market");
  EXPECT_EQ(post["checks"].size(), 4u);
  EXPECT_TRUE(wait_text("[data-proof-briefs]", "Approved: Asha sees their brief."));
  screenshot("proof-brief-approved");
}

}  // namespace
