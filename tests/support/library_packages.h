#pragma once
// Library tool packages made in tests: tar archives written with libarchive, their listing entries and
// signatures, and the course-server double's Library routes.
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "library/tool_package.h"
#include "platform/json.h"
#include "support/course_server.h"

namespace kelm::testing {

// A tar archive of these members in order (a name ending in "/" is a folder).
std::string tar_of(const std::vector<std::pair<std::string, std::string>>& members);
// A package: manifest.json with the policy and permissions, and files/<path> for each file.
std::string package_of(const std::string& csp, const std::vector<std::string>& permissions,
                       const std::map<std::string, std::string>& files);

// The trusted comment that names the package file of a tool version.
std::string file_comment(const std::string& id, const std::string& version);
// A listing entry for `bytes`: its digest and base64 of the signature text.
PkgRef listing_entry(const std::string& version, const std::string& url, const std::string& bytes,
                     const std::string& signature_text);

// Signs with the key this test build trusts (made when the tests were configured).
std::string sign_with_trusted_key(const std::string& data, const std::string& comment);

// GET /v1/library answers {"items": [...]} from `items`; POST /v1/library/call answers through `call`.
struct LibraryRoutes {
  std::vector<Json> items;
  std::function<CourseServer::Answer(const Json& body)> call;
  std::map<std::string, std::string> files;  // package path -> bytes, served on the API host
  int listing_status = 200;
  Json listing_error;  // the body of a listing answer that is not 200 (null: the listing itself)
};
void serve_library(CourseServer& server, const std::string& api_host, std::shared_ptr<LibraryRoutes> routes);

}  // namespace kelm::testing
