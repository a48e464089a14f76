// A throw-away minisign key pair made with the minisign tool, for signing test packages the way
// a release is signed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lumara::test {

std::string base64_encode(std::string_view bytes);

class SigningKey {
 public:
  // Makes a new key pair (no password) in `folder`.
  explicit SigningKey(std::filesystem::path folder);

  // The public key in the program's form: base64 of the two-line key file.
  std::string public_key() const;
  // The signature of `data` in the manifest's form: base64 of the ".minisig" file. Prehashed by
  // default; `legacy` makes minisign's older form over the data itself.
  std::string sign(std::string_view data, bool legacy = false) const;
  // The same, as the plain ".minisig" file text.
  std::string signature_file(std::string_view data, bool legacy = false) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace lumara::test
