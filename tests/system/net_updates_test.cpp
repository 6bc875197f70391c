// Updates against a static HTTPS feed on the course-server double: freshness records, the check's refusals and
// an install into a temporary install folder, all signed at test time.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/crypto.h"
#include "platform/install_folder.h"
#include "support/call_command.h"
#include "support/signed_server_suite.h"
#include "support/tempdir.h"
#include "system/updates.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

constexpr const char* kMirror = "lessons.kelmtest.ac.in";
constexpr const char* kSite = "box.kelmtest.ac.in";
constexpr const char* kBundleName = "kelm-studio_0.5.11_linux-x86_64";
constexpr std::uint64_t kDay = 86400;

std::string b64(const std::string& s) {
  return crypto::base64_encode(s);
}

std::string source(const char* host) {
  return "https://" + std::string(host) + "/kelm-studio/latest.json";
}

// Gives each test an updater at version 0.5.10 that installs into a temporary folder and reads
// from the HTTPS double. The flush and restart hooks only record that they were called. A test
// usually serves a feed with offer and a freshness record with vouch, then runs check and, if need
// be, install, which works on what check left in pending.
class NetUpdates : public SignedServerSuite {
 protected:
  void SetUp() override {
    SignedServerSuite::SetUp();
    // A skip in the base SetUp returns only from that function, so this one has to stop by itself.
    if (IsSkipped()) return;
    // Read once and used both for the dates in the records and as the clock of the checks, so
    // cases that turn on a single second come out the same on each run.
    now = unix_seconds_now();
    updater.settings = {.endpoints = {}, .pubkey = b64(key->public_key_file()), .current_version = "0.5.10"};
    updater.install_folder = folder.path();
    updater.feed_client = &http::build_descriptor_client();
    updater.download_client = &build_download_client();
    // Notes whether the bundle had been asked for when the flush ran: no hits yet means that the
    // flush came before the download.
    updater.flush_panel_windows = [this]() -> rt::Awaitable<void> {
      flushed_before_download = server->hits(kMirror, bundle_path()) == 0;
      ++flushes;
      co_return;
    };
    updater.restart = [this](const fs::path& program) { restarted.push_back(program); };
  }

  // The signature covers the exact bytes of the dumped payload, which is why the payload travels
  // as base64 text inside the envelope and isn't nested as JSON. The envelope around it is
  // unsigned.
  static std::string freshness(const SigningKey& signer, const std::string& latest, const std::string& floor,
                               std::uint64_t issued, std::uint64_t expires) {
    OrderedJson record = {{"format", "kelm-update-freshness/1"},
                          {"latest", latest},
                          {"floor", floor},
                          {"issued", issued},
                          {"expires", expires}};
    std::string payload = record.dump();
    OrderedJson envelope = {
        {"format", "kelm-update-freshness/1"}, {"payload", b64(payload)}, {"signature", b64(signer.sign(payload))}};
    return envelope.dump();
  }
  // Serving the same host and path again replaces the earlier answer, which tests use to change a
  // source halfway through.
  void serve(const char* host, const std::string& path, const std::string& body, int status = 200) {
    CourseServer::Answer a;
    a.status = status;
    a.body = body;
    server->answer(host, path, a);
  }
  void serve_freshness(const char* host, const std::string& body) { serve(host, "/kelm-studio/freshness.json", body); }
  // A fresh record whose latest is `latest`.
  void vouch(const std::string& latest, const std::string& floor = "0.5.0", const char* host = kMirror) {
    // Issued an hour ago and good for seven more days, so it counts as fresh. The default floor,
    // 0.5.0, lies under each version used here.
    serve_freshness(host, freshness(*key, latest, floor, now - 3600, now + 7 * kDay));
  }

  static std::string bundle_path() { return "/downloads/" + std::string(kBundleName); }
  static std::string feed(const std::string& version, const std::string& signature) {
    OrderedJson f = {{"version", version},
                     {"notes", "Faster sketchbook sync."},
                     {"pub_date", "2026-12-01T00:00:00Z"},
                     {"platforms",
                      {{"linux-x86_64",
                        {{"url", "https://" + std::string(kMirror) + bundle_path()}, {"signature", b64(signature)}}}}}};
    return f.dump();
  }
  // The feed offering `bundle` as `version`, signed by `signer` with `comment`.
  void offer(const std::string& bundle, const std::string& version = "0.5.11", const SigningKey* signer = nullptr,
             const std::string& comment = "timestamp:1\tfile:" + std::string(kBundleName) + "\thashed") {
    // Serves only the feed; a test that installs must serve the bundle's bytes as well. The
    // default comment names the 0.5.11 file whatever version is offered, so an offer of another
    // version may need a comment of its own.
    serve(kMirror, "/kelm-studio/latest.json", feed(version, (signer ? *signer : *key).sign(bundle, false, comment)));
  }

