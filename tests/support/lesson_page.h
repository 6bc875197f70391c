#pragma once
// A lesson page of the course-server double: a real <video> element playing a clip made at test time, the lesson
// hooks (kxLessonPlay, kxLessonSeek, kxLessonLoop, kxLessonUnmute, kxLessonPause, kxLessonMoment) over it, and a
// transcript list of class "kelm-passages".
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/course_server.h"

namespace kelm::testing {

// Makes a WebM clip (VP8 video, Opus sound) of `seconds` with GStreamer's command line; empty text when it worked,
// else what went wrong.
std::string make_webm_clip(const std::filesystem::path& file, int seconds);

struct TranscriptLine {
  std::string t;  // the data-t attribute as written
  std::string text;
};

// The lesson page: the clip at `clip_path` of the same host, the hooks, a hidden transcript list first (which the
// core must pass over) and then the shown one with `lines` in language `lang`. `extra` goes at the end of the body.
std::string lesson_page_html(const std::string& clip_path, const std::string& lang,
                             const std::vector<TranscriptLine>& lines, const std::string& title = "Lesson",
                             const std::string& extra = "");

// Serves the page at `page_path` and the clip's bytes at `clip_path` on `host`.
void serve_lesson(CourseServer& server, const std::string& host, const std::string& page_path,
                  const std::string& clip_path, std::string clip_bytes, std::string html);

}  // namespace kelm::testing
