// The precedent lookup against the course-server double playing Crossref, Commons and outside pages on real host
// names: redirect chains, refused redirects, long and split pages, wrong charsets.
#include <gtest/gtest.h>

#include "coursework/page_meta.h"
#include "coursework/precedent_lookup.h"
#include "coursework/shelf_store.h"
#include "support/call_command.h"
#include "support/course_server.h"

using namespace kelm;
using A = CourseServer::Answer;

namespace KELM_FILE_LOCAL {

// The hosts are names the double can serve, standing in for the real services. This one also
// serves as an ordinary page host at the end of the redirect chain below.
constexpr const char* kCrossref = "elsewhere.kelmtest.ac.in";
constexpr const char* kCommons = "box.kelmtest.ac.in";
constexpr const char* kPages = "lessons.kelmtest.ac.in";
constexpr const char* kMoved = "moved.kelmtest.ac.in";

// Null when the double cannot run, in which case SetUp skips each test.
CourseServer* server = nullptr;

A html(std::string body, std::string type = "text/html; charset=utf-8") {
  A a;
  a.body = std::move(body);
  a.content_type = std::move(type);
  return a;
}
// Each redirect also tries to set a cookie, so that the chain test can prove that it is not sent
// on to the next address.
A redirect(int status, std::string to) {
  A a;
  a.status = status;
  a.content_type = "text/html";
  a.body = "moved";
  a.headers = {{"Location", std::move(to)}, {"Set-Cookie", "session=secret; Path=/"}};
  return a;
}
A json(const Json& v) {
  A a;
  a.body = v.dump();
  return a;
}

class NetPrecedent : public ::testing::Test {
 protected:
  // The endpoints are a process-wide setting, so they are changed once for the suite and put back
  // to the defaults in TearDownTestSuite.
  static void SetUpTestSuite() {
    if (!CourseServer::available()) return;
    server = new CourseServer();
    PrecedentEndpoints e;
    e.crossref_base = std::string("https://") + kCrossref;
    e.commons_base = std::string("https://") + kCommons;
    // A bare host name without a scheme, unlike the two bases above.
    e.media_domain = kCommons;
    set_precedent_endpoints(e);
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
    set_precedent_endpoints({});
  }
  void SetUp() override {
    if (!server) GTEST_SKIP() << "needs tests/netns-run.sh";
    server->clear();
  }
  static std::string at(const char* host, const std::string& path) { return std::string("https://") + host + path; }
};

// The authors cover a full name, a family name alone and a group that has just "name". The
// expected author text is "Ana Rao, Iyer", so the group is left out. Of the two licences the first
// is the one reported.
const Json kCrossrefWork = {
    {"message",
     {{"title", {"On Shells"}},
      {"author", {{{"given", "Ana"}, {"family", "Rao"}}, {{"family", "Iyer"}}, {{"name", "The Lab"}}}},
      {"container-title", {"Journal of Form"}},
      {"issued", {{"date-parts", {{2019, 5, 1}}}}},
      {"license", {{{"URL", "https://creativecommons.org/licenses/by/4.0/"}}, {{"URL", "https://other/"}}}}}}};

TEST_F(NetPrecedent, DoiGoesToCrossref) {
  server->answer(kCrossref, "/works/10.1000/xyz123", json(kCrossrefWork));
  // The spaces around the link and its query are dropped, leaving the bare DOI address as the
  // record's url.
  auto m = fetch_precedent_meta(" https://doi.org/10.1000/xyz123?via=x ");
  ASSERT_TRUE(m) << m.error();
  // Comparing the ordered text also fixes the order of the keys. "CC BY 4.0" is worked out from
  // the licence address, as the answer holds no licence name.
  EXPECT_EQ(OrderedJson(*m).dump(),
            "{\"url\":\"https://doi.org/10.1000/xyz123\",\"kind\":\"paper\",\"title\":\"On Shells\",\"author\":"
            "\"Ana Rao, Iyer\",\"site\":\"Journal of Form\",\"year\":\"2019\",\"licence\":\"CC BY 4.0\","
            "\"licenceUrl\":\"https://creativecommons.org/licenses/by/4.0/\",\"licenceFrom\":\"crossref\"}");
  auto headers = server->last_headers(kCrossref, "/works/10.1000/xyz123");
  Json h = Json::object();
  for (auto& [k, v] : headers) h[k] = v;
  EXPECT_EQ(h["user-agent"], std::string(kPrecedentUserAgent));
}

TEST_F(NetPrecedent, CrossrefAnswersWithoutLicenceOrJson) {
  // The year is the first number of the first date part, and a negative one is kept as it is. The
  // record names Crossref as its source even though no licence was found.
  server->answer(kCrossref, "/works/10.1000/bare", json({{"message", {{"issued", {{"date-parts", {{-50}}}}}}}}));
  auto m = fetch_precedent_meta("10.1000/bare");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->year, "-50");
  EXPECT_FALSE(m->licence || m->licence_url || m->author || m->title);
  EXPECT_EQ(m->licence_from, "crossref");
  // A DOI given directly has no page to fall back on, so an answer that is not JSON makes the
  // whole lookup fail.
  server->answer(kCrossref, "/works/10.1000/broken", html("<html>"));
  auto broken = fetch_precedent_meta("10.1000/broken");
  ASSERT_FALSE(broken);
  EXPECT_EQ(server->hits(kPages, "/"), 0);
}

