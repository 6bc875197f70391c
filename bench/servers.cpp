// URL parses per second and the time to open and verify a signed server descriptor.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstring>

#include "servers/descriptor.h"
#include "platform/crypto.h"
#include "platform/url.h"

using namespace kelm;

namespace {

// Times the parsing of addresses and the opening of a signed server descriptor. The parser takes
// five unlike addresses in turn, so its figure is an average over them. The descriptor is made and
// signed once with a fresh key before timing starts, and each pass then opens the same text for
// the same host.
void BM_UrlParse(benchmark::State& state) {
  const char* inputs[] = {"https://lessons.school.ac.in:8443/courses/12/lesson?x=1&y=%20#top",
                          "HTTPS://Lessons.School.AC.IN/a/./b/../c", "http://[2001:db8::1]:8080/p",
                          "https://bücher.ac.in/pfad", "sc://opaque/host?q"};
  std::size_t i = 0;
  for (auto _ : state) {
    auto u = url::parse(inputs[i++ % std::size(inputs)]);
    benchmark::DoNotOptimize(u);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UrlParse);

// A descriptor signed the way the minisign tool does (pre-hashed Ed25519), made here with libsodium.
std::string signed_document() {
  // libsodium has to be initialised before the key pair and the random key id are made.
  crypto::ensure_sodium();
  unsigned char pk[32], sk[64];
  crypto_sign_keypair(pk, sk);
  unsigned char key_id[8];
  randombytes_buf(key_id, 8);
  // The key is two letters, the 8-byte id and the 32-byte public key, 42 bytes in all. The
  // signature below carries the same id, which ties the two together.
  std::string pub =
      "Ed" + std::string(reinterpret_cast<char*>(key_id), 8) + std::string(reinterpret_cast<char*>(pk), 32);
  OrderedJson d = OrderedJson::object();
  d["format"] = "kelm-box/1";
  d["box"] = "school";
  d["name"] = "School of Design";
  d["domain"] = "school.ac.in";
  d["site"] = "https://lessons.school.ac.in";
  d["gateway"] = "https://lessons.school.ac.in/kelm-api";
  d["auth"] = {{"base", "https://sign.school.ac.in"}, {"issuer", "https://sign.school.ac.in/application/o/s/"}};
  d["tools"] = {{"ai", "https://ai.school.ac.in"}, {"design", "https://design.school.ac.in"}};
  d["sealed"] = OrderedJson::array();
  d["sso"] = {"google", "microsoft"};
  d["swayam"] = true;
  d["languages"] = {"en", "hi", "ta", "te"};
  // The public key travels inside the payload that its own secret key signs, so it has to be set
  // before the payload is dumped.
  d["key"] = crypto::base64_encode(pub);
  d["version"] = 7;
  std::string payload = d.dump();
  // The 64-byte digest is signed in place of the payload. In minisign's format the "ED" in front
  // of the signature marks this pre-hashed kind, while the key keeps "Ed".
  auto digest = crypto::blake2b(payload.data(), payload.size(), 64);
  unsigned char sig[64];
  crypto_sign_detached(sig, nullptr, digest.data(), digest.size(), sk);
  std::string sig_line =
      "ED" + std::string(reinterpret_cast<char*>(key_id), 8) + std::string(reinterpret_cast<char*>(sig), 64);
  std::string comment = "timestamp:0";
  // The second signature covers the 64 raw bytes of the first one followed by the trusted comment,
  // so the text signed here and the text written out below must be the same string.
  std::string global_data = std::string(reinterpret_cast<char*>(sig), 64) + comment;
  unsigned char global[64];
  crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_data.data()), global_data.size(),
                       sk);
  OrderedJson e = OrderedJson::object();
  e["format"] = "kelm-box/1";
  e["payload"] = crypto::base64_encode(payload);
  e["signature"] = "untrusted comment: bench\n" + crypto::base64_encode(sig_line) + "\ntrusted comment: " + comment +
                   "\n" + crypto::base64_encode(global, 64) + "\n";
  return e.dump();
}

void BM_DescriptorVerify(benchmark::State& state) {
  std::string doc = signed_document();
  // One check before the loop makes sure that the accepting path is timed, not an early refusal.
  if (!open_descriptor_document(doc, "lessons.school.ac.in")) state.SkipWithError("the bench document does not verify");
  for (auto _ : state) {
    auto d = open_descriptor_document(doc, "lessons.school.ac.in");
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_DescriptorVerify)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
