/*
 * Signs a small package with a key made in the test and gives it to verify_package, which must
 * return the unpacked package or one fixed error text. Most refusal tests change one thing in an
 * otherwise good package, so the text shows which check stopped it. The archive test skips the
 * signature and hands tar bytes straight to read_package. The last test looks at the key list
 * built into the program.
 */
#include "library/tool_package.h"

#include <gtest/gtest.h>

#include "platform/crypto.h"
#include "support/library_packages.h"
#include "support/signing.h"

using namespace kelm;
using namespace kelm::testing;

namespace KELM_FILE_LOCAL {

const std::string kPage = "<!doctype html><title>kit</title>";

struct Signed {
  std::string bytes;
  PkgRef ref;
};

// The signature is made over the final bytes and the final comment, so it stays valid whatever
// text a caller passes. An empty comment selects file_comment(id, version), the text that matches
// the package.
Signed signed_package(const SigningKey& key, const std::string& id, const std::string& version, bool legacy = false,
                      std::string comment = "") {
  std::string bytes = package_of("default-src 'self'", {"ai", "teams"}, {{"index.html", kPage}, {"js/app.js", "1"}});
  if (comment.empty()) comment = file_comment(id, version);
  return {bytes, listing_entry(version, "https://x/p", bytes, key.sign(bytes, legacy, comment))};
}

std::vector<minisign::PublicKey> keys_of(const SigningKey& key) {
  return {*minisign::parse_public_key(key.public_key())};
}

TEST(ToolPackage, AGoodPackageUnpacksToItsPolicyPermissionsAndFiles) {
  SigningKey key;
  auto s = signed_package(key, "sketcher", "1.4.0");
  auto pkg = verify_package("sketcher", "1.4.0", s.ref, s.bytes, keys_of(key));
  ASSERT_TRUE(pkg) << pkg.error();
  EXPECT_EQ((*pkg)->version, "1.4.0");
  EXPECT_EQ((*pkg)->csp, "default-src 'self'");
  EXPECT_EQ((*pkg)->permissions, (std::vector<std::string>{"ai", "teams"}));
  EXPECT_EQ((*pkg)->files.at("index.html"), kPage);
  EXPECT_EQ((*pkg)->files.at("js/app.js"), "1");
}

// A row without keys must give kNoLibraryKey even though its signature is good, while a row with a
// different key gives kSignatureUntrusted. A digest one character short counts as not listed, just
// like a digest that does not match.
TEST(ToolPackage, ChecksComeInOrderWithTheirTexts) {
  SigningKey key, other;
  auto s = signed_package(key, "sketcher", "1.4.0");
  struct Case {
    std::string name;
    std::function<void(std::string&, PkgRef&)> change;
    std::vector<minisign::PublicKey> keys;
    std::string_view text;
  };
  auto trusted = keys_of(key);
  std::vector<Case> cases = {
      {"digest of another file", [](auto&, PkgRef& r) { r.sha256 = std::string(64, '0'); }, trusted, kPackageNotListed},
      {"digest of 63 characters", [](auto&, PkgRef& r) { r.sha256.pop_back(); }, trusted, kPackageNotListed},
      {"signature not base64", [](auto&, PkgRef& r) { r.signature = "%%%"; }, trusted, kSignatureNotReadable},
      {"signature not UTF-8", [](auto&, PkgRef& r) { r.signature = crypto::base64_encode(std::string("\xff\xfe")); },
       trusted, kSignatureNotReadable},
      {"signature not minisign", [](auto&, PkgRef& r) { r.signature = crypto::base64_encode(std::string("hello")); },
       trusted, kSignatureNotReadable},
      {"no key", [](auto&, PkgRef&) {}, {}, kNoLibraryKey},
      {"another key", [](auto&, PkgRef&) {}, keys_of(other), kSignatureUntrusted},
  };
  for (auto& c : cases) {
    // Fresh copies keep the change of one row from leaking into the next, where an earlier check
    // would then fail first.
    std::string bytes = s.bytes;
    PkgRef ref = s.ref;
    c.change(bytes, ref);
    auto r = verify_package("sketcher", "1.4.0", ref, bytes, c.keys);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.text) << c.name;
  }
}

