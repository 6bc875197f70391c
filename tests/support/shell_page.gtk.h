#pragma once
// The shell page of the one studio a GUI test drives from start to end: script in the page, waiting for a condition or
// a text, the page's text for failure messages, and screenshots. A test holds its studio in `driven()` (declare
// `StudioRun*& run = kelm::testing::shell::driven();`), and the functions below act on it.
#include <chrono>
#include <string>

#include "support/course_server.h"
#include "support/signin_service.h"
#include "support/studio.gtk.h"

namespace kelm::testing::shell {

// The studio the functions below act on; null until the test starts one.
StudioRun*& driven();
// Runs script in the shell page: its value, or {error} when it did not run.
Json js(const std::string& body);
// Waits until the script in the shell page answers true.
bool wait_for(const std::string& test_js, std::chrono::milliseconds limit = std::chrono::seconds(30));
// Waits until the first element that `selector` finds holds `text`.
bool wait_text(const std::string& selector, const std::string& text,
               std::chrono::milliseconds limit = std::chrono::seconds(30));
// The content area's text, or the whole page's while there is no content area (for failure messages).
std::string page_text();
// The text of the first element that `selector` finds, or empty.
std::string text_of(const std::string& selector);
// Presses, with the real pointer, the first element under `scope` whose text is `text`; false when there is none.
bool press_in(const std::string& scope, const std::string& text);
// Chooses the studio's mode as a person does: You in the sidebar, then the card of the mode whose title begins with
// `label` ("Learning", "Teaching"); true once the sidebar shows the place `place` of that mode.
bool choose_mode(const std::string& label, const std::string& place);
// Saves build/screens/<name>.png once the page has settled; fails the calling test when it cannot.
void screenshot(const std::string& name);

// Starts the shell page again, as the page learns of a sign-in kept in the keyring only when it starts, and waits
// for its sidebar's places. False (with the calling test failed) when a step does not work.
bool restart_page();
// Starts the driven studio at 1360 x 860 against the double (the server list on), signed in as `user`, with its page
// started again for that person. Answers the environment's id: empty, with the calling test failed, when a step does
// not work.
std::string start_signed_in_studio(CourseServer& server, SignInService& service, const std::string& user);

}  // namespace kelm::testing::shell
