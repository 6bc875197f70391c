// The precedent shelf and Send to lab in the real studio window, signed in through the course-server double, with a
// Documents folder of the test's own and an opener that records what it is asked to open: a paper looked up from its
// DOI on a Crossref stand-in is added and reaches the course project; a shelf kept while the project does not exist
// yet goes again when the shelf opens next; from the room's Easel a drawing is sent to a lab by e-mail, which
// writes the draft with the file attached and opens it. Screens are saved under build/screens/.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "coursework/precedent_lookup.h"
#include "support/box_studio.gtk.h"
#include "support/page_pointer.gtk.h"
#include "support/recording_opener.h"
#include "support/shell_page.gtk.h"
#include "support/shelf_routes.h"
#include "support/tempdir.h"


using namespace kelm;
using namespace kelm::testing;
using namespace kelm::testing::shell;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

constexpr const char* kDoi = "10.5555/lines.2021";

// A value typed into a field the way React hears it (the pointer's typing takes only letters, digits and spaces).
std::string set_value_script(const std::string& selector, const std::string& value) {
  // React wraps the value property on the element itself to remember what it last saw, so a plain
  // assignment would make the event look like no change. Calling the prototype's setter goes round
  // that. The prototype is taken from the element, which lets one script serve inputs and selects.
  // dump() quotes both strings for JavaScript, and a missing element gives false.
  return "const e = document.querySelector(" + Json(selector).dump() +
         "); if (!e) return false; const proto = Object.getPrototypeOf(e); "
         "Object.getOwnPropertyDescriptor(proto, 'value').set.call(e, " +
         Json(value).dump() +
         "); e.dispatchEvent(new Event(e.tagName === 'SELECT' ? 'change' : 'input', {bubbles: true})); return true;";
}

// Marks the first button under `within` whose text is `text`, so the real pointer can click it.
bool mark_button(const std::string& within, const std::string& text) {
  // The comparison is of the whole trimmed text, so a longer label does not match. Old marks are
  // removed before the result is tested: a failed search leaves no mark, and a later click cannot
  // land on the button picked before.
  return js("const b = [...document.querySelectorAll(" + Json(within + " button").dump() +
            ")].find((x) => x.textContent.trim() === " + Json(text).dump() +
            "); document.querySelectorAll('[data-picked]').forEach((x) => x.removeAttribute('data-picked')); "
            "if (!b) return false; b.setAttribute('data-picked', '1'); return true;") == true;
}

bool click_button(const std::string& within, const std::string& text) {
  // The click is tried only when this call set a mark. The mark stays on the button until the next
  // search removes it.
  return mark_button(within, text) && click_element(*driven(), "[data-picked]");
}

