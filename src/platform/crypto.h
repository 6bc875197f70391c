#pragma once
// Byte-level building blocks over libsodium: strict base64 (standard with padding, URL-safe without), SHA-256,
// BLAKE2b and hex.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelm::crypto {

using Bytes = std::vector<std::uint8_t>;

// Standard alphabet, padding required, the unused bits of the last character zero; no white space inside.
std::optional<Bytes> base64_decode(std::string_view text);
std::string base64_encode(const void* data, std::size_t n);
inline std::string base64_encode(std::string_view s) {
  return base64_encode(s.data(), s.size());
}
inline std::string base64_encode(const Bytes& b) {
  return base64_encode(b.data(), b.size());
}

// URL-safe alphabet, no padding (a text with "=" is refused).
std::optional<Bytes> base64url_decode(std::string_view text);
std::string base64url_encode(const void* data, std::size_t n);
inline std::string base64url_encode(std::string_view s) {
  return base64url_encode(s.data(), s.size());
}
inline std::string base64url_encode(const Bytes& b) {
  return base64url_encode(b.data(), b.size());
}

using Sha256 = std::array<std::uint8_t, 32>;
Sha256 sha256(const void* data, std::size_t n);
inline Sha256 sha256(std::string_view s) {
  return sha256(s.data(), s.size());
}

// BLAKE2b with a digest of `out_len` bytes (16 to 64), no key.
Bytes blake2b(const void* data, std::size_t n, std::size_t out_len = 64);

std::string hex_lower(const void* data, std::size_t n);
std::string hex_upper(const void* data, std::size_t n);

// libsodium must be initialised once before use; every function here does it on first call.
void ensure_sodium();

}  // namespace kelm::crypto
