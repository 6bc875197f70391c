#pragma once
// A request of a private URI scheme as the core sees it (the requesting view's label, the method, the path and
// the body) and the one answer it gets, possibly later and from another thread.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelm {

struct SchemeRequest {
  std::string label;  // of the requesting web view; empty when the view is not one of ours
  std::string method;
  std::string path;  // without the query
  std::string body;
};

struct SchemeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order they are sent
  std::string body;
};

// Passes exactly one response on; may be called from any thread.
using SchemeResponder = std::function<void(SchemeResponse)>;

}  // namespace kelm
