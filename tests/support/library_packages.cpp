/*
 * Builds signed tool packages in memory and answers the Library's routes with them. package_of
 * lays out the members and tar_of turns them into archive bytes; the signature and the digest in
 * listing_entry are both taken over those bytes, so the same string has to be signed, listed and
 * served. The routes share one LibraryRoutes object with the test, which can change the listing,
 * its status or the files after serve_library and have the next request see it.
 */
#include "support/library_packages.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/crypto.h"

namespace kelm::testing {

std::string tar_of(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out;
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_add_filter_none(a);
  // Keeps libarchive from padding the end of the archive out to a full output block.
  archive_write_set_bytes_in_last_block(a, 1);
  archive_write_open(
      a, &out, nullptr,
      [](archive*, void* data, const void* buf, size_t n) -> la_ssize_t {
        // Appends each block to `out` and reports all of it as taken; a smaller count would tell
        // libarchive that part is still to be written.
        static_cast<std::string*>(data)->append(static_cast<const char*>(buf), n);
        return static_cast<la_ssize_t>(n);
      },
      nullptr);
  for (const auto& [name, data] : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    // The empty check comes first because back() on an empty name is undefined. A folder such as
    // "files/" gets size 0, and data paired with it is ignored.
    bool folder = !name.empty() && name.back() == '/';
    archive_entry_set_filetype(e, folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(e, folder ? 0755 : 0644);
    // The size goes into the header, which precedes the data in a tar, so it must be set before
    // the header is written.
    archive_entry_set_size(e, folder ? 0 : static_cast<la_int64_t>(data.size()));
    archive_write_header(a, e);
    if (!folder) archive_write_data(a, data.data(), data.size());
    archive_entry_free(e);
  }
  // Closing writes the end-of-archive blocks through the callback, so `out` is whole only after
  // this.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

std::string package_of(const std::string& csp, const std::vector<std::string>& permissions,
                       const std::map<std::string, std::string>& files) {
  std::vector<std::pair<std::string, std::string>> members{
      {"manifest.json", Json{{"csp", csp}, {"permissions", permissions}}.dump()}};
  // The map hands out its paths sorted, after the manifest: "a.js" becomes the member
  // "files/a.js".
  for (const auto& [path, data] : files) members.emplace_back("files/" + path, data);
  return tar_of(members);
}

std::string file_comment(const std::string& id, const std::string& version) {
  return "timestamp:1700000000\tfile:" + id + "-" + version + ".kelmtool";
}

PkgRef listing_entry(const std::string& version, const std::string& url, const std::string& bytes,
                     const std::string& signature_text) {
  // The digest covers the archive bytes alone; the signature text travels beside it in base64.
  auto d = crypto::sha256(bytes);
  return PkgRef{version, url, crypto::hex_lower(d.data(), d.size()), crypto::base64_encode(signature_text)};
}

std::string sign_with_trusted_key(const std::string& data, const std::string& comment) {
#ifdef KELM_TEST_LIBRARY_SECRET_KEY
  namespace fs = std::filesystem;
  static int n = 0;
  // mkdtemp writes the folder's real name over the six X's, so it needs a writable string.
  std::string tmpl = (fs::temp_directory_path() / "kelm-pkg-XXXXXX").string();
  fs::path dir = mkdtemp(tmpl.data());
  fs::path file = dir / ("p" + std::to_string(n++));
  // The temporary stream closes at the end of this statement, so the data is on disk before
  // minisign reads it.
  std::ofstream(file, std::ios::binary) << data;
  std::string cmd = "minisign -S -s '" + std::string(KELM_TEST_LIBRARY_SECRET_KEY) + "' -m '" + file.string() +
                    "' -t '" + comment + "' -x '" + file.string() + ".minisig' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("minisign failed");
  std::ifstream in(file.string() + ".minisig", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  fs::remove_all(dir);
  return ss.str();
#else
  (void)data;
  (void)comment;
  throw std::runtime_error("this test program was not built with the test Library key");
#endif
}

void serve_library(CourseServer& server, const std::string& api_host, std::shared_ptr<LibraryRoutes> routes) {
  server.route(api_host, "/kelm-api/v1/library",
               [routes](const CourseServer::Seen& seen) -> std::optional<CourseServer::Answer> {
                 CourseServer::Answer a;
                 // A missing header counts as empty and is refused like a wrong scheme; the token
                 // after "Bearer " is not looked at.
                 if (!seen.header("authorization").value_or("").starts_with("Bearer ")) {
                   a.status = 401;
                   a.body = R"({"error":"signed out"})";
                   return a;
                 }
                 if (seen.path == "/kelm-api/v1/library" && seen.method == "GET") {
                   a.status = routes->listing_status;
                   // With status 503 and a null listing_error the body is still the items; a
                   // listing_error set beside status 200 is ignored.
                   a.body = a.status != 200 && !routes->listing_error.is_null() ? routes->listing_error.dump()
                                                                                : Json{{"items", routes->items}}.dump();
                   return a;
                 }
                 if (seen.path == "/kelm-api/v1/library/call" && seen.method == "POST" && routes->call) {
                   // Parsing does not throw here: a malformed body reaches `call` as a discarded
                   // value.
                   auto body = Json::parse(seen.body, nullptr, false);
                   return routes->call(body);
                 }
                 return std::nullopt;
               });
  server.route(api_host, "/packages/", [routes](const CourseServer::Seen& seen) -> std::optional<CourseServer::Answer> {
    // The lookup takes the whole request path, so the keys of `files` must begin with
    // "/packages/".
    auto it = routes->files.find(seen.path);
    if (it == routes->files.end()) return std::nullopt;
    CourseServer::Answer a;
    a.content_type = "application/octet-stream";
    a.body = it->second;
    return a;
  });
}

}  // namespace kelm::testing
