/*
 * Checks the server list without a network: the text of servers.json, the environments and views
 * made from stored servers, and the addresses refused before a request. Most tests start from
 * stored(), which builds an entry out of a sample descriptor, then alter a few fields and look at
 * what comes out. The list is shared by the whole process and guarded by its own mutex, so the
 * tests that fill it first point it at a temporary directory and hold the lock while they change
 * it.
 */
#include "servers/server_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/fake_shell.h"
#include "support/signing.h"
#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// Every test of this file runs with added servers switched on (the switch is read once per process).
class SwitchOn : public ::testing::Environment {
 public:
  // The last argument makes this replace a value inherited from the calling shell.
  void SetUp() override { setenv("KELM_SERVERS", "on", 1); }
};
// Registered during static initialisation, so the switch is set before the first test can cause it
// to be read.
const auto* const env = ::testing::AddGlobalTestEnvironment(new SwitchOn);

// Writes in binary mode, so the bytes on disk are exactly those given. The stream is a temporary
// that closes at the end of its statement, so the file is complete when the function returns.
void write_file(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << s;
}

// Sends the sample through read_descriptor_text, so the entry holds a descriptor as the parser
// delivers it. The key goes in twice, inside the descriptor and as the remembered key, and the two
// agree. The entry starts unblocked.
Stored stored(const std::string& domain,
              const std::string& key = "RWQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA") {
  auto d = read_descriptor_text(sample_descriptor(domain, key).dump());
  EXPECT_TRUE(d);
  return Stored{
      server_id_for_domain(domain), "https://lessons." + domain, *d, key, 1700000000, 1700000100, std::nullopt};
}

// Case and surrounding blanks do not matter, but a blank inside the word does, and no other word
// for yes is accepted. A null pointer, which getenv gives for an unset variable, counts as off.
TEST(ServersSwitch, Values) {
  for (const char* on : {"on", "On", " On ", "on\t", "ON"}) EXPECT_TRUE(servers_switch_from(on)) << on;
  for (const char* off : {"", "yes", "true", "o n", "onn", "1", "\xff"}) EXPECT_FALSE(servers_switch_from(off)) << off;
  EXPECT_FALSE(servers_switch_from(nullptr));
}

