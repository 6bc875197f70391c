/*
 * Recovers a stored exception's text and logs it.
 */
#include "core/blocking.h"

#include "core/errlog/errlog.h"

namespace kelm {

void log_caught_failure(std::exception_ptr e, std::string_view where) {
  std::string msg = "unknown failure";
  try {
    // Rethrowing null is undefined, so null keeps the default text.
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    msg = ex.what();
  } catch (...) {
  }
  errlog_core(msg, where, "");
}

}  // namespace kelm
