#pragma once
// Switching the studio to another environment and removing an added server: the views of the old environment
// close, the sign-in of a removed server is revoked, and the choice is kept in settings.json.
#include <expected>
#include <string>

#include "core/commands.h"
#include "core/studio.h"
#include "platform/runtime.h"

namespace kelm {

struct Auth;

rt::Awaitable<std::expected<void, std::string>> set_environment(Studio& studio, std::string id);
rt::Awaitable<std::expected<void, std::string>> remove_server(Studio& studio, Auth& auth, std::string id);
// The launch-time pass: every added server checked once, one after the other; "servers-changed" once when any
// check answered updated or blocked. Started by the setup step only while the switch is on.
rt::Awaitable<void> servers_check_task();
void spawn_servers_check();

// set_environment, server_remove.
void register_environment_switching_commands(Commands& c);

}  // namespace kelm
