// Reading the update manifest in both of its forms.
#include "update/manifest.h"

#include <gtest/gtest.h>

namespace lumara {
namespace {

// Covers the form where each target has its own url and signature under "platforms".
// package_for_target looks a target up by its exact key, so a target without an entry gives an
// error that names it rather than an empty package.
TEST(UpdateManifest, ReadsThePlatformsForm) {
  auto manifest = parse_update_manifest(R"({
    "version": "1.0.4", "notes": "Fixes", "pub_date": "2025-03-01T10:20:30Z",
    "platforms": {
      "linux-x86_64": {"url": "https://u.example/lumara-1.0.4", "signature": "c2ln"},
      "windows-x86_64": {"url": "https://u.example/Lumara-1.0.4.msi", "signature": "d2lu"}
    }})");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version, "1.0.4");
  EXPECT_EQ(manifest->notes, "Fixes");
  EXPECT_EQ(manifest->pub_date, "2025-03-01T10:20:30Z");
  auto package = package_for_target(*manifest, "linux-x86_64");
  ASSERT_TRUE(package) << package.error();
  EXPECT_EQ(package->url, "https://u.example/lumara-1.0.4");
  EXPECT_EQ(package->signature, "c2ln");
  auto missing = package_for_target(*manifest, "linux-aarch64");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "the manifest has no package for linux-aarch64");
}

// The flat form has a single url and signature at the top level, and package_for_target returns
// that package for whatever target is asked. A leading "v" is dropped from the stored version, so
// "v2.0.0" reads as "2.0.0". A JSON null for notes counts as absent, not as a type error, and a
// missing pub_date is absent too.
TEST(UpdateManifest, ReadsTheTopLevelForm) {
  auto manifest = parse_update_manifest(
      R"({"version":"v2.0.0","url":"https://u.example/p","signature":"c2ln","notes":null})");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version, "2.0.0");
  EXPECT_FALSE(manifest->notes);
  EXPECT_FALSE(manifest->pub_date);
  auto package = package_for_target(*manifest, "linux-x86_64");
  ASSERT_TRUE(package);
  EXPECT_EQ(package->url, "https://u.example/p");
}

// Each pair is an input text and the exact error it must give. A number for "version" gets the
// same message as a missing one, since only text counts. A version that is text but not semver is
// quoted back. The top-level form needs both url and signature, and every platform entry must be
// an object with its own signature.
TEST(UpdateManifest, RejectsWhatItCannotUse) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "the manifest is not valid JSON"},
      {R"({"version":"1.0.4","url":"https://u.example/p","signature":"c2)",
       "the manifest is not valid JSON"},  // truncated
      {"[]", "the manifest is not a JSON object"},
      {R"({"url":"u","signature":"s"})", "the manifest has no \"version\" text"},
      {R"({"version":104,"url":"u","signature":"s"})", "the manifest has no \"version\" text"},
      {R"({"version":"1.4","url":"u","signature":"s"})", "the manifest's invalid version \"1.4\""},
      {R"({"version":"1.0.4","signature":"s"})", "the manifest's top level has no \"url\" text"},
      {R"({"version":"1.0.4","url":"u"})", "the manifest's top level has no \"signature\" text"},
      {R"({"version":"1.0.4","platforms":[]})", "the manifest's \"platforms\" is not an object"},
      {R"({"version":"1.0.4","platforms":{"linux-x86_64":{"url":"u"}}})",
       "the manifest's platform \"linux-x86_64\" has no \"signature\" text"},
      {R"({"version":"1.0.4","platforms":{"linux-x86_64":"u"}})",
       "the manifest's platform \"linux-x86_64\" is not an object"},
      {R"({"version":"1.0.4","notes":5,"url":"u","signature":"s"})",
       "the manifest's \"notes\" is not text"},
      {R"({"version":"1.0.4","pub_date":"yesterday","url":"u","signature":"s"})",
       "the manifest's \"pub_date\" is not a date-time: yesterday"},
  };
  // ASSERT_FALSE ends the whole test at the first input that parses, and the streamed text names
  // that input.
  for (const auto& [text, error] : cases) {
    auto manifest = parse_update_manifest(text);
    ASSERT_FALSE(manifest) << text;
    EXPECT_EQ(manifest.error(), error) << text;
  }
}

// Accepted: lowercase t and z, fractional seconds, a numeric offset with a colon, a leap day in a
// leap year and a leap second of 60. Rejected: a date alone, a missing zone, a space as separator,
// a leap day in a common year, month 13, hour 24, an empty fraction, an offset without a colon,
// trailing text and a two-digit year.
TEST(UpdateManifest, DateTimesAreRfc3339) {
  for (const char* good : {"2025-03-01T10:20:30Z", "2025-03-01t10:20:30z", "2024-02-29T00:00:00Z",
                           "2025-03-01T10:20:30.123456+03:00", "2025-12-31T23:59:60-11:30"}) {
    EXPECT_TRUE(is_rfc3339_date_time(good)) << good;
  }
  for (const char* bad :
       {"", "2025-03-01", "2025-03-01T10:20:30", "2025-03-01 10:20:30Z", "2025-02-29T10:20:30Z",
        "2025-13-01T10:20:30Z", "2025-03-01T24:00:00Z", "2025-03-01T10:20:30.Z",
        "2025-03-01T10:20:30+0300", "2025-03-01T10:20:30Zjunk", "25-03-01T10:20:30Z"}) {
    EXPECT_FALSE(is_rfc3339_date_time(bad)) << bad;
  }
}

}  // namespace
}  // namespace lumara
