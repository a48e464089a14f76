/*
 * Makes minisign key pairs and signatures by running the minisign command-line tool in a folder,
 * then reads the files back and base64 encodes them into the forms the updater reads. The
 * constructor must run first, because public_key and signature_file read the key.pub and key.sec
 * files it creates. Each signature writes the data to a newly numbered file beside the keys and
 * signs it with a fixed trusted comment.
 */
#include "support/signing_key.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lumara::test {

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Output is discarded. Any nonzero exit status throws, so a test stops at the failed command
// instead of reading a file that was never written.
void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("command failed: " + command);
  }
}

// Single quotes keep a path with spaces as one shell argument.
std::string quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

}  // namespace

// Standard base64 with '=' padding: each 3 bytes become 4 characters. One leftover byte gives 2
// characters and "==", and two give 3 characters and "=". For example, 4 bytes give 4 + 2
// characters plus "==", 8 in all.
std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const unsigned v =
        static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

SigningKey::SigningKey(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_);
  // -G generates a pair, -W stores the secret key without a password, and -f overwrites any
  // existing files in the folder.
  run("minisign -G -W -f -p " + quoted(folder_ / "key.pub") + " -s " + quoted(folder_ / "key.sec"));
}

std::string SigningKey::public_key() const {
  return base64_encode(read_file(folder_ / "key.pub"));
}

std::string SigningKey::signature_file(std::string_view data, bool legacy) const {
  // The counter is static and shared by every SigningKey, so each call in the process writes its
  // data to its own file name.
  static std::atomic<int> counter{0};
  const auto file = folder_ / ("data-" + std::to_string(counter++));
  write_file(file, data);
  const auto signature = std::filesystem::path(file.string() + ".minisig");
  // -l selects the legacy form. -x names the output file, and -t sets the trusted comment that the
  // tests look for.
  run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + quoted(folder_ / "key.sec") +
      " -m " + quoted(file) + " -x " + quoted(signature) + " -t 'lumara test package'");
  return read_file(signature);
}

std::string SigningKey::sign(std::string_view data, bool legacy) const {
  return base64_encode(signature_file(data, legacy));
}

}  // namespace lumara::test
