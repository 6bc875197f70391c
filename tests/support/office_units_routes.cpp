/*
 * Answers unit and room requests from JSON kept in memory, so a test can drive a sign-in, a
 * booking or a joining request and then look at the result. The constructor seeds the state and
 * sends both path prefixes to one handler, which records the call, picks a branch by path segments
 * and method, and changes or reads the shared state. Tests reach the same state through the
 * snapshot getters and the methods that add bookings. One mutex guards it all and is held for the
 * whole of a request, so the private helper that lists bookings takes no lock.
 */
#include "support/office_units_routes.h"

#include <ctime>

#include "support/signin_service.h"

using nlohmann::json;

namespace office_double {


// Built afresh on each call, so a caller may change its copy; the class starts its own kept record
// from one. json::array spells out that domains is a list, here of one object.
json unit_record() {
  return {{"slug", OfficeUnitsRoutes::kUnit},
          {"name", "School of Varo Design"},
          {"short", "Varo"},
          {"kind", "school"},
          {"institution", {{"slug", "varo"}, {"name", "Varo Institute"}}},
          {"domains", json::array({{{"domain", "varo.edu"}, {"subdomains", true}}})},
          {"words", {{"head", "Dean"}}}};
}
}  // namespace office_double

using namespace office_double;

namespace {

// Starts from the first unit's record, so institution, domains and words stay the same and only
// the four fields set here differ.
json other_unit_record() {
  json u = unit_record();
  u["slug"] = OfficeUnitsRoutes::kOtherUnit;
  u["name"] = "Varo Craft Centre";
  u["short"] = "Craft";
  u["kind"] = "centre";
  return u;
}

// The five may marks are the opposite of me: the signed-in person may do nothing to their own
// entry, in line with the 403 that serve gives for it.
json member(const std::string& id, const std::string& name, const std::string& role, bool me) {
  return {{"id", id},           {"name", name},        {"role", role},        {"state", "active"},
          {"since", "2024-06-01"}, {"me", me},         {"maySet", !me},       {"mayPause", !me},
          {"mayMove", !me},     {"mayEnd", !me},       {"mayResume", !me}};
}

// needs_yes sets two fields that must agree: needsYes itself and approver, which is "office" when
// a yes is needed and "none" otherwise.
json place(const std::string& slug, const std::string& name, const std::string& kind, int capacity, bool needs_yes) {
  return {{"slug", slug},          {"name", name},        {"kind", kind},          {"building", "North block"},
          {"capacity", capacity},  {"features", json::array({"projector"})}, {"hours", "08:00-21:00"},
          {"state", "open"},       {"needsYes", needs_yes}, {"mayBook", true},     {"approver", needs_yes ? "office" : "none"}};
}

// Compares times as text, which works because "YYYY-MM-DD HH:MM" has a fixed width and runs from
// year to minute. Both comparisons are strict, so bookings that only touch do not overlap:
// 09:00-11:00 and 11:00-12:00 on one day are both fine, while 10:00-12:00 clashes with the first.
bool overlaps(const json& b, const std::string& from, const std::string& to) {
  return b["from"].get<std::string>() < to && from < b["to"].get<std::string>();
}
}  // namespace

// Fills the state before registering the routes, so the handler cannot run on half-made data and
// no lock is needed here. The handlers keep a pointer to this object, which must therefore outlive
// their use by the server.
OfficeUnitsRoutes::OfficeUnitsRoutes(CourseServer& server, std::string today) : today_(std::move(today)) {
  requests_ = json::array({{{"id", "r1"},
                            {"unit", kUnit},
                            {"name", "Asha Kiran"},
                            {"role", "faculty"},
                            {"state", "open"},
                            {"asked", today_},
                            {"lapses", today_},
                            {"note", "I teach the form studio from this term."},
                            {"evidence", {{"address", "varo.edu"}, {"others", json::array()}}},
                            {"mayAnswer", true},
                            {"mine", false}}});
  places_ = json::array({place("studio-1", "Studio 1", "studio", 40, false), place("room-5", "Room 5", "room", 24, false)});
  members_ = json::array({member("m1", "Meena Shah", "head", true), member("m2", "Ravi Menon", "faculty", false),
                          member("m3", "Lata Iyer", "student", false)});
  // Both prefixes lead to serve, which tells them apart by the first segment after /v1/.
  server.route(SignInService::kApiHost, "/kelm-api/v1/units/", [this](const CourseServer::Seen& s) { return serve(s); });
  server.route(SignInService::kApiHost, "/kelm-api/v1/rooms/", [this](const CourseServer::Seen& s) { return serve(s); });
}

