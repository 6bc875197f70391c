/*
 * Exercises the path of a server descriptor: read_descriptor_text turns strict JSON into a
 * Descriptor, validate_descriptor judges its values against the host it was fetched from, and
 * descriptor_json writes it back. Reading settles keys and types only, so a text can be read and
 * still fail validation. The domain rules rest on registrable_domain, which has its own table. The
 * later tests cover what lies underneath: minisign signatures, base64 and digests, and the strict
 * JSON reader, whose messages with their positions reach the descriptor reader's caller.
 */
#include "servers/descriptor.h"

#include <gtest/gtest.h>

#include "platform/crypto.h"
#include "platform/json_strict.h"
#include "platform/minisign.h"
#include "support/signing.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

// Goes through the reader instead of filling in the struct, so each validation case starts from a
// descriptor that could have arrived as text.
Descriptor good(const std::string& domain = "x.ac.in") {
  auto d = read_descriptor_text(
      sample_descriptor(domain, "RWQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA").dump());
  EXPECT_TRUE(d) << d.error();
  return *d;
}

TEST(RegistrableDomain, Table) {
  struct Case {
    const char* host;
    const char* domain;  // nullptr: none
  };
  // The answer is the public suffix and one label more: ac.in is a suffix, so w.x.ac.in gives
  // x.ac.in and ac.in alone gives none. github.io is a suffix too, which keeps one person's pages
  // apart from another's. One trailing dot is dropped, but capitals, underscores and empty labels
  // are refused and not repaired. A suffix that the table lacks, such as example, gives no answer
  // instead of a guess.
  for (auto c : std::vector<Case>{{"w.x.ac.in", "x.ac.in"},
                                  {"x.ac.in", "x.ac.in"},
                                  {"ac.in", nullptr},
                                  {"x.ac.in.", "x.ac.in"},
                                  {"w.x.in", "x.in"},
                                  {"a.b.example", nullptr},
                                  {"10.1.2.3", nullptr},
                                  {"[::1]", nullptr},
                                  {"X.ac.in", nullptr},
                                  {"a_b.ac.in", nullptr},
                                  {"a..ac.in", nullptr},
                                  {"me.github.io", "me.github.io"},
                                  {"github.io", nullptr},
                                  {"lessons.school.edu.au", "school.edu.au"},
                                  {"", nullptr},
                                  {"...", nullptr}}) {
    auto r = registrable_domain(c.host);
    if (c.domain)
      EXPECT_EQ(r, std::optional<std::string>(c.domain)) << c.host;
    else
      EXPECT_FALSE(r) << c.host << " gave " << *r;
  }
  // Pins the size of the table, so that an entry added or lost by accident fails here.
  EXPECT_EQ(public_suffix_table().size(), 94u);
}