// The DOI travels as path data: its slashes and dots cannot climb out of /works/.
TEST_F(NetPrecedent, DoiIsPathData) {
  std::vector<std::string> seen;
  // Answers below the root so that a request that had left /works/ would be caught and recorded as
  // well, rather than simply missed.
  server->route(kCrossref, "/", [&](const CourseServer::Seen& s) -> std::optional<A> {
    seen.push_back(s.path);
    return json({{"message", Json::object()}});
  });
  ASSERT_TRUE(fetch_precedent_meta("10.1000/../../admin"));
  ASSERT_TRUE(fetch_precedent_meta("10.1000/a b"));
  // The recorded paths are already decoded, which is why the space appears as itself. The dot
  // segments arrive whole, so they were not resolved on the way.
  EXPECT_EQ(seen, (std::vector<std::string>{"/works/10.1000/../../admin", "/works/10.1000/a b"}));
}

TEST_F(NetPrecedent, LookupThroughThreeRedirects) {
  // The chain mixes a relative address, a move to another host and a 307 whose address holds a
  // user name and password.
  server->answer(kPages, "/r1", redirect(302, "/r2"));
  server->answer(kPages, "/r2", redirect(301, at(kMoved, "/r3")));
  server->answer(kMoved, "/r3", redirect(307, "https://me:pw@elsewhere.kelmtest.ac.in/final?x=1"));
  server->answer(kCrossref, "/final",
                 html("<head><meta property='og:title' content='Arrived'><meta name=author content=Ana></head>"));
  auto m = fetch_precedent_meta(at(kPages, "/r1"));
  ASSERT_TRUE(m) << m.error();
  // The user name and password are gone from the address that is reported, while the query stays.
  EXPECT_EQ(m->url, "https://elsewhere.kelmtest.ac.in/final?x=1");
  EXPECT_EQ(m->title, "Arrived");
  EXPECT_EQ(m->author, "Ana");
  // An author tag and an og:title do not make a page a paper; the citation tags used further down
  // do.
  EXPECT_EQ(m->kind, "link");
  // Starts at the second address, because the first request was sent before any cookie had been
  // offered. The authorization check covers the password in the last redirect.
  for (auto [host, path] : {std::pair{kPages, "/r2"}, {kMoved, "/r3"}, {kCrossref, "/final"}}) {
    EXPECT_EQ(server->hits(host, path), 1) << path;
    for (auto& [k, v] : server->last_headers(host, path)) {
      EXPECT_NE(k, "cookie") << path;
      EXPECT_NE(k, "authorization") << path;
    }
  }
}