  // Without keys of its own a test gets those derived from the updater's settings. The mirror is
  // asked first and the site second.
  Result<OrderedJson> check(std::vector<TrustedKey> keys = {}) {
    if (keys.empty()) keys = trusted_update_keys(updater.settings);
    return check_update({source(kMirror), source(kSite)}, updater, keys, pending, now);
  }
  Result<void> install() {
    // install_update is a coroutine; block_on runs it to its end, so the hooks have been called
    // and the folder switched when this returns.
    return rt::block_on<Result<void>>([this] { return install_update(updater, pending); });
  }
  Freshness fresh_now() {
    return fetch_freshness({source(kMirror), source(kSite)}, trusted_update_keys(updater.settings), "0.5.10",
                           http::build_descriptor_client(), now);
  }

  std::uint64_t now = 0;
  TempDir folder;
  Updater updater;
  Pending pending;
  std::atomic<int> flushes{0};
  bool flushed_before_download = false;
  std::vector<fs::path> restarted;
};

// ---- Freshness ---------------------------------------------------------------------------------------------------

TEST_F(NetUpdates, NoSourceAnswersGivesMissing) {
  Freshness f = fresh_now();
  EXPECT_EQ(OrderedJson(f).dump(),
            R"({"state":"missing","latest":null,"floor":null,"expires":null,"belowFloor":false,"from":null})");
}

TEST_F(NetUpdates, AFreshRecordFromTheFirstSourceEndsTheSearch) {
  // The floor of 0.5.11 is above the running 0.5.10, which is what sets below_floor.
  vouch("0.5.11", "0.5.11");
  // The site holds a newer record, yet it is never asked: the search goes by the order of the
  // sources and stops at the first fresh one.
  serve_freshness(kSite, freshness(*key, "0.5.12", "0.5.0", now - 60, now + kDay));
  Freshness f = fresh_now();
  EXPECT_EQ(f.state, "fresh");
  EXPECT_EQ(f.latest, "0.5.11");
  EXPECT_TRUE(f.below_floor);
  EXPECT_EQ(f.from, kMirror);
  EXPECT_EQ(server->hits(kSite, "/kelm-studio/freshness.json"), 0);
}

TEST_F(NetUpdates, AReplayedStaleRecordFromTheFirstSourceDoesNotWinOverAFresherOne) {
  // A record that was genuine once, replayed after it ran out.
  serve_freshness(kMirror, freshness(*key, "0.5.10", "0.5.0", now - 20 * kDay, now - kDay));
  // The mirror's record ran out a day ago, so the search goes on to the site, whose record is
  // still fresh.
  serve_freshness(kSite, freshness(*key, "0.5.11", "0.5.10", now - 3600, now + 7 * kDay));
  Freshness f = fresh_now();
  EXPECT_EQ(f.state, "fresh");
  EXPECT_EQ(f.latest, "0.5.11");
  EXPECT_EQ(f.floor, "0.5.10");
  EXPECT_EQ(f.from, kSite);

  // Both stale: the one issued last is used, wherever it came from.
  serve_freshness(kSite, freshness(*key, "0.5.11", "0.5.10", now - 10 * kDay, now - 3600));
  // The mirror's record was issued 20 days ago and the site's 10 days ago, so the site's is used
  // although the mirror is asked first.
  f = fresh_now();
  EXPECT_EQ(f.state, "stale");
  EXPECT_EQ(f.latest, "0.5.11");
  EXPECT_EQ(f.from, kSite);
}

TEST_F(NetUpdates, ABodyOfExactlyTheLimitIsReadAndOneByteMoreIsRefused) {
  std::string body = freshness(*key, "0.5.11", "0.5.0", now - 60, now + kDay);
  ASSERT_LT(body.size(), 16384u);
  // Spaces after the JSON leave it valid, so size is all that differs between the two bodies:
  // 16384 bytes are read, 16385 refused.
  body.append(16384 - body.size(), ' ');
  serve_freshness(kMirror, body);
  EXPECT_EQ(fresh_now().state, "fresh");
  serve_freshness(kMirror, body + " ");
  EXPECT_EQ(fresh_now().state, "refused");
}

