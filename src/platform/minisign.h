#pragma once
// Minisign public keys and signatures (Ed25519, libsodium). A public key is base64 of "Ed" | key id[8] |
// key[32]; a signature text has four lines: the untrusted comment, base64 of algorithm[2] | key id[8] |
// signature[64], "trusted comment: <text>", and base64 of the global signature[64] over signature || comment.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kelm::minisign {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

enum class Algorithm { prehashed, legacy };  // "ED" (Ed25519 over BLAKE2b-512 of the data), "Ed" (over the data)

struct Signature {
  Algorithm algorithm = Algorithm::prehashed;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string untrusted_comment;  // after "untrusted comment: "
  std::string trusted_comment;    // after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// Reads the base64 key alone (the second line of a .pub file). No white space is allowed inside.
std::expected<PublicKey, std::string> parse_public_key(std::string_view base64);
// Reads a whole .pub file: "untrusted comment: ..." and the key line.
std::expected<PublicKey, std::string> parse_public_key_file(std::string_view text);
// Reads a signature text (lines end in "\n" or "\r\n"; a final line break is optional).
std::expected<Signature, std::string> parse_signature(std::string_view text);

enum class Legacy { refuse, accept };

// Verifies `sig` over `data` with `key`: matching key ids, the signature over the data (or its BLAKE2b-512
// digest), then the global signature over the signature and its trusted comment.
std::expected<void, std::string> verify(const PublicKey& key, const Signature& sig, std::string_view data,
                                        Legacy legacy = Legacy::refuse);

}  // namespace kelm::minisign