TEST_F(NetPrecedent, RefusedRedirects) {
  // Six redirects in a row, one more than is followed. The request for /loop1 is followed by five
  // more, up to /loop6, and that page's redirect to /loop7 is the one refused.
  for (int i = 1; i <= 6; ++i)
    server->answer(kPages, "/loop" + std::to_string(i), redirect(302, "/loop" + std::to_string(i + 1)));
  server->answer(kPages, "/loop7", html("<title>never</title>"));
  // The scheme of each redirect target is checked as well as that of the first link, and the
  // message names the scheme.
  server->answer(kPages, "/ftp", redirect(302, "ftp://lessons.kelmtest.ac.in/file"));
  server->answer(kPages, "/file", redirect(301, "file:///etc/passwd"));
  struct Case {
    std::string path, error;
  } cases[] = {
      {"/loop1", "could not open the link: Maximum (5) redirects followed"},
      {"/ftp", "could not open the link: the link redirected to a ftp: address"},
      {"/file", "could not open the link: the link redirected to a file: address"},
  };
  for (const auto& c : cases) {
    auto m = fetch_precedent_meta(at(kPages, c.path));
    ASSERT_FALSE(m) << c.path;
    EXPECT_EQ(m.error(), c.error);
  }
  // Shows that the limit falls exactly here: the fifth redirect was still followed and the sixth
  // was not.
  EXPECT_EQ(server->hits(kPages, "/loop6"), 1);
  EXPECT_EQ(server->hits(kPages, "/loop7"), 0);
}

TEST_F(NetPrecedent, LongPageIsReadOnlyInPart) {
  // Had the whole page been read, the citation tag behind the 1,600,000 spaces would have made
  // this a paper titled "Late".
  A big = html("<title>Early</title>" + std::string(1600000, ' ') + "<meta name=citation_title content=Late>");
  // Sent in chunks, so no length announces the size beforehand and the reading itself has to stop.
  big.chunked = true;
  server->answer(kPages, "/big", big);
  auto m = fetch_precedent_meta(at(kPages, "/big"));
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->title, "Early");
  EXPECT_EQ(m->kind, "link");
  A two_mb = html(std::string(2 * 1024 * 1024, 'x') + "<title>Too far</title>");
  server->answer(kPages, "/2mb", two_mb);
  auto far = fetch_precedent_meta(at(kPages, "/2mb"));
  // Stopping early is not a failure. The title lies past the part that is read, so the record
  // comes back without one.
  ASSERT_TRUE(far) << far.error();
  EXPECT_FALSE(far->title);
}

TEST_F(NetPrecedent, TitleSplitAcrossChunksAndWrongCharset) {
  A split = html("");
  // The cuts fall inside the opening tag, the entity and the closing tag, so the page has to be
  // put together before it is searched. Looking through each piece alone would find nothing.
  split.pieces = {"<html><head><TI", "TLE>Split &amp", "; joined</ti", "tle></head></html>"};
  // The pause makes it likely that the pieces arrive in separate reads.
  split.gap = std::chrono::milliseconds(20);
  server->answer(kPages, "/split", split);
  auto m = fetch_precedent_meta(at(kPages, "/split"));
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->title, "Split & joined");
  server->answer(kPages, "/latin", html("<title>Caf\xe9 \xbd</title>", "text/html; charset=iso-8859-1"));
  auto latin = fetch_precedent_meta(at(kPages, "/latin"));
  ASSERT_TRUE(latin) << latin.error();
  // The declared charset is not applied. The bytes E9 and BD are not valid UTF-8 on their own, so
  // each becomes one replacement character.
  EXPECT_EQ(latin->title, "Caf\uFFFD \uFFFD");
}

