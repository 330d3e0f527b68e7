// The platform seam on the system the test runs on (Linux, or Windows under
// Wine): replacing a file that exists, output files written byte for byte,
// a library loaded with the library beside it, the executable's own path and
// the folder separators. The shellgen cases go through its output files,
// the call site where a second run used to fail on Windows.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "../../host/platform/dynamic_library.h"
#include "../../host/platform/executable_path.h"
#include "../../host/platform/path_names.h"
#include "../../host/platform/replace_file.h"
#include "output_file.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps Windows from turning "\r\n" into "\n", so a comparison sees the bytes as they
// lie on disk. A file that cannot be opened reads as an empty string.
std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, so the file is flushed and closed before the call returns and the
// next step may rename or read it. Existing contents are dropped.
void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A folder of its own per test, removed with everything in it.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // The random number keeps test processes that run at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("velkor-platform-" + std::to_string(random()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    // With the error_code argument a failed removal is reported there instead of thrown, so
    // leftovers do not fail a test that has passed.
    fs::remove_all(dir_, ignored);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

using ReplaceFile = Scratch;

TEST_F(ReplaceFile, PutsTheNewFileInPlaceWhetherOrNotTheTargetExists) {
  // The first pass moves the file to a free name, the second over old contents. Each pass writes
  // its own source, because a successful replace uses it up.
  for (const bool targetExists : {false, true}) {
    SCOPED_TRACE(targetExists ? "target exists" : "no target");
    if (targetExists) writeBytes(path("target"), "old contents\n");
    writeBytes(path("new"), "new contents\n");
    EXPECT_EQ(platform::replaceFile(path("new").c_str(), path("target").c_str()), 0);
    EXPECT_EQ(readBytes(path("target")), "new contents\n");
    EXPECT_FALSE(fs::exists(path("new")));
    fs::remove(path("target"));
  }
}

TEST_F(ReplaceFile, WithoutItsSourceFailsAndLeavesTheTarget) {
  writeBytes(path("target"), "kept\n");
  // The result is an errno value, so a missing source must come back as ENOENT on Windows too, not
  // as a system error number.
  EXPECT_EQ(platform::replaceFile(path("missing").c_str(), path("target").c_str()), ENOENT);
  EXPECT_EQ(readBytes(path("target")), "kept\n");
}

using ShellgenOutput = Scratch;

// Writes text through shellgen's output file to name; true when committed.
bool writeOutput(const std::string& target, const std::string& text) {
  // The order is open, write, finish, commit. A failed finish or commit is followed by a discard;
  // a failed open returns without one.
  shellgen::OutputFile output;
  if (!shellgen::openOutput(output, target.c_str())) return false;
  std::fputs(text.c_str(), output.file);
  if (!shellgen::finishOutput(output)) {
    shellgen::discardOutput(output);
    return false;
  }
  if (!shellgen::commitOutput(output)) {
    shellgen::discardOutput(output);
    return false;
  }
  return true;
}

TEST_F(ShellgenOutput, ASecondRunReplacesTheFirstRunsFileWithLineEndsAsWritten) {
  const std::string target = path("mydesign_top.vhd");
  ASSERT_TRUE(writeOutput(target, "first run\n"));
  // The text has bare "\n" line ends. A text mode stream on Windows would write "\r\n", and the
  // byte comparison below would fail.
  ASSERT_TRUE(writeOutput(target, "library ieee;\nuse ieee.std_logic_1164.all;\n"));
  EXPECT_EQ(readBytes(target), "library ieee;\nuse ieee.std_logic_1164.all;\n");
  // Nothing but the target is left in the folder.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename(), "mydesign_top.vhd");
    ++files;
  }
  // The loop checks nothing in an empty folder, so the count proves that the expected file was
  // really seen.
  EXPECT_EQ(files, 1);
}

using DynamicLibrary = Scratch;