TEST_F(NetUpdates, ARecordOutsideItsDatesIsRefused) {
  // A record may run for at most 2678400 seconds, which is 31 days, and must expire after it was
  // issued. Its issue date may lie up to one day ahead of the clock, but not a second more. It is
  // stale from the very second it expires: expires equal to now is stale, now + 1 still fresh.
  struct Case {
    std::uint64_t issued, expires;
    const char* state;
  } cases[] = {{now - 10, now - 10 + 2678400, "fresh"},
               {now - 10, now - 10 + 2678401, "refused"},
               {now - 10, now - 10, "refused"},
               {now + kDay, now + 2 * kDay, "fresh"},
               {now + kDay + 1, now + 2 * kDay, "refused"},
               {now - 3600, now, "stale"},
               {now - 3600, now + 1, "fresh"}};
  for (const auto& c : cases) {
    serve_freshness(kMirror, freshness(*key, "0.5.11", "0.5.0", c.issued, c.expires));
    EXPECT_EQ(fresh_now().state, c.state) << c.issued << " " << c.expires;
  }
}

TEST_F(NetUpdates, ABadRecordFromTheFirstSourceGivesWayToAGoodSecond) {
  // Signed with the other key. With no better record from the second source the state is
  // "refused", not "missing", because a source did answer.
  serve_freshness(kMirror, freshness(*other_key, "0.5.99", "0.5.99", now - 60, now + kDay));
  EXPECT_EQ(fresh_now().state, "refused");
  vouch("0.5.11", "0.5.0", kSite);
  Freshness f = fresh_now();
  EXPECT_EQ(f.state, "fresh");
  EXPECT_EQ(f.from, kSite);
}

// ---- Check -------------------------------------------------------------------------------------------------------

TEST_F(NetUpdates, AnOfferThatPassesEveryRuleIsAcceptedAndKept) {
  offer("new studio");
  // The leading "v" makes no difference when the record's latest is compared with the offered
  // 0.5.11.
  vouch("v0.5.11");
  auto r = check();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(), R"({"version":"0.5.11","current":"0.5.10","notes":"Faster sketchbook sync.","key":"current"})");
  auto kept = pending.update.get();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->download_url, "https://" + std::string(kMirror) + bundle_path());

  // Nothing newer: null, and Pending is emptied.
  offer("same studio", "0.5.10");
  // The version on offer equals the running one, so the answer is null without an error, and the
  // update kept a moment ago is dropped.
  r = check();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->is_null());
  EXPECT_FALSE(pending.update.get());
}

// Pending starts with an earlier update in each case. An untrusted key leaves it there; the other
// four refusals empty it.
TEST_F(NetUpdates, EachRefusalHasItsTextAndEmptiesPendingOrNot) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string_view text;
    bool pending_emptied;
  } cases[] = {
      {"untrusted key",
       [&] {
         offer("x", "0.5.11", other_key);
         vouch("0.5.11");
       },
       kKeyNotTrusted, false},
      {"comment names another version",
       [&] {
         // The right key signs, but the comment says 0.5.12 while the feed offers 0.5.11.
         offer("x", "0.5.11", key, "version:0.5.12\tfile:" + std::string(kBundleName));
         vouch("0.5.11");
       },
       kCommentNamesOther, true},
      {"below the floor",
       [&] {
         offer("x");
         // The offered 0.5.11 is under the floor and also differs from the latest, both 0.5.12.
         // The floor's text is the one that comes back.
         vouch("0.5.12", "0.5.12");
       },
       kBelowFloor, true},
      {"not the signed latest",
       [&] {
         offer("x");
         // The floor stays at 0.5.0 here, so only the latest stands against the offer.
         vouch("0.5.12");
       },
       kNotSignedLatest, true},
      {"freshness refused",
       [&] {
         offer("x");
         serve_freshness(kMirror, freshness(*other_key, "0.5.11", "0.5.0", now, now + kDay));
       },
       kFreshnessRefused, true},
  };
  for (const auto& c : cases) {
    // Without this the freshness record or feed of the case before would still be served.
    server->clear();
    // Only its presence matters: it lets the test tell a Pending that was emptied from one that
    // was left alone.
    pending.update.set(UpdateRecord{.version = "earlier",
                                    .current_version = "",
                                    .notes = std::nullopt,
                                    .download_url = "",
                                    .signature = "",
                                    .pubkey = ""});
    c.arrange();
    auto r = check();
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.text) << c.name;
    EXPECT_EQ(!pending.update.get(), c.pending_emptied) << c.name;
  }
}

