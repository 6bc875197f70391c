// The invoke channel end to end in the real studio: the page's call form, texts that must survive the trip
// whole, and one answer for every call however odd its arguments.
#include <gtest/gtest.h>

#include <set>

#include "app/command_table.h"
#include "support/studio.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;

namespace KELM_FILE_LOCAL {

StudioRun* run = nullptr;

class Invoke : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!run) run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
  }
};

// Sends a call as the page's bridge does: the call record, a newline, then the arguments' text made by
// `args_expr` (a page expression giving a string).
std::string framed_call(const std::string& cmd_expr, const std::string& args_expr) {
  return R"JS(
    return await new Promise((resolve) => {
      const id = 'gui-' + Math.random();
      const done = (e) => { const r = JSON.parse(e.detail); if (r.id !== id) return;
        document.removeEventListener('kelm:reply', done); resolve(r); };
      document.addEventListener('kelm:reply', done);
      const detail = JSON.stringify({ id, cmd: )JS" +
         cmd_expr + "}) + '\\n' + (" + args_expr + R"JS();
      document.dispatchEvent(new CustomEvent('kelm:invoke', { detail }));
      setTimeout(() => resolve({ timeout: true }), 15000);
    });)JS";
}

TEST_F(Invoke, LoneSurrogateInAnArgumentReadsAsReplacementCharacter) {
  auto r = run->run_js("shell", framed_call("'set_language'", "JSON.stringify({ language: 'en\\ud83d' })"));
  ASSERT_TRUE(r) << r.error();
  // The call goes on to the command, which judges the text itself.
  EXPECT_EQ((*r)["error"], "unknown language") << r->dump();
}

