/*
 * Gathers the studio's state into one JSON object whose keys keep the order in which they are set.
 * Only the settings come from a single snapshot; the active view and the servers are read
 * separately.
 */
#include "servers/studio_state.h"

#include "platform/buildconfig.h"
#include "servers/server_list.h"

namespace kelm {

OrderedJson studio_state(Studio& studio) {
  // One look at the settings, so the answer never mixes two states of them.
  Settings settings = studio.settings.get();
  OrderedJson environments = environments_json();
  std::string environment = current_environment_id(settings);
  std::optional<std::string> active = studio.active.get();
  OrderedJson out;
  out["environments"] = std::move(environments);
  out["environment"] = environment;
  out["active"] = or_null(active);
  out["version"] = std::string(build::kVersion);
  out["language"] = or_null(settings.language);
  out["sketchbook"] = settings.sketchbook_on();
  out["shared"] = settings.shared_on();
  // Takes the server list's lock, so callers must not hold it. The list is also empty while the
  // switch is off, which serversOn tells apart from having no servers.
  out["servers"] = servers_field();
  out["serversOn"] = read_servers_switch();
  return out;
}

void register_studio_state_commands(Commands& c) {
  using namespace cmd;
  c.quick("studio_state", reads(shared<Studio>("studio")),
          [](Studio& studio) -> Result<OrderedJson> { return studio_state(studio); });
}

}  // namespace kelm
