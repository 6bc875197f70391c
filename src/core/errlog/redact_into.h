#pragma once
// Redaction into buffers the caller owns, so that the crash path can redact on its fixed storage.
#include <string_view>

#include "core/errlog/text_out.h"
#include "platform/text.h"

namespace kelm::errlog_detail {

// The fixed buffers of the crash path.
using RedactBuffer = FixedOut<128 * 1024>;

// Applies the nine rules in order, alternating between a and b; gives the view of the one holding the result.
// Instantiated for StringOut and RedactBuffer.
template <class Out>
std::string_view redact_into(std::string_view text, Out& a, Out& b);

// A stored text field: trimmed, redacted, then cut to `limit` bytes.
template <class Out, class Buffer>
void put_clean_text(Out& out, std::string_view text, std::size_t limit, Buffer& a, Buffer& b) {
  put_cut(out, redact_into(trim_white_space(text), a, b), limit);
}

}  // namespace kelm::errlog_detail
