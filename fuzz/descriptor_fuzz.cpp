// Feeds arbitrary bytes to the reader of fetched server descriptors (envelope, payload, key, signature, rules)
// and to the stored-descriptor reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "servers/descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)kelm::open_descriptor_document(text, "lessons.school.ac.in");
  if (auto d = kelm::read_descriptor_text(text)) {
    (void)kelm::validate_descriptor(*d, "lessons.school.ac.in");
    (void)kelm::descriptor_json(*d).dump();
  }
  (void)kelm::registrable_domain(text);
  return 0;
}
