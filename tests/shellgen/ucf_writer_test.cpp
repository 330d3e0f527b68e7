// UCF writer: location lines and the per-board constraint sets, in both bracket styles.
#include "ucf_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board_catalogue.h"
#include "location_import.h"
#include "port_selection.h"

namespace shellgen {
namespace {

// Reads in binary mode so the comparison is byte for byte, with no newline translation. A missing
// file does not stop the caller: EXPECT_TRUE records the failure with the path and the function
// returns an empty string. ASSERT_TRUE cannot be used here because it needs a function returning
// void.
std::string readExpected(const std::string& name) {
  const std::string path = std::string(SHELLGEN_TEST_DATA_DIR) + "/expected/ucf/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Fragments are joined with nothing between them, so each fragment file has to carry its own line
// ends and blank lines. The order of the list is part of the expectation.
std::string joinExpected(const std::vector<const char*>& fragments) {
  std::string text;
  for (const char* fragment : fragments) text += readExpected(fragment);
  return text;
}

// The curly file is the standard file with every bus bracket swapped.
std::string toCurly(std::string text) {
  // The text is taken by value, so the caller's standard-bracket string stays usable. The swap
  // covers every angle bracket, not just those in NET names, and keeps the length unchanged.
  for (char& c : text) {
    if (c == '<') c = '(';
    if (c == '>') c = ')';
  }
  return text;
}

// Builds a port for the writer. A width of 0 means a scalar, whose low index is not printed; a
// width of 1 or more means a vector covering bits low + width - 1 down to low. Width 4 with low 4
// gives bits 7 to 4, while width 1 with low 5 gives the single bit 5, still written with an index.
PortRecord makePort(const char* name, int32_t direction, int32_t width, int32_t low,
                    const char* location) {
  // Value initialisation zeroes whatever fields are not assigned below.
  PortRecord record{};
  // The name field is a fixed array; snprintf cuts a longer name to fit and still terminates it.
  std::snprintf(record.name, sizeof record.name, "%s", name);
  record.direction = direction;
  record.width = width;
  record.low = low;
  record.location = location;
  return record;
}

// The memory and bus options are global variables, not arguments of the writer, so they have to be
// set before writeUcf is called. They keep their values until the next call.
void setFlags(int32_t ssram, int32_t ddr, int32_t lad32) {
  ssramInUse = ssram;
  ddrInUse = ddr;
  lad32InUse = lad32;
}

// Runs the writer on a temporary stream and returns what it wrote. The list must end in a null
// pointer, since no length is passed. The design name is fixed, so the results differ only by
// ports, board, period, brackets and the global flags.
std::string writeUcf(const PortRecord* const* list, int boardType, double period, char open,
                     char close) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  // EXPECT_NE does not end the function, so this return keeps a null stream away from the writer
  // and the stdio calls below.
  if (file == nullptr) return {};
  writeWrapperUcf(file, "design_top", list, boardType, period, open, close);
  // A stream opened for update needs a flush or a repositioning between writing and reading. The
  // rewind also moves back to the start, without which the loop would read nothing.
  std::fflush(file);
  std::rewind(file);
  std::string text;
  // The buffer size does not limit the output: the loop appends the exact count of each read until
  // a read returns 0.
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
  // Closing a tmpfile stream also deletes the file.
  std::fclose(file);
  return text;
}

// Clears the global flags on both sides of each test, so a case that sets them cannot change the
// result of a test that runs later in the same process. Tests that leave the flags alone can rely
// on getting the plain constraint set.
class UcfWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { setFlags(0, 0, 0); }
  void TearDown() override { setFlags(0, 0, 0); }
};

// ---------------------------------------------------------------------------
// Board constraint sets, written after an empty port list.

constexpr const char* kLad = "shared/wide_fast_lad.ucf";
// Takes the place of kLad as the first fragment when lad32 is set, on boards 1, 2, 5 and 6. The
// cases for boards 0, 3 and 4 expect neither of the two.
constexpr const char* kLad32 = "shared/wide_fast_lad32.ucf";
constexpr const char* kB0 = "board0/base.ucf";
constexpr const char* kB0Ssram = "board0/ssram.ucf";
constexpr const char* kB0Ddr = "board0/ddr.ucf";
constexpr const char* kB1 = "board1/base.ucf";
constexpr const char* kB1Ssram = "board1/ssram.ucf";
constexpr const char* kB1Ddr = "board1/ddr.ucf";
constexpr const char* kB2 = "board2/base.ucf";
constexpr const char* kB2Ssram = "board2/ssram.ucf";
// Board 2 splits its DDR constraints so that the banks can be combined. The DCM part comes first
// and the tail last; between them come the dq parts of the selected banks, then their rows. With
// both banks the order is dq1, dq2, rows1, rows2, grouped by kind and not by bank.
constexpr const char* kDcm2 = "board2/ddr_dcm.ucf";
constexpr const char* kDq1 = "board2/ddr1_dq.ucf";
constexpr const char* kDq2 = "board2/ddr2_dq.ucf";
constexpr const char* kRows1 = "board2/ddr1_rows.ucf";
constexpr const char* kRows2 = "board2/ddr2_rows.ucf";
constexpr const char* kB2Tail = "board2/ddr_tail.ucf";
// Boards 3 and 4 share these fragments, and their cases expect the ddr and lad32 flags to have no
// effect.
constexpr const char* kB34 = "board3_4/base.ucf";
constexpr const char* kB34Ssram = "board3_4/ssram.ucf";
constexpr const char* kB5 = "board5/base.ucf";
constexpr const char* kB5Ssram = "board5/ssram.ucf";
constexpr const char* kB5Ddr = "board5/ddr.ucf";
// Board 6 has no memory fragments: its cases expect the same text whether or not the ssram and ddr
// flags are set.
constexpr const char* kB6 = "board6/base.ucf";

// One combination of board, flags and period with the text it must produce. Cases named "ignored"
// set a flag that the board does not use and expect the same fragments as without it.
struct ConstraintCase {
  // Becomes part of the test name, so it must be unique within the table and use only letters,
  // digits and underscores.
  const char* label;
  int board;
  int32_t ssram;
  // On board 2 the value selects banks: 1 for ddr1, 2 for ddr2 and 3 for both. Boards 0, 1 and 5
  // are tested with 0 and 1 only.
  int32_t ddr;
  int32_t lad32;
  // The shared fragments hold the text for a period of 8.0. A different period changes numbers
  // inside them, so the 10.0 cases compare against one complete file each.
  double period;
  std::vector<const char*> fragments;  // concatenated in this order
};

// clang-format off
const ConstraintCase kConstraintCases[] = {
    // label                  board ssram ddr lad32 period  fragments, in file order
    {"b0_plain",                  0, 0, 0, 0,  8.0, {kB0}},
    {"b0_ssram",                  0, 1, 0, 0,  8.0, {kB0, kB0Ssram}},
    {"b0_ddr",                    0, 0, 1, 0,  8.0, {kB0, kB0Ddr}},
    {"b0_ssram_ddr",              0, 1, 1, 0,  8.0, {kB0, kB0Ssram, kB0Ddr}},
    {"b0_lad32_ignored",          0, 1, 1, 1,  8.0, {kB0, kB0Ssram, kB0Ddr}},

    {"b1_plain",                  1, 0, 0, 0,  8.0, {kLad, kB1}},
    {"b1_ssram",                  1, 1, 0, 0,  8.0, {kLad, kB1, kB1Ssram}},
    {"b1_ddr",                    1, 0, 1, 0,  8.0, {kLad, kB1, kB1Ddr}},
    {"b1_ssram_ddr",              1, 1, 1, 0,  8.0, {kLad, kB1, kB1Ssram, kB1Ddr}},
    {"b1_lad32",                  1, 0, 0, 1,  8.0, {kLad32, kB1}},
    {"b1_lad32_ssram",            1, 1, 0, 1,  8.0, {kLad32, kB1, kB1Ssram}},
    {"b1_lad32_ddr",              1, 0, 1, 1,  8.0, {kLad32, kB1, kB1Ddr}},
    {"b1_lad32_ssram_ddr",        1, 1, 1, 1,  8.0, {kLad32, kB1, kB1Ssram, kB1Ddr}},

    {"b2_plain",                  2, 0, 0, 0,  8.0, {kLad, kB2}},
    {"b2_ssram",                  2, 1, 0, 0,  8.0, {kLad, kB2, kB2Ssram}},
    {"b2_ddr1",                   2, 0, 1, 0,  8.0, {kLad, kB2, kDcm2, kDq1, kRows1, kB2Tail}},
    {"b2_ddr2",                   2, 0, 2, 0,  8.0, {kLad, kB2, kDcm2, kDq2, kRows2, kB2Tail}},
    {"b2_ddr3",                   2, 0, 3, 0,  8.0, {kLad, kB2, kDcm2, kDq1, kDq2, kRows1, kRows2, kB2Tail}},
    {"b2_ssram_ddr1",             2, 1, 1, 0,  8.0, {kLad, kB2, kB2Ssram, kDcm2, kDq1, kRows1, kB2Tail}},
    {"b2_ssram_ddr2",             2, 1, 2, 0,  8.0, {kLad, kB2, kB2Ssram, kDcm2, kDq2, kRows2, kB2Tail}},
    {"b2_ssram_ddr3",             2, 1, 3, 0,  8.0, {kLad, kB2, kB2Ssram, kDcm2, kDq1, kDq2, kRows1, kRows2, kB2Tail}},
    {"b2_lad32",                  2, 0, 0, 1,  8.0, {kLad32, kB2}},
    {"b2_lad32_ssram",            2, 1, 0, 1,  8.0, {kLad32, kB2, kB2Ssram}},
    {"b2_lad32_ddr1",             2, 0, 1, 1,  8.0, {kLad32, kB2, kDcm2, kDq1, kRows1, kB2Tail}},
    {"b2_lad32_ddr2",             2, 0, 2, 1,  8.0, {kLad32, kB2, kDcm2, kDq2, kRows2, kB2Tail}},
    {"b2_lad32_ddr3",             2, 0, 3, 1,  8.0, {kLad32, kB2, kDcm2, kDq1, kDq2, kRows1, kRows2, kB2Tail}},
    {"b2_lad32_ssram_ddr1",       2, 1, 1, 1,  8.0, {kLad32, kB2, kB2Ssram, kDcm2, kDq1, kRows1, kB2Tail}},
    {"b2_lad32_ssram_ddr2",       2, 1, 2, 1,  8.0, {kLad32, kB2, kB2Ssram, kDcm2, kDq2, kRows2, kB2Tail}},
    {"b2_lad32_ssram_ddr3",       2, 1, 3, 1,  8.0, {kLad32, kB2, kB2Ssram, kDcm2, kDq1, kDq2, kRows1, kRows2, kB2Tail}},

    {"b3_plain",                  3, 0, 0, 0,  8.0, {kB34}},
    {"b3_ssram",                  3, 1, 0, 0,  8.0, {kB34, kB34Ssram}},
    {"b3_ddr_ignored",            3, 0, 1, 0,  8.0, {kB34}},
    {"b3_ddr3_ignored",           3, 0, 3, 0,  8.0, {kB34}},
    {"b3_ssram_ddr_lad32_ignored",3, 1, 1, 1,  8.0, {kB34, kB34Ssram}},
    {"b4_plain",                  4, 0, 0, 0,  8.0, {kB34}},
    {"b4_ssram",                  4, 1, 0, 0,  8.0, {kB34, kB34Ssram}},
    {"b4_ddr_ignored",            4, 0, 1, 0,  8.0, {kB34}},
    {"b4_ssram_ddr3_lad32_ignored",4, 1, 3, 1, 8.0, {kB34, kB34Ssram}},

    {"b5_plain",                  5, 0, 0, 0,  8.0, {kLad, kB5}},
    {"b5_ssram",                  5, 1, 0, 0,  8.0, {kLad, kB5, kB5Ssram}},
    {"b5_ddr",                    5, 0, 1, 0,  8.0, {kLad, kB5, kB5Ddr}},
    {"b5_ssram_ddr",              5, 1, 1, 0,  8.0, {kLad, kB5, kB5Ssram, kB5Ddr}},
    {"b5_lad32",                  5, 0, 0, 1,  8.0, {kLad32, kB5}},
    {"b5_lad32_ssram",            5, 1, 0, 1,  8.0, {kLad32, kB5, kB5Ssram}},
    {"b5_lad32_ddr",              5, 0, 1, 1,  8.0, {kLad32, kB5, kB5Ddr}},
    {"b5_lad32_ssram_ddr",        5, 1, 1, 1,  8.0, {kLad32, kB5, kB5Ssram, kB5Ddr}},

    {"b6_plain",                  6, 0, 0, 0,  8.0, {kLad, kB6}},
    {"b6_lad32",                  6, 0, 0, 1,  8.0, {kLad32, kB6}},
    {"b6_ssram_ddr_ignored",      6, 1, 3, 0,  8.0, {kLad, kB6}},
    {"b6_lad32_ssram_ddr_ignored",6, 1, 1, 1,  8.0, {kLad32, kB6}},

    // Default period: 10.00 for PERIOD and FROM/TO, 5.00 for the read clocks, 30.00 on board 6.
    {"b1_ssram_ddr_period10",     1, 1, 1, 0, 10.0, {"period10/board1_ssram_ddr.ucf"}},
    {"b6_lad32_period10",         6, 0, 0, 1, 10.0, {"period10/board6_lad32.ucf"}},
};
// clang-format on

// Parameters print as their labels, so test names and messages stay short.
void PrintTo(const ConstraintCase& c, std::ostream* os) {
  *os << c.label;
}

// Inherits the flag reset from UcfWriterTest; the parameter interface adds GetParam.
class UcfConstraintSet : public UcfWriterTest,
                         public ::testing::WithParamInterface<ConstraintCase> {};

// The driver writes the standard file and then the curly one from the same inputs.
TEST_P(UcfConstraintSet, StandardThenCurly) {
  // The list holds only its terminator, so no location lines come first and the output is the
  // constraint set alone. The flags are set once for both calls: the second comparison would fail
  // if the first call disturbed state that the writer depends on.
  const ConstraintCase& c = GetParam();
  const PortRecord* const emptyList[] = {nullptr};
  const std::string expected = joinExpected(c.fragments);
  setFlags(c.ssram, c.ddr, c.lad32);
  EXPECT_EQ(writeUcf(emptyList, c.board, c.period, '<', '>'), expected);
  EXPECT_EQ(writeUcf(emptyList, c.board, c.period, '(', ')'), toCurly(expected));
}

// The generator names each test after its label instead of its index, so a case keeps its name
// when rows are added or moved.
INSTANTIATE_TEST_SUITE_P(AllBoards, UcfConstraintSet, ::testing::ValuesIn(kConstraintCases),
                         [](const ::testing::TestParamInfo<ConstraintCase>& info) {
                           return std::string(info.param.label);
                         });

// ---------------------------------------------------------------------------
// Location lines, followed by board type 3's plain constraint set.

#define LONG_PIN "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd"  // 40 characters
// The array size counts the terminating null, hence 41 for 40 characters. Changing the pin's
// length stops the build instead of quietly weakening the long-pin cases.
static_assert(sizeof LONG_PIN == 41);

// A port list and the location lines expected from it. The constraint set that follows them is
// added by the test, and the curly form is derived from the standard one.
struct LocationCase {
  const char* label;
  std::vector<PortRecord> ports;  // in list order
  std::string lines;              // standard-bracket location lines
};

// Vector pins are separated by single spaces, and an empty field is a bit without a pin. For "A1
// C3 " on bits 7 to 4 the fields are A1, empty, C3 and empty, so bits 6 and 4 become "Not Set".
// Bits beyond the last field get the same text, while in "A1 B2 C3 " on three bits the surplus
// empty field adds no line. The placeholder itself contains a space, yet it must be repeated whole
// for each bit and not be split into "Not" and "Set".
std::vector<LocationCase> locationCases() {
  // A string object lets the expected lines be built with +; the macro is still needed where the
  // pin is pasted between adjacent literals.
  const std::string longPin = LONG_PIN;
  return {
      {"empty_list", {}, ""},
      {"scalar", {makePort("lclk", DirIn, 0, 0, "AG18")}, "NET \"lclk\" LOC = \"AG18\";\n"},
      {"scalar_ignores_low",
       {makePort("lclk", DirIn, 0, 5, "AG18")},
       "NET \"lclk\" LOC = \"AG18\";\n"},
      {"vector_highest_bit_first",
       {makePort("lbe_l", DirIn, 4, 0, "AG11 AP12 AN4 AN3")},
       "NET \"lbe_l<3>\" LOC = \"AG11\";\n"
       "NET \"lbe_l<2>\" LOC = \"AP12\";\n"
       "NET \"lbe_l<1>\" LOC = \"AN4\";\n"
       "NET \"lbe_l<0>\" LOC = \"AN3\";\n"},
      {"one_bit_vector_with_low",
       {makePort("v", DirOut, 1, 5, "P1")},
       "NET \"v<5>\" LOC = \"P1\";\n"},
      {"placeholder_scalar",
       {makePort("io", DirTristate, 0, 0, "Not Set")},
       "NET \"io\" LOC = \"Not Set\";\n"},
      // An unplaced bit keeps the placeholder whole.
      {"placeholder_vector",
       {makePort("io", DirTristate, 4, 0, kUnplacedLocation)},
       "NET \"io<3>\" LOC = \"Not Set\";\n"
       "NET \"io<2>\" LOC = \"Not Set\";\n"
       "NET \"io<1>\" LOC = \"Not Set\";\n"
       "NET \"io<0>\" LOC = \"Not Set\";\n"},
      {"placeholder_scalar_pointer",
       {makePort("led", DirOut, 0, 0, kUnplacedLocation)},
       "NET \"led\" LOC = \"Not Set\";\n"},
      {"unplaced_bits_between_pins",
       {makePort("d", DirOut, 4, 4, "A1  C3 ")},
       "NET \"d<7>\" LOC = \"A1\";\n"
       "NET \"d<6>\" LOC = \"Not Set\";\n"
       "NET \"d<5>\" LOC = \"C3\";\n"
       "NET \"d<4>\" LOC = \"Not Set\";\n"},
      {"trailing_space",
       {makePort("d", DirOut, 3, 0, "A1 B2 C3 ")},
       "NET \"d<2>\" LOC = \"A1\";\n"
       "NET \"d<1>\" LOC = \"B2\";\n"
       "NET \"d<0>\" LOC = \"C3\";\n"},
      {"fewer_pins_than_bits",
       {makePort("d", DirOut, 4, 0, "A1 B2")},
       "NET \"d<3>\" LOC = \"A1\";\n"
       "NET \"d<2>\" LOC = \"B2\";\n"
       "NET \"d<1>\" LOC = \"Not Set\";\n"
       "NET \"d<0>\" LOC = \"Not Set\";\n"},
      {"empty_text_vector",
       {makePort("ddr1_ad", DirOut, 2, 0, "")},
       "NET \"ddr1_ad<1>\" LOC = \"Not Set\";\n"
       "NET \"ddr1_ad<0>\" LOC = \"Not Set\";\n"},
      {"long_pin_scalar",
       {makePort("s", DirIn, 0, 0, LONG_PIN)},
       "NET \"s\" LOC = \"" + longPin + "\";\n"},
      {"long_pin_vector",
       {makePort("w", DirIn, 3, 0, "AB1 " LONG_PIN " C3")},
       "NET \"w<2>\" LOC = \"AB1\";\n"
       "NET \"w<1>\" LOC = \"" +
           longPin +
           "\";\n"
           "NET \"w<0>\" LOC = \"C3\";\n"},
      {"list_order_every_direction",
       {makePort("zeta", DirOut, 0, 0, "K1"), makePort("alpha", DirIn, 2, 0, "K2 K3"),
        makePort("mid", DirTristate, 0, 0, "K4"), makePort("clkb", DirBidir, 2, 0, "K5 K6")},
       "NET \"zeta\" LOC = \"K1\";\n"
       "NET \"alpha<1>\" LOC = \"K2\";\n"
       "NET \"alpha<0>\" LOC = \"K3\";\n"
       "NET \"mid\" LOC = \"K4\";\n"
       "NET \"clkb<1>\" LOC = \"K5\";\n"
       "NET \"clkb<0>\" LOC = \"K6\";\n"},
  };
}

// 22 pins of a vector from bit 23 down to bit 2.
const char kLaPins[] =
    "AJ18 AJ19 AL19 P20 P19 P18 P17 P16 P15 P14 P13 P12 P11 P10 P9 P8 P7 P6 P5 P4 P3 P2";

// Derives the expected lines from the same pin text the port uses, giving the first pin to bit 23
// and counting down.
std::string laLines() {
  std::string lines;
  std::istringstream pins(kLaPins);
  int bit = 23;
  for (std::string pin; pins >> pin; --bit)
    lines += "NET \"la<" + std::to_string(bit) + ">\" LOC = \"" + pin + "\";\n";
  // 22 pins starting at bit 23 end at bit 2, and the last decrement leaves 1. Another value means
  // that a pin was added to or lost from the table.
  EXPECT_EQ(bit, 1);
  return lines;
}

// GoogleTest finds this through the argument's type, so it has to stay in the same namespace as
// LocationCase.
void PrintTo(const LocationCase& c, std::ostream* os) {
  *os << c.label;
}

// Turns the ports of a case into the null-terminated pointer list the writer takes.
class UcfLocationLines : public UcfWriterTest, public ::testing::WithParamInterface<LocationCase> {
 protected:
  std::string write(char open, char close) {
    std::vector<const PortRecord*> list;
    // The loop variable must be a reference: its address goes into the list, and a copy would be
    // gone before the writer reads it. The ports belong to the test parameter, which outlives the
    // call.
    for (const PortRecord& port : GetParam().ports) list.push_back(&port);
    list.push_back(nullptr);
    // With the flags cleared by SetUp, board 3 adds only its base fragment after the location
    // lines.
    return writeUcf(list.data(), 3, 8.0, open, close);
  }
};

// For the empty list the expected lines are empty too, so the output has to start directly with
// the constraint set.
TEST_P(UcfLocationLines, StandardThenCurly) {
  const std::string expected = GetParam().lines + readExpected(kB34);
  EXPECT_EQ(write('<', '>'), expected);
  EXPECT_EQ(write('(', ')'), toCurly(expected));
}

INSTANTIATE_TEST_SUITE_P(Ports, UcfLocationLines, ::testing::ValuesIn(locationCases()),
                         [](const ::testing::TestParamInfo<LocationCase>& info) {
                           return std::string(info.param.label);
                         });

// The highest index is low + width - 1, here 2 + 22 - 1 = 23. Board 4 is used, which ends in the
// same base fragment as board 3.
TEST_F(UcfWriterTest, VectorWithLowIndexRunsFromHighestBitDown) {
  const PortRecord la = makePort("la", DirIn, 22, 2, kLaPins);
  const PortRecord* const list[] = {&la, nullptr};
  EXPECT_EQ(writeUcf(list, 4, 8.0, '<', '>'), laLines() + readExpected(kB34));
}

// The catalogue's own pin texts reach the file unchanged.
TEST_F(UcfWriterTest, CatalogueRowsOfBoardZero) {
  // The rows are picked by position, so the name checks below stop the test with a clear message
  // if the catalogue order changes, before any pins are compared.
  const PortRecord& ramclko = boardCatalogue[0].memoryPortTable[0];
  const PortRecord& la = boardCatalogue[0].hostPortTable[3];
  ASSERT_STREQ(ramclko.name, "ramclko");
  ASSERT_STREQ(la.name, "la");
  const PortRecord* const list[] = {&ramclko, &la, nullptr};

  const std::string text = writeUcf(list, 0, 8.0, '<', '>');
  const std::string base = readExpected(kB0);
  // This has to be fatal: the sizes are unsigned, so with a shorter text the subtraction below
  // would wrap and substr would throw.
  ASSERT_GE(text.size(), base.size());
  EXPECT_EQ(text.substr(text.size() - base.size()), base);

  std::vector<std::string> lines;
  // What remains before the constraint set is the location part, one line per bit.
  std::istringstream in(text.substr(0, text.size() - base.size()));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Two bits of ramclko plus 22 bits of la. A fatal check is needed because the lines are indexed
  // without bounds checks from here on.
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0], "NET \"ramclko<1>\" LOC = \"AG29\";");
  EXPECT_EQ(lines[1], "NET \"ramclko<0>\" LOC = \"AE10\";");
  EXPECT_EQ(lines[2], "NET \"la<23>\" LOC = \"AJ18\";");
  EXPECT_EQ(lines[3], "NET \"la<22>\" LOC = \"AJ19\";");
  EXPECT_EQ(lines[4], "NET \"la<21>\" LOC = \"AL19\";");
  // The two ramclko lines come first, so bit 23 is at index 2 and bit 2 at index 23, the last
  // line.
  for (int bit = 23; bit >= 2; --bit) {
    const std::string prefix = "NET \"la<" + std::to_string(bit) + ">\" LOC = \"";
    const std::string& line = lines[2 + 23 - bit];
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    // A line with no pin would be the prefix plus the closing quote and semicolon, exactly two
    // characters longer, so anything beyond that means there is pin text.
    EXPECT_GT(line.size(), prefix.size() + 2) << "empty pin: " << line;
  }
}

}  // namespace
}  // namespace shellgen
