#pragma once
// The language of the course site's pages: the value the front end sets, the kelmlang pair that carries it in a
// lessons page's address, and the reload of open lessons pages when it changes.
#include <optional>
#include <string>
#include <string_view>

#include "core/commands.h"
#include "servers/server_list.h"

namespace kelm {

// The site language the front end set last; empty before it sets one.
std::string site_language();
// Back to no site language, as at start (tests begin each case from it).
void reset_site_language();

// The host of the environment's "lessons" service home; empty when it has none.
std::string lessons_host(const Environment& env);

// The address a course-site view reloads at when the site language changes, or nothing when the view stays:
// pages of `reference_host` outside /wp-admin get kelmlang=<language> as their last query pair.
std::optional<std::string> site_language_reload_url(std::string_view address, std::string_view reference_host,
                                                    const std::string& language);

// set_site_language.
void register_site_language_commands(Commands& c);

}  // namespace kelm
