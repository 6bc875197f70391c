/*
 * Plays the server side of course preparation from state that the test sets beforehand and reads
 * back afterwards. The entry handler takes the one mutex, strips the API prefix and passes paths
 * under this course's slug to a second handler, answering the start list, course creation and
 * import itself. The helpers below it rely on that lock and take none. A run moves only when its
 * route is read: a POST with `start` creates it and resets the read counter, and each later GET
 * advances it one step through the script. Reading the preparation record shows the run without
 * advancing it.
 */
#include "support/course_prep_routes.h"

#include <sstream>
#include <vector>

#include "platform/crypto.h"
#include "support/answers.h"
#include "support/signin_service.h"

using answers::reply;
using nlohmann::json;

namespace {
constexpr const char* kCoursePrepApi = "/kelm-api/v1/";

// The parts of a request path, without its query.
std::vector<std::string> path_parts(const std::string& text) {
  // Without a query `find` gives `npos`, and `substr` then keeps the whole text.
  return answers::split(text.substr(0, text.find('?')));
}

json body_of(const CourseServer::Seen& s) {
  // A body that doesn't parse becomes an empty object, so callers can use `value` and `contains`
  // on it without an exception. Valid JSON of another kind, such as an array, passes through
  // unchanged.
  json b = json::parse(s.body, nullptr, false);
  return b.is_discarded() ? json::object() : b;
}

// Builds the same slugs as `set_lessons`, so a run's finished lessons can be matched to the list:
// 2 gives lesson-1 and lesson-2. Zero or a negative count gives an empty array.
json done_list(int n) {
  json out = json::array();
  for (int i = 0; i < n; ++i) out.push_back("lesson-" + std::to_string(i + 1));
  return out;
}
}  // namespace

CoursePrepRoutes::CoursePrepRoutes(CourseServer& server, std::string slug) : slug_(std::move(slug)) {
  // Captures this object by pointer, so it must stay alive while the server can still call the
  // routes.
  auto serve = [this](const CourseServer::Seen& s) { return this->serve(s); };
  const std::string prefixes[] = {"courses/" + slug_ + "/", "courses/new", "courses/import-moodle", "seeds",
                                  "forkable"};
  for (const auto& prefix : prefixes) server.route(SignInService::kApiHost, kCoursePrepApi + prefix, serve);
}

// `per_section` must not be 0, as it is a divisor. The details vary by index in fixed cycles,
// which makes a list repeatable: with three per section, lesson 4 (i = 3) falls in Week 2 (3 / 3 +
// 1), has a video, no text or Hindi passages, shown key ideas, one quiz and 1320 words.
void CoursePrepRoutes::set_lessons(int n, int per_section) {
  std::lock_guard l(m_);
  lessons_ = json::array();
  for (int i = 0; i < n; ++i) {
    const std::string slug = "lesson-" + std::to_string(i + 1);
    lessons_.push_back({{"slug", slug},
                        {"title", "Lesson " + std::to_string(i + 1)},
                        {"url", std::string("https://") + SignInService::kApiHost + "/lesson/" + slug + "/"},
                        {"section", "Week " + std::to_string(i / per_section + 1)},
                        {"video", i % 4 == 0 ? "soon" : "video"},
                        {"text", {{"passages", i % 3 == 0 ? 0 : 12}, {"ai", false}, {"checked", true}}},
                        {"hindi", {{"passages", i % 2 == 0 ? 8 : 0}, {"ai", true}, {"aiChecked", i % 4 == 0}}},
                        {"keyIdeas", i % 5 == 0 ? "draft" : "shown"},
                        {"proposals", json::array()},
                        {"materials", {{"quiz", i % 2}}},
                        {"words", 1200 + 40 * i}});
  }
}

void CoursePrepRoutes::set_project(bool on) {
  std::lock_guard l(m_);
  project_ = on;
}

// The count shows in the preparation record and is also the size of a planned run that names no
// limit.
void CoursePrepRoutes::set_waiting(int key_ideas) {
  std::lock_guard l(m_);
  waiting_ = key_ideas;
}

