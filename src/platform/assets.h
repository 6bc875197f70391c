#pragma once
// The embedded front end: a table of Brotli-compressed files made at build time from dist/, served to the
// app's own views. Each lookup decompresses again; nothing is cached.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelm::assets {

struct EmbeddedEntry {
  const char* key;  // "/index.html", "/assets/App-1a2b.js"
  std::size_t offset, size, raw_size;
};

struct EmbeddedTable {
  const unsigned char* blob;
  const EmbeddedEntry* entries;
  std::size_t count;
  const char* const* script_hashes;  // "'sha256-…'" per script file
  std::size_t hash_count;
};

// The table compiled into this program (generated).
EmbeddedTable embedded_table();

class AssetTable {
 public:
  explicit AssetTable(EmbeddedTable t);
  // The decompressed bytes of an entry, or nothing.
  std::optional<std::string> get(std::string_view key) const;
  bool contains(std::string_view key) const;
  // The global script hashes followed by the page's own (none for any page of this build).
  std::vector<std::string> page_hashes(std::string_view key) const;
  std::vector<std::string> keys() const;

 private:
  const EmbeddedEntry* find(std::string_view key) const;
  EmbeddedTable t_;
};

struct Served {
  int status = 200;
  std::string key;           // the entry that was served
  std::string body;
  std::string content_type;
  std::optional<std::string> csp;  // Content-Security-Policy, for HTML pages
};

// Answers a request path of the app's scheme: drop one trailing "/", percent-decode, fall back to
// path + ".html", path + "/index.html" and "index.html"; HTML pages get the completed policy.
Served serve(const AssetTable& table, std::string_view request_path, std::string_view stored_policy);

// The content type: fonts by their leading bytes, otherwise by the requested path's extension.
std::string content_type(std::string_view requested_path, std::string_view body);

std::string percent_decode(std::string_view s);

}  // namespace kelm::assets