TEST(Environments, BuiltInAndAdded) {
  auto builtin = builtin_environment();
  EXPECT_EQ(builtin.id, "production");
  EXPECT_EQ(builtin.name, "kelmhub.in");
  EXPECT_EQ(builtin.gateway, "https://kelmhub.in/kelm-api");
  std::vector<std::string> ids;
  for (const auto& s : builtin.tools) ids.push_back(s.id);
  // The order is part of the check, and the lines below reach single tools by their index in it.
  EXPECT_EQ(ids, (std::vector<std::string>{"lessons", "kelmhub", "pipelines", "design", "sketch", "ai", "account",
                                           "swayam"}));
  EXPECT_EQ(builtin.tools[1].start, "https://code.kelmhub.in/user/oauth2/authentik");
  EXPECT_EQ(builtin.tools[7].pass.size(), 5u);
  auto j = environment_json(builtin);
  // Only added servers carry a `box` record.
  EXPECT_FALSE(j.contains("box"));

  TempDir dir;
  // Goes before the load, so that a directory from an earlier test does not carry over.
  forget_servers_path();
  load_server_list_from(dir.path());
  Stored s = stored("school.ac.in");
  // The double slashes here and in the site, the reversed sign-in order and the unusable address
  // are deliberate: each is matched by an expectation below on how the environment tidies it.
  s.descriptor.tools = {{"kelmhub", "https://code.school.ac.in//"}, {"ai", "https://ai.school.ac.in"}};
  s.descriptor.sso = {"microsoft", "google"};
  s.descriptor.site = "https://lessons.school.ac.in//";
  s.address = "not an address";
  Stored blocked = stored("other.ac.in");
  blocked.blocked = Blocked{"k2", key_fingerprint("k2"), 5};
  {
    // The block ends the lock before environment_list goes on to read the same list.
    auto& sl = server_list();
    std::lock_guard l(sl.m);
    sl.list = {s, blocked};
  }
  auto list = environment_list();
  ASSERT_EQ(list.size(), 2u) << "the blocked server is left out";
  const auto& e = list[1];
  EXPECT_EQ(e.id, "box-d7110bfc4f4a");
  ids.clear();
  for (const auto& t : e.tools) ids.push_back(t.id);
  // The descriptor names only kelmhub and ai. Lessons is put in front, account is added at the
  // end, and tools the server does not offer are left out.
  EXPECT_EQ(ids, (std::vector<std::string>{"lessons", "kelmhub", "ai", "account"}));
  EXPECT_EQ(e.tools[0].home, "https://lessons.school.ac.in");
  EXPECT_EQ(e.tools[0].about, "Courses, your progress and the community");
  EXPECT_EQ(e.tools[1].start, "https://code.school.ac.in/user/oauth2/authentik");
  EXPECT_EQ(e.tools[3].start, "https://sign.school.ac.in/if/user/#/settings");
  ASSERT_TRUE(e.box);
  // An address that cannot be parsed gives an empty host and does not drop the environment.
  EXPECT_EQ(e.box->host, "");
  // One service stands for several hosts, two for google and three for microsoft. Google comes
  // first although the descriptor names microsoft first, so the order is not taken from the
  // descriptor.
  EXPECT_EQ(e.box->sso, (std::vector<std::string>{"accounts.google.com", "accounts.youtube.com",
                                                  "login.microsoftonline.com", "login.live.com", "account.live.com"}));
  // The first 20 characters are enough to show that `domain` leads the record.
  EXPECT_EQ(environment_json(e)["box"].dump().substr(0, 20), R"({"domain":"school.ac)");

  // The media services a crit ticket may name: the loopback default unless the deployment names its own.
  EXPECT_EQ(builtin.media, (std::vector<std::string>{"ws://127.0.0.1:7880"}));
  EXPECT_EQ(environment_json(builtin)["media"], OrderedJson::array({"ws://127.0.0.1:7880"}));
  EXPECT_EQ(e.media, builtin.media) << "a descriptor without media keeps the default";
  // The list holds copies, so changing `s` has no effect until it is stored again below.
  s.descriptor.media = std::vector<std::string>{"wss://media.school.ac.in"};
  {
    auto& sl = server_list();
    std::lock_guard l(sl.m);
    sl.list = {s};
  }
  EXPECT_EQ(environment_list()[1].media, (std::vector<std::string>{"wss://media.school.ac.in"}));
  EXPECT_EQ(environment_json(environment_list()[1])["media"], OrderedJson::array({"wss://media.school.ac.in"}));
  {
    // Puts the blocked server back, since the checks on the settings need it in the list.
    auto& sl = server_list();
    std::lock_guard l(sl.m);
    sl.list = {s, blocked};
  }

  Settings settings;
  // With nothing chosen, the built-in environment is current.
  EXPECT_EQ(current_environment_id(settings), "production");
  settings.environment = e.id;
  EXPECT_EQ(current_environment_id(settings), e.id);
  settings.environment = blocked.id;
  // A chosen server that is blocked is not used: the choice falls back to the built-in
  // environment.
  EXPECT_EQ(current_environment_id(settings), "production");
  // These two are the usable and the blocked server, without the built-in one. environment_list
  // also gives two, but those are the built-in one and the usable one.
  EXPECT_EQ(servers_field().size(), 2u) << "the views list blocked servers too";
}

