// The update rules that need no network: versions, trusted comments, signing keys, the bundle's verification
// and the switch of the install folder.
#include "system/updates.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/crypto.h"
#include "platform/install_folder.h"
#include "support/signing.h"
#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// Update records and the key table hold whole signature and key files as base64 text, so the test
// files are wrapped here before use.
std::string b64(const std::string& s) {
  return crypto::base64_encode(s);
}

// Comparing the dumped text pins the field names and their order as well as the values. Unset
// fields are written as null, not left out, so a reader can count on all six keys.
TEST(Updates, FreshnessKeepsItsJsonForm) {
  Freshness all{"stale", "0.5.12", "0.5.0", 1767225600, true, "https://kelm.example/freshness.json"};
  EXPECT_EQ(OrderedJson(all).dump(), R"({"state":"stale","latest":"0.5.12","floor":"0.5.0","expires":1767225600,)"
                                     R"("belowFloor":true,"from":"https://kelm.example/freshness.json"})");
  Freshness refused;
  refused.state = "refused";
  EXPECT_EQ(OrderedJson(refused).dump(),
            R"({"state":"refused","latest":null,"floor":null,"expires":null,"belowFloor":false,"from":null})");
}

TEST(Updates, VersionBelowComparesNumbersOfTheFirstThreePieces) {
  struct Case {
    const char *version, *floor;
    bool below;
  } cases[] = {{"0.5.9", "0.5.10", true},        {"0.5.10", "0.5.9", false},  {"0.5", "0.5.0", true},
               {"0.5.10-rc.1", "0.5.10", false}, {"v1.0.0", "0.0.1", true},   {"0.0.1", "", false},
               {"0.5.10", "0.5.10", false},      {"1.2.3.9", "1.2.3", false}, {"1.x.0", "1.0.1", true}};
  for (const auto& c : cases) EXPECT_EQ(version_below(c.version, c.floor), c.below) << c.version << " " << c.floor;
}

// A version field decides alone when present, even if the file name holds the wanted version.
// Without one, a piece of the file name between underscores or spaces must equal the version, so
// "0.5.11.linux-x86" does not match 0.5.11.
TEST(Updates, CommentNamesTheVersionByItsVersionFieldOrAFilePiece) {
  struct Case {
    const char *comment, *version;
    bool names;
  } cases[] = {
      {"timestamp:1\tfile:kelm-studio_0.5.11_linux-x86_64", "0.5.11", true},
      {"timestamp:1\tfile:kelm-studio_0.5.11.linux-x86_64", "0.5.11", false},
      {"version:0.5.10\tfile:kelm-studio_0.5.11_linux-x86_64", "0.5.11", false},
      {"version: v0.5.11 \tfile:x", "v0.5.11", true},
      {"", "0.5.11", false},
      {"version:", "v", false},
      {"file:kelm studio 0.5.11", "0.5.11", true},
  };
  for (const auto& c : cases) EXPECT_EQ(comment_names(c.comment, c.version), c.names) << c.comment;
}

// Unlike version_below, this drops a leading "v" and ranks a pre-release under its release:
// 0.5.11-rc.1 is newer than 0.5.10 but not than 0.5.11. An offer with two pieces, such as 0.5, is
// not taken as newer.
TEST(Updates, TheUpdaterOffersOnlyANewerVersion) {
  struct Case {
    const char *offered, *current;
    bool newer;
  } cases[] = {{"0.5.11", "0.5.10", true},      {"0.5.10", "0.5.10", false},     {"v0.6.0", "0.5.10", true},
               {"0.5.9", "0.5.10", false},      {"0.5.11-rc.1", "0.5.10", true}, {"0.5.11-rc.1", "0.5.11", false},
               {"0.5.11", "0.5.11-rc.1", true}, {"0.5", "0.4.0", false}};
  for (const auto& c : cases) EXPECT_EQ(feed_version_newer(c.offered, c.current), c.newer) << c.offered;
}

TEST(Updates, SigningKeyCheckGivesTheTrustedEntryOrOneOfTwoTexts) {
  SigningKey key, other;
  std::vector<TrustedKey> table{{"current", b64(key.public_key_file())}};
  auto ok = check_signing_key(b64(key.sign("x")), table);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->name, "current");
  // A well-formed signature from a key outside the table gets its own text; input that cannot be
  // decoded or has too few lines gets the other.
  EXPECT_EQ(check_signing_key(b64(other.sign("x")), table).error(), kKeyNotTrusted);
  EXPECT_EQ(check_signing_key("not base64", table).error(), kSignatureUnreadable);
  EXPECT_EQ(check_signing_key(b64("one line only"), table).error(), kSignatureUnreadable);
  EXPECT_EQ(signature_comment(b64(key.sign("x", false, "version:0.5.11"))), "version:0.5.11");
  EXPECT_FALSE(signature_comment("%%%"));
}

