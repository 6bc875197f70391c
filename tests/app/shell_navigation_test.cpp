/*
 * Checks the two decisions on where the shell's page may go: whether a navigation stays inside, is
 * handed to the opener or is dropped, and whether an address may fill the main frame. Both tests
 * are tables of addresses with the expected outcome.
 */
#include "app/shell_navigation.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace kelm;

namespace KELM_FILE_LOCAL {

TEST(ShellNavigationFilter, Rules) {
  // Three outcomes are in use: allowed inside, refused but opened outside, and refused with
  // nothing opened. No row expects both flags to be true.
  struct Case {
    const char* url;
    bool allowed;
    bool opened;
  };
  // Many rows differ from an allowed one in a single detail. For the player page, a query and a
  // spelled-out port 443, the https default, are accepted; a fragment, a missing final slash, a
  // further path segment or port 8443 sends it outside.
  const Case cases[] = {
      {"kelmapp://localhost/index.html", true, false},
      {"kelmapp://localhost/", true, false},
      {"data:text/html,hi", true, false},
      {"blob:kelmapp://localhost/1234", true, false},
      {"about:blank", true, false},
      // The app's host under another scheme is an outside page, never the shell.
      {"http://localhost/index.html", false, true},
      {"kelmapp://localhost:8080/index.html", false, false},
      {"https://www.youtube-nocookie.com/embed/abc", true, false},
      {"https://www.youtube-nocookie.com/watch?v=1", false, true},
      {"https://kelmhub.in/kelm-player/?v=1", true, false},
      {"https://kelmhub.in:443/kelm-player/", true, false},
      {"https://kelmhub.in/kelm-player/#t", false, true},
      {"https://kelmhub.in/kelm-player", false, true},
      {"https://kelmhub.in/kelm-player/x", false, true},
      {"https://kelmhub.in:8443/kelm-player/", false, true},
      {"https://www.kelmhub.in/kelm-player/", false, true},
      {"http://kelmhub.in/kelm-player/", false, true},
      {"https://example.org/", false, true},
      {"mailto:a@b.in", false, false},
      {"file:///etc/passwd", false, false},
      {"javascript:alert(1)", false, false},
  };
  for (const auto& c : cases) {
    // Fresh for each row, so a non-empty value means that this call used the opener.
    std::string opened;
    bool allowed = shell_navigation_filter(c.url, [&](const std::string& u) { opened = u; });
    EXPECT_EQ(allowed, c.allowed) << c.url;
    EXPECT_EQ(!opened.empty(), c.opened) << c.url;
  }
}

// The navigation filter above lets about:blank through, so the main frame needs this stricter
// test. The upper-case row shows that the scheme is compared without regard to case.
TEST(ShellMainFrameFilter, TheMainFrameNeverStaysOnABlankPage) {
  for (auto [url, kept] : std::vector<std::pair<const char*, bool>>{{"kelmapp://localhost/index.html", true},
                                                                    {"kelmapp://localhost/crashed.html", true},
                                                                    {"about:blank", false},
                                                                    {"about:srcdoc", false},
                                                                    {"ABOUT:blank", false}})
    EXPECT_EQ(shell_main_frame_filter(url), kept) << url;
}

}  // namespace
