// scripts/check-docs.sh on a guide of its own: a block that passes, one that
// is not run, one that fails in the shell and one in Octave, one that leaves
// a file in the source tree, and links to a heading, to no file and to no
// heading. Each fault is reported with the guide's line, and the check fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "scratch_run.h"

namespace {

using testsupport::runIn;
using testsupport::scratchFolder;
using testsupport::writeFile;

TEST(CheckDocs, ReportsEachFaultWithItsLineAndFails) {
  const auto dir = scratchFolder("docs");
  const std::string leftover = "tests/docs/left-by-a-block-" + std::to_string(getpid()) + ".txt";
  // Lines: 5 passes, 9 is not run, 14 fails, 18 leaves a file, 22 fails in
  // Octave, 26 holds the links.
  writeFile(dir / "guide.md", R"(# Fixture

## A section

```sh
echo fine
```

```sh
# not in CI: needs a board
false
```

```sh
exit 3
```

```sh
touch "$LEFTOVER"
```

```octave
error('boom')
```

[ok](#a-section) [gone](missing.md) [none](#nowhere)
)");
  const auto run =
      runIn(dir, "LEFTOVER=" + leftover + " '" + KIT_DIR + "/scripts/check-docs.sh' guide.md");
  std::filesystem::remove(std::filesystem::path(KIT_DIR) / leftover);

  EXPECT_EQ(run.status, 1);
  // The guide is named by its path from the kit's folder, so each line is
  // found by what follows the file name.
  auto reported = [&](const std::string& start, const std::string& rest) {
    for (const std::string& line : testsupport::lines(run.out)) {
      const std::size_t at = line.find("guide.md:");
      if (line.rfind(start, 0) == 0 && at != std::string::npos && line.substr(at) == rest) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(reported("ok ", "guide.md:5")) << run.out;
  EXPECT_TRUE(reported("not run ", "guide.md:9  needs a board")) << run.out;
  EXPECT_TRUE(reported("docs: ", "guide.md:14: the block failed (exit status 3); its output:"))
      << run.out;
  EXPECT_TRUE(reported("docs: ", "guide.md:22: the block failed (exit status 1); its output:"))
      << run.out;
  EXPECT_TRUE(reported("docs: ", "guide.md:26: the link to missing.md names no file")) << run.out;
  EXPECT_NE(run.out.find("the link to #nowhere names no heading of"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("#a-section"), std::string::npos) << run.out;
  if (std::filesystem::exists(std::filesystem::path(KIT_DIR) / ".git")) {
    EXPECT_TRUE(
        reported("docs: ", "guide.md:18: the block left files in the source tree: " + leftover))
        << run.out;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
