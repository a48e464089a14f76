// The web view's rendering choice and the colour the window shows before the page paints.
#include "shell/page_rendering.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "support/test_app.h"

namespace lumara {
namespace {

using test::TempDir;

TEST(PageRendering, CompositesOnlyWithAGpuRenderNode) {
  struct Case {
    const char* what;
    std::vector<const char*> nodes;  // files in the device folder; nullptr: no folder at all
    Compositing expected;
  };
  const Case cases[] = {
      {"no device folder (a virtual display)", {nullptr}, Compositing::Never},
      {"an empty device folder", {}, Compositing::Never},
      {"a display card without a render node", {"card0"}, Compositing::Never},
      {"a render node", {"card0", "renderD128"}, Compositing::Always},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto dri = dir.path() / "dri";
    if (c.nodes.empty() || c.nodes.front() != nullptr) {
      std::filesystem::create_directories(dri);
      for (const char* node : c.nodes) std::ofstream(dri / node) << "";
    }
    EXPECT_EQ(choose_compositing(dri), c.expected) << c.what;
  }
}

// The colours must be the page's own: a drift would show a frame of another colour at start.
TEST(PageRendering, GroundColoursAreThePagesOwn) {
  std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "../../page/styles/palette.css");
  ASSERT_TRUE(in) << "palette.css not found";
  std::stringstream text;
  text << in.rdbuf();
  const std::string css = text.str();
  const std::regex abyss(R"(--abyss:\s*(#[0-9A-Fa-f]{6}))");
  std::vector<std::string> found;
  for (std::sregex_iterator it(css.begin(), css.end(), abyss), end; it != end; ++it) {
    found.push_back((*it)[1]);
  }
  ASSERT_EQ(found.size(), 2u) << "expected the dark and the light ground";
  EXPECT_EQ(page_ground_colour(""), found[0]);
  EXPECT_EQ(page_ground_colour("dark"), found[0]);
  EXPECT_EQ(page_ground_colour("light"), found[1]);
  EXPECT_EQ(page_ground_colour("Light"), found[0]) << "the page stores exactly \"light\"";
}

}  // namespace
}  // namespace lumara