TEST(ValidateDescriptor, RulesInOrder) {
  struct Case {
    std::string what;
    std::function<void(Descriptor&)> change;
    std::string host;
    std::string error;  // empty: passes
  };
  // The messages are compared whole, so their wording is part of what is kept. The host is where
  // the descriptor was fetched from, and its registrable domain must be the descriptor's own:
  // w.x.in belongs to x.in and so cannot serve x.ac.in. The addresses inside are held to the same
  // domain, where a trailing dot on the host makes no difference. A name may have 80 characters
  // but not 81.
  std::vector<Case> cases = {
      {"good", [](Descriptor&) {}, "w.x.ac.in", ""},
      {"format", [](Descriptor& d) { d.format = "kelm-box/2"; }, "w.x.ac.in",
       "bad-descriptor: format kelm-box/2 is not kelm-box/1"},
      {"box id", [](Descriptor& d) { d.box = "a--b"; }, "w.x.ac.in", "bad-descriptor: the box id"},
      {"blank name", [](Descriptor& d) { d.name = "   "; }, "w.x.ac.in", "bad-descriptor: the name"},
      {"name 80", [](Descriptor& d) { d.name = std::string(80, 'n'); }, "w.x.ac.in", ""},
      {"name 81", [](Descriptor& d) { d.name = std::string(81, 'n'); }, "w.x.ac.in", "bad-descriptor: the name"},
      {"name override", [](Descriptor& d) { d.name = "abc\u202Edef"; }, "w.x.ac.in", "bad-descriptor: the name"},
      {"unknown suffix", [](Descriptor&) {}, "w.x.example",
       "unknown-domain: the app cannot tell the registrable domain of w.x.example"},
      {"other domain", [](Descriptor&) {}, "w.x.in",
       "off-domain: the descriptor speaks for x.ac.in but was fetched from w.x.in (x.in)"},
      {"http site", [](Descriptor& d) { d.site = "http://x.ac.in"; }, "x.ac.in",
       "the course site: only https addresses (http://x.ac.in)"},
      {"gateway elsewhere", [](Descriptor& d) { d.gateway = "https://api.y.ac.in"; }, "x.ac.in",
       "off-domain: the gateway is on api.y.ac.in, outside x.ac.in"},
      {"gateway trailing dot", [](Descriptor& d) { d.gateway = "https://x.ac.in./api"; }, "x.ac.in", ""},
      {"credentials", [](Descriptor& d) { d.auth.base = "https://u@sign.x.ac.in"; }, "x.ac.in",
       "the sign-in service: an address with a name or password in it"},
      {"ip issuer", [](Descriptor& d) { d.auth.issuer = "https://10.0.0.1/"; }, "x.ac.in",
       "off-domain: the sign-in issuer is on 10.0.0.1, outside x.ac.in"},
      {"not an address", [](Descriptor& d) { d.site = "https://"; }, "x.ac.in", "the course site: not an address"},
      {"lessons tool", [](Descriptor& d) { d.tools["lessons"] = "https://x.ac.in"; }, "x.ac.in",
       "bad-descriptor: unknown tool lessons"},
      {"tool order",
       [](Descriptor& d) {
         // Both addresses are wrong and design is written first, yet ai is named: the tools are
         // checked in the order of their keys, which makes the message predictable.
         d.tools = {{"design", "http://d.x.ac.in"}, {"ai", "http://a.x.ac.in"}};
       },
       "x.ac.in", "the ai tool: only https addresses (http://a.x.ac.in)"},
      {"sealed twice",
       [](Descriptor& d) {
         // The names and addresses differ, so the repeated id alone is what gets the second entry
         // refused.
         d.sealed = {{"lab", "Lab", "https://lab.x.ac.in"}, {"lab", "Lab 2", "https://l2.x.ac.in"}};
       },
       "x.ac.in", "bad-descriptor: a sealed system's id or name"},
      {"sealed off domain",
       [](Descriptor& d) {
         d.sealed = {{"lab", "Lab", "https://lab.y.in"}};
       },
       "x.ac.in", "off-domain: the sealed system lab is on lab.y.in, outside x.ac.in"},
      {"30 sealed",
       [](Descriptor& d) {
         // The ids run from s0 to s29 because they must differ; the name and the address may
         // repeat. Thirty entries are the most allowed.
         for (int i = 0; i < 30; ++i) d.sealed.push_back({"s" + std::to_string(i), "S", "https://s.x.ac.in"});
       },
       "x.ac.in", ""},
      {"31 sealed",
       [](Descriptor& d) {
         // One entry more than the limit, each of them valid by itself, so only the count can be
         // refused.
         for (int i = 0; i < 31; ++i) d.sealed.push_back({"s" + std::to_string(i), "S", "https://s.x.ac.in"});
       },
       "x.ac.in", "bad-descriptor: too many entries"},
      {"sso label", [](Descriptor& d) { d.sso = {"Google"}; }, "x.ac.in",
       "sso-not-allowed: Google is not a sign-in service the app allows (only google, microsoft)"},
      {"language case",
       [](Descriptor& d) {
         // Language codes are matched by exact case: "en" passes and the message names "EN".
         d.languages = {"en", "EN"};
       },
       "x.ac.in", "bad-descriptor: unknown language EN"},
      {"no languages", [](Descriptor& d) { d.languages.clear(); }, "x.ac.in", ""},
      {"updates", [](Descriptor& d) { d.updates = "https://u.elsewhere.in"; }, "x.ac.in",
       "off-domain: the update mirror is on u.elsewhere.in, outside x.ac.in"},
  };
  for (const auto& c : cases) {
    // A fresh descriptor for each case, so that one change cannot carry over into the next.
    Descriptor d = good();
    c.change(d);
    auto r = validate_descriptor(d, c.host);
    if (c.error.empty())
      EXPECT_TRUE(r) << c.what << ": " << r.error();
    else
      EXPECT_EQ(r ? std::string("passed") : r.error(), c.error) << c.what;
  }
}