// One studio, one double and one signed-in user serve the whole suite, so what a test stores is
// there for the next. The tests rely on running in the order written: the first needs an empty
// shelf, and the second counts the first one's paper among its two items.
class Shelf : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    docs = new TempDir();
    // Set before the studio exists, and the same folder the lab test later searches for drafts.
    setenv("XDG_DOCUMENTS_DIR", docs->path().c_str(), 1);
    server = new CourseServer();
    service = new SignInService(*server);
    routes = new ShelfRoutes(*server);
    PrecedentEndpoints e;
    // Lookups go to the double's host over HTTPS. The setting is global to the process, which is
    // why the teardown puts the default back.
    e.crossref_base = std::string("https://") + ShelfRoutes::kCrossrefHost;
    set_precedent_endpoints(e);
    // Each field returns in the first test in another form: the given and family names become
    // "Asha Rao, Ravi Kumar", the date parts 2021 and 3 become the year "2021", and the by-nc
    // address becomes "CC BY-NC 4.0" with reuse "nc".
    routes->set_work(kDoi, {{"title", {"Lines and weight in the design studio"}},
                            {"author", {{{"given", "Asha"}, {"family", "Rao"}}, {{"given", "Ravi"}, {"family", "Kumar"}}}},
                            {"container-title", {"Journal of Studio Teaching"}},
                            {"issued", {{"date-parts", {{2021, 3}}}}},
                            {"license", {{{"URL", "https://creativecommons.org/licenses/by-nc/4.0/"}}}}});
    // Both machines accept svg, so the same drawing suits either and the outcome turns on the
    // channel: the laser cutter's is an e-mail, the printer's a form with a file: address that has
    // to be refused. The printer lists no materials, so it can be sent to without choosing one.
    routes->set_labs(
        {{"labs",
          {{{"id", "fab"},
            {"name", "FabLab"},
            {"place", "Block C"},
            {"machines",
             {{{"id", "laser"},
               {"name", "Laser cutter"},
               {"accepts", {"svg", "dxf"}},
               {"materials", {"Birch 3 mm", "Acrylic 2 mm"}},
               {"channel", {{"type", "email"}, {"to", "fablab@kelmtest.ac.in"}}}},
              {{"id", "print"},
               {"name", "Printer"},
               {"accepts", {"svg"}},
               {"materials", Json::array()},
               {"channel", {{"type", "form"}, {"url", "file:///etc/passwd"}}}}}}}}},
         {"me", {{"name", "Sam Iyer"}, {"email", "sam@kelmtest.ac.in"}}}});
    server->answer(SignInService::kApiHost, "/lesson/l1/",
                   CourseServer::html("<!doctype html><title>Lines</title><h1>Lines and weight</h1>"));
    // The person's course, whose next lesson is that one.
    CourseServer::Answer courses;
    // Json::array is spelled out because nested braces alone can be read as an object or as an
    // array. The slug and title are the ones the tests use to open the room, load the stored shelf
    // and check the posted path.
    courses.body = Json{{"courses", Json::array({{{"slug", "intro-design"},
                                                  {"title", "Intro design"},
                                                  {"nextLesson",
                                                   {{"title", "Lines"},
                                                    {"url", "https://lessons.kelmtest.ac.in/lesson/l1/"}}}}})}}
                       .dump();
    server->answer(SignInService::kApiHost, "/kelm-api/v1/courses", courses);
    server->route(SignInService::kApiHost, "/kelm-api/v1/me", [](const CourseServer::Seen&) {
      CourseServer::Answer a;
      a.body = R"({"username":"sam","name":"Sam Iyer"})";
      return std::optional<CourseServer::Answer>(a);
    });
    setenv("KELM_SERVERS", "on", 1);
    // driven() returns a reference, so this assignment is what points js, wait_for and the other
    // page helpers at the new studio. None of them may be used earlier.
    driven() = new StudioRun();
    ASSERT_TRUE(driven()->wait_loaded("shell"));
    box = signed_in_box(*driven(), *server, *service, "sam");
    ASSERT_FALSE(box.id.empty());
    // The page was loaded before anyone was signed in. Starting it again lets it load as sam.
    ASSERT_TRUE(driven()->restart_shell_page());
    ASSERT_TRUE(wait_for("return !!document.querySelector('main.content');"));
  }
  static void TearDownTestSuite() {
    // The studio goes first, while the double can still answer requests under way. The routes and
    // the service were built on the server, so they are deleted before it. After a setup that
    // stopped early the pointers are null, which delete accepts; only the call to stop() needs a
    // test.
    delete driven();
    driven() = nullptr;
    set_precedent_endpoints({});
    if (server) server->stop();
    delete routes;
    delete service;
    delete server;
    delete docs;
  }

  static void open_room() {
    // The room stays open between tests, and opening it again from the course list would start
    // from the wrong screen.
    if (js("return !!document.querySelector('.lesson-room');") == true) return;
    ASSERT_TRUE(kelm::testing::open_course_room(*driven(), "Intro design")) << page_text();
    ASSERT_TRUE(wait_for("return !!document.querySelector('.room-menu-btn');", 60s)) << page_text();
  }
  static void open_shelf() {
    open_room();
    // The menu's entries exist only once it is open, hence the wait before one is picked by its
    // text. An ASSERT in a helper like this leaves the helper alone; the calling test goes on to
    // its own next check.
    ASSERT_TRUE(click_element(*driven(), ".room-menu-btn"));
    ASSERT_TRUE(wait_for("return !!document.querySelector('.room-menu-item');"));
    ASSERT_TRUE(click_button(".room-menu", "Precedents"));
    ASSERT_TRUE(wait_for("return !!document.querySelector('.shelf [data-shelf=link]');")) << page_text();
  }
  static Json stored_shelf() {
    Json r = js(invoke_script("shelf_load", R"({user: 'sam', room: 'intro-design'})"));
    // The command's value is itself JSON text and needs a second parse. Any other reply is
    // returned whole, so the caller's comparison fails and shows it.
    return r.contains("value") && r["value"].is_string() ? Json::parse(r["value"].get<std::string>()) : r;
  }
  static void look_up(const std::string& text) {
    // The DOI's dots and slash rule out the pointer's typing. Nothing here waits for the lookup,
    // so each caller waits for the result it expects.
    ASSERT_EQ(js(set_value_script(".shelf [data-shelf=link]", text)), true);
    ASSERT_TRUE(click_element(*driven(), ".shelf [data-shelf=look]"));
  }

  static inline TempDir* docs = nullptr;
  static inline CourseServer* server = nullptr;
  static inline SignInService* service = nullptr;
  static inline ShelfRoutes* routes = nullptr;
  static inline SignedInBox box;
  // Not static like the rest: each test gets a new recorder, and the lab test can compare the full
  // list of opened files.
  RecordingOpener opener;
};

