// Looking up, adding and checking course servers against the HTTPS double on real host names over real TLS.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>

#include "platform/crypto.h"
#include "platform/http.h"
#include "servers/server_list.h"
#include "support/fake_shell.h"
#include "support/signed_server_suite.h"
#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// The double keys its answers by host and path, so publish and the hit counts must use this same
// path that look_server requests.
constexpr const char* kWellKnown = "/.well-known/kelm-box.json";
// The host lies one label below kDomain. A look goes to the host, while the descriptor, the server
// id and the off-domain check work with the domain, so the two constants have to stay related this
// way.
constexpr const char* kHost = "lessons.kelmtest.ac.in";
constexpr const char* kDomain = "kelmtest.ac.in";

// Collects the keys in iteration order. OrderedJson keeps insertion order, which is what lets a
// test pin the order of a record's fields and not just their presence.
std::vector<std::string> keys_of(const OrderedJson& record) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : record.items()) keys.push_back(key);
  return keys;
}

// One recorder serves the whole process, so events pile up across tests until the fixture clears
// them.
FakeShell fake_shell;
// A pointer, because the directory is made when the environment starts and removed when it ends,
// rather than during static initialisation and exit.
TempDir* config = nullptr;

// Sets up once what all the tests share: the switch for added servers, the directory for
// servers.json and the shell that receives events. The switch has to be in the process environment
// before the first test touches the server list.
class NetEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("KELM_SERVERS", "on", 1);
    config = new TempDir();
    set_shell(&fake_shell);
  }
  // The shell is detached before the directory goes, so no event can reach the recorder once the
  // tests are over.
  void TearDown() override {
    set_shell(nullptr);
    delete config;
  }
};
// The variable exists only so that the registration runs during static initialisation, ahead of
// the test run. GoogleTest takes ownership of the object and deletes it.
const auto* const env = ::testing::AddGlobalTestEnvironment(new NetEnvironment);


// Gives each test an empty start: no servers.json, an empty list in memory, no remembered looks
// and no recorded events. The base suite supplies the HTTPS double and the two signing keys.
class NetServers : public SignedServerSuite {
 protected:
  void SetUp() override {
    SignedServerSuite::SetUp();
    // A skip raised in the base SetUp returns from that function only, so this one has to stop by
    // itself.
    if (IsSkipped()) return;
    // Removal comes before the load, otherwise the list would be filled again from the previous
    // test's file. A missing file is no error for fs::remove.
    fs::remove(config->path() / "servers.json");
    load_server_list_from(config->path());
    // Looks are remembered in memory and not in the file, so reloading the list does not drop
    // them. A leftover look would let add_server succeed where a test expects "not-looked".
    forget_looked_servers();
    fake_shell.clear();
  }

  // The key given here is only the one written inside the descriptor. Who signs it is chosen
  // separately in publish.
  static OrderedJson descriptor(const SigningKey& k = *key) { return sample_descriptor(kDomain, k.public_key()); }
  // Takes the body as it stands, so a caller may serve text that is no valid envelope. A later
  // call for the same host takes the place of the earlier one, which the check tests rely on to
  // change what the server shows.
  static void publish(const std::string& body, const std::string& host = kHost, int status = 200) {
    CourseServer::Answer a;
    a.status = status;
    a.body = body;
    server->answer(host, kWellKnown, a);
  }
  // Signs the descriptor and serves the envelope. To act as a server with a new key, pass the
  // other key twice: to descriptor() and as the signer here. With only one of them changed, the
  // signature check fails first.
  static void publish(const OrderedJson& d, const SigningKey& signer = *key, const std::string& host = kHost) {
    publish(envelope_for(d, signer), host);
  }

  // Runs the asynchronous look to its end on the calling thread. The address is captured by copy,
  // so the closure owns the string it passes on.
  static std::expected<OrderedJson, std::string> look(std::string address) {
    return rt::block_on<std::expected<OrderedJson, std::string>>([address] { return look_server(address); });
  }
  // Same bridge as look. Success carries an outcome, and even a blocked server is a success; the
  // error text is for checks that could not be made.
  static std::expected<CheckOutcome, std::string> check(std::string id) {
    return rt::block_on<std::expected<CheckOutcome, std::string>>([id] { return check_server(id); });
  }
  static fs::path servers_file() { return config->path() / "servers.json"; }

};

