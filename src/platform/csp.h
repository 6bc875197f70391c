#pragma once
// The content security policy of the app's own pages, and its completion when a page is served.
#include <string>
#include <string_view>
#include <vector>

namespace kelm::csp {

// The stored policy: ten directives joined by "; ".
const std::string& stored_policy();

// Adds the page's script hashes (and nonces, when a page has any) to the policy: a directive that receives
// any gets 'self' first when it lacks it, then the nonces, then the hashes.
std::string complete(std::string_view policy, const std::vector<std::string>& script_hashes,
                     const std::vector<std::string>& script_nonces, const std::vector<std::string>& style_nonces);

}  // namespace kelm::csp