TEST_F(Shelf, APaperLookedUpFromItsDoiIsKeptAndReachesTheProject) {
  open_shelf();
  ASSERT_TRUE(wait_text(".shelf", "No precedents yet.")) << js("return document.querySelector('.shelf')?.innerText;");
  screenshot("shelf-empty");

  look_up(kDoi);
  // Waiting for the title itself, not just its field, matters because the editor also opens with
  // an empty title when a DOI is unknown.
  ASSERT_TRUE(wait_for("return document.querySelector('[data-shelf-field=title]')?.value === "
                       "'Lines and weight in the design studio';",
                       30s))
      << page_text();
  // Form fields hold text, so the year is compared as "2021" and not as a number. The month has
  // been dropped.
  EXPECT_EQ(js("return ['author', 'site', 'year', 'licence', 'kind'].map((k) => "
               "document.querySelector(`[data-shelf-field=${k}]`).value);"),
            Json::array({"Asha Rao, Ravi Kumar", "Journal of Studio Teaching", "2021", "CC BY-NC 4.0", "paper"}));
  EXPECT_TRUE(wait_text("[data-shelf=reuse]", "not for anything commercial"));
  screenshot("shelf-lookup");

  ASSERT_TRUE(click_element(*driven(), "[data-shelf=add]"));
  // This wording appears once the project has the shelf, so the posts can be counted straight
  // after it.
  ASSERT_TRUE(wait_text("[data-shelf=message]", "Kept, on this computer and in your project")) << page_text();
  auto posts = routes->posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].path, "/v1/courses/intro-design/shelf");
  // A reference into posts, which therefore has to stay a local variable for as long as sent is
  // used.
  const Json& sent = posts[0].body["items"];
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["url"], "https://doi.org/10.5555/lines.2021");
  EXPECT_EQ(sent[0]["reuse"], "nc");
  Json stored = stored_shelf();
  // The stored copy remembers whether the project has it. The next test sees this flag go false
  // and then true again.
  EXPECT_EQ(stored["pushed"], true);
  EXPECT_EQ(stored["items"][0]["title"], "Lines and weight in the design studio");
  EXPECT_TRUE(wait_text("[data-shelf=citations]",
                        "Asha Rao, Ravi Kumar (2021). Lines and weight in the design studio. Journal of Studio "
                        "Teaching. https://doi.org/10.5555/lines.2021. Licence: CC BY-NC 4.0."));
  screenshot("shelf-saved");
  ASSERT_TRUE(click_button(".shelf-head", "Back"));
  ASSERT_TRUE(wait_for("return !document.querySelector('.shelf');"));
}