// Holds one signing key for the whole suite, made before its first test and deleted after its
// last. Records made in different tests therefore carry the same public key.
class Bundle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { key = new SigningKey(); }
  static void TearDownTestSuite() { delete key; }
  static inline SigningKey* key = nullptr;

  // Signature and public key belong together here, so a refusal comes from what a test changes
  // afterwards. The bundle's bytes are not in the record; verify_bundle takes them separately.
  UpdateRecord record(const std::string& bundle, const std::string& comment) const {
    return UpdateRecord{.version = "0.5.11",
                        .current_version = "0.5.10",
                        .notes = std::nullopt,
                        .download_url = "https://kelmhub.in/downloads/kelm-studio/" + std::string(kFile),
                        .signature = b64(key->sign(bundle, false, comment)),
                        .pubkey = b64(key->public_key_file())};
  }
  // Also the last segment of the download address. Its middle piece is the version, so a comment
  // with only a file field can still name 0.5.11.
  static constexpr const char* kFile = "kelm-studio_0.5.11_linux-x86_64";
};

TEST_F(Bundle, TheVerifiedCommentMustNameTheVersionAndTheFile) {
  const std::string bundle = "#!/bin/sh\necho new\n";
  struct Case {
    std::string comment;
    // Empty means the bundle is accepted. A file field is optional, but when present it must match
    // the expected name, and a wrong version is refused even beside the right file.
    std::optional<std::string_view> error;
  } cases[] = {
      {"timestamp:1\tfile:" + std::string(kFile) + "\thashed", std::nullopt},
      {"version:0.5.11", std::nullopt},
      {"version:0.5.12\tfile:" + std::string(kFile), kCommentNamesOther},
      {"version:0.5.11\tfile:kelm-studio_0.5.11_linux-aarch64", kCommentNamesOtherFile},
  };
  for (const auto& c : cases) {
    auto v = verify_bundle(record(bundle, c.comment), bundle, kFile);
    // v.error() is only evaluated when the expectation fails, so it is not read from a result that
    // holds a value.
    if (!c.error)
      EXPECT_TRUE(v) << c.comment << ": " << v.error();
    else
      EXPECT_EQ(v.error(), *c.error) << c.comment;
  }
}

TEST_F(Bundle, ATamperedBundleOrTrustedCommentIsRefused) {
  const std::string bundle = "#!/bin/sh\necho new\n";
  UpdateRecord r = record(bundle, "version:0.5.11");
  EXPECT_EQ(verify_bundle(r, bundle + " ", kFile).error(), kBundleMismatch);
  // The comment is rewritten to name a version: only the global signature can tell.
  auto text = crypto::base64_decode(r.signature);
  std::string sig(text->begin(), text->end());
  // The 14 characters replaced are exactly "version:0.5.11". The new file field would not match
  // kFile either, yet the mismatch error is expected: the signature is checked before the
  // comment's names are.
  sig.replace(sig.find("version:0.5.11"), 14, "version:0.5.11\tfile:x");
  r.signature = b64(sig);
  EXPECT_EQ(verify_bundle(r, bundle, kFile).error(), kBundleMismatch);
}

// The returned path is the link, not the file under versions, so it stays the same from one update
// to the next.
TEST_F(Bundle, PlacingSwitchesTheCurrentLinkAndKeepsTheOldBundle) {
  TempDir install;
  ASSERT_TRUE(place_bundle(install.path(), "kelm-studio_0.5.10_linux-x86_64", "old"));
  auto program = place_bundle(install.path(), kFile, "new");
  ASSERT_TRUE(program) << program.error();
  EXPECT_EQ(*program, install.path() / "current");
  EXPECT_EQ(slurp(*program), "new");
  EXPECT_EQ(install::current_bundle(install.path()), kFile);
  EXPECT_EQ(slurp(install.path() / "versions" / "kelm-studio_0.5.10_linux-x86_64"), "old");
  // Without the execute bit the switched program could not be started.
  EXPECT_EQ(fs::status(*program).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
}

// place_bundle uses such a name for a file under versions, so escaped slashes, a leading dot, an
// empty segment and text that is no address are all refused.
TEST(Updates, BundleNameIsTheLastPathSegmentAndASafeFileName) {
  EXPECT_EQ(bundle_file_name("https://a.example/x/kelm-studio_0.5.11_linux-x86_64"), "kelm-studio_0.5.11_linux-x86_64");
  for (const char* bad : {"https://a.example/", "https://a.example/x/..%2F..", "https://a.example/x/.hidden", "nope"})
    EXPECT_EQ(bundle_file_name(bad).error(), kNoBundleName) << bad;
}

TEST(Updates, InstallWithNothingPendingFailsBeforeAnyFlush) {
  std::atomic<int> flushes{0};
  Updater updater;
  // Stands in for the real flush and only counts; a count of 0 shows that the pending update is
  // looked for first.
  updater.flush_panel_windows = [&flushes]() -> rt::Awaitable<void> {
    ++flushes;
    co_return;
  };
  Pending pending;
  // Blocks until the coroutine has ended, so the references to updater and pending stay valid
  // throughout.
  auto r = rt::block_on<Result<void>>([&]() { return install_update(updater, pending); });
  EXPECT_EQ(r.error(), kNothingToInstall);
  EXPECT_EQ(flushes.load(), 0);
}

}  // namespace
