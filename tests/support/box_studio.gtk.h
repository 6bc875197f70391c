#pragma once
// The real studio switched to the double's course server, with a sign-in already in the real keyring.
#include <string>

#include "support/course_server.h"
#include "support/signin_service.h"
#include "support/studio.gtk.h"

namespace kelm::testing {

struct SignedInBox {
  std::string id;       // the environment's id
  std::string refresh;  // the refresh token kept in the keyring
};
// The two halves of box_environment, for a studio in another process than the double: the double serves the signed
// descriptor of kelmtest.ac.in; the studio adds lessons.kelmtest.ac.in as a server and switches to it (answers the
// environment's id, empty with the calling test failed when a step does not work).
void serve_box_descriptor(CourseServer& server);
std::string switch_to_box(StudioRun& run);
// Keeps a refresh token for the environment in the real keyring.
bool keep_refresh(const std::string& environment, const std::string& refresh);

// Adds lessons.kelmtest.ac.in as a server and switches the studio to it; answers the environment's id (empty, with the
// calling test failed, when a step does not work). The studio must have started with KELM_SERVERS=on.
std::string box_environment(StudioRun& run, CourseServer& server);

// Adds lessons.kelmtest.ac.in as a server, switches the studio to it and keeps a refresh token for `user`.
// The studio must have started with KELM_SERVERS=on. Fails the calling test (and answers an empty id) when a step does
// not work.
SignedInBox signed_in_box(StudioRun& run, CourseServer& server, SignInService& service, const std::string& user);

}  // namespace kelm::testing
