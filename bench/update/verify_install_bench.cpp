// What the update costs once the package is in memory: checking its signature (both minisign
// forms) and putting it in place of the program, for packages of program size.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "update/installer.h"
#include "update/minisign.h"

namespace {

using lumara::MinisignPublicKey;
using lumara::MinisignSignature;

struct Signed {
  MinisignPublicKey key;
  MinisignSignature signature;
};

// Signs in-process the way the minisign tool does, so the benchmark needs no tool or files.
Signed sign(const std::string& data, bool prehashed) {
  if (sodium_init() < 0) std::abort();
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(public_key, secret_key);
  Signed out;
  randombytes_buf(out.key.key_id.data(), out.key.key_id.size());
  std::memcpy(out.key.key.data(), public_key, sizeof public_key);
  out.signature.prehashed = prehashed;
  out.signature.key_id = out.key.key_id;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  if (prehashed) {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, bytes, data.size(), nullptr, 0);
    crypto_sign_detached(out.signature.signature.data(), nullptr, digest, sizeof digest,
                         secret_key);
  } else {
    crypto_sign_detached(out.signature.signature.data(), nullptr, bytes, data.size(), secret_key);
  }
  out.signature.trusted_comment = "timestamp:0\tfile:lumara";
  std::string comment(out.signature.signature.begin(), out.signature.signature.end());
  comment += out.signature.trusted_comment;
  crypto_sign_detached(out.signature.global_signature.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(comment.data()), comment.size(),
                       secret_key);
  return out;
}

std::string package_of(int64_t mebibytes) {
  std::string data(static_cast<size_t>(mebibytes) << 20, '\0');
  randombytes_buf(data.data(), data.size());
  return data;
}

void BM_Verify(benchmark::State& state, bool prehashed) {
  const std::string package = package_of(state.range(0));
  const Signed s = sign(package, prehashed);
  for (auto _ : state) {
    auto result = lumara::verify_minisign(s.key, s.signature, package);
    if (!result) state.SkipWithError(result.error().c_str());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(package.size()));
}
BENCHMARK_CAPTURE(BM_Verify, prehashed, true)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Verify, legacy, false)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

// Write beside, flush to disk, rename over: dominated by the flush on the machine's disk.
void BM_ReplaceExecutable(benchmark::State& state) {
  const std::string package = package_of(state.range(0));
  const auto folder = std::filesystem::temp_directory_path() / "lumara-update-bench";
  std::filesystem::create_directories(folder);
  for (auto _ : state) {
    auto result = lumara::replace_executable(folder / "lumara", package);
    if (!result) state.SkipWithError(result.error().c_str());
  }
  std::filesystem::remove_all(folder);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(package.size()));
}
BENCHMARK(BM_ReplaceExecutable)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
