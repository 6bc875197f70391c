/*
 * Decides whether downloaded bytes are the listed tool package and turns them into an in-memory
 * ToolPackage. verify_package checks size, digest, signature text, file name and key in that
 * order, and the first failure decides the message. Only then does it call read_package, so the
 * archive reader sees no bytes that failed a check on this path. read_package walks the tar once,
 * collecting the files and the manifest, and refuses the whole package on any irregular member.
 */
#include "library/tool_package.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/crypto.h"
#include "platform/json_compact.h"
#include "platform/text.h"
#include "platform/try.h"

namespace kelm {

namespace {

constexpr std::string_view kFilesPrefix = "files/";

// Frees the archive handle on every early return of read_package.
struct ArchiveReader {
  archive* a = archive_read_new();
  ~ArchiveReader() { archive_read_free(a); }
};

// A tar member's name as the package means it: relative, no "." or ".." or empty segments (a folder's
// trailing "/" aside).
bool is_plain_member_name(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  // Only one trailing "/" is dropped: "files/a/" passes, while "files/a//" still ends in an empty
  // segment and is refused.
  if (name.back() == '/') name.remove_suffix(1);
  for (std::size_t start = 0;;) {
    std::size_t end = name.find('/', start);
    std::string_view seg = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

}  // namespace

Result<ToolPackage> read_package(std::string_view bytes, std::string version) {
  ArchiveReader r;
  // Only plain tar is enabled, with no decompression, so a compressed package fails as unreadable.
  archive_read_support_format_tar(r.a);
  archive_read_support_filter_none(r.a);
  if (archive_read_open_memory(r.a, bytes.data(), bytes.size()) != ARCHIVE_OK) return fail(kPackageNotReadable);
  ToolPackage pkg;
  pkg.version = std::move(version);
  std::optional<Json> manifest;
  std::set<std::string> seen;
  for (;;) {
    archive_entry* entry = nullptr;
    int rc = archive_read_next_header(r.a, &entry);
    if (rc == ARCHIVE_EOF) break;
    // Warnings from libarchive are refused too, not only fatal errors.
    if (rc != ARCHIVE_OK) return fail(kPackageNotReadable);
    const char* raw = archive_entry_pathname(entry);
    std::string name = raw ? raw : "";
    // A missing path becomes an empty name and is refused here. Folders are recorded as well, so a
    // folder listed twice under the same name also fails.
    if (!is_plain_member_name(name) || !seen.insert(name).second) return fail(kPackageNotReadable);
    auto type = archive_entry_filetype(entry);
    if (type == AE_IFDIR) continue;
    if (type != AE_IFREG) return fail(kPackageNotReadable);
    std::string data;
    if (archive_entry_size_is_set(entry)) data.reserve(static_cast<std::size_t>(archive_entry_size(entry)));
    char buf[65536];
    for (;;) {
      la_ssize_t n = archive_read_data(r.a, buf, sizeof buf);
      if (n < 0) return fail(kPackageNotReadable);
      if (n == 0) break;
      data.append(buf, static_cast<std::size_t>(n));
    }
    if (name == "manifest.json") {
      manifest = parse_json_text(data);
      if (!manifest) return fail(kPackageNotReadable);
    } else if (name.starts_with(kFilesPrefix)) {
      pkg.files.emplace(name.substr(kFilesPrefix.size()), std::move(data));
    } else {
      return fail(kPackageNotReadable);
    }
  }
  // Checked after the loop because the manifest may stand anywhere in the archive.
  if (!manifest || !manifest->is_object()) return fail(kPackageNotReadable);
  auto csp = manifest->find("csp");
  auto perms = manifest->find("permissions");
  if (csp == manifest->end() || !csp->is_string() || perms == manifest->end() || !perms->is_array())
    return fail(kPackageNotReadable);
  pkg.csp = csp->get<std::string>();
  // One entry that is not text refuses the package. Unknown permission names are kept; the bridge
  // filters them when a tool asks.
  for (const auto& p : *perms) {
    if (!p.is_string()) return fail(kPackageNotReadable);
    pkg.permissions.push_back(p.get<std::string>());
  }
  return pkg;
}

Result<std::shared_ptr<const ToolPackage>> verify_package(const std::string& id, const std::string& version,
                                                          const PkgRef& ref, std::string_view bytes,
                                                          std::span<const minisign::PublicKey> keys) {
  if (bytes.size() > kPackageLimit) return fail(kPackageTooLarge);
  auto digest = crypto::sha256(bytes);
  std::string hex = crypto::hex_lower(digest.data(), digest.size());
  std::string_view listed = trim_white_space(ref.sha256);
  // The lengths must be compared first, since std::equal would otherwise read past the end of hex.
  // Only the listed digest is lowercased, because hex already is: "AB" matches "ab".
  bool same = listed.size() == hex.size() && std::equal(listed.begin(), listed.end(), hex.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
              });
  if (!same) return fail(kPackageNotListed);
  auto decoded = crypto::base64_decode(trim_white_space(ref.signature));
  if (!decoded) return fail(kSignatureNotReadable);
  std::string text(decoded->begin(), decoded->end());
  if (!is_valid_utf8(text)) return fail(kSignatureNotReadable);
  auto sig = minisign::parse_signature(text);
  if (!sig) return fail(kSignatureNotReadable);
  std::string field = "file:" + id + "-" + version + ".kelmtool";
  bool named = false;
  std::string_view comment = sig->trusted_comment;
  // Compares whole tab-separated fields, so a longer name that merely begins with the expected one
  // does not match. For id "dots" and version "1.2.0", the comment
  // "timestamp:1<tab>file:dots-1.2.0.kelmtool" has its first tab at 11, and the field starting at
  // 12 matches.
  for (std::size_t start = 0; !named;) {
    std::size_t tab = comment.find('\t', start);
    named = comment.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start) == field;
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (!named) return fail(kSignatureForAnotherFile);
  // Without this, an empty key list would be reported as an untrusted signature.
  if (keys.empty()) return fail(kNoLibraryKey);
  bool verified = std::any_of(keys.begin(), keys.end(), [&](const minisign::PublicKey& k) {
    return k.key_id == sig->key_id && minisign::verify(k, *sig, bytes, minisign::Legacy::refuse).has_value();
  });
  if (!verified) return fail(kSignatureUntrusted);
  auto pkg = TRY(read_package(bytes, version));
  return std::make_shared<const ToolPackage>(std::move(pkg));
}

Result<std::shared_ptr<const ToolPackage>> verify_package(const std::string& id, const std::string& version,
                                                          const PkgRef& ref, std::string_view bytes) {
  return verify_package(id, version, ref, bytes, trusted_library_keys());
}

}  // namespace kelm