// Copies under the lock, as the getters below do, so a test holds a snapshot that later requests
// do not change.
std::vector<OfficeUnitsRoutes::Call> OfficeUnitsRoutes::calls() const {
  std::lock_guard l(m_);
  return calls_;
}

// Both must match exactly, and the path is the recorded form, such as "units/me". Refused calls
// count too, because serve records before it decides.
int OfficeUnitsRoutes::count(const std::string& method, const std::string& path) const {
  std::lock_guard l(m_);
  int n = 0;
  for (const auto& c : calls_) n += c.method == method && c.path == path;
  return n;
}

json OfficeUnitsRoutes::requests() const {
  std::lock_guard l(m_);
  return requests_;
}

json OfficeUnitsRoutes::bookings() const {
  std::lock_guard l(m_);
  return bookings_;
}

json OfficeUnitsRoutes::members() const {
  std::lock_guard l(m_);
  return members_;
}

json OfficeUnitsRoutes::unit() const {
  std::lock_guard l(m_);
  return unit_;
}

// The state "asked" together with mayAnswer is what makes mine() list it under toAnswer. It does
// not block the time until it is confirmed, since the clash checks look at confirmed bookings
// only.
void OfficeUnitsRoutes::ask(const std::string& place, const std::string& from, const std::string& to,
                            const std::string& title) {
  std::lock_guard l(m_);
  bookings_.push_back({{"id", "b" + std::to_string(next_++)}, {"place", place}, {"from", from}, {"to", to},
                       {"title", title}, {"kind", "meeting"}, {"who", "Ravi Menon"}, {"state", "asked"},
                       {"mine", false}, {"mayCancel", true}, {"mayAnswer", true}});
}

// Confirmed at once, so the time shows as taken and a new booking over it gets a 409. It is
// neither mine nor answerable, so mine() leaves it out. Ids come from the same counter as in ask
// and serve, starting at b100, which keeps them unique.
void OfficeUnitsRoutes::hold(const std::string& place, const std::string& from, const std::string& to,
                             const std::string& title) {
  std::lock_guard l(m_);
  bookings_.push_back({{"id", "b" + std::to_string(next_++)}, {"place", place}, {"from", from}, {"to", to},
                       {"title", title}, {"kind", "meeting"}, {"who", "Ravi Menon"}, {"state", "confirmed"},
                       {"mine", false}, {"mayCancel", false}, {"mayAnswer", false}});
}

// Drops all earlier bookings, those from ask and hold included, so call it before adding others.
// Two places for three weeks give 2 * 15 weekdays * 3 = 90 bookings.
void OfficeUnitsRoutes::set_term(int places, const std::string& first_monday, int weeks) {
  std::lock_guard l(m_);
  places_ = json::array();
  bookings_ = json::array();
  // Zeroed first because strptime fills in only the fields its format names.
  std::tm start{};
  strptime(first_monday.c_str(), "%Y-%m-%d", &start);
  start.tm_hour = 12;
  for (int p = 1; p <= places; ++p) {
    const std::string slug = "room-" + std::to_string(p);
    places_.push_back(place(slug, "Room " + std::to_string(p), "room", 20 + p, false));
    for (int d = 0; d < weeks * 7; ++d) {
      // Day 0 is a Monday, so remainders 5 and 6 are Saturday and Sunday.
      if (d % 7 >= 5) continue;
      // Works on a copy so that each offset counts from the first Monday. The day of the month may
      // run past the month's end, and timegm puts it right in place: 2024-06-24 with d = 8 becomes
      // June 32, then 2024-07-02.
      std::tm day = start;
      day.tm_mday += d;
      timegm(&day);
      char buf[16];
      std::strftime(buf, sizeof buf, "%Y-%m-%d", &day);
      const std::string ds = buf;
      // The first pair is spelt out because a range loop cannot deduce the type from bare braces
      // alone. The bookings go straight into the list, as the clash check in serve would refuse
      // the overlapping second one.
      for (auto [from, to] : {std::pair{"09:00", "11:00"}, {"10:00", "12:00"}, {"14:00", "15:30"}})
        bookings_.push_back({{"id", "b" + std::to_string(next_++)}, {"place", slug}, {"from", ds + " " + from},
                             {"to", ds + " " + to}, {"title", "Studio " + std::string(from)}, {"kind", "meeting"},
                             {"who", "Ravi Menon"}, {"state", "confirmed"}, {"mine", false}});
    }
  }
}