TEST(Servers, FingerprintHostsAndIds) {
  EXPECT_EQ(key_fingerprint(""), "E3B0 C442 98FC 1C14 9AFB F4C8 996F B924");
  // Text that is not base64 raises no error and gets the same fingerprint as an empty key, so a
  // fingerprint by itself does not show that a key was readable.
  EXPECT_EQ(key_fingerprint("not base64!"), "E3B0 C442 98FC 1C14 9AFB F4C8 996F B924");
  // Blanks and newlines around the key are trimmed before it is decoded.
  EXPECT_EQ(key_fingerprint("  aGk=\n"), key_fingerprint("aGk="));
  EXPECT_EQ(server_id_for_domain("school.ac.in"), "box-d7110bfc4f4a");
  // The port stays in the host unless it is 443, the default for https, and the path is dropped.
  EXPECT_EQ(address_host("https://lessons.school.ac.in:8443/x"), "lessons.school.ac.in:8443");
  EXPECT_EQ(address_host("https://lessons.school.ac.in:443/x"), "lessons.school.ac.in");
  EXPECT_EQ(address_host("nonsense"), "");
  EXPECT_TRUE(host_in_list("a.b.c", {"b.c"}));
  EXPECT_TRUE(host_in_list("b.c", {"b.c"}));
  // Matching goes by whole labels: a.b.c ends in .b.c and matches, xb.c merely ends in the same
  // letters. Case counts, so hosts have to be in lower case before they get here.
  EXPECT_FALSE(host_in_list("xb.c", {"b.c"}));
  EXPECT_FALSE(host_in_list("B.C", {"b.c"}));
  auto swayam = service_for_url(builtin_environment().tools, *url::parse("https://x.swayam.gov.in/p"));
  ASSERT_TRUE(swayam);
  EXPECT_EQ(swayam->id, "swayam");
  // The host belongs to a listed service, but the scheme rules it out.
  EXPECT_FALSE(service_for_url(builtin_environment().tools, *url::parse("ftp://swayam.gov.in/")));
}

TEST(ServerView, Fields) {
  Stored s = stored("school.ac.in");
  s.address = "https://lessons.school.ac.in:8443";
  s.descriptor.tools = {{"design", "https://design.school.ac.in"}};
  // The unknown service is left out of the view without an error, and the two known ones come in
  // the app's order.
  s.descriptor.sso = {"microsoft", "google", "other"};
  auto v = server_view(s);
  std::vector<std::string> keys;
  for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "address", "host", "domain", "callsItself", "verified", "fingerprint",
                                            "version", "signIn", "tools", "sealed", "sso", "swayam", "languages",
                                            "updates", "added", "checked", "blocked"}));
  // The host comes from the address and keeps its port, while the lessons entry among the tools
  // shows the host without one.
  EXPECT_EQ(v["host"], "lessons.school.ac.in:8443");
  EXPECT_EQ(v["tools"].dump(), R"([["lessons","lessons.school.ac.in"],["design","design.school.ac.in"]])");
  EXPECT_EQ(v["sso"][0][0], "Google");
  EXPECT_EQ(v["sso"][1][0], "Microsoft");
  EXPECT_EQ(v["sso"].size(), 2u);
  // A missing value is shown as null and an empty list as [], so the key is present in the view
  // either way.
  EXPECT_TRUE(v["updates"].is_null());
  EXPECT_EQ(v["sealed"].dump(), "[]");
  EXPECT_EQ(v["verified"], false);
}

