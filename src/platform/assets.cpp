/*
 * Answers page requests from a table of Brotli-compressed files held in memory. serve turns a
 * request path into a table key, has the entry unpacked, picks a content type from bytes or name,
 * and gives HTML pages a policy completed with the table's script hashes. Failures come back as
 * plain-text answers with status 500. The table object holds pointers to the embedded data, not a
 * copy, so that data must outlive it.
 */
#include "platform/assets.h"

#include <brotli/decode.h>

#include <cstring>

#include "platform/csp.h"

namespace kelm::assets {

AssetTable::AssetTable(EmbeddedTable t) : t_(t) {}

// A linear scan in which the first match wins; entries with a null key are passed over.
const EmbeddedEntry* AssetTable::find(std::string_view key) const {
  for (std::size_t i = 0; i < t_.count; ++i)
    if (t_.entries[i].key && key == t_.entries[i].key) return &t_.entries[i];
  return nullptr;
}

bool AssetTable::contains(std::string_view key) const { return find(key) != nullptr; }

std::optional<std::string> AssetTable::get(std::string_view key) const {
  const EmbeddedEntry* e = find(key);
  if (!e) return std::nullopt;
  // Brotli needs the whole output buffer up front, so raw_size must be at least the unpacked
  // length, or decoding fails and the caller gets nothing. out_size goes in as the capacity and
  // comes back as the bytes written.
  std::string out(e->raw_size, '\0');
  std::size_t out_size = out.size();
  if (BrotliDecoderDecompress(e->size, t_.blob + e->offset, &out_size, reinterpret_cast<uint8_t*>(out.data())) !=
      BROTLI_DECODER_RESULT_SUCCESS)
    return std::nullopt;
  out.resize(out_size);
  return out;
}

std::vector<std::string> AssetTable::page_hashes(std::string_view) const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < t_.hash_count; ++i) out.emplace_back(t_.script_hashes[i]);
  return out;
}

std::vector<std::string> AssetTable::keys() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < t_.count; ++i)
    if (t_.entries[i].key) out.emplace_back(t_.entries[i].key);
  return out;
}

std::string percent_decode(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Two characters must follow the percent sign: "%41" gives "A", while "%4" stays as it is.
    // Decoding is a single pass, so "%2541" becomes "%41".
    if (s[i] == '%' && i + 2 < s.size()) {
      int h = hex(s[i + 1]), l = hex(s[i + 2]);
      if (h >= 0 && l >= 0) {
        out += static_cast<char>(h * 16 + l);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string content_type(std::string_view path, std::string_view body) {
  auto starts = [&](std::string_view magic) { return body.substr(0, magic.size()) == magic; };
  if (starts("wOF2")) return "font/woff2";
  if (starts("wOFF")) return "font/woff";
  // The length is given because the literal starts with a NUL, which would otherwise end the view
  // at once.
  if (starts(std::string_view("\x00\x01\x00\x00", 4)) || starts("true")) return "font/ttf";
  if (starts("OTTO")) return "font/otf";
  auto ends = [&](std::string_view ext) { return path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext; };
  if (ends(".html")) return "text/html";
  if (ends(".js") || ends(".mjs")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".json")) return "application/json";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
  if (ends(".woff2")) return "font/woff2";
  if (ends(".wasm")) return "application/wasm";
  return "application/octet-stream";
}

Served serve(const AssetTable& table, std::string_view request_path, std::string_view stored_policy) {
  std::string path(request_path);
  // The query is cut before decoding, so an encoded "%3F" stays part of the name. A lone "/"
  // becomes empty on the next line and is rebuilt below as "/index.html".
  if (auto q = path.find_first_of("?#"); q != std::string::npos) path.resize(q);
  if (!path.empty() && path.back() == '/') path.pop_back();
  path = percent_decode(path);
  if (path.empty() || path[0] != '/') path = "/" + path;
  if (path == "/") path = "/index.html";

  std::string key;
  // The order decides: "/course" tries "/course", "/course.html", "/course/index.html", then the
  // front page, so an unknown path is still answered with status 200.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    if (table.contains(candidate)) {
      key = candidate;
      break;
    }
  }
  Served out;
  if (key.empty()) {
    out.status = 500;
    out.body = "asset not found: /index.html is missing from the embedded front end";
    out.content_type = "text/plain";
    return out;
  }
  auto body = table.get(key);
  if (!body) {
    out.status = 500;
    out.body = "asset could not be decompressed: " + key;
    out.content_type = "text/plain";
    return out;
  }
  out.key = key;
  out.body = std::move(*body);
  // Fonts by their bytes, otherwise the requested path's extension; a path without a known extension (the
  // bare origin, an in-page route) takes the type of the file that was served.
  out.content_type = content_type(path, out.body);
  if (out.content_type == "application/octet-stream") out.content_type = content_type(key, out.body);
  // Judged by the served key, so a route that fell back to the front page gets a policy too.
  if (key.ends_with(".html")) out.csp = csp::complete(stored_policy, table.page_hashes(key), {}, {});
  return out;
}

}  // namespace kelm::assets