TEST_F(NetServers, LookThenAddStoresTheServer) {
  publish(descriptor());
  auto view = look("  lessons.kelmtest.ac.in/courses?x=1#top ");
  ASSERT_TRUE(view) << view.error();
  // The id comes from the domain and not from the host typed, so another host of the same domain
  // would lead to the same id.
  std::string id = server_id_for_domain(kDomain);
  EXPECT_EQ((*view)["id"], id);
  EXPECT_EQ((*view)["address"], "https://lessons.kelmtest.ac.in");
  EXPECT_EQ((*view)["host"], kHost);
  EXPECT_EQ((*view)["domain"], kDomain);
  EXPECT_EQ((*view)["fingerprint"], key_fingerprint(key->public_key()));
  EXPECT_TRUE((*view)["blocked"].is_null());
  // Comparing the dumped text pins the order of the tools too, with lessons in front. Each address
  // is cut down to its host.
  EXPECT_EQ((*view)["tools"].dump(),
            R"([["lessons","lessons.kelmtest.ac.in"],["design","design.kelmtest.ac.in"],["ai","ai.kelmtest.ac.in"]])");
  EXPECT_FALSE(fs::exists(servers_file())) << "a look writes nothing";
  EXPECT_EQ(fake_shell.count("servers-changed"), 0u);

  // The descriptor client asks once, with its own user agent, and the request carries the JSON accept header.
  EXPECT_EQ(server->hits(kHost, kWellKnown), 1);
  auto headers = server->last_headers(kHost, kWellKnown);
  EXPECT_NE(
      std::find(headers.begin(), headers.end(), std::pair<std::string, std::string>("accept", "application/json")),
      headers.end());
  EXPECT_NE(std::find(headers.begin(), headers.end(),
                      std::pair<std::string, std::string>("user-agent", "Kelm-Studio/0.5.10")),
            headers.end());

  // Only the id is passed, so the address and descriptor that get stored are those remembered from
  // the look above.
  auto added = add_server(id);
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(*added, id);
  ASSERT_TRUE(fs::exists(servers_file()));
  // The text is kept for the end of the test, where it shows that the refused adds left the file
  // alone.
  std::string text = slurp(servers_file());
  auto reread = parse_servers_text(text);
  ASSERT_TRUE(reread) << reread.error();
  ASSERT_EQ(reread->size(), 1u);
  EXPECT_EQ((*reread)[0].address, "https://lessons.kelmtest.ac.in");
  EXPECT_EQ(servers_text(*reread), text) << "servers.json reads back byte for byte";
  ASSERT_EQ(fake_shell.events().size(), 1u);
  EXPECT_EQ(fake_shell.events()[0].target, "shell");
  EXPECT_EQ(fake_shell.events()[0].event, "servers-changed");
  EXPECT_TRUE(fake_shell.events()[0].payload.is_null());

  // The built-in environment stands at index 0, and added servers follow it.
  auto envs = environment_list();
  ASSERT_EQ(envs.size(), 2u);
  EXPECT_EQ(envs[1].id, id);
  EXPECT_EQ(envs[1].gateway, "https://lessons.kelmtest.ac.in/kelm-api");

  // A successful add uses up the look, so a repeat is told to look first. Only after a fresh look
  // does add_server get as far as noticing the duplicate.
  EXPECT_EQ(add_server(id).error(), "not-looked: look the server up first");
  ASSERT_TRUE(look(kHost));
  EXPECT_EQ(add_server(id).error(), "already-added: kelmtest.ac.in is already on this computer; remove it first");
  EXPECT_EQ(slurp(servers_file()), text);
}

