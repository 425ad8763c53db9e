// Every box row is 77 characters: two blanks and the double-line frame.
#include <gtest/gtest.h>

#include "installer/boxes.h"

namespace zebri::installer {
namespace {

TEST(InstallerBoxes, RowsAreFramed) {
  for (const Box& box : {WelcomeBox(), PromptBox(), CopyingBox(), ClosingBox()}) {
    // The assertion ends the test here, before front() and back() could run on an empty box; three
    // rows also give the loop below at least one inner row.
    ASSERT_GE(box.size(), 3u);
    EXPECT_TRUE(box.front().starts_with("  ╔═") && box.front().ends_with("═╗")) << box.front();
    EXPECT_TRUE(box.back().starts_with("  ╚═") && box.back().ends_with("═╝")) << box.back();
    for (std::size_t i = 1; i + 1 < box.size(); ++i)
      EXPECT_TRUE(box[i].starts_with("  ║") && box[i].ends_with("║")) << box[i];
    // Width is counted in screen columns because each frame character takes three bytes in UTF-8:
    // a blank row is 81 bytes long but 77 columns wide.
    for (const std::string& row : box) EXPECT_EQ(ScreenLength(row), 77u) << row;
  }
  EXPECT_TRUE(WelcomeBox()[1].starts_with("  ║ "));
  EXPECT_EQ(WelcomeBox()[3], "  ║" + std::string(73, ' ') + "║");
}

}  // namespace
}  // namespace zebri::installer
