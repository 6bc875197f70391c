#include "windows/sealed_views.h"

#include <algorithm>
#include <string>

#include "core/studio.h"
#include "servers/server_list.h"

namespace kelm {

namespace {

constexpr const char* kNavScripts[][2] = {
    {"back", "if (history.length > 1) history.back()"},
    {"forward", "history.forward()"},
    {"reload", "location.reload()"},
};

const char* nav_script(std::string_view action) {
  for (auto& [name, script] : kNavScripts)
    if (action == name) return script;
  return nullptr;
}

bool has_view(Shell& sh, const std::string& label) {
  auto labels = sh.view_labels();
  return std::find(labels.begin(), labels.end(), label) != labels.end();
}

}  // namespace

bool is_sealed_id(std::string_view id) {
  if (id.empty() || id.size() > 40 || id.front() == '-' || id.back() == '-') return false;
  if (id.find("--") != std::string_view::npos) return false;
  return std::all_of(id.begin(), id.end(),
                     [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-'; });
}

void register_sealed_commands(Commands& c) {
  using namespace cmd;
  using S = std::string;
  c.quick("sealed_nav", reads(shared<Studio>("studio"), arg<S>("id"), arg<S>("action")),
          [](Studio& studio, const S& id, const S& action) -> Result<void> {
            if (!is_sealed_id(id)) return fail("not a system");
            Shell* sh = shell();
            std::string label = "sealed-" + current_environment(studio).id + "-" + id;
            if (!sh || !has_view(*sh, label)) return fail("not open");
            const char* script = nav_script(action);
            if (!script) return fail("unknown action");
            return sh->eval(label, script);
          });
}

}  // namespace kelm