TEST_F(NetServers, RefusedDescriptorsChangeNothing) {
  auto d = descriptor();
  std::string payload = d.dump();
  // Builds a correct envelope and lets the caller spoil one part of it. The signature is made over
  // the original payload before the change and is not renewed.
  auto with = [&](auto change) {
    OrderedJson e = OrderedJson::object();
    e["format"] = "kelm-box/1";
    e["payload"] = crypto::base64_encode(payload);
    e["signature"] = key->sign(payload);
    change(e);
    return e.dump();
  };
  // These four descriptors are wrong in their content but go through envelope_for, which signs the
  // altered text. The signature therefore holds for the valid keys, and the refusal comes from the
  // content itself.
  auto other_domain = descriptor();
  other_domain["domain"] = "kelmother.ac.in";
  auto bad_sso = descriptor();
  // Google is an allowed service, so this shows that a single unknown entry refuses the whole
  // descriptor.
  bad_sso["sso"] = {"google", "facebook"};
  auto bad_key = descriptor();
  bad_key["key"] = "not a key";
  auto extra_key = descriptor();
  extra_key["colour"] = "red";
  // One byte over the limit: 64 * 1024 + 1 = 65537.
  std::string big_body(65537, ' ');
  struct Case {
    std::string what;
    CourseServer::Answer answer;
    std::string error;  // exact, or a prefix when it ends in "..."
  };
  // Leaves the status at its default of 200, so only the body can be the reason for a refusal.
  auto ok = [](std::string body) {
    CourseServer::Answer a;
    a.body = std::move(body);
    return a;
  };
  CourseServer::Answer not_found;
  not_found.status = 404;
  CourseServer::Answer moved;
  moved.status = 301;
  // The target is in the same registrable domain and is refused all the same: the rule is about
  // the host that was typed.
  moved.headers = {{"Location", "https://elsewhere.kelmtest.ac.in/.well-known/kelm-box.json"}};
  CourseServer::Answer streamed_big = ok(std::string(65537, ' '));
  // A chunked answer announces no length, so the limit has to be enforced while the body arrives.
  // The case before it is caught by the declared length.
  streamed_big.chunked = true;
  // The cases run from the HTTP answer through the envelope and its signature to the descriptor's
  // content. "hello" cannot be read as a signature at all, whereas the other signer's is well
  // formed but does not match, hence two different messages.
  std::vector<Case> cases = {
      {"404", not_found, "no-descriptor: lessons.kelmtest.ac.in has no Kelm server descriptor (404)"},
      {"redirect", moved,
       "redirected: lessons.kelmtest.ac.in sends the descriptor elsewhere; the app asks the address you typed only"},
      {"declared too large", ok(big_body), "too-large: the descriptor is larger than 64 KB"},
      {"streamed too large", streamed_big, "too-large: the descriptor is larger than 64 KB"},
      {"not JSON", ok("<html>"), "bad-descriptor: expected value at line 1 column 1"},
      {"trailing text", ok(with([](OrderedJson&) {}) + " x"),
       "bad-descriptor: trailing characters at line 1 column..."},
      {"fourth envelope key", ok(with([](OrderedJson& e) { e["extra"] = 1; })),
       "bad-descriptor: unknown field `extra`..."},
      {"envelope format", ok(with([](OrderedJson& e) { e["format"] = "kelm-box/2"; })),
       "bad-descriptor: format kelm-box/2 is not kelm-box/1"},
      {"payload not base64", ok(with([](OrderedJson& e) { e["payload"] = "e30"; })),
       "bad-descriptor: the payload is not base64"},
      {"unreadable signature", ok(with([](OrderedJson& e) { e["signature"] = "hello"; })),
       "bad-signature: the signature cannot be read"},
      {"other signer", ok(with([&](OrderedJson& e) { e["signature"] = other_key->sign(payload); })),
       "bad-signature: the descriptor is not signed by its key"},
      {"legacy signature", ok(with([&](OrderedJson& e) { e["signature"] = key->sign(payload, true); })),
       "bad-signature: the descriptor is not signed by its key"},
      {"bad key", ok(envelope_for(bad_key, *key)), "bad-key: the descriptor key is not a minisign public key"},
      {"unknown descriptor key", ok(envelope_for(extra_key, *key)), "bad-descriptor: unknown field `colour`..."},
      {"off domain", ok(envelope_for(other_domain, *key)),
       "off-domain: the descriptor speaks for kelmother.ac.in but was fetched from lessons.kelmtest.ac.in "
       "(kelmtest.ac.in)"},
      {"sso", ok(envelope_for(bad_sso, *key)),
       "sso-not-allowed: facebook is not a sign-in service the app allows (only google, microsoft)"},
  };
  for (const auto& c : cases) {
    // Without this, the answer of the previous case could still be served.
    server->clear();
    server->answer(kHost, kWellKnown, c.answer);
    auto r = look(kHost);
    // Stops the test on an unexpected success, since error() may not be read from an expected that
    // holds a value.
    ASSERT_FALSE(r) << c.what;
    // The three dots mark a prefix and are cut off before comparing, so the position or field list
    // that follows stays open.
    if (c.error.ends_with("..."))
      EXPECT_TRUE(r.error().starts_with(c.error.substr(0, c.error.size() - 3))) << c.what << ": " << r.error();
    else
      EXPECT_EQ(r.error(), c.error) << c.what;
    // A refused look must not be remembered, or the bad descriptor could still be added by its id.
    EXPECT_EQ(add_server(server_id_for_domain(kDomain)).error(), "not-looked: look the server up first") << c.what;
    EXPECT_FALSE(fs::exists(servers_file())) << c.what;
  }
  EXPECT_EQ(server->hits("elsewhere.kelmtest.ac.in", kWellKnown), 0) << "a redirect is never followed";
  EXPECT_EQ(fake_shell.count("servers-changed"), 0u);
}

