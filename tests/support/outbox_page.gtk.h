#pragma once
// Driving the outbox of the real studio's shell page: commands through the page's invoke channel, items put for the
// signed-in person, and a blip of the page's connection after which its sender looks at the outbox again.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/box_studio.gtk.h"
#include "support/outbox_routes.h"
#include "support/studio.gtk.h"

namespace kelm::testing {

// Signs `user` in to the double's server and starts the shell page again, so it serves that person; answers false
// (having failed the calling test) when a step does not work.
bool signed_in_page(StudioRun& run, CourseServer& server, SignInService& service, const std::string& user);
// The real studio with the server list on, signed in as `user` against the double with its outbox routes, and its
// shell page started again so that it serves that person. `ready` says every step worked.
struct OutboxStudio {
  explicit OutboxStudio(const std::string& user);
  // The server stops answering before the studio and the services behind its routes go.
  ~OutboxStudio() { server.stop(); }
  OutboxStudio(const OutboxStudio&) = delete;
  OutboxStudio& operator=(const OutboxStudio&) = delete;
  CourseServer server;
  SignInService service{server};
  OutboxRoutes routes{server, service};
  bool servers_on;  // set before the studio starts, which reads it
  StudioRun run;
  bool ready = false;
};

// Runs script in the shell page: its value, or {error} when it did not run.
Json shell_js(StudioRun& run, const std::string& body);
// Waits until the script in the shell page answers true.
bool wait_shell_js(StudioRun& run, const std::string& body, std::chrono::milliseconds limit = std::chrono::seconds(20));
// Calls a command from the shell page; fails the calling test when the call does not succeed.
Json page_call(StudioRun& run, const std::string& cmd, const Json& args);
// An outbox item for `user`: a message to the class wall of design-101, due at once.
Json class_wall_item(const std::string& id, const std::string& text);
void put_in_outbox(StudioRun& run, const std::string& user, const Json& item);
// A moment caught on the Easel of a course room now, as the room's dock keeps it.
Json easel_moment(const std::string& id, const std::string& room, const std::string& title, const std::string& words);
// Every record of this moment below the person's caught folders, as paths relative to the caught root. The studio
// moves files while this looks, so it never throws and never touches a file after listing it.
std::vector<std::string> moment_files(const std::filesystem::path& caught, const std::string& id);
// The listed item with this id, or null.
Json outbox_listed(StudioRun& run, const std::string& user, const std::string& id);
// The browser's offline and online events, as when the network drops and comes back.
bool blip_online(StudioRun& run);

}  // namespace kelm::testing
