/*
 * Plays the test hosts over TLS from a thread of its own, answering with what a test has scripted.
 * handle keys a request by its Host without the port and its path, records it, then tries an exact
 * scripted answer, then the route handlers, and otherwise sends 404. The chosen Answer decides how
 * the body leaves: whole, in fixed-size chunks, or piece by piece with pauses. The test's thread
 * and the server's threads share the maps and routes in Impl, so both sides reach them under the
 * mutex m.
 */
#include "support/course_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "support/answers.h"

namespace {


// Cuts the port and lowers the case, so "Lessons.Test:443" becomes "lessons.test". A host with a
// closing bracket, such as "[::1]:443", keeps its text whole, because its last colon may belong to
// the address.
std::string bare_host(std::string host) {
  if (auto colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos)
    host.resize(colon);
  return answers::lower(host);
}

}  // namespace

struct CourseServer::Impl {
  httplib::SSLServer server;
  std::thread thread;
  mutable std::mutex m;
  std::map<std::pair<std::string, std::string>, Answer> answers;
  std::map<std::pair<std::string, std::string>, int> hits;
  std::map<std::pair<std::string, std::string>, std::vector<std::pair<std::string, std::string>>> headers;
  std::vector<std::tuple<std::string, std::string, std::function<std::optional<Answer>(const Seen&)>>> routes;

  Impl(const char* cert, const char* key) : server(cert, key) {}

  void handle(const httplib::Request& req, httplib::Response& res) {
    auto key = std::make_pair(bare_host(req.get_header_value("Host")), req.path);
    Answer a;
    bool found = false;
    {
      std::lock_guard l(m);
      // Counted before any answer is looked up, so a request that ends in 404 still shows in hits
      // and last_headers.
      ++hits[key];
      auto& h = headers[key];
      h.clear();
      for (const auto& [k, v] : req.headers) h.emplace_back(answers::lower(k), v);
      if (auto it = answers.find(key); it != answers.end()) {
        a = it->second;
        found = true;
      }
    }
    if (!found) {
      std::function<std::optional<Answer>(const Seen&)> h;
      {
        std::lock_guard l(m);
        // There is no break, so the last matching route wins, not the longest prefix: with "/a/b"
        // added first and "/a" second, "/a/b/c" goes to "/a". The handler is copied out and called
        // after the lock is released, so it may take its own locks or call back into this server's
        // methods.
        for (const auto& [host, prefix, fn] : routes)
          if (host == key.first && req.path.rfind(prefix, 0) == 0) h = fn;
      }
      if (h) {
        Seen seen;
        seen.method = req.method;
        seen.path = req.path;
        for (const auto& [k, v] : req.params) seen.query.emplace(k, v);
        seen.body = req.body;
        for (const auto& [k, v] : req.headers) seen.headers.emplace_back(answers::lower(k), v);
        if (auto made = h(seen)) {
          a = std::move(*made);
          found = true;
        }
      }
    }
    if (!found) {
      res.status = 404;
      res.set_content("not here", "text/plain");
      return;
    }
    if (a.delay.count() > 0) std::this_thread::sleep_for(a.delay);
    res.status = a.status;
    for (const auto& [k, v] : a.headers) res.set_header(k.c_str(), v);
    if (!a.pieces.empty()) {
      // The provider runs after handle has returned and its local Answer is gone, so the pieces
      // and the position live on the heap, shared with the lambda. The pause comes before each
      // piece but the first: three pieces with a gap of 50 ms leave at about 0, 50 and 100 ms.
      auto pieces = std::make_shared<std::vector<std::string>>(std::move(a.pieces));
      auto next = std::make_shared<std::size_t>(0);
      res.set_chunked_content_provider(
          a.content_type, [pieces, next, gap = a.gap, cut = a.cut](std::size_t, httplib::DataSink& sink) {
            if (*next >= pieces->size()) {
              if (cut) return false;
              sink.done();
              return true;
            }
            if (*next > 0 && gap.count() > 0) std::this_thread::sleep_for(gap);
            const std::string& piece = (*pieces)[(*next)++];
            return sink.write(piece.data(), piece.size());
          });
    } else if (a.chunked) {
      // The offset is the number of body bytes already sent: a body of 10000 bytes goes out as
      // 4096, 4096 and 1808, and the next call ends it. An empty body ends on the first call.
      auto body = std::make_shared<std::string>(a.body);
      res.set_chunked_content_provider(a.content_type, [body](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= body->size()) {
          sink.done();
          return true;
        }
        std::size_t n = std::min<std::size_t>(4096, body->size() - offset);
        return sink.write(body->data() + offset, n);
      });
    } else {
      res.set_content(a.body, a.content_type.c_str());
    }
  }
};

bool CourseServer::available() {
  return std::getenv("KELM_TEST_SERVER_CERT") != nullptr && std::getenv("KELM_TEST_SERVER_KEY") != nullptr;
}

CourseServer::CourseServer() {
  if (!available()) throw std::runtime_error("run inside tests/netns-run.sh");
  impl_ = std::make_unique<Impl>(std::getenv("KELM_TEST_SERVER_CERT"), std::getenv("KELM_TEST_SERVER_KEY"));
  if (!impl_->server.is_valid()) throw std::runtime_error("the test server certificate could not be loaded");
  // Without it, the header and body writes meet delayed ACKs and every answer waits 40 ms.
  impl_->server.set_tcp_nodelay(true);
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); };
  impl_->server.Get(".*", handler);
  impl_->server.Post(".*", handler);
  impl_->server.Put(".*", handler);
  impl_->server.Delete(".*", handler);
  // Binding before the thread starts lets a taken port throw from here while there is no running
  // thread to join.
  if (!impl_->server.bind_to_port("127.0.0.1", 443)) throw std::runtime_error("port 443 is taken");
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

CourseServer::~CourseServer() { stop(); }

// May be called more than once: after the first join the thread is no longer joinable, so the
// destructor can follow an explicit stop.
void CourseServer::stop() {
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

// Replaces an earlier answer for the same host and path. Give the host without a port, since the
// lookup key has had its port removed.
void CourseServer::answer(const std::string& host, const std::string& path, Answer a) {
  std::lock_guard l(impl_->m);
  impl_->answers[{answers::lower(host), path}] = std::move(a);
}

std::optional<std::string> CourseServer::Seen::header(const std::string& lower_name) const {
  for (const auto& [k, v] : headers)
    if (k == lower_name) return v;
  return std::nullopt;
}

void CourseServer::route(const std::string& host, const std::string& prefix,
                         std::function<std::optional<Answer>(const Seen&)> h) {
  std::lock_guard l(impl_->m);
  impl_->routes.emplace_back(answers::lower(host), prefix, std::move(h));
}

void CourseServer::clear() {
  std::lock_guard l(impl_->m);
  impl_->answers.clear();
  impl_->hits.clear();
  impl_->headers.clear();
}

int CourseServer::hits(const std::string& host, const std::string& path) const {
  std::lock_guard l(impl_->m);
  auto it = impl_->hits.find({answers::lower(host), path});
  return it == impl_->hits.end() ? 0 : it->second;
}

std::vector<std::pair<std::string, std::string>> CourseServer::last_headers(const std::string& host,
                                                                            const std::string& path) const {
  std::lock_guard l(impl_->m);
  auto it = impl_->headers.find({answers::lower(host), path});
  return it == impl_->headers.end() ? std::vector<std::pair<std::string, std::string>>{} : it->second;
}