// The limit is inclusive. The envelope is padded with blanks up to the cap, and those blanks are
// accepted after the JSON, unlike the trailing text refused above. The envelope itself has to be
// shorter than the cap for the subtraction to work.
TEST_F(NetServers, BodyOfExactlyTheCapIsRead) {
  std::string body = envelope_for(descriptor(), *key);
  body.append(kDescriptorCap - body.size(), ' ');
  CourseServer::Answer a;
  a.body = body;
  a.chunked = true;
  server->answer(kHost, kWellKnown, a);
  auto r = look(kHost);
  EXPECT_TRUE(r) << r.error();
}

TEST_F(NetServers, UnreachableAndBuiltIn) {
  auto r = look("lessons.kelmtest.ac.in:8443");
  ASSERT_FALSE(r);
  // The message names the host without the port. The text in parentheses is left open.
  EXPECT_TRUE(r.error().starts_with("unreachable: could not reach lessons.kelmtest.ac.in (")) << r.error();

  // The descriptor is properly signed for its own domain, so being built in is the only ground for
  // refusing it.
  publish(envelope_for(sample_descriptor("kelmhub.in", key->public_key()), *key), "lessons.kelmhub.in");
  EXPECT_EQ(look("lessons.kelmhub.in").error(), "built-in: kelmhub.in is built into the app");
}

// One stored server goes through a whole life, and each step starts from the state the last one
// left: version 2 is stored before version 1 is offered, and the block is set before the old key
// returns.
TEST_F(NetServers, ChecksFollowTheRememberedKey) {
  publish(descriptor());
  ASSERT_TRUE(look(kHost));
  std::string id = server_id_for_domain(kDomain);
  ASSERT_TRUE(add_server(id));
  fake_shell.clear();

  EXPECT_EQ(check(id), CheckOutcome::same);

  auto newer = descriptor();
  newer["version"] = 2;
  newer["gateway"] = "https://api.kelmtest.ac.in";
  publish(newer);
  EXPECT_EQ(check(id), CheckOutcome::updated);
  EXPECT_EQ(server_list().get()[0].descriptor.gateway, "https://api.kelmtest.ac.in");

  // Correctly signed, yet its version 1 is below the stored 2. The check reports this and keeps
  // the stored gateway.
  auto older = descriptor();
  older["version"] = 1;
  older["gateway"] = "https://old.kelmtest.ac.in";
  publish(older);
  EXPECT_EQ(check(id), CheckOutcome::older);
  EXPECT_EQ(server_list().get()[0].descriptor.gateway, "https://api.kelmtest.ac.in");

  // A key with a final newline is the same key.
  auto newline = newer;
  newline["key"] = key->public_key() + "\n";
  publish(newline);
  // Only a block is ruled out. Which of the other outcomes the changed text gives is left open.
  EXPECT_NE(check(id), CheckOutcome::blocked);

  // The new descriptor is consistent in itself and has a higher version, but its key differs from
  // the one remembered when the server was added. That difference alone decides.
  auto rekeyed = descriptor(*other_key);
  rekeyed["version"] = 3;
  publish(rekeyed, *other_key);
  EXPECT_EQ(check(id), CheckOutcome::blocked);
  auto first = server_list().get()[0];
  ASSERT_TRUE(first.blocked);
  EXPECT_EQ(first.blocked->key, other_key->public_key());
  // Kept to show that a later check on a blocked server does not move the time the block was first
  // seen.
  std::uint64_t seen = first.blocked->seen;
  EXPECT_EQ(environment_list().size(), 1u) << "a blocked server is no environment";
  // The block is written to the file as well, so it outlasts the process.
  auto reread = parse_servers_text(slurp(servers_file()));
  ASSERT_TRUE(reread);
  EXPECT_TRUE((*reread)[0].blocked);

  publish(newer);  // back to the remembered key: still blocked
  EXPECT_EQ(check(id), CheckOutcome::still_blocked);
  // `first` is a copy of the list entry, so it has to be fetched again to see what the check did.
  first = server_list().get()[0];
  ASSERT_TRUE(first.blocked);
  EXPECT_EQ(first.blocked->seen, seen);
  // A look describes what the server shows now, so `blocked` is null here although the stored
  // entry is still blocked. With the other key published again, the view names that key.
  auto view = look(kHost);
  ASSERT_TRUE(view);
  EXPECT_TRUE((*view)["blocked"].is_null()) << "the server shows the remembered key again";
  publish(rekeyed, *other_key);
  view = look(kHost);
  ASSERT_TRUE(view);
  EXPECT_EQ((*view)["blocked"]["key"], other_key->public_key());

  // A failed fetch stores nothing, not even the time of the check.
  std::string before = slurp(servers_file());
  server->clear();
  // The emptied double can still be reached, so the failure is a missing descriptor and not
  // "unreachable".
  EXPECT_TRUE(check(id).error().starts_with("no-descriptor:"));
  EXPECT_EQ(slurp(servers_file()), before);
  EXPECT_EQ(check("box-000000000000").error(), "not-added: no such server");
}

