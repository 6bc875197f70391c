/*
 * Makes throwaway minisign keys and uses them to sign server descriptors for tests. A SigningKey
 * runs the minisign command in its own temporary folder, and `sign` works there on files, as the
 * command does not take the data directly. `envelope_for` puts a payload and its signature
 * together into the JSON text that a server would serve.
 */
#include "support/signing.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/crypto.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty text.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The command goes through the shell, so paths in it need `quoted`. Its output is dropped and a
// non-zero exit throws.
void run(const std::string& cmd) {
  if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("command failed: " + cmd);
}

std::string quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

}  // namespace

SigningKey::SigningKey() {
  std::string tmpl = (fs::temp_directory_path() / "kelm-key-XXXXXX").string();
  // `mkdtemp` writes the chosen name over the X's, so it needs a buffer it can change.
  dir_ = mkdtemp(tmpl.data());
  run("minisign -G -W -p " + quoted(dir_ / "k.pub") + " -s " + quoted(dir_ / "k.sec"));
  public_key_file_ = read_file(dir_ / "k.pub");
  std::istringstream pub(public_key_file_);
  std::string line;
  std::getline(pub, line);  // untrusted comment
  std::getline(pub, public_key_);
}

SigningKey::~SigningKey() {
  // With an error code `remove_all` reports a failure without throwing, which a destructor must
  // not do.
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string SigningKey::sign(const std::string& data, bool legacy, const std::string& comment) const {
  // Shared by all keys, so repeated calls do not reuse a file name.
  static int n = 0;
  fs::path file = dir_ / ("data" + std::to_string(n++));
  {
    // The inner block closes the stream, so the data is on disk before minisign reads it.
    std::ofstream out(file, std::ios::binary);
    out << data;
  }
  run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + quoted(dir_ / "k.sec") + " -m " + quoted(file) +
      " -t '" + comment + "' -x " + quoted(fs::path(file.string() + ".minisig")));
  return read_file(file.string() + ".minisig");
}

// The hosts are built from `domain`; with the domain that SignInService's hosts share, `auth.base`
// and `gateway` equal its `kAuthBase` and `kGateway`.
kelm::OrderedJson sample_descriptor(const std::string& domain, const std::string& key) {
  kelm::OrderedJson d = kelm::OrderedJson::object();
  d["format"] = "kelm-box/1";
  d["box"] = "test-box";
  d["name"] = "Test School of Design";
  d["domain"] = domain;
  d["site"] = "https://lessons." + domain;
  d["gateway"] = "https://lessons." + domain + "/kelm-api";
  d["auth"] = {{"base", "https://sign." + domain}, {"issuer", "https://sign." + domain + "/application/o/studio/"}};
  d["tools"] = {{"ai", "https://ai." + domain}, {"design", "https://design." + domain}};
  d["sealed"] = kelm::OrderedJson::array();
  d["sso"] = {"google"};
  d["swayam"] = false;
  d["languages"] = {"en", "hi"};
  d["pack"] = nullptr;
  d["key"] = key;
  d["updates"] = nullptr;
  d["version"] = 1;
  d["issued"] = nullptr;
  return d;
}

// The signature covers the payload's own bytes, not their base64 form, so a reader has to decode
// before verifying.
std::string envelope_for(const std::string& payload, const SigningKey& signer, bool legacy) {
  kelm::OrderedJson e = kelm::OrderedJson::object();
  e["format"] = "kelm-box/1";
  e["payload"] = kelm::crypto::base64_encode(payload);
  e["signature"] = signer.sign(payload, legacy);
  return e.dump();
}

// The descriptor is dumped once, so the signed text and the encoded text are the same bytes.
std::string envelope_for(const kelm::OrderedJson& descriptor, const SigningKey& signer, bool legacy) {
  return envelope_for(descriptor.dump(), signer, legacy);
}
