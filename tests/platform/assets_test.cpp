/*
 * Serves paths from the front end embedded in the test binary and checks which file, type and
 * policy come back. The policy tests then compare the script hashes in a served page with hashes
 * computed from the built files on disk. Embedded table and dist folder must therefore come from
 * the same build, or the hash test fails.
 */
#include "platform/assets.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/csp.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// Built on first use and then shared by the tests, which just read it.
const assets::AssetTable& table() {
  static assets::AssetTable t(assets::embedded_table());
  return t;
}

TEST(Assets, PathResolution) {
  ASSERT_TRUE(table().contains("/index.html")) << "the front end was not built into the test binary";
  auto index = table().get("/index.html");
  struct Case {
    const char* path;
    const char* key;
  };
  // The query is cut off, a slash at the end is ignored and "%2D" is decoded to "-" before the
  // lookup. A path that still has no match gets index.html with status 200, not 404.
  for (auto c : std::vector<Case>{{"/", "/index.html"},
                                  {"", "/index.html"},
                                  {"/index.html", "/index.html"},
                                  {"/index.html?own=easel&id=x", "/index.html"},
                                  {"/assets/does-not-exist.js", "/index.html"},
                                  {"/third-party.json", "/third-party.json"},
                                  {"/third-party.json/", "/third-party.json"},
                                  {"/third%2Dparty.json", "/third-party.json"}}) {
    auto s = assets::serve(table(), c.path, csp::stored_policy());
    EXPECT_EQ(s.status, 200) << c.path;
    EXPECT_EQ(s.key, c.key) << c.path;
  }
  auto fallback = assets::serve(table(), "/assets/does-not-exist.js", csp::stored_policy());
  EXPECT_EQ(fallback.body, *index);
  // In the fallback the type follows the requested path and not the file sent: the body is
  // index.html, yet ".js" makes it text/javascript.
  EXPECT_EQ(fallback.content_type, "text/javascript");
}

TEST(Assets, ContentTypes) {
  EXPECT_EQ(assets::content_type("/a.html", "<!doctype"), "text/html");
  EXPECT_EQ(assets::content_type("/a.js", "x"), "text/javascript");
  EXPECT_EQ(assets::content_type("/a.css", "x"), "text/css");
  EXPECT_EQ(assets::content_type("/a.json", "{}"), "application/json");
  // The ending ".bin" says nothing about the type, so the leading bytes "wOF2" decide.
  EXPECT_EQ(assets::content_type("/font.bin", "wOF2rest"), "font/woff2");
  auto json = assets::serve(table(), "/third-party.json", csp::stored_policy());
  EXPECT_EQ(json.content_type, "application/json");
  EXPECT_FALSE(json.csp);  // only pages carry the policy
  auto page = assets::serve(table(), "/", csp::stored_policy());
  EXPECT_EQ(page.content_type, "text/html");
  EXPECT_TRUE(page.csp);
}

// Without index.html even the fallback has nothing to send, so the result is 500 and not an empty
// page.
TEST(Assets, EmptyTableFailsWithServerError) {
  assets::EmbeddedTable empty{nullptr, nullptr, 0, nullptr, 0};
  auto s = assets::serve(assets::AssetTable(empty), "/", "default-src 'self'");
  EXPECT_EQ(s.status, 500);
  EXPECT_EQ(s.content_type, "text/plain");
}

// The served policy keeps every stored directive and adds script-src with 'self' and one hash per script file
// of the built front end, computed here from dist/ itself.
TEST(ContentSecurityPolicy, HashesMatchTheBuiltScripts) {
  // sodium_init returns 1 when the library is already set up, so any result from 0 up is fine.
  ASSERT_GE(sodium_init(), 0);
  std::set<std::string> expected;
  for (const auto& e : fs::recursive_directory_iterator(KELM_DIST_DIR)) {
    if (!e.is_regular_file() || e.path().extension() != ".js") continue;
    // Binary mode keeps the bytes unchanged; a converted line ending would give a different hash.
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string data = ss.str();
    unsigned char d[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // A SHA-256 digest has 32 bytes, which make 44 base64 characters and a closing zero, so 64 is
    // enough.
    char b64[64];
    sodium_bin2base64(b64, sizeof b64, d, sizeof d, sodium_base64_VARIANT_ORIGINAL);
    expected.insert(std::string("'sha256-") + b64 + "'");
  }
  ASSERT_FALSE(expected.empty());
  auto served = assets::serve(table(), "/index.html", csp::stored_policy());
  ASSERT_TRUE(served.csp);
  std::string policy = *served.csp;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: the
  // stored policy must come first and unchanged.
  EXPECT_EQ(policy.rfind(csp::stored_policy() + "; script-src 'self' ", 0), 0u) << policy;
  std::stringstream words(policy.substr(policy.find("script-src")));
  std::string w;
  std::set<std::string> got;
  while (words >> w)
    if (w.starts_with("'sha256-")) got.insert(w);
  // Comparing sets ignores order and repeats, but fails on a missing hash as well as on one that
  // belongs to no built script.
  EXPECT_EQ(got, expected);
}

TEST(ContentSecurityPolicy, StoredPolicyAndCompletion) {
  const std::string& p = csp::stored_policy();
  EXPECT_EQ(p.find("default-src 'self'; connect-src 'self' ws://127.0.0.1:7880 http://127.0.0.1:7880; img-src"), 0u);
  EXPECT_NE(p.find("frame-src https://www.youtube-nocookie.com https://kelmhub.in/kelm-player/ "
                   "http://kelmdev.in:8090/kelm-player/; object-src 'none'; base-uri 'self'"),
            std::string::npos);
  // The existing style-src gains 'self' at its front and the style nonce n2 at its end. The
  // missing script-src is added last, with 'self', then the script nonce n1, then the hash. With
  // nothing to add, the policy below stays as it was, without a script-src.
  EXPECT_EQ(csp::complete("default-src 'self'; style-src 'unsafe-inline'", {"'sha256-A='"}, {"n1"}, {"n2"}),
            "default-src 'self'; style-src 'self' 'unsafe-inline' 'nonce-n2'; script-src 'self' 'nonce-n1' "
            "'sha256-A='");
  EXPECT_EQ(csp::complete("default-src 'self'", {}, {}, {}), "default-src 'self'");
}

}  // namespace