TEST_F(NetPrecedent, StatusAndContentTypes) {
  A missing = html("<title>Not here</title>");
  missing.status = 404;
  server->answer(kPages, "/missing", missing);
  // The type is matched without regard to case, and an image gives a record with just its address
  // and kind. The PDF type below is still recognised with a parameter after it.
  server->answer(kPages, "/photo", html("\x89PNG", "IMAGE/PNG"));
  server->answer(kPages, "/paper", html("%PDF", "application/pdf; name=x"));
  EXPECT_EQ(fetch_precedent_meta(at(kPages, "/missing")).error(), "the link answered 404");
  auto photo = fetch_precedent_meta(at(kPages, "/photo"));
  ASSERT_TRUE(photo);
  EXPECT_EQ(OrderedJson(*photo).dump(),
            "{\"url\":\"https://lessons.kelmtest.ac.in/photo\",\"kind\":\"image\",\"title\":null,\"author\":null,"
            "\"site\":null,\"year\":null,\"licence\":null,\"licenceUrl\":null,\"licenceFrom\":null}");
  EXPECT_EQ(fetch_precedent_meta(at(kPages, "/paper"))->kind, "paper");
  // The connection breaks in the middle of the body. The link did open, so the error must not
  // carry the "could not open" text, which the unknown host further down does get.
  auto cut = html("");
  cut.pieces = {"<title>half"};
  cut.cut = true;
  server->answer(kPages, "/cut", cut);
  auto broken = fetch_precedent_meta(at(kPages, "/cut"));
  ASSERT_FALSE(broken);
  EXPECT_FALSE(broken.error().starts_with("could not open the link"));
  auto nowhere = fetch_precedent_meta("https://nowhere.kelmtest.ac.in/");
  ASSERT_FALSE(nowhere);
  EXPECT_TRUE(nowhere.error().starts_with("could not open the link: ")) << nowhere.error();
}

TEST_F(NetPrecedent, PaperPageHandsItsDoiToCrossref) {
  const std::string page =
      "<meta name=citation_title content='Page title'><meta name=citation_doi content='10.1000/known'>"
      "<meta name=citation_author content=A><meta name=citation_author content=B>";
  server->answer(kPages, "/known", html(page));
  server->answer(kCrossref, "/works/10.1000/known", json(kCrossrefWork));
  auto m = fetch_precedent_meta(at(kPages, "/known"));
  ASSERT_TRUE(m);
  // The page's own address gives way to the DOI address, and the title comes from Crossref, not
  // from the page's citation tags.
  EXPECT_EQ(m->url, "https://doi.org/10.1000/known");
  EXPECT_EQ(m->title, "On Shells");
  std::string unknown = page;
  // The first "known" in the page is the end of the DOI, so this changes 10.1000/known to
  // 10.1000/other and nothing else.
  unknown.replace(unknown.find("known"), 5, "other");
  server->answer(kPages, "/unknown", html(unknown));
  // Unlike a DOI typed in directly, this one came from a page, so the page's own tags are used
  // when Crossref's answer cannot be read.
  server->answer(kCrossref, "/works/10.1000/other", html("not json"));
  auto own = fetch_precedent_meta(at(kPages, "/unknown"));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->kind, "paper");
  EXPECT_EQ(own->title, "Page title");
  EXPECT_EQ(own->author, "A, B");
}