TEST_F(Shelf, AShelfKeptWithoutAProjectGoesAgainWhenItOpensNext) {
  // Opening the shelf shows the paper kept by the first test. The missing project matters once an
  // item is added.
  routes->set_project_exists(false);
  open_shelf();
  // A DOI the stand-in does not know: the editor opens with the DOI's address and nothing else.
  look_up("10.5555/unknown");
  // Here the field's presence is the only sign that the lookup has ended, since its value stays
  // empty.
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-shelf-field=title]');")) << page_text();
  EXPECT_EQ(js("return document.querySelector('[data-shelf-field=title]').value;"), "");
  ASSERT_TRUE(click_element(*driven(), "[data-shelf=add]"));
  ASSERT_TRUE(wait_text("[data-shelf=message]", "Start your project to keep it there too.")) << page_text();
  Json stored = stored_shelf();
  EXPECT_EQ(stored["pushed"], false);
  // The new item is put in front of the first test's paper. With no licence found its reuse is
  // "unknown", not a guess at something freer.
  ASSERT_EQ(stored["items"].size(), 2u);
  EXPECT_EQ(stored["items"][0]["url"], "https://doi.org/10.5555/unknown");
  EXPECT_EQ(stored["items"][0]["reuse"], "unknown");
  screenshot("shelf-local");

  routes->set_project_exists(true);
  // Counted after the attempt that found no project, so the check below holds whether or not the
  // double recorded that one.
  std::size_t before = routes->posts().size();
  ASSERT_TRUE(click_button(".shelf-head", "Back"));
  ASSERT_TRUE(wait_for("return !document.querySelector('.shelf');"));
  // Opening is what sends a shelf that has not been pushed, so it had to be closed first. One
  // further post carries both items: the whole shelf goes, not only the addition.
  open_shelf();
  ASSERT_TRUE(wait_text("[data-shelf=message]", "Kept, on this computer and in your project")) << page_text();
  EXPECT_EQ(routes->posts().size(), before + 1);
  EXPECT_EQ(routes->posts().back().body["items"].size(), 2u);
  EXPECT_EQ(stored_shelf()["pushed"], true);
  ASSERT_TRUE(click_button(".shelf-head", "Back"));
}

