/*
 * Holds url::parse and the form-urlencoded functions to the URL standard in two ways: against the
 * answers Node gives on a generated corpus, and against fixed tables. node_corpus runs a script
 * under Node, and both UrlAgainstNode tests use its result or skip when it is null. Inputs that
 * known_difference picks out are left uncompared, so the fixed tables carry the weight for those
 * shapes.
 */
#include "platform/url.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/json.h"
#include "support/tempdir.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

// Node's URL follows the same standard; its answers on a few thousand inputs are the expected results.
Json node_corpus() {
  // A static local, so that Node is started once per run of the program however many tests ask for
  // the corpus.
  static Json corpus = [] {
    TempDir dir;
    auto out = dir.path() / "corpus.json";
    std::string cmd =
        std::string("node '") + KELM_SOURCE_DIR + "/tests/platform/url/node_url_corpus.mjs' '" + out.string() + "'";
    // A null corpus tells the callers to skip; they must ask is_null before they index it.
    if (std::system(cmd.c_str()) != 0) return Json();
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    return Json::parse(ss.str());
  }();
  return corpus;
}

// Where Node 20's parser (ada 2.9) departs from the standard, the comparison is
// skipped; the standard's answers for these shapes are pinned in UrlStandard below.
bool known_difference(const Json& c, const std::expected<url::Url, std::string>& mine) {
  // Both exceptions need an input that Node accepted, and each is tied to one shape, so that
  // another disagreement on a similar input still counts. For example "1#" against the base
  // "sc:op" is left out only if this parser refuses it.
  std::string input = c["input"];
  // ada takes a relative input holding '#' against a base with an opaque path as a path.
  if (c["base"].is_string() && c["base"].get<std::string>().starts_with("sc:op") &&
      input.find('#') != std::string::npos && c["ok"].get<bool>() && !mine)
    return true;
  // ada drops the empty segment that ".." leaves in a non-special path ("sc://a/.." gives "sc://a").
  if (mine && c["ok"].get<bool>() && !mine->special() && mine->pathname() == "/" && c["pathname"] == "" &&
      input.find("..") != std::string::npos)
    return true;
  return false;
}

TEST(UrlAgainstNode, EveryInputParsesAlike) {
  Json corpus = node_corpus();
  if (corpus.is_null()) GTEST_SKIP() << "node is not installed";
  int mismatches = 0;
  std::size_t compared = 0, skipped = 0;
  for (const auto& c : corpus["urls"]) {
    std::string input = c["input"];
    std::optional<url::Url> base;
    if (!c["base"].is_null()) {
      auto b = url::parse(c["base"].get<std::string>());
      ASSERT_TRUE(b) << "base " << c["base"];
      // A copy is kept because b ends with this block while the parse below needs a pointer to the
      // base.
      base = *b;
    }
    auto u = url::parse(input, base ? &*base : nullptr);
    if (known_difference(c, u)) {
      ++skipped;
      continue;
    }
    ++compared;
    std::string what;
    // Whether the input is accepted is compared first; the parts are looked at only when both
    // sides accepted it.
    if (u.has_value() != c["ok"].get<bool>()) {
      what = u ? "parsed as " + u->href() + " but Node refused it"
               : "refused (" + u.error() + ") but Node gave " + c["href"].get<std::string>();
    } else if (u) {
      auto check = [&](const char* key, const std::string& mine) {
        // Only the first part that differs is kept, so a wrong href is reported once and not again
        // through its pieces.
        if (what.empty() && mine != c[key].get<std::string>())
          what = std::string(key) + ": " + mine + " vs Node " + c[key].get<std::string>();
      };
      check("href", u->href());
      check("protocol", u->protocol());
      check("username", u->username);
      check("password", u->password);
      check("host", u->host_port());
      check("hostname", u->hostname());
      check("port", u->port_text());
      check("pathname", u->pathname());
      check("search", u->search());
      check("hash", u->hash());
    }
    // The count goes up for each mismatch but only the first 40 are printed; the total is still
    // checked after the loop.
    if (!what.empty() && ++mismatches <= 40)
      ADD_FAILURE() << "input " << Json(input).dump() << " base " << c["base"].dump() << ": " << what;
  }
  EXPECT_EQ(mismatches, 0);
  // The lower bound keeps a nearly empty corpus from passing, and the upper one keeps
  // known_difference from quietly swallowing more inputs.
  EXPECT_GE(compared, 5000u);
  EXPECT_LE(skipped, 40u);
}

