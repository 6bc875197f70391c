#include "windows/shell_operations.h"

#include "platform/shell.h"

namespace kelm {

void register_shell_operation_commands(Commands& c) {
  using namespace cmd;
  // The system opener's open-address operation, with its scope.
  c.quick("open_url", reads(arg<std::string>("url")), [](const std::string& url) -> Result<void> {
    if (!permissions::opener_allows(url)) return fail("Not allowed to open url " + echo(url));
    if (Shell* s = shell()) s->open_external(url);
    return {};
  });
  // The calling page's own window: close it (asking the page first, as its close button does), say that the page
  // has taken a close request, or destroy it once the page has decided.
  c.quick("window_close", reads(caller), [](const Call& call) -> Result<void> {
    if (Shell* s = shell()) (void)s->request_close_window(call.window);
    return {};
  });
  c.quick("window_close_pending", reads(caller), [](const Call& call) -> Result<void> {
    if (Shell* s = shell()) s->close_request_taken(call.window);
    return {};
  });
  c.quick("window_destroy", reads(caller), [](const Call& call) -> Result<void> {
    if (Shell* s = shell()) s->destroy_window(call.window);
    return {};
  });
}

}  // namespace kelm
