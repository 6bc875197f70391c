/*
 * Builds the base content security policy once and, for a served page, splits a policy into
 * directives, adds hashes and nonces, and joins it again. The parsed form is a vector, so
 * directives keep their order and new ones go last. Names and sources are handled as plain words,
 * without validation.
 */
#include "platform/csp.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "platform/buildconfig.h"

namespace kelm::csp {

const std::string& stored_policy() {
  // The pages reach the core through the web view's script message handler, which has no origin of its own,
  // so no command-channel sources appear here.
  static const std::string policy = [] {
    std::string site(build::kPlatformSite), dev(build::kDevSite), video(build::kVideoEmbedOrigin);
    // Adjacent literals join before + applies, so each directive but the last must carry its own
    // semicolon; without it, parse would read the next name as a source.
    return "default-src 'self'; "
           "connect-src 'self' ws://127.0.0.1:7880 http://127.0.0.1:7880; "
           "img-src 'self' data: blob: " + site + " " + dev + "; "
           "style-src 'self' 'unsafe-inline'; "
           "font-src 'self'; "
           "worker-src 'self' blob:; "
           "media-src 'self' data: blob:; "
           "frame-src " + video + " " + site + "/kelm-player/ " + dev + "/kelm-player/; "
           "object-src 'none'; "
           "base-uri 'self'";
  }();
  return policy;
}

namespace {

using Directives = std::vector<std::pair<std::string, std::vector<std::string>>>;

Directives parse(std::string_view policy) {
  Directives out;
  std::string text(policy);
  std::stringstream all(text);
  std::string part;
  while (std::getline(all, part, ';')) {
    std::stringstream words(part);
    std::string name, src;
    // Skips empty parts, such as the one after a trailing semicolon.
    if (!(words >> name)) continue;
    std::vector<std::string> sources;
    while (words >> src) sources.push_back(src);
    out.emplace_back(name, std::move(sources));
  }
  return out;
}

void add(Directives& d, const std::string& name, const std::vector<std::string>& nonces,
         const std::vector<std::string>& hashes) {
  // Returning here keeps an absent script-src absent, so default-src goes on governing scripts. An
  // added directive replaces that fallback, which is why it needs 'self' of its own.
  if (nonces.empty() && hashes.empty()) return;
  auto it = std::find_if(d.begin(), d.end(), [&](auto& e) { return e.first == name; });
  if (it == d.end()) {
    d.emplace_back(name, std::vector<std::string>{});
    // emplace_back may move the storage, so the iterator is taken again.
    it = std::prev(d.end());
  }
  auto& src = it->second;
  if (std::find(src.begin(), src.end(), "'self'") == src.end()) src.insert(src.begin(), "'self'");
  for (const auto& n : nonces) src.push_back("'nonce-" + n + "'");
  for (const auto& h : hashes) src.push_back(h);
}

}  // namespace

std::string complete(std::string_view policy, const std::vector<std::string>& script_hashes,
                     const std::vector<std::string>& script_nonces, const std::vector<std::string>& style_nonces) {
  // With the stored policy, one hash H and no nonces, the result ends in "base-uri 'self';
  // script-src 'self' H" and style-src is unchanged.
  Directives d = parse(policy);
  add(d, "script-src", script_nonces, script_hashes);
  add(d, "style-src", style_nonces, {});
  std::string out;
  for (const auto& [name, sources] : d) {
    if (!out.empty()) out += "; ";
    out += name;
    for (const auto& s : sources) out += " " + s;
  }
  return out;
}

}  // namespace kelm::csp