TEST_F(Shelf, ADrawingSentToALabWritesTheMailDraftWithItsFile) {
  open_room();
  // The Easel beside the lesson.
  ASSERT_TRUE(click_button(".room-views", "Easel beside")) << page_text();
  // An element can be in the page before it has its place, so the width is checked as well; the
  // menu is clicked with the real pointer and needs a settled layout.
  ASSERT_TRUE(wait_for("const c = document.querySelector('.room-easel .excalidraw canvas.interactive'); "
                       "return !!c && c.getBoundingClientRect().width > 150;",
                       60s))
      << page_text();
  driven()->pump_for(800ms);
  gtk_window_present(driven()->shell().window("studio"));
  // A rectangle drawn with the whiteboard's own tool.
  ASSERT_TRUE(click_element(*driven(), ".room-easel .easel-menu > button"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('.room-easel .easel-menu-list');"));
  ASSERT_TRUE(click_button(".room-easel .easel-menu-list", "Send to lab"));
  // More than one option means the labs' answer has arrived. A dialog that is not there yet counts
  // as zero options.
  ASSERT_TRUE(wait_for("return (document.querySelector('.lab-dialog [data-lab=machine]')?.options.length ?? 0) > 1;"))
      << page_text();
  // The sheet is empty, so there is no outline to send; the drawing goes as a file from this computer.
  ASSERT_TRUE(wait_text("[data-lab=file-line]", "There is nothing on the Easel to send."));
  ASSERT_TRUE(click_element(*driven(), "[data-lab=own-file]"));
  ASSERT_TRUE(wait_for("return !!document.querySelector('input[data-lab=file]');"));
  // A script may not type a path into a file input, but it may assign a file list. DataTransfer is
  // the way to build one, and the change event tells the page about it.
  ASSERT_EQ(js("const i = document.querySelector('input[data-lab=file]'); const t = new DataTransfer(); "
               "t.items.add(new File(['<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"80\" "
               "height=\"40\"/></svg>'], 'stool-side.svg', {type: 'image/svg+xml'})); i.files = t.files; "
               "i.dispatchEvent(new Event('change', {bubbles: true})); return true;"),
            true);
  ASSERT_TRUE(wait_text("[data-lab=file-line]", "stool-side.svg"))
      << js("return document.querySelector('.lab-dialog')?.innerText;");

  // A machine that takes the outline but whose form is not a web address: nothing is saved and nothing opens.
  ASSERT_EQ(js(set_value_script(".lab-dialog [data-lab=machine]", "fab/print")), true);
  // Comparing with false keeps the wait going while the button is missing, because the optional
  // access then gives undefined.
  ASSERT_TRUE(wait_for("return document.querySelector('[data-lab=send]')?.disabled === false;"));
  ASSERT_TRUE(click_element(*driven(), "[data-lab=send]"));
  ASSERT_TRUE(wait_text("[data-lab=problem]", "not a web address")) << page_text();
  // A folder that was never made and one that is empty both pass. is_empty is asked second because
  // it throws on a path that does not exist.
  EXPECT_FALSE(fs::exists(docs->path() / "Kelm Studio" / "lab") && !fs::is_empty(docs->path() / "Kelm Studio" / "lab"));

  ASSERT_EQ(js(set_value_script(".lab-dialog [data-lab=machine]", "fab/laser")), true);
  // The material list is drawn for a machine that has materials, so it appears only after the
  // change from the printer to the laser cutter.
  ASSERT_TRUE(wait_for("return !!document.querySelector('select[data-lab=material]');"));
  ASSERT_EQ(js(set_value_script(".lab-dialog [data-lab=material]", "Birch 3 mm")), true);
  ASSERT_TRUE(wait_text("[data-lab=how]", "An e-mail to FabLab opens as a draft"));
  screenshot("lab-dialog");
  ASSERT_TRUE(click_element(*driven(), "[data-lab=send]"));
  ASSERT_TRUE(wait_text("[data-lab=done]", "The draft is open in your mail program")) << page_text();
  EXPECT_TRUE(wait_text("[data-lab=done]", "Documents/Kelm Studio/lab"));
  screenshot("lab-draft-made");

  fs::path lab = docs->path() / "Kelm Studio" / "lab";
  std::vector<fs::path> drafts;
  for (const auto& f : fs::directory_iterator(lab))
    if (f.path().extension() == ".eml") drafts.push_back(f.path());
  // Exactly one draft also shows that the refused attempt wrote none. It has to be an ASSERT, as
  // drafts[0] is read next.
  ASSERT_EQ(drafts.size(), 1u);
  std::string mail = slurp(drafts[0]);
  EXPECT_NE(mail.find("fablab@kelmtest.ac.in"), std::string::npos) << mail.substr(0, 800);
  EXPECT_NE(mail.find("Booking: Laser cutter - "), std::string::npos) << mail.substr(0, 800);
  EXPECT_NE(mail.find("Material: Birch 3 mm"), std::string::npos) << mail.substr(0, 1200);
  EXPECT_NE(mail.find("Sam Iyer <sam@kelmtest.ac.in>"), std::string::npos) << mail.substr(0, 1200);
  EXPECT_NE(mail.find("stool-side.svg"), std::string::npos);
  // The full list is compared, so this also proves that the refused form address was never handed
  // to the opener.
  EXPECT_EQ(opener.opened(), std::vector<std::string>{drafts[0].string()});
  ASSERT_TRUE(click_element(*driven(), ".lab-dialog [data-dismiss]"));
  ASSERT_TRUE(wait_for("return !document.querySelector('.lab-dialog');"));
}

}  // namespace
