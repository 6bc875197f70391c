#pragma once
// Redaction: the nine rules that mask personal and secret content before an entry is stored.
#include <string>
#include <string_view>

namespace kelm {

// Masks user names in paths, tokens, queries, secret values, e-mail addresses and long mixed tokens. Linear in
// the length of the text.
std::string redact_text(std::string_view text);

}  // namespace kelm
