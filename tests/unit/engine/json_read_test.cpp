#include "json_read.h"

#include <gtest/gtest.h>

#include <string>

namespace lumara {
namespace {

std::string nested_arrays(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

std::string nested_objects(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += "{\"a\":";
  text += "1";
  text += std::string(levels, '}');
  return text;
}

TEST(ReadJson, AcceptsNestingUpToTheLimit) {
  EXPECT_TRUE(read_json(nested_arrays(kMaxJsonDepth)).has_value());
  EXPECT_TRUE(read_json(nested_objects(kMaxJsonDepth)).has_value());
  const auto value = read_json(R"({"b":[1,{"c":"\u00e9"}],"a":null})");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->dump(), R"({"a":null,"b":[1,{"c":"é"}]})");
}

TEST(ReadJson, RefusesDeeperNestingWithoutCrashing) {
  for (const std::size_t levels : {kMaxJsonDepth + 1, std::size_t{100000}, std::size_t{2000000}}) {
    const auto arrays = read_json(nested_arrays(levels));
    ASSERT_FALSE(arrays.has_value()) << levels;
    EXPECT_EQ(arrays.error(), "JSON nested deeper than 128 levels");
    EXPECT_FALSE(read_json(nested_objects(levels)).has_value()) << levels;
  }
}

TEST(ReadJson, SyntaxErrorsAreTheParsersText) {
  for (const char* text : {"", "<html>", "{\"a\":", "[1,]", "\"\xFF\""}) {
    const auto value = read_json(text);
    ASSERT_FALSE(value.has_value()) << text;
    EXPECT_NE(value.error().find("parse error"), std::string::npos) << value.error();
  }
}

}  // namespace
}  // namespace lumara
