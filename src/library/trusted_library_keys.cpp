// The Library keys of this build: the lines of the public-key files named by the CMake option
// KELM_LIBRARY_KEY_FILES, compiled in as text (none by default, so the shipped build trusts no package).
#include <vector>

#include "library/tool_package.h"

namespace kelm {

namespace {

constexpr std::string_view kKeyLines[] = {
#include "library_keys.inc"
    ""};

}  // namespace

std::span<const minisign::PublicKey> trusted_library_keys() {
  static const std::vector<minisign::PublicKey> keys = [] {
    std::vector<minisign::PublicKey> out;
    for (auto line : kKeyLines)
      if (auto k = minisign::parse_public_key(line)) out.push_back(*k);
    return out;
  }();
  return keys;
}

}  // namespace kelm
