// Feeds arbitrary bytes to the URL parser, with and without a base, and checks that what it writes parses back
// to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  static const auto base = kelm::url::parse("https://lessons.school.ac.in/a/b?c#d");
  for (const kelm::url::Url* b : {static_cast<const kelm::url::Url*>(nullptr), &*base}) {
    auto u = kelm::url::parse(text, b);
    if (!u) continue;
    std::string href = u->href();
    auto again = kelm::url::parse(href);
    if (!again || again->href() != href) std::abort();  // a URL's serialisation is a fixed point
  }
  (void)kelm::url::form_urlencoded_serialize(kelm::url::form_urlencoded_parse(text));
  return 0;
}