TEST(ReadDescriptor, KeysTypesAndOrder) {
  // The key "k" is enough here, since the reader asks only that it be a string.
  auto base = sample_descriptor("x.ac.in", "k");
  struct Case {
    std::string what;
    std::string text;
    std::string error_start;  // empty: reads
  };
  // Works on a copy, so base stays as it was and each case differs from it by a single change.
  auto with = [&](auto change) {
    auto d = base;
    change(d);
    return d.dump();
  };
  // An unknown field is refused as soon as it is met, before missing ones are looked for: {"zz":1}
  // lacks every required field but is refused for zz. The version must fit an unsigned 64-bit
  // integer, so -1 is a wrong value while 1.5 is a wrong type. The repeated "format" fills columns
  // 15 to 22 and is reported at its end. pack may be null, but tools may not.
  std::vector<Case> cases = {
      {"as written", base.dump(), ""},
      {"unknown key", with([](OrderedJson& d) { d["colour"] = 1; }),
       "unknown field `colour`, expected one of `format`"},
      {"repeated key", R"({"format":"a","format":"b"})", "duplicate field `format` at line 1 column 22"},
      {"unknown before missing", R"({"zz":1})", "unknown field `zz`"},
      {"missing", with([](OrderedJson& d) { d.erase("key"); }), "missing field `key`"},
      {"wrong type", with([](OrderedJson& d) { d["version"] = "1"; }), "invalid type: string \"1\", expected u64"},
      {"negative version", with([](OrderedJson& d) { d["version"] = -1; }),
       "invalid value: integer `-1`, expected u64"},
      {"float version", with([](OrderedJson& d) { d["version"] = 1.5; }),
       "invalid type: floating point `1.5`, expected u64"},
      {"max version", with([](OrderedJson& d) { d["version"] = 18446744073709551615ull; }), ""},
      {"null pack", with([](OrderedJson& d) { d["pack"] = nullptr; }), ""},
      {"null tools", with([](OrderedJson& d) { d["tools"] = nullptr; }), "invalid type: null, expected a map"},
      {"auth extra", with([](OrderedJson& d) { d["auth"]["x"] = "y"; }),
       "unknown field `x`, expected one of `base`, `issuer`"},
      {"sealed extra", with([](OrderedJson& d) {
         // The fourth member is the stray one: entries inside a list are held to their known keys
         // as strictly as the top level.
         d["sealed"] = {{{"id", "a"}, {"name", "A"}, {"url", "u"}, {"v", 1}}};
       }),
       "unknown field `v`"},
      {"trailing text", base.dump() + " {}", "trailing characters at line 1"},
      {"white space around", "\n " + base.dump() + " \n\t", ""},
      {"not an object", "[]", "invalid type: sequence, expected struct Descriptor"},
  };
  // Only the beginning of a message is compared, which leaves out the long list of expected fields
  // and most positions.
  for (const auto& c : cases) {
    auto r = read_descriptor_text(c.text);
    if (c.error_start.empty())
      EXPECT_TRUE(r) << c.what << ": " << r.error();
    else if (r)
      ADD_FAILURE() << c.what << " was read";
    else
      EXPECT_TRUE(r.error().starts_with(c.error_start)) << c.what << ": " << r.error();
  }
  // A repeated tool keeps its last address.
  auto tools = read_descriptor_text(R"({"format":"f","box":"b","name":"n","domain":"d","site":"s","gateway":"g",
    "auth":{"base":"b","issuer":"i"},"tools":{"ai":"one","ai":"two"},"key":"k","version":0})");
  // The text leaves out sealed, sso, swayam, languages, pack, updates and issued, so this also
  // shows that those may be missing. They come back as empty lists, false or null.
  ASSERT_TRUE(tools) << tools.error();
  EXPECT_EQ(tools->tools.at("ai"), "two");
  // Written back, all 17 keys in order with nulls.
  EXPECT_EQ(
      descriptor_json(*tools).dump(),
      R"({"format":"f","box":"b","name":"n","domain":"d","site":"s","gateway":"g","auth":{"base":"b","issuer":"i"},)"
      R"("tools":{"ai":"two"},"sealed":[],"sso":[],"swayam":false,"languages":[],"pack":null,"key":"k",)"
      R"("updates":null,"version":0,"issued":null})");
  // A deployment's own media services are read, kept and written back; they count in equality.
  auto media = read_descriptor_text(R"({"format":"f","box":"b","name":"n","domain":"d","site":"s","gateway":"g",
    "auth":{"base":"b","issuer":"i"},"tools":{},"key":"k","version":0,"media":["wss://media.d"]})");
  ASSERT_TRUE(media) << media.error();
  EXPECT_EQ(media->media, (std::vector<std::string>{"wss://media.d"}));
  // media is written only when it is present, behind issued, and never as null; a descriptor
  // without it therefore keeps the same text as the one above.
  EXPECT_TRUE(descriptor_json(*media).dump().ends_with(R"("issued":null,"media":["wss://media.d"]})"));
  Descriptor plain = *media;
  // Absent is a state of its own, and comparing it with a list of one entry must come out unequal.
  plain.media.reset();
  EXPECT_FALSE(descriptor_equal(*media, plain));
  EXPECT_FALSE(read_descriptor_text(R"({"format":"f","box":"b","name":"n","domain":"d","site":"s","gateway":"g",
    "auth":{"base":"b","issuer":"i"},"key":"k","version":0,"media":"wss://media.d"})"));
}

TEST(DescriptorEqual, EveryFieldCounts) {
  Descriptor a = good(), b = good();
  EXPECT_TRUE(descriptor_equal(a, b));
  b.issued = "2026-01-01";
  EXPECT_FALSE(descriptor_equal(a, b));
  // b starts anew, so that the sealed entry is the only difference and not the date set above.
  b = good();
  b.sealed.push_back({"a", "A", "https://a.x.ac.in"});
  EXPECT_FALSE(descriptor_equal(a, b));
}

TEST(Minisign, CliSignaturesVerify) {
  // Two separate keys, so that a signature of one can be held against the other.
  SigningKey key, other;
  std::string data = "{\"hello\":1}";
  auto pk = minisign::parse_public_key(key.public_key());
  ASSERT_TRUE(pk);
  auto sig = minisign::parse_signature(key.sign(data));
  ASSERT_TRUE(sig) << sig.error();
  EXPECT_TRUE(minisign::verify(*pk, *sig, data));
  // A single added blank must be enough to break the signature.
  EXPECT_FALSE(minisign::verify(*pk, *sig, data + " "));
  auto tampered = *sig;
  // The trusted comment is covered by a second signature, so changing it fails although the data
  // is untouched.
  tampered.trusted_comment += "x";
  EXPECT_FALSE(minisign::verify(*pk, tampered, data));
  auto other_pk = minisign::parse_public_key(other.public_key());
  // The key ids are compared first, which gives this plain message instead of a failed signature.
  EXPECT_EQ(minisign::verify(*other_pk, *sig, data).error(), "the signature was made with another key");
  auto forged = *other_pk;
  // With the id made to match, the id comparison passes and the signature itself has to refuse the
  // key.
  forged.key_id = pk->key_id;  // right id, wrong key
  EXPECT_FALSE(minisign::verify(forged, *sig, data));
  auto legacy = minisign::parse_signature(key.sign(data, true));
  ASSERT_TRUE(legacy);
  EXPECT_EQ(legacy->algorithm, minisign::Algorithm::legacy);
  // Legacy signatures can be parsed, but verify takes them only when the caller says so with
  // Legacy::accept; the default refuses even a correct one.
  EXPECT_EQ(minisign::verify(*pk, *legacy, data).error(), "legacy signatures are not accepted");
  EXPECT_TRUE(minisign::verify(*pk, *legacy, data, minisign::Legacy::accept));
  EXPECT_FALSE(minisign::parse_signature("untrusted comment: x\nAAAA\n"));
  // The extra padding sign makes the base64 malformed, and it is not ignored.
  EXPECT_FALSE(minisign::parse_public_key(key.public_key() + "="));
}

TEST(Crypto, StrictBase64AndDigests) {
  EXPECT_EQ(crypto::base64_decode("aGk="), (crypto::Bytes{'h', 'i'}));
  // One value has one spelling: missing or surplus padding, blanks and line ends are refused.
  // "aGl=" differs from "aGk=" only in leftover bits that a lax decoder drops, so it would also
  // give "hi".
  for (const char* bad : {"aGk", "aGl=", "aG k=", "aGk=\n", "====", "a===", "aGk=aGk="})
    EXPECT_FALSE(crypto::base64_decode(bad)) << bad;
  EXPECT_TRUE(crypto::base64_decode(""));
  // The bytes fb ff split into the six-bit values 62, 63 and 60. The first two are + and / in
  // ordinary base64 and become - and _ here, and no padding is written.
  EXPECT_EQ(crypto::base64url_encode(std::string("\xfb\xff")), "-_8");
  EXPECT_EQ(crypto::base64url_decode("-_8"), (crypto::Bytes{0xfb, 0xff}));
  // The URL form is strict the other way round: padding is refused here, where the ordinary form
  // requires it.
  EXPECT_FALSE(crypto::base64url_decode("-_8="));
  auto h = crypto::sha256("abc");
  EXPECT_EQ(crypto::hex_lower(h.data(), h.size()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  auto b = crypto::blake2b("abc", 3, 64);
  // The digest is 64 bytes long; its first 8 are enough to tell the function and its length
  // setting apart from others.
  EXPECT_EQ(crypto::hex_lower(b.data(), 8), "ba80a53f981c4d0d");
}

TEST(StrictJson, RefusesWhatTheOrdinaryReaderLetsThrough) {
  // The second "a" fills columns 8 to 10, and the repeat is reported at its closing quote.
  EXPECT_EQ(sjson::parse(R"({"a":1,"a":2})").error(), "duplicate field `a` at line 1 column 10");
  EXPECT_EQ(sjson::parse("{} x").error(), "trailing characters at line 1 column 4");
  // Empty input has no character to point at, so the column is 0.
  EXPECT_EQ(sjson::parse("").error(), "EOF while parsing a value at line 1 column 0");
  EXPECT_FALSE(sjson::parse("[1,]"));
  EXPECT_FALSE(sjson::parse("\"\xff\""));
  EXPECT_FALSE(sjson::parse("\"\\ud800\""));
  // The last number is 2^64, one more than an unsigned 64-bit integer holds, so it becomes
  // floating instead of wrapping to 0 or being refused. 1.0 is floating because of how it is
  // written, although its value is whole.
  auto v = sjson::parse("[1, -2, 1.0, 18446744073709551616]");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->items[0].kind, sjson::Kind::integer);
  EXPECT_TRUE(v->items[1].negative);
  EXPECT_EQ(v->items[2].kind, sjson::Kind::floating);
  EXPECT_EQ(v->items[3].kind, sjson::Kind::floating);
  auto j = sjson::parse_to_json(R"({"b":1,"a":[true,null,"\u00fc"]})");
  ASSERT_TRUE(j);
  // The tree keeps the order of the text, "b" before "a", and does not sort its keys.
  EXPECT_EQ(j->dump(), R"({"b":1,"a":[true,null,"ü"]})");
}

}  // namespace
