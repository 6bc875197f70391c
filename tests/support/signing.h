#pragma once
// Minisign key pairs and signatures made with the minisign command line at test time (no key is committed),
// and signed server descriptors built from them.
#include <filesystem>
#include <string>

#include "platform/json.h"

class SigningKey {
 public:
  // A fresh key pair without a password in its own temporary folder.
  SigningKey();
  ~SigningKey();
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  const std::string& public_key() const { return public_key_; }  // the base64 line of the .pub file
  const std::string& public_key_file() const { return public_key_file_; }  // the whole .pub file
  // The four-line signature text of `data`; `legacy` makes the old kind that signs the data itself.
  std::string sign(const std::string& data, bool legacy = false, const std::string& comment = "timestamp:0") const;

 private:
  std::filesystem::path dir_;
  std::string public_key_;
  std::string public_key_file_;
};

// A descriptor for `domain` that passes every rule, with `key` as its key. Tests change what they need.
kelm::OrderedJson sample_descriptor(const std::string& domain, const std::string& key);
// The envelope served at /.well-known/kelm-box.json: the payload text signed by `signer`.
std::string envelope_for(const std::string& payload, const SigningKey& signer, bool legacy = false);
std::string envelope_for(const kelm::OrderedJson& descriptor, const SigningKey& signer, bool legacy = false);
