// Board-specific declarations and statements of the wrapper, for every board
// type and every bank-usage combination that changes them.
#include "board_clocking.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "port_selection.h"

namespace shellgen {
namespace {

// EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. A
// missing file therefore reports a failure and yields an empty text. Binary mode keeps line ends
// as stored.
std::string readExpected(const std::string& fragment) {
  const std::string path =
      std::string(SHELLGEN_TEST_DATA_DIR) + "/expected/vhdl/" + fragment + ".vhd";
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing expected file " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Nothing is put between the fragments, so each must carry its own line ends. An empty list gives
// an empty text, meaning the writer must write nothing at all.
std::string joinExpected(const std::vector<std::string>& fragments) {
  std::string text;
  for (const std::string& fragment : fragments) text += readExpected(fragment);
  return text;
}

// Runs a writer that needs a FILE* against a temporary file and returns what it wrote. tmpfile
// opens in binary update mode, so tabs, spaces and line ends come back unchanged.
template <typename Writer>
std::string capture(Writer write) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) {
    ADD_FAILURE() << "cannot create a temporary file";
    return {};
  }
  write(file);
  std::fflush(file);
  // A stream open for both needs a flush or a reposition between writing and reading; the rewind
  // also returns to the first byte.
  std::rewind(file);
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

// One combination of inputs with the fragments it must produce. The board is passed to the writers
// as an argument, the two flags through global variables.
struct ClockingCase {
  int board;
  int32_t ssram;
  int32_t ddr;
  std::vector<std::string> declarations;  // fragments, in writing order
  std::vector<std::string> statements;
};

// GoogleTest finds this by the argument's type and uses it in failure messages; without it the
// struct would be shown as raw bytes.
void PrintTo(const ClockingCase& c, std::ostream* os) {
  *os << "board " << c.board << ", ssramInUse " << c.ssram << ", ddrInUse " << c.ddr;
}

// The fragment that opens the statements of board types 0 to 5.
const char* const kStd = "std_clock_block";

// Fragments are joined in the order listed, so the order is part of the expectation. Each set of
// board and flags may appear once only, since the test name is built from those three numbers.
const ClockingCase kCases[] = {
    // Board type 0: la24 always; ramclk DCMs with SSRAM; read clocks and forwarding with DDR.
    {0, 0, 0, {"board0/decl_common"}, {kStd, "board0/stmt_common"}},
    {0, 1, 0, {"board0/decl_common"}, {kStd, "board0/stmt_common", "board0/stmt_ssram"}},
    {0,
     0,
     1,
     {"board0/decl_common", "board0/decl_ddr"},
     {kStd, "board0/stmt_common", "board0/stmt_ddr"}},
    {0,
     1,
     1,
     {"board0/decl_common", "board0/decl_ddr"},
     {kStd, "board0/stmt_common", "board0/stmt_ssram", "board0/stmt_ddr"}},

    // Board type 1: nothing declared without DDR.
    {1, 0, 0, {}, {kStd}},
    {1, 1, 0, {}, {kStd, "board1/stmt_ssram"}},
    {1, 0, 1, {"board1/decl_ddr"}, {kStd, "board1/stmt_ddr"}},
    {1, 1, 1, {"board1/decl_ddr"}, {kStd, "board1/stmt_ssram", "board1/stmt_ddr"}},

    // Board type 2: any DDR bank bit switches on both banks' blocks.
    {2, 0, 0, {}, {kStd}},
    {2, 1, 0, {"board2/decl_ssram"}, {kStd, "board2/stmt_ssram"}},
    {2, 0, 1, {"board2/decl_ddr"}, {kStd, "board2/stmt_ddr"}},
    {2, 0, 2, {"board2/decl_ddr"}, {kStd, "board2/stmt_ddr"}},
    {2, 0, 3, {"board2/decl_ddr"}, {kStd, "board2/stmt_ddr"}},
    {2,
     1,
     1,
     {"board2/decl_ssram", "board2/decl_ddr"},
     {kStd, "board2/stmt_ssram", "board2/stmt_ddr"}},
    {2,
     1,
     2,
     {"board2/decl_ssram", "board2/decl_ddr"},
     {kStd, "board2/stmt_ssram", "board2/stmt_ddr"}},
    {2,
     1,
     3,
     {"board2/decl_ssram", "board2/decl_ddr"},
     {kStd, "board2/stmt_ssram", "board2/stmt_ddr"}},

    // Board types 3 and 4: declarations fixed, DDR flag ignored, SSRAM loop range differs.
    {3, 0, 0, {"board34/decl"}, {kStd, "board34/stmt_common"}},
    {3, 0, 1, {"board34/decl"}, {kStd, "board34/stmt_common"}},
    {3, 1, 0, {"board34/decl"}, {kStd, "board34/stmt_common", "board3/stmt_ssram"}},
    {3, 1, 1, {"board34/decl"}, {kStd, "board34/stmt_common", "board3/stmt_ssram"}},
    {4, 0, 0, {"board34/decl"}, {kStd, "board34/stmt_common"}},
    {4, 0, 1, {"board34/decl"}, {kStd, "board34/stmt_common"}},
    {4, 1, 0, {"board34/decl"}, {kStd, "board34/stmt_common", "board4/stmt_ssram"}},
    {4, 1, 1, {"board34/decl"}, {kStd, "board34/stmt_common", "board4/stmt_ssram"}},

    // Board type 5.
    {5, 0, 0, {}, {kStd}},
    {5, 1, 0, {"board5/decl_ssram"}, {kStd, "board5/stmt_ssram"}},
    {5, 0, 1, {"board5/decl_ddr"}, {kStd, "board5/stmt_ddr"}},
    {5,
     1,
     1,
     {"board5/decl_ssram", "board5/decl_ddr"},
     {kStd, "board5/stmt_ssram", "board5/stmt_ddr"}},

    // Board type 6: one text, no standard clock block, flags not read.
    {6, 0, 0, {"board6/decl"}, {"board6/stmt"}},
    {6, 1, 0, {"board6/decl"}, {"board6/stmt"}},
    {6, 0, 1, {"board6/decl"}, {"board6/stmt"}},
    {6, 1, 3, {"board6/decl"}, {"board6/stmt"}},
};

class BoardClockingTest : public ::testing::TestWithParam<ClockingCase> {
 protected:
  // The writers read these globals when they run, so they are set before each test body.
  // lad32InUse is cleared as well, so that a value left by another test cannot matter.
  void SetUp() override {
    ssramInUse = GetParam().ssram;
    ddrInUse = GetParam().ddr;
    lad32InUse = 0;
  }
  // Puts the flags back to 0, so later tests in the same program do not inherit this case.
  void TearDown() override {
    ssramInUse = 0;
    ddrInUse = 0;
  }
};

TEST_P(BoardClockingTest, Declarations) {
  const ClockingCase& c = GetParam();
  EXPECT_EQ(capture([&](std::FILE* f) { writeBoardDeclarations(f, c.board); }),
            joinExpected(c.declarations));
}

TEST_P(BoardClockingTest, Statements) {
  const ClockingCase& c = GetParam();
  EXPECT_EQ(capture([&](std::FILE* f) { writeBoardStatements(f, c.board); }),
            joinExpected(c.statements));
}

INSTANTIATE_TEST_SUITE_P(AllBoards, BoardClockingTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ClockingCase>& info) {
                           // Gives names such as Board2_Ssram1_Ddr3, which tell the failing
                           // combination at a glance.
                           return "Board" + std::to_string(info.param.board) + "_Ssram" +
                                  std::to_string(info.param.ssram) + "_Ddr" +
                                  std::to_string(info.param.ddr);
                         });

// The whitespace oddities of these texts are easy to "fix" by accident; pin them
// down directly so a failure names the line.
TEST(BoardClockingText, OddWhitespaceIsKept) {
  // This test has no fixture, so it sets the flags itself. Board 0 needs the DDR flag for the read
  // clock texts searched for below.
  ssramInUse = 0;
  ddrInUse = 1;
  const std::string board0 = capture([](std::FILE* f) { writeBoardStatements(f, 0); });
  // The rst line is indented by six spaces and the clk0 line by seven.
  EXPECT_NE(board0.find("\n      rst      => rst,\n       clk0    => ddr_rclk0_l,\n"),
            std::string::npos);
  EXPECT_NE(board0.find("  bufg_rclk0 : BUFG\n\t  port map(\n"), std::string::npos);
  // Two statements share one line here, with two spaces between them and no line break.
  EXPECT_NE(board0.find(
                "\n  ddr_clk(3 downto 1) <= ddr_clk_out(3 downto 1);  obuf_ddr_clk_out0: IOBUF\n"),
            std::string::npos);

  // The flags must change before the next capture, because the text depends on their values at the
  // time of writing.
  ssramInUse = 1;
  ddrInUse = 0;
  const std::string board3 = capture([](std::FILE* f) { writeBoardStatements(f, 3); });
  // The generate loop starts on the line that ends the port map. Its range, 0 to 5, covers the six
  // banks of board 3.
  EXPECT_NE(board3.find("O => ramclk_ibufg);  clock_gen : for i in 0 to 5 generate\n"),
            std::string::npos);

  const std::string board6 = capture([](std::FILE* f) { writeBoardStatements(f, 6); });
  // The rule is exactly 69 dashes followed by an empty line. The flags set above make no
  // difference for this board.
  EXPECT_NE(board6.find("-- See Xilinx Answer Record #22471\n" + std::string(69, '-') + "\n\n"),
            std::string::npos);
  // Only this flag is still set; ddrInUse is already 0.
  ssramInUse = 0;
}

}  // namespace
}  // namespace shellgen
