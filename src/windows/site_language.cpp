/*
 * Holds the course site's current language and carries a change of it into the open lessons pages.
 * set_site_language stores the value first, then asks site_language_reload_url about each
 * candidate view and loads the addresses it returns. The stored value sits in one guarded slot,
 * where an empty string means that no language has been set.
 */
#include "windows/site_language.h"

#include <algorithm>

#include "core/studio.h"
#include "platform/url.h"

namespace kelm {

namespace {
Guarded<std::string> site_language_slot;
}  // namespace

std::string site_language() { return site_language_slot.get(); }

void reset_site_language() {
  site_language_slot.set({});
}

// The first tool with the id "lessons" decides: when its home does not parse or has no host, the
// answer is empty and no later entry is tried.
std::string lessons_host(const Environment& env) {
  for (const auto& s : env.tools)
    if (s.id == "lessons") {
      auto home = url::parse(s.home);
      return home && home->host ? home->hostname() : std::string();
    }
  return {};
}

// For a page on the reference host, the query "kelmlang=en&x=1" with the language "hi" becomes
// "x=1&kelmlang=hi".
std::optional<std::string> site_language_reload_url(std::string_view address, std::string_view reference_host,
                                                    const std::string& language) {
  // Without a lessons host no page is a lessons page (an address without a host must not match an empty one).
  if (reference_host.empty()) return std::nullopt;
  auto u = url::parse(address);
  if (!u || !u->host || u->hostname() != reference_host || u->pathname().starts_with("/wp-admin"))
    return std::nullopt;
  url::FormPairs pairs = u->query ? url::form_urlencoded_parse(*u->query) : url::FormPairs{};
  // Removes repeated kelmlang pairs too, so that after the append below exactly one remains.
  std::erase_if(pairs, [](const auto& pair) { return pair.first == "kelmlang"; });
  pairs.emplace_back("kelmlang", language);
  u->query = url::form_urlencoded_serialize(pairs);
  return u->href();
}

void register_site_language_commands(Commands& c) {
  using namespace cmd;
  c.quick("set_site_language", reads(shared<Studio>("studio"), arg<std::string>("language")),
          [](Studio& studio, const std::string& language) -> Result<void> {
            if (!is_language_id(language)) return fail("unknown language");
            // Swapping under the slot's lock gives two simultaneous calls different previous
            // values, so neither misses the other's change.
            std::string previous = site_language_slot.with([&](std::string& v) { return std::exchange(v, language); });
            // The first language set after a start is stored without reloading anything, and so is
            // a repeated one.
            if (previous.empty() || previous == language) return {};
            Shell* sh = shell();
            if (!sh) return {};
            std::string reference = lessons_host(current_environment(studio));
            for (const auto& label : sh->view_labels()) {
              // Views with other labels, such as "shell", keep their page even if it would match
              // the lessons host.
              if (!label.starts_with("tool-") && !label.starts_with("pane-") && !label.starts_with("sealed-")) continue;
              auto address = sh->view_url(label);
              if (!address) continue;
              if (auto next = site_language_reload_url(*address, reference, language)) (void)sh->load(label, *next);
            }
            return {};
          });
}

}  // namespace kelm
