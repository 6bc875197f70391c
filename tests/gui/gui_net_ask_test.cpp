// The course assistant's answer reaches the real studio page through its channel: the figures for the first
// line's latency (double to page) and lines per second for a 10,000-line answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "support/assistant_route.h"
#include "support/box_studio.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;

namespace KELM_FILE_LOCAL {

// Asks the same question twice in one studio and takes the figures from the second ask. The route
// is scripted with two streams, one line and then 10,000 lines, and the first ask warms the path
// and checks that one line gives one message. Both asks run the same page script, which counts
// only events with its own channel number and resolves on the reply with its own id. The times are
// printed and not checked; a failed reply, a wrong count or a wrong last text fails the test.
TEST(GuiAsk, StreamedLinesReachThePageChannel) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  CourseServer server;
  SignInService service(server);
  AssistantRoute route(server, service);
  setenv("KELM_SERVERS", "on", 1);  // read when the studio starts
  StudioRun run;
  // Locals are destroyed in reverse order, so this guard, declared after the studio, goes before
  // the studio, route, service and server.
  StopServerFirst stop_first(server);
  ASSERT_TRUE(run.wait_loaded("shell"));
  auto box = kelm::testing::signed_in_box(run, server, service, "sam");
  ASSERT_FALSE(box.id.empty());

  std::string line = R"({"type":"delta","text":"a short piece of the answer, as the assistant writes it"})";
  std::string body;
  // Each line is 81 characters and a newline, so the body is 820,000 bytes.
  for (int i = 0; i < 10'000; ++i) body += line + "\n";
  route.script({AssistantRoute::stream(line + "\n", 4096), AssistantRoute::stream(body, 4096)});

  // The page counts what reaches its channel and when, from the moment it asks.
  const std::string ask = R"JS(
    const chan = 9000 + Math.floor(Math.random() * 1000);
    let n = 0, first = -1, lastText = '';
    const t0 = performance.now();
    const onChannel = (e) => { const d = JSON.parse(e.detail); if (d.id !== chan) return;
      if (n++ === 0) first = performance.now() - t0;
      lastText = typeof d.message === 'string' ? d.message : JSON.stringify(d.message); };
    document.addEventListener('kelm:channel', onChannel);
    const reply = await new Promise((resolve) => {
      const id = 'ask-' + Math.random();
      const done = (e) => { const r = JSON.parse(e.detail); if (r.id !== id) return;
        document.removeEventListener('kelm:reply', done); resolve(r); };
      document.addEventListener('kelm:reply', done);
      document.dispatchEvent(new CustomEvent('kelm:invoke', { detail: JSON.stringify({ id, cmd: 'ask',
        args: { slug: 'design-101', question: { assistant: 'tutor' }, onEvent: '__CHANNEL__:' + chan } }) }));
    });
    const total = performance.now() - t0;
    await new Promise((r) => setTimeout(r, 200));
    document.removeEventListener('kelm:channel', onChannel);
    return { reply, n, first, total, lastText };)JS";
  auto warm = run.run_js("shell", ask, std::chrono::seconds(60));
  ASSERT_TRUE(warm) << warm.error();
  ASSERT_EQ((*warm)["reply"]["ok"], true) << warm->dump();
  // The script waits 200 ms after the reply before it returns, so a late or doubled message is
  // counted too.
  EXPECT_EQ((*warm)["n"], 1);
  auto r = run.run_js("shell", ask, std::chrono::seconds(60));
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ((*r)["reply"]["ok"], true) << r->dump();
  EXPECT_EQ((*r)["n"], 10'000);
  EXPECT_NE((*r)["lastText"].get<std::string>().find("delta"), std::string::npos);
  // The total ends at the reply, before the 200 ms wait: 500 ms would print as 20,000 lines/s.
  double total = (*r)["total"].get<double>();
  std::cout << "through the studio: first line after " << (*r)["first"].get<double>() << " ms; 10000 lines in " << total
            << " ms (" << 10'000 / (total / 1000) << " lines/s)\n";
}

}  // namespace