TEST_F(DynamicLibrary, FindsTheLibraryBesideItInAnotherFolder) {
  // Copies, so that neither the build folder nor the program's folder can
  // supply the library beside it.
  const fs::path folder = dir_ / "block folder";
  fs::create_directories(folder);
  for (const char* name : {BESIDE_DEP_FILE, BESIDE_USER_FILE}) {
    fs::copy_file(fs::path(PLATFORM_FIXTURE_DIR) / name, folder / name);
  }
  std::string why;
  void* library = platform::openLibrary((folder / BESIDE_USER_FILE).string(), why);
  ASSERT_NE(library, nullptr) << why;
  auto answer = reinterpret_cast<int (*)()>(platform::librarySymbol(library, "besideUserAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 43);
  EXPECT_EQ(platform::librarySymbol(library, "noSuchSymbol"), nullptr);
  platform::closeLibrary(library);
}

// Each round opens the library, calls its counter and closes it. The count of the last round
// decides: 2 means the counter lived through the first close, while a library unloaded and loaded
// afresh would start again and give 1.
TEST(KeptLibrary, KeepsItsStateAfterItsLastClose) {
  const std::string path = (fs::path(PLATFORM_FIXTURE_DIR) / KEPT_FILE).string();
  int seen = 0;
  for (int round = 1; round <= 2; ++round) {
    std::string why;
    void* library = platform::openLibrary(path, why);
    ASSERT_NE(library, nullptr) << why;
    auto count = reinterpret_cast<int (*)()>(platform::librarySymbol(library, "keptCount"));
    ASSERT_NE(count, nullptr);
    seen = count();
    platform::closeLibrary(library);
  }
  EXPECT_EQ(seen, 2);
}

TEST_F(DynamicLibrary, ThatIsMissingIsRefusedWithAReason) {
  std::string why;
  EXPECT_EQ(platform::openLibrary(path("none" PLATFORM_MEX_SUFFIX), why), nullptr);
  EXPECT_FALSE(why.empty());
}

TEST(ExecutablePath, IsThisProgramsFileAsTheSystemKnowsIt) {
  const fs::path exe = platform::executablePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_TRUE(exe.is_absolute()) << exe;
  EXPECT_TRUE(fs::is_regular_file(exe)) << exe;
  // The stem leaves out the extension, so the same name matches with and without ".exe".
  EXPECT_EQ(exe.stem(), "platform_tests");
}

struct PathCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  const char* path;
  const char* fileName;  // expected on this system
  bool hasFolder;
};

#ifdef _WIN32
constexpr bool kBackslashSeparates = true;
#else
constexpr bool kBackslashSeparates = false;
#endif

class PathNames : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathNames, SplitAtTheSystemsSeparators) {
  const PathCase& c = GetParam();
  EXPECT_EQ(platform::fileName(c.path), c.fileName);
  EXPECT_EQ(platform::hasFolder(c.path), c.hasFolder);
}

// A slash separates on both systems, a backslash only on Windows. Elsewhere
// "C:\\kit\\blocks\\boardlink.mexw64" is one long file name without a folder, and the mixed path
// splits at its slash alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathNames,
    ::testing::Values(PathCase{"bare", "shellgen.mexw64", "shellgen.mexw64", false},
                      PathCase{"slash", "blocks/sramsim.mexa64", "sramsim.mexa64", true},
                      PathCase{"dot_slash", "./busmodel32", "busmodel32", true},
                      PathCase{"trailing_slash", "blocks/", "", true},
                      PathCase{"backslash", "C:\\kit\\blocks\\boardlink.mexw64",
                               kBackslashSeparates ? "boardlink.mexw64"
                                                   : "C:\\kit\\blocks\\boardlink.mexw64",
                               kBackslashSeparates},
                      PathCase{"mixed", "C:\\kit/blocks\\boardlink",
                               kBackslashSeparates ? "boardlink" : "blocks\\boardlink", true}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.label); });

// A slash is added only when the folder does not already end in a separator. Where the backslash
// is an ordinary character, "C:\\kit\\" therefore still gets its slash.
TEST(PathNames, JoinWithOneSeparator) {
  EXPECT_EQ(platform::joinPath("blocks", "sramsim"), "blocks/sramsim");
  EXPECT_EQ(platform::joinPath("blocks/", "sramsim"), "blocks/sramsim");
  EXPECT_EQ(platform::joinPath("C:\\kit\\", "sramsim"),
            kBackslashSeparates ? "C:\\kit\\sramsim" : "C:\\kit\\/sramsim");
}

}  // namespace