TEST_F(NetServers, CommandsAnswerAndSignal) {
  Commands c;
  register_server_list_commands(c);
  // Sends a command the way the shell would and waits for its answer. The promise is shared with
  // the responder, which may run later or on another thread. A command that never responds would
  // leave the test waiting here.
  auto call = [&](std::string cmd, Json payload) {
    auto done = std::make_shared<std::promise<Answer>>();
    Call k;
    k.cmd = cmd;
    k.payload = std::move(payload);
    k.label = "shell";
    k.respond = std::make_shared<Responder>([done](Answer a) { done->set_value(std::move(a)); });
    EXPECT_TRUE(c.dispatch(std::move(k)));
    return done->get_future().get();
  };
  publish(descriptor());
  // Scheme and host are lowered, and the port goes because 443 is the default for https.
  auto view = call("server_look", {{"address", "HTTPS://Lessons.KelmTest.AC.IN:443/"}});
  ASSERT_TRUE(view) << view.error();
  EXPECT_EQ((*view)["address"], "https://lessons.kelmtest.ac.in");
  auto id = call("server_add", {{"id", (*view)["id"]}});
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(*id, Json(server_id_for_domain(kDomain)));
  EXPECT_EQ(call("server_check", {{"id", *id}}), Answer(Json("same")));
  // The add accounts for the one event; the check that found nothing new raised none.
  EXPECT_EQ(fake_shell.count("servers-changed"), 1u);
  auto rekeyed = descriptor(*other_key);
  publish(rekeyed, *other_key);
  // The version is unchanged here, so the new key alone causes the block. The first block signals
  // the shell, and finding it still in place does not: the count goes from 1 to 2 and stays there.
  EXPECT_EQ(call("server_check", {{"id", *id}}), Answer(Json("blocked")));
  EXPECT_EQ(fake_shell.count("servers-changed"), 2u);
  EXPECT_EQ(call("server_check", {{"id", *id}}), Answer(Json("stillBlocked")));
  EXPECT_EQ(fake_shell.count("servers-changed"), 2u);
  // The view is a record: its keys, and those of `blocked`, come in their fixed order.
  auto relooked = call("server_look", {{"address", kHost}});
  ASSERT_TRUE(relooked) << relooked.error();
  EXPECT_THAT(keys_of(*relooked),
              testing::ElementsAre("id", "address", "host", "domain", "callsItself", "verified", "fingerprint",
                                   "version", "signIn", "tools", "sealed", "sso", "swayam", "languages", "updates",
                                   "added", "checked", "blocked"));
  // The other key is still being published, so `blocked` is a record here and not null.
  EXPECT_THAT(keys_of((*relooked)["blocked"]), testing::ElementsAre("key", "fingerprint", "seen"));
  // The missing argument is reported by name, in the command layer's own wording.
  EXPECT_EQ(call("server_check", Json::object()).error(),
            "invalid args `id` for command `server_check`: command server_check missing required key id");
}

