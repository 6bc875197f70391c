/*
 * Calls the argument readers, payload decoder, permission checks, one-answer responder and store
 * of call bodies directly, on hand-built records, with no page or studio running. A call starts as
 * raw text, decode_payload turns it into the payload, and the args functions then take typed
 * values out by key. Reader tests skip the first step by filling the payload themselves, while
 * decoder tests begin from the text. Failures come back as values holding a message, and most
 * checks compare that message in full, so a changed word in it breaks them. The tests build their
 * own calls and bodies, so they don't depend on each other's order.
 */
#include "platform/ipc.h"

#include <gtest/gtest.h>

using namespace kelm;

namespace KELM_FILE_LOCAL {

// Fills the payload directly, so decode_payload isn't needed before a read. The default command
// name is the one the expected messages below spell out.
Call call_with(Json payload, std::string cmd = "caught_save") {
  Call c;
  c.cmd = std::move(cmd);
  c.payload = std::move(payload);
  return c;
}

TEST(ArgumentReaders, ErrorTexts) {
  struct Case {
    const char* what;
    std::function<std::string()> run;
    std::string expected;
  };
  // One record serves every case, each reading a different key. The inner list for `rooms` becomes
  // the array ["a", 3], since its elements aren't key and value pairs, so its second element is
  // the one that fails as a string. 4294967296 is 2^32, one past the largest u32.
  Json p = {{"user", "ana"},        {"picture", 5}, {"on", "true"},      {"n", -1},
            {"big", 4294967296ull}, {"f", 1.5},     {"rooms", {"a", 3}}, {"ch", "__CHANNEL__:x"}};
  // Generic because each read returns a different value type. A read that wrongly succeeds gives
  // "ok", which then shows up as a mismatch with the expected message.
  auto err = [&](auto r) { return r ? std::string("ok") : r.error(); };
  std::vector<Case> cases = {
      {"missing", [&] { return err(args::read<std::string>(call_with(p), "room")); },
       "invalid args `room` for command `caught_save`: command caught_save missing required key room"},
      {"wrong type", [&] { return err(args::read<std::optional<std::string>>(call_with(p), "picture")); },
       "invalid args `picture` for command `caught_save`: invalid type: integer `5`, expected a string"},
      {"flag as text", [&] { return err(args::read<bool>(call_with(p), "on")); },
       "invalid args `on` for command `caught_save`: invalid type: string \"true\", expected a boolean"},
      {"negative u32", [&] { return err(args::read<std::uint32_t>(call_with(p), "n")); },
       "invalid args `n` for command `caught_save`: invalid value: integer `-1`, expected u32"},
      {"u32 overflow", [&] { return err(args::read<std::uint32_t>(call_with(p), "big")); },
       "invalid args `big` for command `caught_save`: invalid value: integer `4294967296`, expected u32"},
      {"float for u64", [&] { return err(args::read<std::uint64_t>(call_with(p), "f")); },
       "invalid args `f` for command `caught_save`: invalid type: floating point `1.5`, expected u64"},
      {"texts element", [&] { return err(args::read<std::vector<std::string>>(call_with(p), "rooms")); },
       "invalid args `rooms` for command `caught_save`: invalid type: integer `3`, expected a string"},
      {"channel", [&] { return err(args::read<Channel>(call_with(p), "ch")); },
       "invalid args `ch` for command `caught_save`: invalid channel value `__CHANNEL__:x`, expected a string in "
       "the `__CHANNEL__:ID` format"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

TEST(ArgumentReaders, ChannelIdsOutsideTheRangeAreRefused) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> id;
  };
  // 18446744073709551615 is 2^64 - 1, the largest id. The next number would wrap to 0 in 64-bit
  // arithmetic, and 99999999999999999999 would wrap to 7766279631452241919, which looks like a
  // usable id. That second number has as many digits as the maximum, so counting digits alone
  // wouldn't catch it; the last case has one digit more.
  std::vector<Case> cases = {
      {"__CHANNEL__:7", 7},
      {"__CHANNEL__:18446744073709551615", 18446744073709551615ull},
      {"__CHANNEL__:18446744073709551616", std::nullopt},
      {"__CHANNEL__:99999999999999999999", std::nullopt},
      {"__CHANNEL__:100000000000000000000", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = args::read<Channel>(call_with({{"ch", c.text}}), "ch");
    if (c.id) {
      ASSERT_TRUE(r) << c.text;
      EXPECT_EQ(r->id, *c.id) << c.text;
    } else {
      ASSERT_FALSE(r) << c.text;
      EXPECT_EQ(r.error(), "invalid args `ch` for command `caught_save`: invalid channel value `" + c.text +
                               "`, expected a string in the `__CHANNEL__:ID` format");
    }
  }
}

// Two layers are checked: the read itself succeeds, and the optional inside it is empty. A null
// value and an absent key give the same result.
TEST(ArgumentReaders, OptionalAbsentAndNull) {
  auto a = args::read<std::optional<std::string>>(call_with({{"picture", nullptr}}), "picture");
  ASSERT_TRUE(a);
  EXPECT_FALSE(*a);
  auto b = args::read<std::optional<std::string>>(call_with(Json::object()), "picture");
  ASSERT_TRUE(b);
  EXPECT_FALSE(*b);
  // A payload that is not an object holds no keys.
  auto c = args::read<std::string>(call_with(Json::array()), "user");
  EXPECT_EQ(c.error(), "invalid args `user` for command `caught_save`: command caught_save missing required key user");
}

TEST(ArgumentReaders, BytesPayloadFailsEveryArgument) {
  Call c;
  c.cmd = "outbox_list";
  c.payload = Bytes{1, 2, 3};
  // Even an optional argument fails here, so a bytes payload isn't mistaken for an object that
  // lacks the key.
  auto r = args::read<std::optional<std::string>>(c, "user");
  EXPECT_EQ(r.error(),
            "invalid args `user` for command `outbox_list`: command outbox_list expected a value for key user but the "
            "IPC call used a bytes payload");
}

TEST(ArgumentReaders, ATakenTextLeavesTheCallAndOtherValuesFailAsARead) {
  // The text is a mebibyte long so that it lives in a heap buffer. A short string may be stored
  // inside the string object, and its address would then change even on a move.
  Call c = call_with({{"json", std::string(1 << 20, 'x')}, {"n", 5}});
  const char* before = std::get<Json>(c.payload)["json"].get_ref<const std::string&>().data();
  auto taken = args::take_text(c, "json");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->size(), std::size_t{1} << 20);
  EXPECT_EQ(taken->data(), before);  // the same buffer: moved, not copied
  // The key stays in the payload with an empty text, so a later read of it finds "" and not a
  // missing key.
  EXPECT_EQ(std::get<Json>(c.payload)["json"], "");
  // `n` holds an integer and `missing` is absent. Both must fail with the same words as a plain
  // read, so callers can switch between the two functions without changing their messages.
  for (const char* key : {"n", "missing"}) EXPECT_EQ(args::take_text(c, key).error(), args::read<std::string>(c, key).error());
  c.payload = Bytes{1, 2, 3};
  EXPECT_EQ(args::take_text(c, "json").error(), args::read<std::string>(c, "json").error());
}

TEST(ArgumentReaders, ReadAllStopsAtFirstFailureInOrder) {
  // Two arguments are bad: `room` is absent and `at` is text where a number is wanted. The message
  // about `room` shows that keys are read in the order given.
  auto r = args::read_all<std::string, std::string, std::uint64_t>(call_with({{"user", "a"}, {"at", "x"}}), "user",
                                                                   "room", "at");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("missing required key room"), std::string::npos);
  // The unlisted key `extra` is ignored, and the absent `flag` gives an empty optional without
  // failing the whole read.
  auto ok = args::read_all<std::string, std::uint64_t, std::optional<bool>>(
      call_with({{"user", "a"}, {"at", 7}, {"extra", 1}}), "user", "at", "flag");
  ASSERT_TRUE(ok);
  EXPECT_EQ(std::get<1>(*ok), 7u);
  EXPECT_FALSE(std::get<2>(*ok));
}

TEST(Responder, AnswersExactlyOnce) {
  int count = 0;
  Responder r([&](Answer) { ++count; });
  r(Json(1));
  // The second answer is dropped quietly, even though it is an error following a success.
  r(std::unexpected(std::string("late")));
  EXPECT_EQ(count, 1);
}

TEST(Permissions, LabelsAndOrigins) {
  struct Case {
    const char* label;
    const char* origin;
    bool granted;
  };
  const char* app = "kelmapp://localhost";
  // `shell` must match exactly, including case, while `own-app-` is a prefix that may have nothing
  // after it; `own-apps` fails for lack of the final hyphen. A granted label isn't enough alone: a
  // different scheme, host or an added port in the origin refuses it.
  for (auto c : std::vector<Case>{{"shell", app, true},
                                  {"own-app-easel", app, true},
                                  {"own-app-", app, true},
                                  {"Shell", app, false},
                                  {"shell2", app, false},
                                  {"own-apps", app, false},
                                  {"own-page-view-crit", app, false},
                                  {"tool-production-lessons", app, false},
                                  {"studio", app, false},
                                  {"shell", "http://localhost", false},
                                  {"shell", "https://kelmhub.in", false},
                                  {"shell", "kelmapp://localhost:8080", false}})
    EXPECT_EQ(permissions::view_granted(c.label, c.origin, app), c.granted) << c.label << " " << c.origin;
  EXPECT_EQ(permissions::refusal("studio_state"), "Command studio_state not allowed by ACL");
}

TEST(Permissions, OpenerScope) {
  EXPECT_TRUE(permissions::opener_allows("https://example.org/x"));
  EXPECT_TRUE(permissions::opener_allows("mailto:a@b.c"));
  EXPECT_TRUE(permissions::opener_allows("tel:+911234"));
  EXPECT_FALSE(permissions::opener_allows("file:///etc/passwd"));
  EXPECT_FALSE(permissions::opener_allows("javascript:alert(1)"));
  // The scheme is compared as written, so capitals are refused.
  EXPECT_FALSE(permissions::opener_allows("HTTPS://example.org"));
}

TEST(Glob, WholeLabel) {
  EXPECT_TRUE(glob_match("a*b*c", "aXbYc"));
  EXPECT_TRUE(glob_match("*", ""));
  // The last literal must reach the end of the label: after `b` matches, the `Y` is left over. A
  // star can also stand for no characters, as the empty label above shows.
  EXPECT_FALSE(glob_match("a*b", "aXbY"));
  EXPECT_TRUE(glob_match("own-*-crit", "own-app-x-crit"));
}

TEST(Rejections, ARecordTravelsWhole) {
  // The ordered type keeps keys as inserted, which matters because the check below compares the
  // dumped text.
  OrderedJson record;
  record["kind"] = "http";
  record["status"] = 409;
  record["code"] = "lib-taken";
  auto text = record_rejection(record);
  auto back = rejection_record(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->dump(), R"({"kind":"http","status":409,"code":"lib-taken"})");
  EXPECT_FALSE(rejection_record("not a record"));
  // Starting with the 0x1E character isn't enough; what follows must also parse, or no record is
  // returned.
  EXPECT_FALSE(rejection_record("\x1e{broken"));
}

// Sets the raw text and leaves the payload alone, so decode_payload must run before any args::read
// on the result.
Call text_call(std::string text, std::string cmd = "errlog_write") {
  Call c;
  c.cmd = std::move(cmd);
  c.payload_text = std::move(text);
  return c;
}

// nested(3) gives "[[[]]]". The text is built flat, so a million levels cost no stack here.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(DecodePayload, LoneSurrogatesReadAsReplacementCharacter) {
  struct Case {
    const char* text;
    const char* msg;
  };
  for (auto k : std::vector<Case>{{R"({"msg":"a\ud83d"})", "a\xEF\xBF\xBD"},
                                  {R"({"msg":"\ude00b"})", "\xEF\xBF\xBD" "b"},
                                  {R"({"msg":"\ud83d\ude00"})", "\xF0\x9F\x98\x80"},
                                  {R"({"msg":"\\ud83d"})", "\\ud83d"},
                                  {R"({"msg":"\ud83d\u0041"})", "\xEF\xBF\xBD" "A"}}) {
    Call c = text_call(k.text);
    ASSERT_TRUE(decode_payload(c)) << k.text;
    EXPECT_EQ(args::read<std::string>(c, "msg").value(), k.msg) << k.text;
  }
}

