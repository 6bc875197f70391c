// Installing the accepted update: the panel windows' flush, download, full verification, the switch of the
// install folder's "current" link, and the restart on the new bundle.
#include <sys/stat.h>

#include "core/blocking.h"
#include "core/files.h"
#include "platform/buildconfig.h"
#include "platform/crypto.h"
#include "platform/install_folder.h"
#include "platform/minisign.h"
#include "platform/text.h"
#include "platform/url.h"
#include "system/updates.h"
#include "platform/try.h"

namespace kelm {

namespace {

// 1 GiB. The body is held in memory until it has been verified, so this also bounds the memory a
// download can take.
constexpr std::size_t kBundleMax = std::size_t{1} << 30;
constexpr std::size_t kFileNameMax = 200;

// The name becomes a path component under the versions folder, so slashes, percent signs, spaces
// and a leading dot are all refused.
bool file_name_ok(std::string_view name) {
  if (name.empty() || name.size() > kFileNameMax || name == "." || name == ".." || name.starts_with('.')) return false;
  return std::ranges::all_of(name, [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
  });
}

}  // namespace

// One client for the whole program, built on the first call; the language makes that
// initialisation thread-safe. Redirects are followed, up to ten, so the bytes may come from
// another address than the one asked.
const http::Client& build_download_client() {
  static const http::Client client([] {
    http::ClientSettings s;
    s.connect_timeout = std::chrono::seconds(15);
    s.user_agent = "Kelm-Studio/" + std::string(build::kVersion);
    s.follow_redirects = true;
    s.max_redirects = 10;
    return s;
  }());
  return client;
}

Result<std::string> bundle_file_name(std::string_view download_url) {
  auto u = url::parse(download_url);
  if (!u || u->has_opaque_path || u->path.empty() || !file_name_ok(u->path.back())) return fail(kNoBundleName);
  return u->path.back();
}

// Binds the bytes to the key, the version and the file name, in that order. Any failure returns
// before place_bundle has touched the disk.
Result<void> verify_bundle(const UpdateRecord& update, std::string_view bundle, std::string_view file_name) {
  auto sig_text = base64_text(update.signature);
  auto key_text = base64_text(update.pubkey);
  if (!sig_text) return fail(kSignatureUnreadable);
  auto sig = minisign::parse_signature(*sig_text);
  if (!sig) return fail(kSignatureUnreadable);
  if (!key_text) return fail(kKeyNotTrusted);
  auto key = minisign::parse_public_key_file(*key_text);
  // Comparing the ids first lets a signature by another key be reported as an untrusted key and
  // not as a damaged bundle.
  if (!key || key->key_id != sig->key_id) return fail(kKeyNotTrusted);
  // Checks the global signature too, so the trusted comment read below is the one that was signed.
  if (!minisign::verify(*key, *sig, bundle, minisign::Legacy::accept)) return fail(kBundleMismatch);
  // A valid signature only shows that the key signed these bytes. The signed comment must also
  // name this version, or an older signed bundle could stand in for it.
  if (!comment_names(sig->trusted_comment, update.version)) return fail(kCommentNamesOther);
  std::string_view comment = sig->trusted_comment;
  // The comment is split at tabs: "timestamp:1<tab>file:app.bin" gives two fields, and the second
  // is compared with the name taken from the URL.
  for (std::size_t start = 0; start <= comment.size();) {
    std::size_t end = comment.find('\t', start);
    std::string_view field =
        comment.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Each file field must match, not just the first; fields of other kinds are passed over.
    if (field.starts_with("file:") && field.substr(5) != file_name) return fail(kCommentNamesOtherFile);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return {};
}

// The order matters: the file is written whole, then made executable, and only then does the link
// move. A failure in the first two steps leaves the current link as it was.
Result<std::filesystem::path> place_bundle(const std::filesystem::path& install_folder, std::string_view file_name,
                                           std::string_view bundle) {
  std::filesystem::path target = install_folder / install::kVersionsFolder / file_name;
  TRY(write_file_atomically(target, bundle));
  if (::chmod(target.c_str(), 0755) != 0) return fail(io_error_text(errno));
  TRY(install::switch_current(install_folder, file_name));
  // Returns the path of the link and not of the versioned file, so the restart goes through
  // whatever the link points to.
  return install_folder / install::kCurrentLink;
}

// Blocking from end to end, so it belongs on the blocking pool. Nothing is written until
// verify_bundle has accepted the body.
Result<std::filesystem::path> download_and_install(const UpdateRecord& update, const Updater& updater) {
  // Both this test and the file name come before the request, so a case that cannot be installed
  // costs no download.
  if (!updater.install_folder) return fail(kNotInstalledFromBundle);
  auto file_name = TRY(bundle_file_name(update.download_url));
  http::Request req;
  req.url = update.download_url;
  req.headers = {{"Accept", "application/octet-stream"}};
  auto answer = updater.download_client->fetch_blocking(req, kBundleMax);
  if (!answer) return fail("the update could not be downloaded: " + answer.error().text);
  if (answer->head.status < 200 || answer->head.status > 299)
    return fail("the update could not be downloaded: the server answered " + std::to_string(answer->head.status));
  // Must precede the verification, so that an oversized answer is reported as such and not as a
  // bad signature.
  if (answer->too_large) return fail(std::string_view("the update is larger than the updater accepts"));
  TRY(verify_bundle(update, answer->body, file_name));
  return place_bundle(*updater.install_folder, file_name, answer->body);
}

// Runs on the awaiting side and hands only the download and the installation to the blocking pool.
// The restart is reached only after both have succeeded.
rt::Awaitable<Result<void>> install_update(const Updater& updater, Pending& pending) {
  // Works on its own copy of the record, so a change to pending during the flush or the download
  // does not alter what is installed.
  std::optional<UpdateRecord> update = pending.update.get();
  if (!update) co_return fail(kNothingToInstall);
  if (updater.flush_panel_windows) {
    try {
      auto flush = updater.flush_panel_windows();
      co_await std::move(flush);
    } catch (...) {
      // The flush never stops an install; the panels had their chance.
    }
  }
  // The record is captured by value, but updater by reference, so the updater must outlive the
  // job.
  std::function<Result<std::filesystem::path>()> job = [&updater, record = *update] {
    return download_and_install(record, updater);
  };
  auto installed_or_error = co_await run_blocking<std::filesystem::path>(std::move(job), "install_update");
  auto installed = CO_TRY(std::move(installed_or_error));
  // The callback is optional; without it the new bundle is in place and the running program goes
  // on.
  if (updater.restart) updater.restart(installed);
  co_return Result<void>{};
}

void register_update_commands(Commands& c) {
  using namespace cmd;
  // Captures by reference hold because the coroutine waits for the job before it returns.
  c.task("update_freshness", reads(shared<Studio>("studio"), shared<Updater>("updater")),
         [](Studio& studio, Updater& updater) -> rt::Awaitable<Result<OrderedJson>> {
           std::function<Result<Freshness>()> job = [&studio, &updater] { return fetch_freshness(studio, updater); };
           auto f_or_error = co_await run_blocking<Freshness>(std::move(job), "update_freshness");
           auto f = CO_TRY(std::move(f_or_error));
           co_return OrderedJson(f);
         });
  // The Pending handed to check_update is registered under the same name as the one install_update
  // takes its record from.
  c.task("check_update", reads(shared<Studio>("studio"), shared<Updater>("updater"), shared<Pending>("pending")),
         [](Studio& studio, Updater& updater, Pending& pending) -> rt::Awaitable<Result<OrderedJson>> {
           std::function<Result<OrderedJson>()> job = [&studio, &updater, &pending] {
             return check_update(studio, updater, pending);
           };
           co_return co_await run_blocking<OrderedJson>(std::move(job), "check_update");
         });
  c.task("install_update", reads(shared<Updater>("updater"), shared<Pending>("pending")),
         [](Updater& updater, Pending& pending) -> rt::Awaitable<Result<void>> {
           auto work = install_update(updater, pending);
           auto done = co_await std::move(work);
           // A failed install returns its error here at once; only a successful one goes on to the
           // wait.
           CO_TRY(std::move(done));
           // The restart ends the program; the page that asked goes with it and gets no answer.
           co_await rt::sleep_for(std::chrono::seconds(30));
           co_return Result<void>{};
         });
}

}  // namespace kelm