TEST(UrlStandard, ShapesWhereNodeDiffers) {
  auto opaque = url::parse("sc:op");
  ASSERT_TRUE(opaque);
  // A base with an opaque path can take nothing but a fragment: "#f" is joined to it, while "1#"
  // counts as having no base.
  EXPECT_EQ(url::parse("1#", &*opaque).error(), "relative URL without a base");
  EXPECT_EQ(url::parse("#f", &*opaque)->href(), "sc:op#f");
  // Going up from the only segment leaves an empty one, so the path is "/" and not nothing.
  EXPECT_EQ(url::parse("sc://a/..")->href(), "sc://a/");
  EXPECT_EQ(url::parse("sc:/..")->href(), "sc:/");
  EXPECT_EQ(url::parse("sc://a/b/..")->href(), "sc://a/");
}

// Domains by UTS #46 as the standard applies it: symbols such as U+2603 are kept, also when percent-encoded. The
// bidi rule holds for every label of a name with a right-to-left label, which Node's parser does not check.
TEST(UrlStandard, DomainsByUts46) {
  struct Case {
    const char* input;
    const char* href;  // nullptr: refused
  };
  // A percent-encoded host is decoded before the domain rules apply, so %e2%98%83 ends as xn--n3h
  // like the symbol itself. The sharp s is kept and not turned into "ss". A zero-width joiner
  // between Latin letters is refused. Under the bidi rule a label may not begin with a digit,
  // which refuses "1a" only because its neighbour is right-to-left.
  for (auto c : std::vector<Case>{{"http://\u2603.net/", "http://xn--n3h.net/"},
                                  {"https://%e2%98%83", "https://xn--n3h/"},
                                  {"http://fa\u00df.de/", "http://xn--fa-hia.de/"},
                                  {"http://a\u200db.com/", nullptr},
                                  {"http://\u05d0\u05d1.com/", "http://xn--4dbc.com/"},
                                  {"http://\u0627.\u0661/", nullptr},
                                  {"http://a\u05d0.com/", nullptr},
                                  {"http://1\u05d0.com/", nullptr},
                                  {"http://\u05d0.1a.com/", nullptr}}) {
    auto u = url::parse(c.input);
    if (c.href)
      EXPECT_EQ(u ? u->href() : u.error(), c.href) << c.input;
    else
      EXPECT_FALSE(u) << c.input << " gave " << u->href();
  }
}

TEST(UrlAgainstNode, FormUrlencoded) {
  Json corpus = node_corpus();
  if (corpus.is_null()) GTEST_SKIP() << "node is not installed";
  // The pairs are compared as a list, so their order and repeated names count as well as their
  // text.
  for (const auto& f : corpus["forms"]) {
    url::FormPairs expected;
    for (const auto& p : f["pairs"]) expected.emplace_back(p[0], p[1]);
    EXPECT_EQ(url::form_urlencoded_parse(f["query"].get<std::string>()), expected) << f["query"];
  }
  for (const auto& s : corpus["serials"]) {
    url::FormPairs pairs;
    for (const auto& p : s["pairs"]) pairs.emplace_back(p[0], p[1]);
    EXPECT_EQ(url::form_urlencoded_serialize(pairs), s["text"].get<std::string>());
  }
}

TEST(Url, HostKindsAndErrors) {
  struct Case {
    const char* input;
    url::HostKind kind;
    const char* host;
  };
  // The number 0x7f is 127 and the last part, 1, fills the remaining three bytes, giving
  // 127.0.0.1. A special scheme lowers the case of its host, while an opaque host keeps both its
  // case and its %41.
  for (auto c : std::vector<Case>{{"https://Lessons.School.AC.IN:443/x", url::HostKind::domain, "lessons.school.ac.in"},
                                  {"http://0x7f.1/", url::HostKind::ipv4, "127.0.0.1"},
                                  {"https://[2001:DB8::1]/", url::HostKind::ipv6, "[2001:db8::1]"},
                                  {"sc://Opaque%41/", url::HostKind::opaque, "Opaque%41"},
                                  {"file:///x", url::HostKind::empty, ""}}) {
    auto u = url::parse(c.input);
    ASSERT_TRUE(u) << c.input;
    EXPECT_EQ(u->host->kind, c.kind) << c.input;
    EXPECT_EQ(u->hostname(), c.host) << c.input;
  }
  struct Err {
    const char* input;
    const char* error;
  };
  for (auto e : std::vector<Err>{{"no-scheme", "relative URL without a base"},
                                 {"http://a.com:70000/", "invalid port number"},
                                 {"http://[1::2::3]/", "invalid IPv6 address"},
                                 {"http://1.2.3.256/", "invalid IPv4 address"},
                                 {"http://a<b/", "invalid domain character"},
                                 {"http:///", "empty host"}}) {
    auto u = url::parse(e.input);
    ASSERT_FALSE(u) << e.input;
    EXPECT_EQ(u.error(), e.error) << e.input;
  }
}

}  // namespace