TEST(ToolPackage, TheDigestMayBeUpperCaseOrEndInALineBreakAndTheSignatureMayHaveWhiteSpace) {
  SigningKey key;
  auto s = signed_package(key, "sketcher", "1.4.0");
  PkgRef ref = s.ref;
  // std::toupper is undefined for negative values, so the character goes through unsigned char
  // first.
  for (auto& c : ref.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ref.sha256 += "\n";
  ref.signature = "  " + ref.signature + "\n";
  EXPECT_TRUE(verify_package("sketcher", "1.4.0", ref, s.bytes, keys_of(key)));
}

// The refused comments differ from the accepted one by a single character: a space at the end, a
// capital S, or 1.4.1 in place of 1.4.0. The comparison is therefore exact, with no trimming or
// case folding.
TEST(ToolPackage, TheTrustedCommentMustNameExactlyThisFile) {
  SigningKey key;
  struct Case {
    std::string comment;
    bool passes;
  };
  for (const Case& c : {Case{"timestamp:1\tfile:sketcher-1.4.0.kelmtool", true},
                        Case{"timestamp:1\tfile:sketcher-1.4.0.kelmtool ", false},
                        Case{"timestamp:1\tfile:Sketcher-1.4.0.kelmtool", false},
                        Case{"timestamp:1\tfile:sketcher-1.4.1.kelmtool", false}}) {
    // Signing the altered comment itself makes the signature correct, so a refusal can come just
    // from the file name in the comment.
    auto s = signed_package(key, "sketcher", "1.4.0", false, c.comment);
    auto r = verify_package("sketcher", "1.4.0", s.ref, s.bytes, keys_of(key));
    if (c.passes) {
      EXPECT_TRUE(r) << c.comment;
    } else {
      EXPECT_EQ(r.error(), kSignatureForAnotherFile) << c.comment;
    }
  }
}

// The key is on the accepted list and the comment matches, so the legacy signature form alone
// causes the refusal.
TEST(ToolPackage, LegacySignaturesAreRefused) {
  SigningKey key;
  auto s = signed_package(key, "sketcher", "1.4.0", true);
  auto r = verify_package("sketcher", "1.4.0", s.ref, s.bytes, keys_of(key));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kSignatureUntrusted);
}

// A package of exactly kPackageLimit bytes passes the size check and stops at the digest; one byte
// more gives kPackageTooLarge with the same wrong digest. The empty signature and empty key list
// are not reported in either case, so both checks run before those.
TEST(ToolPackage, SizeIsCheckedFirstAtTheLimit) {
  PkgRef ref{"1.0.0", "", std::string(64, '0'), ""};
  std::string at_limit(kPackageLimit, 'x');
  EXPECT_EQ(verify_package("a", "1.0.0", ref, at_limit, {}).error(), kPackageNotListed);
  at_limit.push_back('x');
  EXPECT_EQ(verify_package("a", "1.0.0", ref, at_limit, {}).error(), kPackageTooLarge);
}

TEST(ToolPackage, UnreadableArchivesAreRefused) {
  const std::string manifest = R"({"csp":"x","permissions":[]})";
  struct Case {
    std::string name;
    std::string bytes;
  };
  // The manifest is valid in the rows about paths, so there the member name or the repeated name
  // is what fails. All rows share one error, and the row name in the failure output tells them
  // apart.
  std::vector<Case> cases = {
      {"not a tar", "hello"},
      {"no manifest", tar_of({{"files/index.html", "x"}})},
      {"manifest not JSON", tar_of({{"manifest.json", "{"}})},
      {"permissions not texts", tar_of({{"manifest.json", R"({"csp":"x","permissions":[1]})"}})},
      {"a path with ..", tar_of({{"manifest.json", manifest}, {"files/../x", "x"}})},
      {"an absolute path", tar_of({{"manifest.json", manifest}, {"/files/x", "x"}})},
      {"a member outside files/", tar_of({{"manifest.json", manifest}, {"other.txt", "x"}})},
      {"a file twice", tar_of({{"manifest.json", manifest}, {"files/a", "1"}, {"files/a", "2"}})},
  };
  for (const auto& c : cases) {
    auto r = read_package(c.bytes, "1.0.0");
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), kPackageNotReadable) << c.name;
  }
  // The directory entry "files/" is accepted but not stored, so two members under files/ give a
  // map of size 1.
  auto ok = read_package(tar_of({{"manifest.json", manifest}, {"files/", ""}, {"files/index.html", "x"}}), "1.0.0");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->files.size(), 1u);
}

// With this empty list, verify_package can get no further than kNoLibraryKey, even for a
// well-signed package. Adding a key to the build makes this test fail.
TEST(ToolPackage, TheShippedBuildTrustsNoKey) {
  EXPECT_TRUE(trusted_library_keys().empty());
}

}  // namespace