TEST_F(NetUpdates, AFeedOfAnotherShapeIsTheUpdatersOwnFailure) {
  // In turn: a platform given as a list instead of a record, a feed for another platform only,
  // platforms as a list, and a whole feed that isn't a record.
  for (const char* body : {R"({"version":"0.5.11","platforms":{"linux-x86_64":["u","s"]}})",
                           R"({"version":"0.5.11","platforms":{"darwin-aarch64":{"url":"u","signature":"s"}}})",
                           R"({"version":"0.5.11","platforms":[]})", R"(["0.5.11"])"}) {
    serve(kMirror, "/kelm-studio/latest.json", body);
    auto r = check();
    ASSERT_FALSE(r) << body;
    // Finding the text at position 0 checks the start only; what follows depends on the body.
    EXPECT_EQ(r.error().find("the update feed could not be read: "), 0u) << r.error();
  }
}

TEST_F(NetUpdates, AStaleRecordAppliesOnlyItsFloorAndAMissingOneNoRule) {
  offer("x");
  serve_freshness(kMirror, freshness(*key, "0.5.12", "0.5.0", now - 10 * kDay, now - 60));
  // The stale record names 0.5.12 as latest, which would refuse the offered 0.5.11 if it were
  // fresh. Only its floor of 0.5.0 still counts, and the offer is above it.
  EXPECT_TRUE(check());
  // Takes the stale record away too, so the second check finds no freshness record at all.
  server->clear();
  offer("x");
  EXPECT_TRUE(check());
}

TEST_F(NetUpdates, AFeedThatChangesBetweenTheTwoReadsIsRefused) {
  // A table entry with the same key id but another text makes the check read the feed a second time.
  std::string pub = key->public_key_file();
  // Swaps only the first line of the key file, its comment, and leaves the key itself as it was.
  pub.replace(0, pub.find('\n'), "untrusted comment: the same key, described otherwise");
  std::vector<TrustedKey> table{{"current", b64(pub)}};
  // Both feeds offer the same version and carry a signature by the right key; they differ only in
  // what was signed, and so in the signature.
  std::string first = feed("0.5.11", key->sign("a", false, "version:0.5.11"));
  std::string second = feed("0.5.11", key->sign("b", false, "version:0.5.11"));
  // The route copies what it captures, so the counter is shared through a pointer to let the test
  // set it later.
  auto reads = std::make_shared<std::atomic<int>>(0);
  server->route(kMirror, "/kelm-studio/latest.json", [=](const CourseServer::Seen&) {
    CourseServer::Answer a;
    a.body = (*reads)++ == 0 ? first : second;
    return std::optional(a);
  });
  vouch("0.5.11");
  pending.update.set(std::nullopt);
  EXPECT_EQ(check(table).error(), kFeedChanged);
  EXPECT_FALSE(pending.update.get());

  // The same feed twice: kept with the entry's key, which the install then verifies with.
  reads->store(1);
  // The counter now stands at 1, so both reads get the second feed.
  auto r = check(table);
  ASSERT_TRUE(r) << r.error();
  // The kept key is the table entry's text with its changed comment, not the one in the updater's
  // settings.
  EXPECT_EQ(pending.update.get()->pubkey, b64(pub));
}