TEST(DecodePayload, RefusesDeepNestingNamingKeyAndCommand) {
  // Exactly kMaxArgumentDepth arrays under a key still pass, although the outer object adds a
  // level around them.
  Call ok = text_call("{\"json\":" + nested(kMaxArgumentDepth) + "}");
  EXPECT_TRUE(decode_payload(ok));
  // Far deeper than a recursive copy or writer could survive: refused before anything is built.
  Call deep = text_call("{\"user\":\"a\",\"json\":" + nested(1'000'000) + "}", "caught_save");
  auto r = decode_payload(deep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "invalid args `json` for command `caught_save`: recursion limit exceeded");
  // A payload that is not an object holds no keys, however deep.
  Call list = text_call(nested(200'000));
  ASSERT_TRUE(decode_payload(list));
  EXPECT_EQ(args::read<std::string>(list, "env").error(),
            "invalid args `env` for command `errlog_write`: command errlog_write missing required key env");
}

TEST(DecodePayload, RefusesWhatTheReaderCannotTakeWhole) {
  struct Case {
    std::string text;
    std::string error;
  };
  // {"on":true} is 11 characters long, so the NUL that follows it stands at column 12.
  const std::string nul_after =
      "parse error at line 1, column 12: syntax error while parsing value - unexpected NUL character";
  const std::vector<Case> cases = {
      {R"({"zzz":1e999})", "invalid args `zzz` for command `set_low_spec`: number overflow parsing '1e999'"},
      {R"({"on":true,"n":[1,{"x":-1E+400}]})",
       "invalid args `n` for command `set_low_spec`: number overflow parsing '-1E+400'"},
      {"1e999", "invalid args `` for command `set_low_spec`: number overflow parsing '1e999'"},
      {std::string("{\"on\":true}\0garbage", 19), "invalid args `` for command `set_low_spec`: " + nul_after},
      {std::string("{}\0{\"on\":true}", 14),
       "invalid args `` for command `set_low_spec`: parse error at line 1, column 3: syntax error while parsing value "
       "- unexpected NUL character"},
      {std::string("{\"on\":\n \"a\0\"}", 13),
       "invalid args `` for command `set_low_spec`: parse error at line 2, column 4: syntax error while parsing value "
       "- unexpected NUL character"},
      {R"({"on":true} {"on":false})",
       "invalid args `on` for command `set_low_spec`: parse error at line 1, column 13: syntax error while parsing "
       "value - unexpected '{'; expected end of input"},
  };
  for (const auto& k : cases) {
    Call c = text_call(k.text, "set_low_spec");
    auto r = decode_payload(c);
    ASSERT_FALSE(r) << k.text;
    EXPECT_EQ(r.error(), k.error);
  }
  // Numbers a double holds, however small or long, read as numbers.
  Call fine = text_call(R"({"a":1e-999,"b":1.7976931348623157e308,"c":123456789012345678901234567890})");
  ASSERT_TRUE(decode_payload(fine));
  // 1e-999 is too small for a double and reads as zero instead of being refused, unlike 1e999. `b`
  // is the largest finite double, and `c` is beyond any 64-bit integer.
  EXPECT_EQ(args::read<double>(fine, "a").value(), 0.0);
}

TEST(ErrorTexts, KeepEmbeddedNulAndCapEchoedInput) {
  std::string name("caught_list\0x", 13);
  // The length is 8 for "Command ", 13 for the name and 19 for the rest, which makes 40. Were the
  // message cut at the NUL, it would end after "caught_list".
  EXPECT_EQ(permissions::refusal(name), std::string("Command caught_list\0x not allowed by ACL", 40));
  std::string huge(10'000, 'a');
  // The character's first byte is the last one inside the cap and its second falls outside. The
  // echo therefore stops one byte early, at kEchoMax - 1, so that the message doesn't hold half a
  // character.
  huge.replace(kEchoMax - 1, 2, "\xC3\xA9");  // a two-byte character across the cap
  auto refused = permissions::refusal(huge);
  EXPECT_EQ(refused, "Command " + huge.substr(0, kEchoMax - 1) + "\u2026 not allowed by ACL");
  auto typed = args::read<bool>(call_with({{"on", huge}}), "on");
  EXPECT_LT(typed.error().size(), kEchoMax + 100);
}

TEST(StateReader, UnmanagedStateNamesParameterAndCommand) {
  // Local to this test, so no other code can have registered a state of this type.
  struct Unregistered {};
  Call c;
  c.cmd = "studio_state";
  EXPECT_EQ(state<Unregistered>(c, "studio").error(),
            "state not managed for parameter `studio` on command `studio_state`; it must be registered before the "
            "command runs");
}

TEST(CallBodies, ATokenGivesItsBodyOnceAndOnlyToItsView) {
  CallBodies bodies;
  auto t0 = CallBodies::Clock::now();
  std::string token = bodies.put("shell", "{\"json\":\"x\"}", t0);
  EXPECT_EQ(token.size(), 64u);
  EXPECT_NE(bodies.put("shell", "{}", t0), token);
  // A take from the wrong view returns nothing but leaves the body in place, as the successful
  // take on the next line shows.
  EXPECT_EQ(bodies.take(token, "own-app-panel", t0), std::nullopt);
  EXPECT_EQ(bodies.take(token, "shell", t0), "{\"json\":\"x\"}");
  EXPECT_EQ(bodies.take(token, "shell", t0), std::nullopt);
  EXPECT_EQ(bodies.take("", "shell", t0), std::nullopt);
}

TEST(CallBodies, AnUnclaimedBodyLapses) {
  CallBodies bodies;
  auto t0 = CallBodies::Clock::now();
  std::string late = bodies.put("shell", "{}", t0);
  std::string soon = bodies.put("shell", "{}", t0);
  // Time is passed in, so the limit is tested without waiting. One millisecond under the lifetime
  // the body is still given out; at exactly the lifetime it is gone.
  EXPECT_EQ(bodies.take(soon, "shell", t0 + kCallBodyLifetime - std::chrono::milliseconds(1)), "{}");
  EXPECT_EQ(bodies.take(late, "shell", t0 + kCallBodyLifetime), std::nullopt);
  // One body was taken and the other lapsed, and the lapsed one must not stay in the store.
  EXPECT_EQ(bodies.size(), 0u);
}

}  // namespace
