#pragma once
// Library tool packages: the file format, the checks a package passes before any of it runs, and the keys the
// build trusts.
//
// A package file ("{id}-{version}.kelmtool") is an uncompressed POSIX tar archive (ustar or pax), read in memory
// with libarchive. It holds:
//   manifest.json  {"csp": text, "permissions": [text, ...]}: the content security policy sent with every file,
//                  and the permission areas the tool may ask for and call; other members are ignored;
//   files/<path>   the tool's files, served under kelmtool://localhost/<id>/<path> ("files/index.html" is the
//                  page a view opens).
// Only regular files and folders may appear; a path that is absolute, holds a "." or ".." segment or an empty
// segment, or appears twice makes the package unreadable. The version is the one the Library listed (and the
// signature's trusted comment names), not a member of the package.
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands.h"
#include "platform/minisign.h"

namespace kelm {

inline constexpr std::size_t kPackageLimit = 20'971'520;

inline constexpr std::string_view kPackageTooLarge = "the package is too large";
inline constexpr std::string_view kPackageNotListed = "the package is not the one the Library lists";
inline constexpr std::string_view kSignatureNotReadable = "the signature is not readable";
inline constexpr std::string_view kSignatureForAnotherFile = "the signature is for another file";
inline constexpr std::string_view kNoLibraryKey =
    "[lib-no-key] this version of Kelm Studio does not trust any Library key yet";
inline constexpr std::string_view kSignatureUntrusted = "the package is not signed by a key this Kelm Studio trusts";
inline constexpr std::string_view kPackageNotReadable = "the package cannot be read";

// The verified package in memory; never changed once made.
struct ToolPackage {
  std::string version;
  std::string csp;
  std::vector<std::string> permissions;
  std::map<std::string, std::string, std::less<>> files;
};

// A package as the Library lists it.
struct PkgRef {
  std::string version;
  std::string url;
  std::string sha256;
  std::string signature;
  bool operator==(const PkgRef&) const = default;
};

// The Minisign keys this build trusts for packages (set when the program is built; none in the shipped build).
std::span<const minisign::PublicKey> trusted_library_keys();

// Unpacks a package file's bytes (no checks of origin).
Result<ToolPackage> read_package(std::string_view bytes, std::string version);

// The size, digest, signature-text, file-name and key checks, then the unpacking. Prehashed signatures only: the
// legacy kind signs the whole file directly and is refused.
Result<std::shared_ptr<const ToolPackage>> verify_package(const std::string& id, const std::string& version,
                                                          const PkgRef& ref, std::string_view bytes,
                                                          std::span<const minisign::PublicKey> keys);
Result<std::shared_ptr<const ToolPackage>> verify_package(const std::string& id, const std::string& version,
                                                          const PkgRef& ref, std::string_view bytes);

}  // namespace kelm