TEST(ServersFile, ReadWriteAndRefusals) {
  TempDir dir;
  fs::path file = dir.path() / "servers.json";
  std::vector<Stored> list = {stored("school.ac.in"), stored("other.ac.in")};
  // With one blocked and one unblocked entry, the round trip covers both forms of the field.
  list[1].blocked = Blocked{"k2", key_fingerprint("k2"), 7};
  std::string text = servers_text(list);
  auto back = parse_servers_text(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(servers_text(*back), text);
  EXPECT_TRUE(text.starts_with("{\n  \"list\": [\n    {\n      \"id\": \"box-d7110bfc4f4a\",\n"));
  // The text ends at the closing brace. A final newline would break the byte comparisons
  // elsewhere.
  EXPECT_FALSE(text.ends_with("\n"));
  EXPECT_EQ(servers_text({}), "{\n  \"list\": []\n}");

  auto j = OrderedJson::parse(text);
  struct Case {
    std::string what;
    std::function<void(OrderedJson&)> change;
    bool readable;
  };
  // Unknown keys are ignored at the top level and in an entry but refused inside the descriptor.
  // `checked` and `blocked` may be missing, `key` and `added` may not, and `added` has to be a
  // number that is not negative.
  std::vector<Case> cases = {
      {"extra keys",
       [](OrderedJson& j) {
         j["other"] = 1;
         j["list"][0]["x"] = 2;
       },
       true},
      {"no checked", [](OrderedJson& j) { j["list"][0].erase("checked"); }, true},
      {"no blocked", [](OrderedJson& j) { j["list"][0].erase("blocked"); }, true},
      {"no key", [](OrderedJson& j) { j["list"][0].erase("key"); }, false},
      {"no added", [](OrderedJson& j) { j["list"][0].erase("added"); }, false},
      {"negative added", [](OrderedJson& j) { j["list"][0]["added"] = -1; }, false},
      {"text added", [](OrderedJson& j) { j["list"][0]["added"] = "1"; }, false},
      {"descriptor extra key", [](OrderedJson& j) { j["list"][0]["descriptor"]["x"] = 1; }, false},
  };
  for (const auto& c : cases) {
    // Each case spoils a fresh copy, so the changes do not add up.
    auto copy = j;
    c.change(copy);
    EXPECT_EQ(parse_servers_text(copy.dump()).has_value(), c.readable) << c.what;
  }
  // A repeated key makes the file unreadable instead of letting one of the two lists win.
  EXPECT_FALSE(parse_servers_text(R"({"list":[],"list":[]})"));
  EXPECT_FALSE(parse_servers_text(text + "x"));
  // Blanks around the object are accepted, any other text after it is not.
  EXPECT_TRUE(parse_servers_text("  " + text + "\n"));
}

// The text holds every optional field, so one that the reader drops or the writer places elsewhere
// shows up as a difference. Indentation and field order in the literal are part of the
// expectation.
TEST(ServersFile, AFileAsStoredReadsAndWritesBackByteForByte) {
  // servers.json as the studio has written it, every optional field present.
  const std::string stored_file = R"({
  "list": [
    {
      "id": "box-d7110bfc4f4a",
      "address": "https://lessons.school.ac.in",
      "descriptor": {
        "format": "kelm-box/1",
        "box": "test-box",
        "name": "Test School of Design",
        "domain": "school.ac.in",
        "site": "https://lessons.school.ac.in",
        "gateway": "https://lessons.school.ac.in/kelm-api",
        "auth": {
          "base": "https://sign.school.ac.in",
          "issuer": "https://sign.school.ac.in/application/o/studio/"
        },
        "tools": {
          "ai": "https://ai.school.ac.in",
          "design": "https://design.school.ac.in"
        },
        "sealed": [
          {
            "id": "exam",
            "name": "Exam room",
            "url": "https://exam.school.ac.in/start"
          }
        ],
        "sso": [
          "google"
        ],
        "swayam": false,
        "languages": [
          "en",
          "hi"
        ],
        "pack": "https://school.ac.in/pack",
        "key": "RWQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
        "updates": "https://updates.school.ac.in/feed",
        "version": 1,
        "issued": "2026-01-02",
        "media": [
          "wss://media.school.ac.in"
        ]
      },
      "key": "RWQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
      "added": 1700000000,
      "checked": 1700000100,
      "blocked": {
        "key": "k2",
        "fingerprint": "E3B0 C442 98FC 1C14 9AFB F4C8 996F B924",
        "seen": 7
      }
    }
  ]
})";
  auto list = parse_servers_text(stored_file);
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 1u);
  // These look at the parsed values before the text is compared, so a failure tells whether a
  // field was lost in reading or in writing.
  EXPECT_EQ((*list)[0].descriptor.sealed.size(), 1u);
  ASSERT_TRUE((*list)[0].blocked);
  EXPECT_EQ((*list)[0].blocked->seen, 7u);
  EXPECT_EQ(servers_text(*list), stored_file);
}