TEST_F(NetPrecedent, CommonsFiles) {
  server->route(kCommons, "/w/api.php", [](const CourseServer::Seen& s) -> std::optional<A> {
    auto title = s.query.find("titles");
    // Without a title there is no answer from this handler. Any title other than the Mona Lisa
    // gets the reply for a missing page.
    if (title == s.query.end()) return std::nullopt;
    if (title->second != "File:Mona_Lisa.jpg") return json({{"query", {{"pages", {{"-1", {{"missing", ""}}}}}}}});
    // The blank ObjectName makes the title fall back to the file name, with "File:" removed and
    // underscores turned into spaces. The artist's markup is stripped and its entity decoded.
    Json ext = {{"ObjectName", {{"value", " "}}},
                {"Artist", {{"value", "<a href='/wiki/L'>Leonardo</a> &amp; school"}}},
                {"DateTimeOriginal", {{"value", "c. 1900"}}},
                {"LicenseShortName", {{"value", "Public domain"}}}};
    // The second page is null, to show that such an entry does not upset the reading of the first.
    return json({{"query", {{"pages", {{"9", {{"imageinfo", {{{"extmetadata", ext}}}}}}, {"90", nullptr}}}}}});
  });
  auto m = fetch_precedent_meta(at(kCommons, "/wiki/File:Mona_Lisa.jpg"));
  ASSERT_TRUE(m) << m.error();
  // The year is the first four characters of the date text, so "c. 1900" gives "c. 1". No licence
  // address was supplied, so that field stays null.
  EXPECT_EQ(OrderedJson(*m).dump(),
            "{\"url\":\"https://box.kelmtest.ac.in/wiki/File:Mona_Lisa.jpg\",\"kind\":\"image\",\"title\":"
            "\"Mona Lisa.jpg\",\"author\":\"Leonardo & school\",\"site\":\"Wikimedia Commons\",\"year\":\"c. 1\","
            "\"licence\":\"Public domain\",\"licenceUrl\":null,\"licenceFrom\":\"commons\"}");
  // The Commons service reports this file as missing, so the lookup goes on to read the page like
  // any other link.
  server->answer(kCommons, "/wiki/File:Nobody.jpg", html("<title>File:Nobody.jpg - Commons</title>"));
  auto page = fetch_precedent_meta(at(kCommons, "/wiki/File:Nobody.jpg"));
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->kind, "link");
  EXPECT_EQ(page->title, "File:Nobody.jpg - Commons");
}

TEST_F(NetPrecedent, CommandAnswersTheRecord) {
  server->answer(kPages, "/cmd", html("<title>Cmd</title>"));
  Commands table;
  StoreSources sources;
  // The shelf commands are registered with a source that names the environment, so none has to be
  // set up for this test.
  sources.environment = [](Studio&) { return std::string("production"); };
  register_shelf_commands(table, sources);
  auto got = call_command(table, "precedent_meta", Json{{"url", at(kPages, "/cmd")}});
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ((*got)["title"], "Cmd");
  // The refusal concerns the scheme, before anything is fetched; the call after it shows that a
  // missing url fails too.
  EXPECT_EQ(call_command(table, "precedent_meta", Json{{"url", "ftp://x"}}).error(), kOnlyWebLinks);
  EXPECT_FALSE(call_command(table, "precedent_meta", Json::object()));
}

// One 10-second limit covers the whole chain, not each hop.
TEST_F(NetPrecedent, TimeLimitSpansTheRedirects) {
  for (int i = 1; i <= 3; ++i) {
    A hop = redirect(302, "/slow" + std::to_string(i + 1));
    // Three waits of 4 seconds make 12, more than the 10 allowed for the chain, although no single
    // wait comes near that. The time runs out during the third, so /slow4 is never requested.
    hop.delay = std::chrono::milliseconds(4000);
    server->answer(kPages, "/slow" + std::to_string(i), hop);
  }
  server->answer(kPages, "/slow4", html("<title>late</title>"));
  auto start = std::chrono::steady_clock::now();
  auto m = fetch_precedent_meta(at(kPages, "/slow1"));
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(m);
  EXPECT_TRUE(m.error().starts_with("could not open the link: ")) << m.error();
  // One second above the limit, to leave room for a slow machine while still ending before the
  // third answer is due.
  EXPECT_LT(took, std::chrono::milliseconds(11000));
  EXPECT_EQ(server->hits(kPages, "/slow4"), 0);
}

}  // namespace
