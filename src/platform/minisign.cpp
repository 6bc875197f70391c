/*
 * Parses minisign key and signature texts into fixed-size structs and checks signatures with them.
 * The two text parsers cut their input into lines, check the line count and the comment prefixes,
 * then decode base64 and copy the fields out at fixed offsets once the decoded length is right.
 * verify works on the parsed structs alone: key id first, then the algorithm policy, the signature
 * over the data, and last the global signature that covers the trusted comment. A struct that
 * parsed well proves nothing until verify has succeeded on it.
 */
#include "platform/minisign.h"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "platform/crypto.h"

namespace kelm::minisign {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The views point into `text`, so it must outlive them. "a\r\nb\n" yields "a" and "b"; an empty
// text yields one empty line, which the callers' line counts then reject.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // With <= the rest after a final line break is still visited: for "a\n" start becomes 2, equal
  // to the size, and substr(2) is a valid empty view.
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  // A final line break leaves one empty line behind; it is no line of its own.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace

std::expected<PublicKey, std::string> parse_public_key(std::string_view base64) {
  auto bytes = crypto::base64_decode(base64);
  if (!bytes) return std::unexpected(std::string("the public key is not base64"));
  // 2 + 8 + 32 bytes. The indexing and both memcpy calls below stay in bounds only because of this
  // check.
  if (bytes->size() != 42) return std::unexpected(std::string("the public key has the wrong length"));
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') return std::unexpected(std::string("the public key is not Ed25519"));
  PublicKey k;
  std::memcpy(k.key_id.data(), bytes->data() + 2, 8);
  std::memcpy(k.key.data(), bytes->data() + 10, 32);
  return k;
}

std::expected<PublicKey, std::string> parse_public_key_file(std::string_view text) {
  auto lines = split_lines(text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted))
    return std::unexpected(std::string("the public key file has the wrong layout"));
  return parse_public_key(lines[1]);
}

std::expected<Signature, std::string> parse_signature(std::string_view text) {
  auto lines = split_lines(text);
  if (lines.size() != 4) return std::unexpected(std::string("a signature has four lines"));
  if (!lines[0].starts_with(kUntrusted))
    return std::unexpected(std::string("the first line is not an untrusted comment"));
  if (!lines[2].starts_with(kTrusted)) return std::unexpected(std::string("the third line is not a trusted comment"));
  Signature s;
  s.untrusted_comment = std::string(lines[0].substr(kUntrusted.size()));
  s.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  auto sig = crypto::base64_decode(lines[1]);
  // 2 + 8 + 64 bytes, checked before anything is read at an offset.
  if (!sig || sig->size() != 74) return std::unexpected(std::string("the signature line is not a signature"));
  // Only the case of the second letter tells the two schemes apart.
  if ((*sig)[0] == 'E' && (*sig)[1] == 'D')
    s.algorithm = Algorithm::prehashed;
  else if ((*sig)[0] == 'E' && (*sig)[1] == 'd')
    s.algorithm = Algorithm::legacy;
  else
    return std::unexpected(std::string("the signature algorithm is unknown"));
  std::memcpy(s.key_id.data(), sig->data() + 2, 8);
  std::memcpy(s.signature.data(), sig->data() + 10, 64);
  auto global = crypto::base64_decode(lines[3]);
  if (!global || global->size() != 64)
    return std::unexpected(std::string("the global signature line is not a signature"));
  std::memcpy(s.global_signature.data(), global->data(), 64);
  return s;
}

std::expected<void, std::string> verify(const PublicKey& key, const Signature& sig, std::string_view data,
                                        Legacy legacy) {
  crypto::ensure_sodium();
  // The id is just a label that both texts carry; a match proves nothing, but a mismatch gives a
  // clearer message than a failed signature.
  if (sig.key_id != key.key_id) return std::unexpected(std::string("the signature was made with another key"));
  if (sig.algorithm == Algorithm::legacy && legacy == Legacy::refuse)
    return std::unexpected(std::string("legacy signatures are not accepted"));
  int rc = 0;
  if (sig.algorithm == Algorithm::prehashed) {
    // In this form the 64-byte digest is itself the signed message.
    auto digest = crypto::blake2b(data.data(), data.size(), 64);
    rc = crypto_sign_verify_detached(sig.signature.data(), digest.data(), digest.size(), key.key.data());
  } else {
    rc = crypto_sign_verify_detached(sig.signature.data(), reinterpret_cast<const unsigned char*>(data.data()),
                                     data.size(), key.key.data());
  }
  if (rc != 0) return std::unexpected(std::string("the signature does not match"));
  // Rebuilds the signed message: the 64 raw signature bytes, then the comment without its prefix.
  // This ties the comment to this one signature. The length is passed explicitly because the raw
  // bytes may contain zeros.
  std::string global_data(reinterpret_cast<const char*>(sig.signature.data()), sig.signature.size());
  global_data += sig.trusted_comment;
  if (crypto_sign_verify_detached(sig.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(global_data.data()), global_data.size(),
                                  key.key.data()) != 0)
    return std::unexpected(std::string("the trusted comment does not match"));
  return {};
}

}  // namespace kelm::minisign