TEST(ServersFile, UnreadableFileIsMovedAsideBeforeTheNextWrite) {
  TempDir dir;
  fs::path file = dir.path() / "servers.json";
  // Begins like a real file but is broken in the middle, so parsing fails as a whole and no entry
  // is rescued from it.
  write_file(file, "{\"list\": [ {\"id\": \"box-1\"  <- damaged");
  forget_servers_path();
  load_server_list_from(dir.path());
  // An unreadable file counts as an empty list and does not stop the load.
  EXPECT_TRUE(added_server_ids().empty());
  EXPECT_EQ(slurp(file).substr(0, 9), "{\"list\": ") << "reading changes nothing";
  {
    // write_servers_store saves the list in memory and is called here with the caller holding the
    // list's lock, so the change and its saving form one step.
    auto& sl = server_list();
    std::lock_guard l(sl.m);
    sl.list.push_back(stored("school.ac.in"));
    ASSERT_TRUE(write_servers_store());
    ASSERT_TRUE(write_servers_store());  // the second write replaces the first, nothing more is moved
  }
  int kept = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    auto name = e.path().filename().string();
    // The rest of the name is not fixed, so the moved file is found by its prefix. Its content
    // must be the damaged text, unchanged, so that nothing a user had is lost.
    if (name.starts_with("servers.json.unreadable-")) {
      ++kept;
      EXPECT_EQ(slurp(e.path()), "{\"list\": [ {\"id\": \"box-1\"  <- damaged");
    }
  }
  EXPECT_EQ(kept, 1);
  auto back = parse_servers_text(slurp(file));
  ASSERT_TRUE(back);
  // The new file holds just the entry pushed above, nothing from the damaged one.
  EXPECT_EQ(back->size(), 1u);
}

// Needs no server, because each address fails before a request would be made.
TEST(LookServer, AddressesRefusedBeforeAnyRequest) {
  struct Case {
    std::string address;
    std::string error;
  };
  std::string example = "bad-address: type the server's address, for example lessons.school.ac.in";
  std::vector<Case> cases = {
      {"", example},
      {"   ", example},
      {"lessons.school .ac.in", example},
      {std::string(301, 'a'), example},
      {"a\u0085b.ac.in", example},
      {"https://[2001:db8::1]/", "bad-address: an IP address is not a server's name"},
      {"192.0.2.7", "bad-address: an IP address is not a server's name"},
      {"user@lessons.school.ac.in", "bad-address: an address with a name or password in it"},
      {":pw@lessons.school.ac.in", "bad-address: an address with a name or password in it"},
      {"lessons.school.example",
       "unknown-domain: the app cannot tell the registrable domain of lessons.school.example"},
      {"http://lessons.school.example",
       "unknown-domain: the app cannot tell the registrable domain of lessons.school.example"},
      {"http://lessons.school.ac.in", "bad-address: only https addresses"},
      {"ftp://lessons.school.ac.in", "bad-address: only https addresses"},
      {"https://lessons.school.ac.in:99999", "bad-address: not an address"},
  };
  // An address of exactly 300 bytes passes the length step (and fails later, on its domain).
  std::string long_ok = std::string(300 - 9, 'a') + ".example";
  long_ok = long_ok.substr(0, 300);
  // The expected text stops before the host, which is long, and the loop takes the ending " of "
  // as the sign to compare a prefix.
  cases.push_back({long_ok, "unknown-domain: the app cannot tell the registrable domain of "});
  for (const auto& c : cases) {
    // The address is copied into the closure, so the look does not depend on the loop's variable.
    auto r = rt::block_on<std::expected<OrderedJson, std::string>>([a = c.address] { return look_server(a); });
    ASSERT_FALSE(r) << c.address;
    if (c.error.ends_with(" of "))
      EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
    else
      EXPECT_EQ(r.error(), c.error) << c.address;
  }
  // None of the refused looks left anything behind that could be added.
  EXPECT_EQ(add_server("box-000000000000").error(), "not-looked: look the server up first");
}

}  // namespace
