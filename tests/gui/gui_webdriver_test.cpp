// The studio driven from outside through WebKitWebDriver, as any tester or tool can: the test build's binary is
// started by the driver, which is handed the studio window's shell view.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/json.h"

using kelm::Json;

// posix_spawnp is handed this environment, so the driver runs with the same variables as the test
// itself.
extern char** environ;

namespace KELM_FILE_LOCAL {

// Binding with the port left at zero makes the kernel pick an unused loopback port, and
// getsockname reads back which one. The socket is closed before returning so that the driver can
// bind that port itself.
int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// A status of 0 means the transfer itself failed, which lets the start-up loop treat a refused
// connection as "not up yet".
struct Reply {
  long status = 0;
  Json body;
};

Reply request(const std::string& method, const std::string& url, const std::string& body = "") {
  CURL* c = curl_easy_init();
  std::string out;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
  // Keeps these loopback requests away from any proxy named in the environment.
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  // libcurl does not copy this data, so body has to outlive curl_easy_perform. The option alone
  // would turn the request into a POST; CURLOPT_CUSTOMREQUEST keeps DELETE as the method sent.
  if (method != "GET") curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
  // The plus sign turns the lambda into a plain function pointer, which a variadic call needs.
  // Returning anything other than the byte count would make libcurl abort the transfer.
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* ud) {
    static_cast<std::string*>(ud)->append(p, s * n);
    return s * n;
  });
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &out);
  Reply r;
  if (curl_easy_perform(c) == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(c);
  // With exceptions switched off, an empty or non-JSON reply gives a discarded value instead of
  // throwing.
  r.body = Json::parse(out, nullptr, false);
  return r;
}

TEST(WebDriver, DrivesTheStudioShellPage) {
  int port = free_port();
  std::string port_arg = "--port=" + std::to_string(port);
  char* argv[] = {const_cast<char*>("WebKitWebDriver"), port_arg.data(), nullptr};
  pid_t driver = 0;
  ASSERT_EQ(posix_spawnp(&driver, "WebKitWebDriver", nullptr, nullptr, argv, environ), 0);
  std::string base = "http://127.0.0.1:" + std::to_string(port);
  bool up = false;
  // Up to 100 tries with 100 ms pauses give the driver about ten seconds to start listening when
  // connections are refused at once.
  for (int i = 0; i < 100 && !up; ++i) {
    up = request("GET", base + "/status").status == 200;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(up);

  Json caps = {{"capabilities",
                {{"alwaysMatch",
                  {{"webkitgtk:browserOptions", {{"binary", KELM_AUTOMATION_BINARY}, {"args", {"--automation"}}}}}}}}};
  Reply session = request("POST", base + "/session", caps.dump());
  ASSERT_EQ(session.status, 200) << session.body.dump();
  std::string id = session.body["value"]["sessionId"];
  std::string s = base + "/session/" + id;

  EXPECT_EQ(session.body["value"]["capabilities"]["browserName"], "kelm-studio");
  Reply title = request("GET", s + "/title");
  EXPECT_EQ(title.body["value"], "Kelm Studio");
  Reply found = request("POST", s + "/element", Json{{"using", "css selector"}, {"value", "#root"}}.dump());
  EXPECT_EQ(found.status, 200) << found.body.dump();
  // A page call through the invoke channel, run from the driver.
  Reply call = request("POST", s + "/execute/async", Json{{"script", R"JS(
      const done = arguments[0];
      document.addEventListener('kelm:reply', (e) => { const r = JSON.parse(e.detail); if (r.id === 'wd') done(r); });
      document.dispatchEvent(new CustomEvent('kelm:invoke', { detail: JSON.stringify({ id: 'wd', cmd: 'asleep_count', args: {} }) }));
    )JS"}, {"args", Json::array()}}.dump());
  // The outer value is WebDriver's wrapper around what the script passed to done; the ok and value
  // inside it belong to the studio's own reply.
  EXPECT_EQ(call.body["value"]["ok"], true) << call.body.dump();
  EXPECT_EQ(call.body["value"]["value"], 0);

  EXPECT_EQ(request("DELETE", s).status, 200);
  // The session is deleted first, then the driver is told to stop, and waitpid reaps it so that no
  // zombie stays behind.
  kill(driver, SIGTERM);
  waitpid(driver, nullptr, 0);
}

}  // namespace
