/*
 * Makes what a lesson test plays: a short clip made by GStreamer, an HTML page whose one video
 * element points at it, and the two answers that put both on a host of the course-server double.
 * The clip is written to a file, so the caller reads its bytes back before handing them to
 * serve_lesson. The clip path given to lesson_page_html and to serve_lesson must be the same, or
 * the player asks for something the double was not given.
 */
#include "support/lesson_page.h"

#include <cstdlib>

namespace kelm::testing {

namespace {

// Handles text between tags and values in double quotes. A single quote passes through unchanged,
// so the result does not suit a single-quoted attribute.
std::string escape_html(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The page side of the lesson contract, over the page's one video element.
constexpr const char* kHooks = R"JS(
(function () {
  var v = document.getElementById('player'), loop = null;
  v.addEventListener('timeupdate', function () {
    if (loop && (v.currentTime >= loop[1] || v.currentTime < loop[0])) v.currentTime = loop[0];
  });
  window.kxLessonPlay = function (muted) { v.muted = muted === true; v.play().catch(function () {}); return true; };
  window.kxLessonSeek = function (t) { v.currentTime = t; return true; };
  window.kxLessonLoop = function (a, b) {
    loop = a === null ? null : [a, b];
    if (loop) v.currentTime = a;
    return true;
  };
  window.kxLessonUnmute = function () { v.muted = false; return true; };
  window.kxLessonPause = function () { v.pause(); };
  window.kxLessonMoment = function () {
    return { t: Math.floor(v.currentTime), playing: !v.paused, muted: v.muted, d: v.duration };
  };
})();
)JS";

}  // namespace

// Sound and picture must last equally long: for 3 seconds, 6 frames at 2 a second, and 30 buffers
// of 4800 samples at 48000 Hz, a tenth of a second each.
std::string make_webm_clip(const std::filesystem::path& file, int seconds) {
  // Two frames and ten sound buffers a second keep the clip small and quick to make.
  std::string cmd = "gst-launch-1.0 -q videotestsrc num-buffers=" + std::to_string(seconds * 2) +
                    " pattern=ball ! video/x-raw,width=160,height=90,framerate=2/1 ! vp8enc deadline=1 ! webmmux "
                    "name=m ! filesink location='" +
                    file.string() + "' audiotestsrc num-buffers=" + std::to_string(seconds * 10) +
                    " samplesperbuffer=4800 ! audio/x-raw,rate=48000 ! audioconvert ! opusenc ! m. >/dev/null 2>&1";
  // The command's output is thrown away, so the exit status is the one sign of failure and goes
  // into the message.
  int rc = std::system(cmd.c_str());
  if (rc != 0) return "gst-launch-1.0 failed (" + std::to_string(rc) + "); install gstreamer1.0-tools";
  return {};
}

std::string lesson_page_html(const std::string& clip_path, const std::string& lang,
                             const std::vector<TranscriptLine>& lines, const std::string& title,
                             const std::string& extra) {
  std::string items;
  for (const auto& l : lines)
    items += "<li data-t=\"" + escape_html(l.t) + "\"><p>" + escape_html(l.text) + "</p></li>";
  // The script stands last because the hooks look up the player as soon as they run. `extra` goes
  // in unescaped so that it can be markup; a script in it runs before the hooks exist.
  return "<!doctype html><html><head><meta charset=utf-8><title>" + escape_html(title) +
         "</title></head><body style='margin:0'>"
         "<video id=player src='" +
         clip_path +
         "' preload=auto width=320 height=180></video>"
         "<ol class=kelm-passages data-lang=xx hidden><li data-t=1><p>hidden list</p></li></ol>"
         "<ol class=kelm-passages data-lang=\"" +
         escape_html(lang) + "\">" + items + "</ol>" + extra + "<script>" + kHooks + "</script></body></html>";
}

void serve_lesson(CourseServer& server, const std::string& host, const std::string& page_path,
                  const std::string& clip_path, std::string clip_bytes, std::string html) {
  CourseServer::Answer page;
  page.body = std::move(html);
  page.content_type = "text/html";
  server.answer(host, page_path, page);
  CourseServer::Answer clip;
  clip.body = std::move(clip_bytes);
  clip.content_type = "video/webm";
  server.answer(host, clip_path, clip);
}

}  // namespace kelm::testing