// The caller must hold m_: serve already does, and locking a std::mutex again on the same thread
// is not allowed.
json OfficeUnitsRoutes::mine() const {
  json out = json::array(), to_answer = json::array();
  // Fields are read with a default of false because set_term leaves mayAnswer out. The state is
  // checked as well, since cancelling an asked booking leaves its mayAnswer mark true.
  for (const auto& b : bookings_) {
    if (b.value("mine", false)) out.push_back(b);
    if (b.value("mayAnswer", false) && b["state"] == "asked") to_answer.push_back(b);
  }
  return {{"mine", out}, {"toAnswer", to_answer}, {"units", json::array({unit_record()})}, {"today", today_},
          {"now", today_ + " 00:00"}};
}

// The order of the branches matters: the fixed paths "units/me" and "rooms/mine" have no unit slug
// in second place, so they must be matched before the unit is checked.
std::optional<CourseServer::Answer> OfficeUnitsRoutes::serve(const CourseServer::Seen& s) {
  const std::string path = s.path.substr(std::string("/kelm-api/v1/").size());
  // An empty body becomes an empty object so that the lookups with defaults below work on it. With
  // exceptions turned off, text that is not JSON gives a discarded value instead of a throw.
  json body = s.body.empty() ? json::object() : json::parse(s.body, nullptr, false);
  std::lock_guard l(m_);
  // Recorded before any check, so a test also sees the calls that end in a refusal.
  calls_.push_back({s.method, path, body});
  const auto p = split(path);
  const std::string unit = p.size() > 1 ? p[1] : "";

  if (p[0] == "units") {
    // The first membership uses the kept record, so a rename shows here too; the second is rebuilt
    // each time and does not change.
    if (path == "units/me")
      return reply(200, {{"on", true},
                         {"memberships", json::array({{{"unit", unit_},
                                                       {"role", "head"},
                                                       {"state", "active"},
                                                       {"home", true},
                                                       {"address", {{"email", "dean@varo.edu"}}}},
                                                      {{"unit", other_unit_record()},
                                                       {"role", "faculty"},
                                                       {"state", "active"},
                                                       {"home", false},
                                                       {"address", {{"email", "dean@varo.edu"}}}}})},
                         {"units", json::array({unit_, other_unit_record()})},
                         {"addresses", json::array({{{"domain", "varo.edu"}, {"institution", "Varo Institute"}}})}});
    if (unit != kUnit) return refuse(404, "unit-none", "That is not there (or not yours to see).");
    // The unit's own record, and its names changed by the head as the server would keep them.
    if (s.method == "GET" && p.size() == 2) return reply(200, unit_);
    // Copies just these four keys, and only those the body has: sending "short" alone leaves the
    // name as it was. The slug cannot change, which the unit check above relies on.
    if (s.method == "POST" && p.size() == 3 && p[2] == "rename") {
      for (const char* k : {"name", "short", "kind", "words"})
        if (body.contains(k)) unit_[k] = body[k];
      return reply(200, unit_);
    }
    if (s.method == "GET" && p.size() == 3 && p[2] == "requests") return reply(200, {{"requests", requests_}});
    // An ended member stays in this list with the state "ended"; the separate ended list is always
    // empty.
    if (s.method == "GET" && p.size() == 3 && p[2] == "members")
      return reply(200, {{"members", members_}, {"ended", json::array()}, {"units", json::array({other_unit_record()})}});
    // A member's role, pause, move, end and resume: the member's state and marks change as the server's would.
    if (s.method == "POST" && p.size() == 5 && p[2] == "members") {
      for (auto& m : members_) {
        if (m["id"] != p[3]) continue;
        // Comes before the action is looked at, so the person's own entry gets this 403 whatever
        // is asked.
        if (m.value("me", false)) return refuse(403, "unit-not-own", "Nobody answers their own request or changes their own role.");
        const std::string act = p[4];
        const std::string reason = body.value("reason", std::string());
        // Only resume and role go without a reason. An unknown action without one therefore gets
        // this 400, and reaches the 404 below only when a reason is given.
        if (act != "resume" && act != "role" && reason.empty())
          return refuse(400, "unit-reason-needed", "Say why: the person reads the reason.");
        // Without a role in the body the member keeps the present one.
        if (act == "role") m["role"] = body.value("role", m["role"].get<std::string>());
        else if (act == "pause") {
          m["state"] = "paused";
          m["paused"] = {{"reason", reason}, {"until", body.value("until", std::string())}};
        } else if (act == "resume") {
          // Also removes the reason and end date that pause stored, so an active member carries no
          // leftovers.
          m["state"] = "active";
          m.erase("paused");
        } else if (act == "move") m["moving"] = "Craft";
        else if (act == "end") m["state"] = "ended";
        else return refuse(404, "unit-none", "That is not there (or not yours to see).");
        return reply(200, {{"members", members_}});
      }
      // Reached only when no member has this id, because a match returns from inside the loop.
      return refuse(404, "unit-none", "That is not there (or not yours to see).");
    }
    if (s.method == "POST" && p.size() == 5 && p[2] == "requests" && p[4] == "answer") {
      for (auto& r : requests_) {
        if (r["id"] != p[3]) continue;
        // Lets a request be answered once: a second answer gets the 409 and the first one stands.
        if (r["state"] != "open") return refuse(409, "unit-request-closed", "This request has been answered or has lapsed.");
        // A body without "yes" counts as a no, and so needs a reason.
        const bool yes = body.value("yes", false);
        if (!yes && body.value("reason", std::string()).empty())
          return refuse(400, "unit-reason-needed", "Say why: the person reads the reason.");
        r["state"] = yes ? "approved" : "declined";
        // Kept beside the role that was asked for, which stays as it was, so a test can tell when
        // another role was given. Approving changes the request alone and adds nobody to the
        // members.
        r["answerRole"] = body.value("role", r["role"].get<std::string>());
        r["reason"] = body.value("reason", std::string());
        r["mayAnswer"] = false;
        return reply(200, {{"requests", requests_}});
      }
      return refuse(404, "unit-none", "That is not there (or not yours to see).");
    }
    return refuse(404, "unit-none", "That is not there (or not yours to see).");
  }

  // Rooms.
  if (path == "rooms/mine") return reply(200, mine());
  // Only this one read is served for the second unit; its other room paths fall through to the 404
  // below.
  if (unit == kOtherUnit && s.method == "GET" && p.size() == 2)
    return reply(200, {{"unit", {{"slug", kOtherUnit}, {"name", "Varo Craft Centre"}}},
                       {"places", json::array({place("workshop-a", "Workshop A", "workshop", 12, true)})},
                       {"today", today_},
                       {"features", json::array({"projector"})},
                       {"manage", false},
                       {"workers", json::array()},
                       {"labs", json::array()}});
  if (unit != kUnit) return refuse(404, "room-unit-none", "No such unit.");
  if (s.method == "GET" && p.size() == 2)
    return reply(200, {{"unit", {{"slug", kUnit}, {"name", "School of Varo Design"}}},
                       {"places", places_},
                       {"today", today_},
                       {"features", json::array({"projector"})},
                       {"manage", true},
                       {"workers", json::array()},
                       {"labs", json::array()}});
  if (s.method == "GET" && p.size() == 5 && p[2] == "places" && p[4] == "calendar") {
    auto q = [&](const char* k) {
      auto it = s.query.find(k);
      return it == s.query.end() ? std::string() : it->second;
    };
    // The bounds are days, not times. A bare date sorts before any time on that day, and " 99:99"
    // sorts after all of them, so from and to of 2024-06-03 take in that whole day. Without "to"
    // the bound starts with a space, sorts before every date and matches nothing.
    const std::string from = q("from"), to = q("to") + " 99:99";
    json items = json::array();
    // There is no test of the state here, so asked, declined and cancelled bookings are listed
    // too.
    for (const auto& b : bookings_)
      if (b["place"] == p[3] && overlaps(b, from, to)) items.push_back(b);
    return reply(200, {{"place", p[3]}, {"today", today_}, {"items", items}, {"holidays", json::object()},
                       {"notes", json::array()}});
  }
  if (s.method == "GET" && p.size() == 3 && p[2] == "free") {
    auto q = [&](const char* k) {
      auto it = s.query.find(k);
      return it == s.query.end() ? std::string() : it->second;
    };
    const std::string from = q("date") + " " + q("from"), to = q("date") + " " + q("to");
    json free = json::array(), taken = json::array();
    // Each place lands in exactly one list: free when no confirmed booking overlaps the asked
    // time, otherwise taken, with all its clashes attached.
    for (const auto& pl : places_) {
      json clashes = json::array();
      for (const auto& b : bookings_)
        if (b["place"] == pl["slug"] && b["state"] == "confirmed" && overlaps(b, from, to))
          clashes.push_back({{"with", "booking"}, {"title", b["title"]}, {"from", b["from"]}, {"to", b["to"]}});
      if (clashes.empty()) {
        json f = pl;
        f["fits"] = true;
        free.push_back(f);
      } else {
        json t = pl;
        t["clashes"] = clashes;
        taken.push_back(t);
      }
    }
    return reply(200, {{"date", q("date")}, {"from", q("from")}, {"to", q("to")}, {"holiday", nullptr},
                       {"free", free}, {"taken", taken}});
  }
  if (s.method == "POST" && p.size() == 3 && p[2] == "bookings") {
    const std::string where = body.value("place", std::string()), from = body.value("from", std::string()),
                      to = body.value("to", std::string());
    // Stays empty when no slug matches, which is how the next check knows that the place does not
    // exist.
    std::string place_name;
    for (const auto& pl : places_)
      if (pl["slug"] == where) place_name = pl["name"];
    if (place_name.empty()) return refuse(404, "room-place-none", "No such place.");
    // Compares the date part only, so any hour of today is accepted. A missing "from" is empty,
    // sorts before today and is refused here as well.
    if (from.substr(0, 10) < today_) return refuse(400, "room-past", "That time has passed.");
    // Checked before the id is drawn and the booking stored, so a refusal changes nothing. The
    // first clash found gives its title to the message.
    for (const auto& b : bookings_)
      if (b["place"] == where && b["state"] == "confirmed" && overlaps(b, from, to))
        return refuse(409, "room-clash", "That time is taken: " + b["title"].get<std::string>());
    json b = {{"id", "b" + std::to_string(next_++)},
              {"place", where},
              {"placeName", place_name},
              {"unit", kUnit},
              {"unitShort", "Varo"},
              {"from", from},
              {"to", to},
              {"date", from.substr(0, 10)},
              {"title", body.value("title", std::string())},
              {"kind", body.value("kind", std::string("adhoc"))},
              {"who", "Meena Shah"},
              {"state", "confirmed"},
              {"mine", true},
              {"mayCancel", true},
              {"mayAnswer", false}};
    // Stored before mine() runs so that the new booking is already in the list it returns;
    // "booking" then repeats it on its own.
    bookings_.push_back(b);
    json answer = mine();
    answer["booking"] = b;
    return reply(200, answer);
  }
  // Answering and cancelling a booking; both answer the person's bookings again.
  if (s.method == "POST" && p.size() == 5 && p[2] == "bookings" && (p[4] == "answer" || p[4] == "cancel")) {
    for (auto& b : bookings_) {
      if (b["id"] != p[3]) continue;
      const std::string reason = body.value("reason", std::string());
      if (p[4] == "answer") {
        // Only a booking still waiting can be answered, so one already confirmed, declined or
        // cancelled gets the 409.
        if (b["state"] != "asked") return refuse(409, "room-answered", "This booking has been answered.");
        const bool yes = body.value("yes", false);
        if (!yes && reason.empty()) return refuse(400, "room-reason-needed", "Say why.");
        b["state"] = yes ? "confirmed" : "declined";
        b["answeredBy"] = "Meena Shah";
        b["mayAnswer"] = false;
      } else {
        // The person may cancel their own booking without a word, but someone else's needs a
        // reason.
        if (!b.value("mine", false) && reason.empty()) return refuse(400, "room-reason-needed", "Say why.");
        b["state"] = "cancelled";
        b["mayCancel"] = false;
      }
      // Written for both actions, and empty when none was given.
      b["reason"] = reason;
      return reply(200, mine());
    }
    return refuse(404, "room-booking-none", "No such booking.");
  }
  return refuse(404, "room-place-none", "No such place.");
}