// The script is read at every poll, not copied into the run, so set it before the run starts.
void CoursePrepRoutes::script_run(RunScript s) {
  std::lock_guard l(m_);
  script_ = std::move(s);
}

int CoursePrepRoutes::run_reads() const {
  std::lock_guard l(m_);
  return run_reads_;
}

int CoursePrepRoutes::prepare_reads() const {
  std::lock_guard l(m_);
  return prepare_reads_;
}

json CoursePrepRoutes::run_posts() const {
  std::lock_guard l(m_);
  return run_posts_;
}

void CoursePrepRoutes::set_proposals(json proposals, bool critic) {
  std::lock_guard l(m_);
  proposals_ = std::move(proposals);
  critic_ = critic;
}

json CoursePrepRoutes::actions() const {
  std::lock_guard l(m_);
  return actions_;
}

void CoursePrepRoutes::set_design(json record) {
  std::lock_guard l(m_);
  design_ = std::move(record);
}

void CoursePrepRoutes::set_review(json record) {
  std::lock_guard l(m_);
  review_ = std::move(record);
}

void CoursePrepRoutes::set_seed(json record) {
  std::lock_guard l(m_);
  seed_ = std::move(record);
}

json CoursePrepRoutes::posts(const std::string& route) const {
  std::lock_guard l(m_);
  // The key is the route as stored when posting, for example `design` or `seed/publish`; one never
  // posted to gives an empty array.
  return posted_.value(route, json::array());
}

void CoursePrepRoutes::set_seeds(json answer) {
  std::lock_guard l(m_);
  seeds_ = std::move(answer);
}

void CoursePrepRoutes::set_week_details(const std::string& id, json weeks) {
  std::lock_guard l(m_);
  details_[id] = std::move(weeks);
}

json CoursePrepRoutes::new_course_body() const {
  std::lock_guard l(m_);
  return made_;
}

void CoursePrepRoutes::script_import(int status, json body) {
  std::lock_guard l(m_);
  import_status_ = status;
  import_answer_ = std::move(body);
}

json CoursePrepRoutes::import_bodies() const {
  std::lock_guard l(m_);
  return imports_;
}

// The run in play as its script says at this read: queued first, then one lesson more each read, then its end.
json CoursePrepRoutes::run_now() {
  // Only a running run moves on; a missing, stopped or finished one is returned as it stands and
  // the read isn't counted.
  if (run_.is_null() || run_["state"] != "running") return run_;
  const int read = polls_++;
  const int total = script_.running;
  if (read < script_.queued) {
    run_["now"] = "Waiting for the course's turn";
    return run_;
  }
  // The number of the lesson being drafted, so one fewer is finished. With one queued and three
  // running polls, read 0 waits, read 1 drafts Lesson 1 with nothing done, read 3 drafts Lesson 3
  // with two done and 3600 used, and read 4 ends the run.
  const int done = read - script_.queued + 1;
  if (done <= total) {
    run_["done"] = done_list(done - 1);
    run_["now"] = "Drafting key ideas for Lesson " + std::to_string(done);
    run_["used"] = 1200 * done;
    return run_;
  }
  run_["state"] = script_.end;
  run_["now"] = "";
  // A failed run loses its last lesson: of three, two are done and Lesson 3 is listed as failed.
  // Any other end state counts all lessons as done and adds a record address ending in the run's
  // id.
  if (script_.end == "failed") {
    run_["done"] = done_list(total - 1);
    run_["failed"] =
        json::array({{{"title", "Lesson " + std::to_string(total)}, {"why", "the lecture text is empty"}}});
  } else {
    run_["done"] = done_list(total);
    run_["record"] = std::string("https://git.kelmtest.ac.in/courses/") + slug_ + "/runs/" + run_["id"].dump();
  }
  return run_;
}