TEST_F(NetUpdates, TheCommandsReadTheCurrentEnvironmentsSources) {
  auto studio = std::make_shared<Studio>();
  states().manage(studio);
  states().manage(std::make_shared<Pending>());
  // A copy of the fixture's updater, so the commands work with the same clients, keys and install
  // folder.
  auto shared_updater = std::make_shared<Updater>(updater);
  states().manage(shared_updater);
  Commands c;
  register_update_commands(c);
  serve("kelmhub.in", "/wp-content/uploads/kelm-studio/freshness.json",
        freshness(*key, "0.5.11", "0.5.11", now - 60, now + kDay));
  auto f = call_command(c, "update_freshness", Json::object());
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ((*f)["state"], "fresh");
  EXPECT_EQ((*f)["belowFloor"], true);
  EXPECT_EQ((*f)["from"], "kelmhub.in");
  // The record is served only under the uploads path. One hit here shows that the downloads path
  // was asked as well, and since a fresh record ends the search, it was asked first.
  EXPECT_EQ(server->hits("kelmhub.in", "/downloads/kelm-studio/freshness.json"), 1);

  // The Pending put in the states above is empty, so there is nothing to install, whatever the
  // fixture's own pending holds.
  auto none = call_command(c, "install_update", Json::object());
  EXPECT_EQ(none.error(), kNothingToInstall);
  // No feed is served for these sources, so the command ends in the updater's own failure.
  auto nothing = call_command(c, "check_update", Json::object());
  EXPECT_EQ(nothing.error().find("the update feed could not be read"), 0u) << nothing.error();
}

// ---- Install -----------------------------------------------------------------------------------------------------

TEST_F(NetUpdates, AnAcceptedUpdateIsDownloadedVerifiedSwitchedAndRestarted) {
  // Puts the running version in place first, so that the switch to the new bundle can be seen.
  ASSERT_TRUE(place_bundle(folder.path(), "kelm-studio_0.5.10_linux-x86_64", "old studio"));
  const std::string bundle = "#!/bin/sh\necho 0.5.11\n";
  offer(bundle);
  vouch("0.5.11");
  serve(kMirror, bundle_path(), bundle);
  ASSERT_TRUE(check());
  auto r = install();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(flushes.load(), 1);
  EXPECT_TRUE(flushed_before_download);
  ASSERT_EQ(restarted.size(), 1u);
  // The restart gets the path "current", not the file under versions. Reading through it gives the
  // new bundle, so the switch was made before the restart was asked for.
  EXPECT_EQ(restarted[0], folder.path() / "current");
  EXPECT_EQ(slurp(restarted[0]), bundle);
  EXPECT_EQ(install::current_bundle(folder.path()), kBundleName);
  EXPECT_TRUE(pending.update.get()) << "the update stays until the next check";
}

TEST_F(NetUpdates, ATamperedBundleOrTrustedCommentIsRefusedAndTheOldVersionStays) {
  ASSERT_TRUE(place_bundle(folder.path(), "kelm-studio_0.5.10_linux-x86_64", "old studio"));
  const std::string bundle = "#!/bin/sh\necho 0.5.11\n";
  // After a refused or failed install, the old bundle must still be current, no file of the new
  // one may be left under versions, and no restart may have been asked for.
  auto expect_old_stays = [&](const char* what) {
    EXPECT_EQ(install::current_bundle(folder.path()), "kelm-studio_0.5.10_linux-x86_64") << what;
    EXPECT_FALSE(fs::exists(folder.path() / "versions" / kBundleName)) << what;
    EXPECT_TRUE(restarted.empty()) << what;
  };

  offer(bundle);
  vouch("0.5.11");
  // One byte is added to the served bundle while the signature still covers the bundle without it.
  // The check passes all the same, and the install finds the difference.
  serve(kMirror, bundle_path(), bundle + "#");
  ASSERT_TRUE(check());
  EXPECT_EQ(install().error(), kBundleMismatch);
  expect_old_stays("bundle");

  // The comment is changed after signing to name the version: the check reads it unverified and lets it pass,
  // the install verifies it and refuses.
  std::string sig = key->sign(bundle, false, "version:0.5.9");
  // 13 is the length of "version:0.5.9".
  sig.replace(sig.find("version:0.5.9"), 13, "version:0.5.11");
  serve(kMirror, "/kelm-studio/latest.json", feed("0.5.11", sig));
  // The bundle matches its signature again, so the changed comment is the only thing left to
  // refuse.
  serve(kMirror, bundle_path(), bundle);
  ASSERT_TRUE(check());
  EXPECT_EQ(install().error(), kBundleMismatch);
  expect_old_stays("trusted comment");

  // A download that fails can be tried again with the same update.
  serve(kMirror, bundle_path(), "", 503);
  // There is no new check before this install. It gets as far as the download, so the refusal
  // above left the update in Pending.
  EXPECT_EQ(install().error(), "the update could not be downloaded: the server answered 503");
  EXPECT_TRUE(pending.update.get());
  expect_old_stays("download");
}

}  // namespace
