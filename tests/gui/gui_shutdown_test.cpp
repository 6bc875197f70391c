// The real program: closing the studio window writes its placement and ends the process with exit code 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/tempdir.h"

// Xlib's macros (None, Bool, Status) clash with C++ headers, so it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Runs the studio as a separate process with a temporary home, finds its window through the X
// server, asks it to close as a window manager would, and checks the exit code and the placement
// file. Test and program meet only through the environment, X, the process status and files, so
// progress is polled: each loop makes at most 200 rounds of 100 ms, about 20 s. The close must
// come after the window is on screen, or there may be no placement to write.
extern char** environ;

namespace KELM_FILE_LOCAL {

// Searches depth first from `w`, since a window manager may wrap the studio window in a frame of
// its own. A window with another title is still searched for children. 0 means not found.
Window find_window(Display* d, Window w, const char* title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    bool match = std::strcmp(name, title) == 0;
    XFree(name);
    if (match) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = find_window(d, children[i], title);
  if (children) XFree(children);
  return found;
}

// A polite request that the program answers through its own closing path, unlike killing its X
// connection. The flush matters because the event would otherwise sit in Xlib's buffer.
void send_close(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
}

TEST(Shutdown, ClosingTheStudioWindowWritesPlacementAndExitsZero) {
  TempDir home;
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    // The inherited values go first, since a second HOME or XDG entry could leave the old one in
    // force. The rest stays, DISPLAY included, so both processes use the same X server.
    if (v.starts_with("HOME=") || v.starts_with("XDG_")) continue;
    env_text.push_back(v);
  }
  env_text.push_back("HOME=" + home.path().string());
  env_text.push_back("XDG_CONFIG_HOME=" + (home.path() / "config").string());
  env_text.push_back("XDG_DATA_HOME=" + (home.path() / "data").string());
  env_text.push_back("XDG_CACHE_HOME=" + (home.path() / "cache").string());
  std::vector<char*> envp;
  // The pointers lead into the strings of env_text, so nothing may be added to it from here until
  // the spawn.
  for (auto& v : env_text) envp.push_back(v.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(KELM_STUDIO_BINARY), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, KELM_STUDIO_BINARY, nullptr, nullptr, argv, envp.data()), 0);

  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  Window w = 0;
  for (int i = 0; i < 200 && !w; ++i) {
    w = find_window(d, DefaultRootWindow(d), "Kelm Studio");
    if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(w, 0u) << "the studio window never appeared";
  // The window exists before it is shown; its placement is recorded once it is on screen.
  XWindowAttributes a{};
  for (int i = 0; i < 200 && !(XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::seconds(2));  // let the placement settle
  send_close(d, w);
  XCloseDisplay(d);

  int status = 0;
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // On the last round the child is killed and then reaped, so a hung studio does not outlive the
    // test.
    if (i == 199) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "the studio did not end after its window closed";
    }
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  auto state = home.path() / "config" / "org.kelmhub.studio" / "window-state.json";
  ASSERT_TRUE(std::filesystem::exists(state));
  std::ifstream in(state);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("\"setups\""), std::string::npos) << ss.str();
}

}  // namespace
