/*
 * Turns bytes into base64, hex and digests, and base64 back into bytes. The public functions
 * choose a variant or digit set for the shared helpers, and the paths into libsodium call
 * ensure_sodium first, so callers need no set-up step. Malformed base64 gives an empty optional,
 * while a library that cannot start throws.
 */
#include "platform/crypto.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace kelm::crypto {

void ensure_sodium() {
  // Concurrent first callers wait for one initialisation. If the lambda throws, the flag stays
  // unset and the next call tries again.
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  });
}

namespace {

std::optional<Bytes> decode(std::string_view text, int variant) {
  ensure_sodium();
  // Room for the full groups of four characters plus a partial one: 6 characters get 6 / 4 * 3 + 3
  // = 6 bytes of space for 4 decoded ones. len later trims the excess.
  Bytes out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end, variant) != 0)
    return std::nullopt;
  // libsodium stops quietly at the first character outside the alphabet; the whole text must be used.
  if (end != text.data() + text.size()) return std::nullopt;
  out.resize(len);
  return out;
}

std::string encode(const void* data, std::size_t n, int variant) {
  ensure_sodium();
  // The encoded length counts the NUL: one byte with padding needs 5, and 4 remain after the
  // resize.
  std::string out(sodium_base64_encoded_len(n, variant), '\0');
  sodium_bin2base64(out.data(), out.size(), static_cast<const unsigned char*>(data), n, variant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string hex(const void* data, std::size_t n, const char* digits) {
  std::string out;
  out.reserve(n * 2);
  auto p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 0xF];
  }
  return out;
}

}  // namespace

std::optional<Bytes> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  return decode(text, sodium_base64_VARIANT_ORIGINAL);
}
std::string base64_encode(const void* data, std::size_t n) {
  return encode(data, n, sodium_base64_VARIANT_ORIGINAL);
}

std::optional<Bytes> base64url_decode(std::string_view text) {
  // One leftover character carries 6 bits, too few for a byte; remainders of 2 and 3 stand for one
  // and two bytes.
  if (text.size() % 4 == 1) return std::nullopt;
  return decode(text, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}
std::string base64url_encode(const void* data, std::size_t n) {
  return encode(data, n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

Sha256 sha256(const void* data, std::size_t n) {
  ensure_sodium();
  Sha256 out{};
  crypto_hash_sha256(out.data(), static_cast<const unsigned char*>(data), n);
  return out;
}

Bytes blake2b(const void* data, std::size_t n, std::size_t out_len) {
  ensure_sodium();
  Bytes out(out_len);
  crypto_generichash(out.data(), out_len, static_cast<const unsigned char*>(data), n, nullptr, 0);
  return out;
}

std::string hex_lower(const void* data, std::size_t n) {
  return hex(data, n, "0123456789abcdef");
}
std::string hex_upper(const void* data, std::size_t n) {
  return hex(data, n, "0123456789ABCDEF");
}

}  // namespace kelm::crypto