// Stands outside the fixture, so it checks for the test network and starts a server of its own.
// The same request goes through both clients to show how they differ: the API client follows the
// redirect to another host, the descriptor client hands back the 302.
TEST(NetHttp, ClientsRedirectAndTimeOutAsBuilt) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  CourseServer server;
  CourseServer::Answer moved;
  moved.status = 302;
  moved.headers = {{"Location", "https://box.kelmtest.ac.in/there"}};
  server.answer(kHost, "/here", moved);
  CourseServer::Answer there;
  there.body = "arrived";
  server.answer("box.kelmtest.ac.in", "/there", there);

  http::Request req;
  req.url = "https://lessons.kelmtest.ac.in/here";
  auto followed = http::build_api_client().fetch_blocking(req, 1024);
  ASSERT_TRUE(followed) << followed.error().text;
  EXPECT_EQ(followed->head.status, 200);
  EXPECT_EQ(followed->body, "arrived");
  auto kept = http::build_descriptor_client().fetch_blocking(req, 1024);
  ASSERT_TRUE(kept) << kept.error().text;
  EXPECT_EQ(kept->head.status, 302);
  // The header was set as "Location" and is found in lower case.
  EXPECT_EQ(kept->head.header("location"), "https://box.kelmtest.ac.in/there");

  // Both clients are built once, also when first asked from two threads at once.
  auto a = std::async(std::launch::async, [] { return &http::build_api_client(); });
  auto b = std::async(std::launch::async, [] { return &http::build_api_client(); });
  EXPECT_EQ(a.get(), b.get());

  CourseServer::Answer slow;
  slow.body = "late";
  // The answer comes after 1500 ms and the request gives up after 300 ms, a wide enough gap for a
  // slow machine.
  slow.delay = std::chrono::milliseconds(1500);
  server.answer("slow.kelmtest.ac.in", "/", slow);
  http::Request slow_req;
  slow_req.url = "https://slow.kelmtest.ac.in/";
  slow_req.timeout = std::chrono::milliseconds(300);
  auto timed_out = http::build_descriptor_client().fetch_blocking(slow_req, 1024);
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error().kind, http::FailureKind::timeout);
}

TEST(NetHttp, UntrustedCertificateIsRefused) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  // The test CA is trusted through the system bundle only; the system bundle does not hold this
  // self-signed certificate, so the client refuses it whatever the name.
  TempDir dir;
  // The certificate carries the right host name, so a name mismatch cannot be what makes the
  // client refuse it.
  std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout '" +
                    (dir.path() / "k.pem").string() + "' -out '" + (dir.path() / "c.pem").string() +
                    "' -days 1 -subj /CN=lessons.kelmtest.ac.in -addext subjectAltName=DNS:lessons.kelmtest.ac.in "
                    ">/dev/null 2>&1";
  // Without a certificate the rest would prove nothing, so a failing openssl ends the test.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // Both variables are set before the server below is constructed, so that it starts with this
  // certificate and its matching key.
  setenv("KELM_TEST_SERVER_CERT", (dir.path() / "c.pem").c_str(), 1);
  std::string real_key = getenv("KELM_TEST_SERVER_KEY");
  setenv("KELM_TEST_SERVER_KEY", (dir.path() / "k.pem").c_str(), 1);
  CourseServer::Answer a;
  a.body = "secret";
  {
    CourseServer rogue;
    rogue.answer(kHost, "/", a);
    http::Request req;
    req.url = "https://lessons.kelmtest.ac.in/";
    auto r = http::build_api_client().fetch_blocking(req, 1024);
    ASSERT_FALSE(r);
    // The failure must be reported as TLS, distinct from a timeout.
    EXPECT_EQ(r.error().kind, http::FailureKind::tls) << r.error().text;
  }
}

}  // namespace