json CoursePrepRoutes::prepare() const {
  json rec = {
      {"lessons", lessons_},
      {"project", project_},
      {"jobs",
       {{"materials", json::object()},
        {"key-ideas", {{"lessons", waiting_}, {"open", proposals_.size()}}},
        {"web", true}}},
      {"ask", {{"on", true}, {"assistants", 1}}},
      {"lecturer", "Tara"},
      {"licences", json::array({{{"id", "own"}, {"label", "My own work"}}, {{"id", "cc-by"}, {"label", "CC BY 4.0"}}})},
      {"sources", json::array()},
      {"shape", {{"hours", 84}, {"kind", "sem"}, {"label", "Semester, 6 credits"}}}};
  // The key is left out, not null, until a run has been started.
  if (!run_.is_null()) rec["run"] = run_;
  return rec;
}

std::optional<CourseServer::Answer> CoursePrepRoutes::course(const CourseServer::Seen& s, const std::string& rest) {
  const auto parts = path_parts(rest);
  if (parts.empty()) return std::nullopt;
  const bool post = s.method == "POST";
  if (parts[0] == "prepare" && !post) {
    ++prepare_reads_;
    return reply(200, prepare());
  }
  if (parts[0] == "runs" && parts.size() == 1 && !post) {
    ++run_reads_;
    return reply(200, {{"run", run_now()}}, script_.slow);
  }
  if (parts[0] == "runs" && parts.size() == 1 && post) {
    json b = body_of(s);
    run_posts_.push_back(b);
    // Without `start` the post only asks for a plan and leaves the current run alone, though its
    // body is recorded. With 4 waiting and no limit the plan has 4 lessons, 20800 tokens and a
    // `room`; a limit of 2 gives 10400 tokens and no `room`.
    if (!b.value("start", false)) {
      const int lessons = b.contains("limit") ? b["limit"].get<int>() : waiting_;
      json plan = {{"lessons", lessons},
                   {"tokens", 5200 * lessons},
                   {"cap", 40},
                   {"model", "campus-large"},
                   {"critic", "campus-critic"}};
      if (!b.contains("limit")) plan["room"] = 20;
      return reply(200, {{"plan", plan}}, script_.slow);
    }
    // A start replaces whatever run there was, and the counter must go back to 0 or the new script
    // would begin partway through. This answer isn't a counted read, so the queued polls still
    // follow it. A job of "materials", or none, is reported as "key-ideas".
    polls_ = 0;
    run_ = {{"id", next_run_++},
            {"job", b.value("job", "materials") == "materials" ? "key-ideas" : b.value("job", "")},
            {"state", "running"},
            {"done", json::array()},
            {"skipped", json::array()},
            {"failed", json::array()},
            {"total", script_.running},
            {"now", "Waiting for the course's turn"},
            {"used", 0},
            {"cap", b.value("cap", 0)}};
    return reply(200, {{"run", run_}}, script_.slow);
  }
  if (parts[0] == "runs" && parts.size() == 2 && parts[1] == "stop" && post) {
    // A run that has already ended keeps its end state. This answer doesn't carry the script's
    // delay.
    if (!run_.is_null() && run_["state"] == "running") run_["state"] = "stopped";
    return reply(200, {{"run", run_}});
  }
  if (parts[0] == "proposals" && parts.size() == 1 && !post)
    return reply(200, {{"proposals", proposals_}, {"critic", critic_}});
  if (parts[0] == "proposals" && parts.size() == 3 && post) {
    const int number = std::stoi(parts[1]);
    actions_.push_back({{"number", number}, {"action", parts[2]}, {"body", body_of(s)}});
    json left = json::array();
    // Whatever the action, the proposal leaves the list, which also lowers the `open` count in the
    // preparation record. The action is recorded even when no proposal has that number.
    for (const auto& p : proposals_)
      if (p.value("number", 0) != number) left.push_back(p);
    proposals_ = left;
    return reply(200, {{"ok", true}});
  }
  if (parts[0] == "project" && post) {
    project_ = true;
    return reply(200, {{"changed", 3}});
  }
  if (parts[0] == "lineage")
    return reply(200, {{"project", std::string("https://git.kelmtest.ac.in/courses/") + slug_},
                       {"adapted", 2},
                       {"merged", 1},
                       {"open", 0}});
  if (parts[0] == "fork" && !post) return reply(200, {{"policy", "instructors"}, {"invited", json::array()}});
  if ((parts[0] == "design" || parts[0] == "review" || parts[0] == "seed") && post) {
    const std::string route = parts[0] == "seed" ? "seed/" + (parts.size() > 1 ? parts[1] : std::string()) : parts[0];
    json b = body_of(s);
    posted_[route].push_back(b);
    // Design and review posts are kept and echoed but don't change the stored record, so a later
    // GET still answers what the test set.
    if (parts[0] == "design") return reply(200, {{"design", b["design"]}, {"sha", "rev-2"}});
    if (parts[0] == "review") return reply(200, {{"review", b["review"]}, {"sha", "rev-2"}});
    // Publishing marks the lessons sent as published, as the server would.
    for (auto& sec : seed_["sections"])
      for (auto& lesson : sec["lessons"])
        for (const auto& id : b["lessons"])
          if (lesson["id"] == id) lesson["status"] = parts.size() > 1 && parts[1] == "unpublish" ? "draft" : "publish";
    // `changed` goes on a copy, so later reads of the seed don't show it, while the new statuses
    // stay. It counts the ids sent, not those that matched.
    json answer = seed_;
    answer["changed"] = b["lessons"].size();
    return reply(200, answer);
  }
  if (parts[0] == "design") return reply(200, design_);
  if (parts[0] == "review") return reply(200, review_);
  if (parts[0] == "seed") return reply(200, seed_);
  return std::nullopt;
}