TEST_F(Invoke, RefusalKeepsANameWithANulWhole) {
  auto r = run->run_js("shell", framed_call("'caught_list\\u0000x'", "'{}'"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["error"], std::string("Command caught_list\0x not allowed by ACL", 40)) << r->dump();
}

TEST_F(Invoke, DeepArgumentsGetOneAnswer) {
  auto r = run->run_js("shell", framed_call("'set_language'",
                                            "'{\"language\":' + '['.repeat(300000) + ']'.repeat(300000) + '}'"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["error"], "invalid args `language` for command `set_language`: recursion limit exceeded")
      << r->dump();
  // So does a plain {id, cmd, args} record of the same depth.
  auto cyclic = run->run_js("shell", R"JS(
    return await new Promise((resolve) => {
      const done = (e) => { const r = JSON.parse(e.detail); if (r.id !== 'cyc') return; resolve(r); };
      document.addEventListener('kelm:reply', done);
      const deep = '{"id":"cyc","cmd":"set_language","args":{"language":' + '['.repeat(100000) + ']'.repeat(100000) + '}}';
      document.dispatchEvent(new CustomEvent('kelm:invoke', { detail: deep }));
      setTimeout(() => resolve({ timeout: true }), 15000);
    });)JS");
  ASSERT_TRUE(cyclic) << cyclic.error();
  EXPECT_FALSE(cyclic->contains("timeout")) << cyclic->dump();
  EXPECT_EQ((*cyclic)["ok"], false) << cyclic->dump();
}

TEST_F(Invoke, LargeArgumentsArriveWhole) {
  // Over the size at which the arguments travel as a request body ahead of the call.
  auto r = run->run_js("shell", framed_call("'set_language'", "JSON.stringify({ language: 'q'.repeat(600000) })"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["error"], "unknown language") << r->dump().substr(0, 300);
}

TEST_F(Invoke, ArgumentsSentInPartsArriveWhole) {
  // Over two parts, with a surrogate pair across the first part's end.
  auto r = run->run_js("shell", R"JS(
    const call = (cmd, args) => new Promise((resolve) => {
      const id = 'parts-' + Math.random();
      const done = (e) => { const r = JSON.parse(e.detail); if (r.id !== id) return;
        document.removeEventListener('kelm:reply', done); resolve(r); };
      document.addEventListener('kelm:reply', done);
      document.dispatchEvent(new CustomEvent('kelm:invoke', { detail: JSON.stringify({ id, cmd }) + '\n' + JSON.stringify(args) }));
      setTimeout(() => resolve({ timeout: true }), 60000);
    });
    const head = JSON.stringify({ user: 'parts', room: 'r1', json: '' }).length - 2;
    // The scene's opening quote is written escaped (two characters) inside the arguments' text.
    const at = 4 * 1024 * 1024 - 1 - head - 3;
    const scene = '["' + 'q'.repeat(at) + '\u{1F600}' + 'w'.repeat(5 * 1024 * 1024) + '"]';
    const saved = await call('easel_save', { user: 'parts', room: 'r1', json: scene });
    const loaded = await call('easel_load', { user: 'parts', room: 'r1' });
    const v = loaded.value;
    const text = typeof v === 'string' ? v : v && typeof v.json === 'string' ? v.json : JSON.stringify(v);
    return { saved, same: text === scene, length: text.length, at: text.slice(at - 1, at + 5) };
  )JS",
                       std::chrono::seconds(90));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["saved"]["ok"], true) << r->dump();
  EXPECT_EQ((*r)["same"], true) << r->dump();
}

// A payload that the argument reader cannot take whole is refused with its invalid-arguments answer by every command,
// whatever its shape (quick or task, typed or raw, blocking, the shell's own operations), and by either road the
// arguments travel (in the message, or as a body sent ahead); no command runs, and the studio goes on.
TEST_F(Invoke, EveryCommandRefusesArgumentsItsReaderCannotTakeWhole) {
  constexpr std::size_t kPadLength = 10 + 300 * 1024 - 3;  // {"pad":"…", in place of PAD
  // Made long enough in the page to travel as a body sent ahead.
  const std::string pad = "PAD";
  auto nul_at = [](const std::string& text) {
    std::size_t at = text.find('\0') + (text.starts_with("PAD") ? kPadLength : 0);
    return "parse error at line 1, column " + std::to_string(at + 1) +
           ": syntax error while parsing value - unexpected NUL character";
  };
  struct Case {
    std::string payload, key, reason;
  };
  std::vector<Case> cases = {
      {R"({"zzz":1e999})", "zzz", "number overflow parsing '1e999'"},
      {R"({"on":true,"n":[1,{"x":-1E+400}]})", "n", "number overflow parsing '-1E+400'"},
      {"1e999", "", "number overflow parsing '1e999'"},
      {pad + R"("zzz":1E+400})", "zzz", "number overflow parsing '1E+400'"},
      {std::string("{\"on\":true}\0garbage", 19), "", ""},
      {std::string("{}\0{\"on\":true}", 14), "", ""},
      {std::string("{\"on\":\"a\0b\"}", 12), "", ""},
      {pad + std::string("\"on\":true}\0{}", 13), "", ""},
      {R"({"on":true} {"on":false})", "on",
       "parse error at line 1, column 13: syntax error while parsing value - unexpected '{'; expected end of input"},
  };
  for (auto& c : cases)
    if (c.reason.empty()) c.reason = nul_at(c.payload);

  std::vector<std::string> names = command_table().names();
  std::set<CommandKind> kinds;
  for (const auto& n : names) kinds.insert(*command_table().kind(n));
  ASSERT_EQ(kinds.size(), 2u) << "quick and task commands both";
  Json payloads = Json::array();
  for (const auto& c : cases) payloads.push_back(c.payload);
  auto r = run->run_js("shell", "const names = " + Json(names).dump() + ", payloads = " + payloads.dump() + R"JS(;
    const call = (cmd, args) => new Promise((resolve) => {
      const id = 'bad-' + Math.random();
      const done = (e) => { const r = JSON.parse(e.detail); if (r.id !== id) return;
        document.removeEventListener('kelm:reply', done); resolve(r); };
      document.addEventListener('kelm:reply', done);
      document.dispatchEvent(new CustomEvent('kelm:invoke', { detail: JSON.stringify({ id, cmd }) + '\n' + args }));
      setTimeout(() => resolve({ timeout: true }), 60000);
    });
    const padded = (p) => p.startsWith('PAD') ? '{"pad":"' + 'q'.repeat(300 * 1024) + '",' + p.slice(3) : p;
    const out = [];
    for (const p of payloads) out.push(await Promise.all(names.map((n) => call(n, padded(p)))));
    return out;)JS",
                       std::chrono::seconds(300));
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i)
    for (std::size_t j = 0; j < names.size(); ++j) {
      const Json& got = (*r)[i][j];
      EXPECT_EQ(got.value("error", Json()), "invalid args `" + cases[i].key + "` for command `" + names[j] +
                                                "`: " + cases[i].reason)
          << names[j] << " with " << cases[i].payload.substr(0, 40) << ": " << got.dump().substr(0, 300);
    }
  auto state = run->run_js("shell", framed_call("'studio_state'", "'{}'"));
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ((*state)["ok"], true) << state->dump().substr(0, 300);
}

TEST_F(Invoke, ABodyTokenIsNamedOnceByItsOwnView) {
  auto r = run->run_js("shell", R"JS(
    const call = (args) => new Promise((resolve) => {
      const id = 'tok-' + Math.random();
      const done = (e) => { const r = JSON.parse(e.detail); if (r.id !== id) return;
        document.removeEventListener('kelm:reply', done); resolve(r.error); };
      document.addEventListener('kelm:reply', done);
      document.dispatchEvent(new CustomEvent('kelm:invoke', { detail: JSON.stringify({ id, cmd: 'set_language' }) + '\n' + args }));
      setTimeout(() => resolve('timeout'), 15000);
    });
    const url = 'kelmapp://localhost/__call';
    const got = await fetch(url);
    const sent = await fetch(url, { method: 'POST', body: '{"language":"zz"}' });
    const token = await sent.text();
    const first = await call('' + token);
    const again = await call('' + token);
    const made = await call('' + '0'.repeat(64));
    return { get: got.status, post: sent.status, token, first, again, made };
  )JS");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["get"], 404);
  EXPECT_EQ((*r)["post"], 200);
  EXPECT_EQ((*r)["token"].get<std::string>().size(), 64u);
  EXPECT_EQ((*r)["first"], "unknown language");
  EXPECT_EQ((*r)["again"], "malformed call");
  EXPECT_EQ((*r)["made"], "malformed call");
}

}  // namespace