std::optional<CourseServer::Answer> CoursePrepRoutes::serve(const CourseServer::Seen& s) {
  std::lock_guard l(m_);
  const std::string path = s.path.substr(std::string(kCoursePrepApi).size());
  const std::string mine = "courses/" + slug_ + "/";
  // The slash at the end of `mine` keeps a course whose slug merely begins with this one from
  // matching.
  if (path.rfind(mine, 0) == 0) return course(s, path.substr(mine.size()));
  const auto parts = path_parts(path);
  if (parts == std::vector<std::string>{"seeds"}) return reply(200, seeds_);
  if (parts.size() == 2 && parts[0] == "seeds") {
    auto it = details_.find(parts[1]);
    return it == details_.end() ? reply(404, {{"code", "not-found"}, {"error", "No such seed."}})
                                : reply(200, {{"weeks", *it}});
  }
  if (parts.size() == 3 && parts[0] == "seeds" && parts[2] == "roles")
    return reply(200, {{"model", "campus-large"}, {"weeks", json::array()}, {"notCore", json::array()}});
  if (parts == std::vector<std::string>{"forkable"}) return reply(200, {{"courses", json::array()}});
  if (parts == std::vector<std::string>{"courses", "new"} && s.method == "POST") {
    made_ = body_of(s);
    // The counts come from the posted weeks, at two lessons a week: three weeks give 3 sections
    // and 6 lessons, and no weeks give 0 of both.
    return reply(200, {{"title", made_.value("title", "")},
                       {"slug", "form-new"},
                       {"sections", made_["weeks"].size()},
                       {"lessons", 2 * made_["weeks"].size()},
                       {"project", {{"repo", "courses/form-new"}}}});
  }
  if (parts == std::vector<std::string>{"courses", "import-moodle"} && s.method == "POST") {
    json b = body_of(s);
    // Keeps the recorded body small and easy to compare: "aGk=" becomes 2, and text that doesn't
    // decode becomes -1. Missing or non-string data is recorded as it came.
    if (b.contains("data") && b["data"].is_string()) {
      auto bytes = kelm::crypto::base64_decode(b["data"].get<std::string>());
      b["data"] = bytes ? static_cast<long>(bytes->size()) : -1;
    }
    imports_.push_back(b);
    return reply(import_status_, import_answer_);
  }
  return std::nullopt;
}
