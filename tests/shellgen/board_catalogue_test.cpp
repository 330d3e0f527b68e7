// The board catalogue: table layout, pin texts, fixed pins, transceiver pads,
// and the data file checks of catalogue_gen.

#include "board_catalogue.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <toml++/toml.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_run.h"

namespace shellgen {
namespace {

// ---------------------------------------------------------------------------
// Expected tables

struct Row {
  // One expected port. Width 0 stands for a single signal, which still has one pin; low is the
  // lowest index of a bus that does not start at 0, so width 22 with low 2 covers bits 2 to 23.
  std::string name;
  int32_t direction;
  int32_t width;
  int32_t low = 0;
};
using Rows = std::vector<Row>;

Row in(const std::string& name, int32_t width, int32_t low = 0) {
  return {name, DirIn, width, low};
}
Row out(const std::string& name, int32_t width) {
  return {name, DirOut, width};
}
Row tri(const std::string& name, int32_t width) {
  return {name, DirTristate, width};
}
Row bidir(const std::string& name, int32_t width) {
  return {name, DirBidir, width};
}

// The left operand is taken by value, so appending to it leaves the caller's list alone. The order
// of the operands is the order of the table rows, which the tests compare position by position.
Rows operator+(Rows a, const Rows& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The 13 ports of a 32-bit DDR bank, each name starting with p. The dm and dqs ports have one bit
// for each 8 data bits, hence 4 of each.
Rows ddr32(const std::string& p) {
  return {tri(p + "_dq", 32),   out(p + "_ad", 13),  out(p + "_dm", 4),  out(p + "_ba", 2),
          out(p + "_rasb", 0),  out(p + "_casb", 0), out(p + "_web", 0), out(p + "_clk", 0),
          in(p + "_clk_fb", 0), out(p + "_clkb", 0), tri(p + "_dqs", 4), out(p + "_csb", 0),
          out(p + "_cke", 0)};
}

// The 64-bit bank also has 13 ports, but not the same ones: three clock ports of 2 bits replace
// the clk, clk_fb and clkb of the 32-bit bank, and csb and cke are buses. The dm and dqs widths
// are again 64 / 8 = 8.
Rows ddr64(const std::string& p) {
  return {tri(p + "_dq", 64),  out(p + "_ad", 13),  out(p + "_dm", 8),  out(p + "_ba", 2),
          out(p + "_rasb", 0), out(p + "_casb", 0), out(p + "_web", 0), out(p + "_clk0", 2),
          out(p + "_clk1", 2), out(p + "_clk2", 2), tri(p + "_dqs", 8), out(p + "_csb", 4),
          out(p + "_cke", 2)};
}

// The bank number closes each name: ssram(0, 20, 64, 15) gives ra0 with 20 bits, rd0 with 64 and
// rc0 with 15.
Rows ssram(int k, int32_t a, int32_t d, int32_t c) {
  std::string n = std::to_string(k);
  return {out("ra" + n, a), tri("rd" + n, d), out("rc" + n, c)};
}

// Banks 0 to count - 1.
Rows ssrams(int count, int32_t a, int32_t d, int32_t c) {
  Rows rows;
  // Rows stay together per bank (ra0, rd0, rc0, ra1 and so on), giving three rows for each bank; a
  // count of 0 gives none.
  for (int k = 0; k < count; ++k) rows = rows + ssram(k, a, d, c);
  return rows;
}

// The board's own clocks go in right after lclk, so they shift every later row. With the single
// mclk of board 0 the table has 1 + 1 + 12 = 14 rows and la sits at index 3.
Rows bus32(const Rows& boardClocks) {
  return Rows{in("lclk", 0)} + boardClocks +
         Rows{tri("ld", 32),      in("la", 22, 2),    in("lbe_l", 4),   in("lads_l", 0),
              in("lblast_l", 0),  out("lbterm_l", 0), in("ldack_l", 2), out("ldreq_l", 2),
              out("lready_l", 0), in("lreset_l", 0),  in("lwrite", 0),  in("fholda", 0)};
}

// The last two rows, lad32 and lbe4_l, are narrow views of lad and lbe_l and repeat balls of those
// ports. The pin checks further down treat them apart for that reason.
Rows bus64() {
  return {in("lclk", 0),     in("mclk", 0),      tri("lad", 64),     in("lbe_l", 8),
          in("lads_l", 0),   in("lblast_l", 0),  out("lbterm_l", 0), in("ldack_l", 2),
          out("ldreq_l", 2), out("lready_l", 0), in("lreset_l", 0),  in("lwrite", 0),
          in("fholda", 0),   tri("lad32", 32),   in("lbe4_l", 4)};
}

// Internal signals are all listed as single inputs, so a name is enough to describe one.
Rows internal(const std::vector<std::string>& names) {
  Rows rows;
  for (const auto& n : names) rows.push_back(in(n, 0));
  return rows;
}

// The member order matters: expectedLayout fills the struct by position, as memory, host,
// internal.
struct Layout {
  Rows memory;
  Rows host;
  Rows internal;
};

const std::vector<std::string> kInternal01 = {
    "clk",        "ce",          "ce_clr",    "ddr_clk90",     "ddr_clk180", "ddr_clk270",
    "ddr_rclk90", "ddr_rclk270", "sstep_clk", "sstep_clk_sel", "usr_lclk",   "usr_mclk"};

// prefix, k and suffix, e.g. "r3_clk". Built with append(): GCC 12 misreports
// "literal" + std::string chains as overlapping copies (-Wrestrict) when
// optimising.
std::string numbered(const char* prefix, int k, const char* suffix = "") {
  std::string name(prefix);
  name.append(std::to_string(k)).append(suffix);
  return name;
}

// The expected tables are written out here and not read from the data files, so a change to a
// board's ports has to be made in both places. A board number without a case gets an empty layout,
// which fails against any table that has rows.
Layout expectedLayout(int board) {
  switch (board) {
    case 0:
      // This board's DDR ports are spelled out because neither helper fits: the clocks are a 4-bit
      // bidirectional port and a 4-bit output, while csb and cke are single signals.
      return {
          Rows{out("ramclko", 2), in("ramclki", 2)} + ssrams(6, 20, 32, 9) +
              Rows{tri("ddr_dq", 64), out("ddr_ad", 13), out("ddr_dm", 8), out("ddr_ba", 2),
                   out("ddr_rasb", 0), out("ddr_casb", 0), out("ddr_web", 0), bidir("ddr_clk", 4),
                   out("ddr_clkb", 4), tri("ddr_dqs", 8), out("ddr_csb", 0), out("ddr_cke", 0)},
          bus32({in("mclk", 0)}), internal(kInternal01)};
    case 1:
      return {Rows{out("ramclko", 1), in("ramclki", 1)} + ssram(0, 20, 64, 15) + ddr32("ddr"),
              bus64(), internal(kInternal01)};
    case 2: {
      std::vector<std::string> names = {"clk",         "ce",          "ce_clr",   "ddr1_clk90",
                                        "ddr1_clk180", "ddr1_clk270", "ddr1_rst", "ddr2_clk90",
                                        "ddr2_clk180", "ddr2_clk270", "ddr2_rst"};
      // Adds the four signals of each bank in turn, r0 to r3. The r0_clk0 to r3_clk0 names are not
      // part of this group; they close the list after usr_mclk.
      for (int k = 0; k < 4; ++k) {
        std::string r = numbered("r", k);
        names.insert(names.end(), {r + "_clk90", r + "_clk180", r + "_clk270", r + "_rst"});
      }
      names.insert(names.end(), {"sstep_clk", "sstep_clk_sel", "usr_lclk", "usr_mclk", "r0_clk0",
                                 "r1_clk0", "r2_clk0", "r3_clk0"});
      return {ssrams(4, 22, 32, 11) + ddr32("ddr1") + ddr32("ddr2"), bus64(), internal(names)};
    }
    case 3:
    case 4: {
      // The two boards differ only in the number of SSRAM banks. It sets the width of ramclko and
      // ramclki, the bank rows and the rN_clk names: 2 + 6 * 3 = 20 memory rows for board 3, 2 + 4
      // * 3 = 14 for board 4.
      int banks = board == 3 ? 6 : 4;
      std::vector<std::string> names = {"clk",           "ce",       "ce_clr",  "sstep_clk",
                                        "sstep_clk_sel", "usr_lclk", "usr_mclk"};
      for (int k = 0; k < banks; ++k) names.push_back(numbered("r", k, "_clk"));
      return {Rows{out("ramclko", banks), in("ramclki", banks)} + ssrams(banks, 21, 32, 8),
              bus32({in("mclk_p", 0), in("mclk_n", 0)}), internal(names)};
    }
    case 5: {
      std::vector<std::string> names = {"clk",       "ce",        "ce_clr", "r0_clk90",
                                        "r0_clk180", "r0_clk270", "r0_rst"};
      // The b0 to b3 names match the prefixes of the four DDR banks in the memory table below.
      for (int k = 0; k < 4; ++k) {
        std::string b = numbered("b", k);
        names.insert(names.end(), {b + "_clk90", b + "_clk180", b + "_clk270", b + "_rst"});
      }
      names.insert(names.end(), {"sstep_clk", "sstep_clk_sel", "usr_lclk", "usr_mclk"});
      return {ssram(0, 22, 32, 11) + ddr64("b0") + ddr64("b1") + ddr64("b2") + ddr64("b3") +
                  Rows{out("shdna_l", 0), out("shdnb_l", 0)},
              bus64(), internal(names)};
    }
    // The host table is written out in full, since the clock port is called lclk_pin here and
    // plain lclk is an internal signal instead. The transceiver ports follow the bus rows.
    case 6:
      return {ddr32("ddr1") + ddr32("ddr2"),
              {in("lclk_pin", 0),   tri("lad", 64),      in("lbe_l", 8),       in("lads_l", 0),
               in("lblast_l", 0),   out("lbterm_l", 0),  in("ldack_l", 2),     out("ldreq_l", 2),
               out("lready_l", 0),  in("lreset_l", 0),   in("lwrite", 0),      in("fholda", 0),
               tri("lad32", 32),    in("lbe4_l", 4),     out("pcie_tx_p", 8),  out("pcie_tx_n", 8),
               in("pcie_rx_p", 8),  in("pcie_rx_n", 8),  out("front_tx_p", 4), out("front_tx_n", 4),
               in("front_rx_p", 4), in("front_rx_n", 4), out("rear_tx_p", 4),  out("rear_tx_n", 4),
               in("rear_rx_p", 4),  in("rear_rx_n", 4)},
              internal({"clk", "ce", "ce_clr", "sstep_clk", "sstep_clk_sel", "lclk", "usr_lclk",
                        "usr_mclk"})};
  }
  return {};
}

// ---------------------------------------------------------------------------
// Helpers

// Rows up to the first empty name; the bound only guards against a lost end record.
std::vector<const PortRecord*> walk(const PortRecord* table) {
  std::vector<const PortRecord*> rows;
  // The end test comes before the row is stored, so the end record itself is not in the result.
  // The pointers refer to the catalogue's own records.
  for (int i = 0; i < 1000 && table[i].name[0] != '\0'; ++i) rows.push_back(&table[i]);
  return rows;
}

// Returns the first row of that name, or null when the table has none. The comparison is by text,
// as one side is a std::string.
const PortRecord* findRow(const PortRecord* table, const std::string& name) {
  for (const PortRecord* r : walk(table)) {
    if (name == r->name) return r;
  }
  return nullptr;
}

// Any text other than "memory" or "host" selects the internal table, so a misspelt name is not
// reported here.
const PortRecord* tableOf(int board, const std::string& which) {
  const BoardTables& t = boardCatalogue[board];
  if (which == "memory") return t.memoryPortTable;
  if (which == "host") return t.hostPortTable;
  return t.internalSignalTable;
}

// Splits on single spaces; an empty text has no pins, and a doubled, leading or
// trailing space shows up as an empty pin.
std::vector<std::string> pinsOf(const char* text) {
  std::vector<std::string> pins;
  std::string s(text);
  if (s.empty()) return pins;
  std::size_t start = 0;
  while (true) {
    std::size_t space = s.find(' ', start);
    // At the last pin space is npos, and the huge length that results is cut by substr to the end
    // of the text. "AG29 AE10" gives two pins, and "A  B" gives "A", "" and "B".
    pins.push_back(s.substr(start, space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return pins;
}

// The balls a package has: row letters crossed with columns counted from 1.
struct PackageGrid {
  std::set<std::string> rows;
  int64_t columns = 0;

  // Splits a pin at its first digit and checks both halves: "AP12" needs a row "AP" and at least
  // 12 columns. The digit checks come before stoll, so that it is given nothing but digits.
  bool holds(const std::string& pin) const {
    std::size_t digit = pin.find_first_of("0123456789");
    // Refuses a pin without a number, without row letters, or with a column that starts with 0,
    // such as "A0" or "A01".
    if (digit == std::string::npos || digit == 0 || pin[digit] == '0') return false;
    if (pin.find_first_not_of("0123456789", digit) != std::string::npos) return false;
    if (rows.count(pin.substr(0, digit)) == 0) return false;
    return std::stoll(pin.substr(digit)) <= columns;
  }
};

std::string boardFile(int board) {
  return std::string(SHELLGEN_BOARD_DIR) + "/board" + std::to_string(board) + ".toml";
}

// A missing package table or key does not stop the read: it leaves no rows, or 0 columns, and then
// no pin is accepted.
PackageGrid readPackage(int board) {
  toml::table doc = toml::parse_file(boardFile(board));
  PackageGrid grid;
  if (const toml::array* rows = doc["package"]["rows"].as_array()) {
    for (const auto& r : *rows) grid.rows.insert(r.value_or(std::string()));
  }
  grid.columns = doc["package"]["columns"].value_or(int64_t{0});
  return grid;
}

bool isTransceiverPad(const std::string& pin) {
  // Static, so the expression is compiled once and not for each pin. regex_match needs the whole
  // name to fit, which refuses extra characters at either end.
  static const std::regex pad("[IO]PAD_X[0-9]+Y[0-9]+");
  return std::regex_match(pin, pad);
}

// The parameter is the board number, so each TEST_P below runs once for every board type.
class BoardCatalogueTest : public testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(AllBoards, BoardCatalogueTest, testing::Range(0, kBoardTypeCount),
                         [](const testing::TestParamInfo<int>& info) {
                           return "Board" + std::to_string(info.param);
                         });

// ---------------------------------------------------------------------------
// (a) Rows, positions, directions, widths, low indexes

void expectTable(const PortRecord* table, const Rows& expected, const std::string& label) {
  SCOPED_TRACE(label);
  // An ASSERT leaves only this function. The caller goes on to its next table, so one null table
  // does not hide faults in the others.
  ASSERT_NE(table, nullptr);
  std::vector<const PortRecord*> rows = walk(table);
  EXPECT_EQ(rows.size(), expected.size());
  // Stops at the shorter list. A size mismatch is already reported above, and the common rows are
  // still compared, which shows where the tables part.
  for (std::size_t i = 0; i < rows.size() && i < expected.size(); ++i) {
    SCOPED_TRACE("position " + std::to_string(i));
    EXPECT_EQ(rows[i]->name, expected[i].name);
    EXPECT_EQ(rows[i]->direction, expected[i].direction);
    EXPECT_EQ(rows[i]->width, expected[i].width);
    EXPECT_EQ(rows[i]->low, expected[i].low);
    EXPECT_NE(rows[i]->location, nullptr);
  }
}

TEST_P(BoardCatalogueTest, TablesMatchBoardLayout) {
  int board = GetParam();
  Layout expected = expectedLayout(board);
  const BoardTables& tables = boardCatalogue[board];
  expectTable(tables.memoryPortTable, expected.memory, "memory");
  expectTable(tables.hostPortTable, expected.host, "host");
  expectTable(tables.internalSignalTable, expected.internal, "internal");
}

// Pins the row counts as plain numbers, apart from the expected tables: 14 host rows on board 0,
// and two DDR banks of 13 on board 6. Index 14 is then the end record with its empty name.
TEST(BoardCatalogue, TableWalksStopAtTheEmptyName) {
  EXPECT_EQ(walk(boardCatalogue[0].hostPortTable).size(), 14u);
  EXPECT_EQ(walk(boardCatalogue[6].memoryPortTable).size(), 26u);
  EXPECT_STREQ(boardCatalogue[0].hostPortTable[3].name, "la");
  EXPECT_EQ(boardCatalogue[0].hostPortTable[3].low, 2);
  EXPECT_STREQ(boardCatalogue[0].hostPortTable[14].name, "");
}

// ---------------------------------------------------------------------------
// (b) Pin texts: form, package, uniqueness and the 32-bit bus aliases

TEST_P(BoardCatalogueTest, PinTextsHaveOneValidBallPerBit) {
  int board = GetParam();
  PackageGrid grid = readPackage(board);
  ASSERT_FALSE(grid.rows.empty()) << "no [package] rows in " << boardFile(board);
  for (const std::string& row : grid.rows) {
    // Ball grid packages leave these letters out of their row names because they are easily
    // misread, so one of them here points to a typing error in the data file.
    EXPECT_EQ(row.find_first_of("IOQSXZ"), std::string::npos) << "package row " << row;
  }

  // Kept across both tables, so a ball used by a memory port and a host port is found as well as
  // one used twice in the same table.
  std::map<std::string, std::string> owner;  // ball -> port
  for (std::string table : {"memory", "host"}) {
    for (const PortRecord* r : walk(tableOf(board, table))) {
      SCOPED_TRACE(table + " " + r->name);
      ASSERT_NE(r->location, nullptr);
      std::vector<std::string> pins = pinsOf(r->location);
      // The memory ports of this board carry no pin texts at all, so the count of one pin per bit
      // does not apply.
      if (board == 6 && table == "memory") {
        EXPECT_TRUE(pins.empty()) << r->location;
        continue;
      }
      // max() covers the single signals: lclk has width 0 and one pin, while la has width 22 and
      // 22 pins.
      ASSERT_EQ(pins.size(), static_cast<std::size_t>(std::max(r->width, 1))) << r->location;
      for (const std::string& pin : pins) {
        EXPECT_LE(pin.size(), 15u) << pin;
        // Pad names such as OPAD_X1Y2 are no balls of the grid; they are accepted only for the
        // board that has transceiver ports.
        bool valid = grid.holds(pin) || (board == 6 && isTransceiverPad(pin));
        EXPECT_TRUE(valid) << "'" << pin << "' is no ball of the package";
        // These two repeat balls of the wide bus on purpose and would fail the uniqueness check.
        // The alias check below compares them with their wide port instead.
        if (std::string(r->name) == "lad32" || std::string(r->name) == "lbe4_l") continue;
        // emplace does not overwrite: when the ball is taken, the iterator points to the earlier
        // entry and the message can name the first owner.
        auto [it, fresh] = owner.emplace(pin, r->name);
        EXPECT_TRUE(fresh) << pin << " also used by " << it->second;
      }
    }
  }

  struct Alias {
    const char* narrow;
    const char* wide;
  };
  for (Alias a : {Alias{"lad32", "lad"}, Alias{"lbe4_l", "lbe_l"}}) {
    const PortRecord* narrow = findRow(tableOf(board, "host"), a.narrow);
    if (narrow == nullptr) continue;  // narrow-bus boards
    SCOPED_TRACE(a.narrow);
    const PortRecord* wide = findRow(tableOf(board, "host"), a.wide);
    ASSERT_NE(wide, nullptr);
    std::vector<std::string> low = pinsOf(narrow->location);
    std::vector<std::string> all = pinsOf(wide->location);
    // Needed before the next step, which counts back from the end and would leave the list if the
    // narrow port had more pins than the wide one.
    ASSERT_LE(low.size(), all.size());
    // The narrow port must equal the tail of the wide one: lad32 the last 32 of lad's 64 pins,
    // lbe4_l the last 4 of lbe_l's 8. The order counts as well as the set.
    EXPECT_EQ(low, std::vector<std::string>(all.end() - static_cast<long>(low.size()), all.end()));
  }

  // Internal signals have no pins, but their text must be an empty string and not null, since
  // readers such as pinsOf use the pointer directly.
  for (const PortRecord* r : walk(tableOf(board, "internal"))) {
    ASSERT_NE(r->location, nullptr) << r->name;
    EXPECT_STREQ(r->location, "") << r->name;
  }
}

// The build turns the data file's lists into the texts without loss or reordering.
TEST_P(BoardCatalogueTest, PinTextsFollowTheDataFile) {
  int board = GetParam();
  toml::table doc = toml::parse_file(boardFile(board));
  for (std::string table : {"memory", "host"}) {
    const toml::array* rows = doc[table].as_array();
    ASSERT_NE(rows, nullptr) << table;
    std::vector<const PortRecord*> records = walk(tableOf(board, table));
    // Rows are matched by position, so the sizes must agree before the loop uses one index for
    // both lists.
    ASSERT_EQ(rows->size(), records.size()) << table;
    for (std::size_t i = 0; i < records.size(); ++i) {
      std::vector<std::string> pins;
      // A row without a pins list leaves the vector empty, which matches an empty pin text.
      if (const toml::array* list = (*rows)[i].as_table()->get_as<toml::array>("pins")) {
        for (const auto& p : *list) pins.push_back(p.value_or(std::string()));
      }
      EXPECT_EQ(pinsOf(records[i]->location), pins) << table << " " << records[i]->name;
    }
  }
}

// ---------------------------------------------------------------------------
// (c) Pins fixed by the board documentation

TEST(BoardCatalogue, DocumentedPinsAreInPlace) {
  struct Case {
    int board;
    const char* table;
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {0, "host", "lclk", "AG18"},
      {0, "host", "lbe_l", "AG11 AP12 AN4 AN3"},
      {0, "memory", "ramclko", "AG29 AE10"},
      {3, "host", "mclk_p", "K18"},
      {3, "host", "mclk_n", "K17"},
      {4, "host", "mclk_p", "K18"},
      {4, "host", "mclk_n", "K17"},
      {6, "host", "pcie_tx_p",
       "OPAD_X1Y2 OPAD_X1Y0 OPAD_X1Y6 OPAD_X1Y4 OPAD_X1Y10 OPAD_X1Y8 OPAD_X1Y14 OPAD_X1Y12"},
      {6, "host", "pcie_rx_p",
       "IPAD_X2Y6 IPAD_X2Y2 IPAD_X2Y12 IPAD_X2Y8 IPAD_X2Y18 IPAD_X2Y14 IPAD_X2Y24 IPAD_X2Y20"},
  };
  for (const Case& c : cases) {
    const PortRecord* r = findRow(tableOf(c.board, c.table), c.name);
    ASSERT_NE(r, nullptr) << c.board << " " << c.name;
    EXPECT_STREQ(r->location, c.text) << c.board << " " << c.name;
  }

  const PortRecord* la = findRow(tableOf(0, "host"), "la");
  ASSERT_NE(la, nullptr);
  std::vector<std::string> pins = pinsOf(la->location);
  ASSERT_EQ(pins.size(), 22u);
  // Only the number of pins and the first three are checked for this port.
  EXPECT_EQ(std::vector<std::string>(pins.begin(), pins.begin() + 3),
            (std::vector<std::string>{"AJ18", "AJ19", "AL19"}));
}

// ---------------------------------------------------------------------------
// (d) Transceiver pads against the GT11 placements of the tie-off instances

// Instance i of a group ties off lanes 2i+1 (transceiver A) and 2i (B).
constexpr const char* kTransceiverPlacements =
    "INST pcie_null_pair_inst0/GT11_INST_A/GT11_10GE_4_INST LOC=GT11_X1Y7;\n"
    "INST pcie_null_pair_inst0/GT11_INST_B/GT11_10GE_4_INST LOC=GT11_X1Y6;\n"
    "INST pcie_null_pair_inst1/GT11_INST_A/GT11_10GE_4_INST LOC=GT11_X1Y5;\n"
    "INST pcie_null_pair_inst1/GT11_INST_B/GT11_10GE_4_INST LOC=GT11_X1Y4;\n"
    "INST pcie_null_pair_inst2/GT11_INST_A/GT11_10GE_4_INST LOC=GT11_X1Y3;\n"
    "INST pcie_null_pair_inst2/GT11_INST_B/GT11_10GE_4_INST LOC=GT11_X1Y2;\n"
    "INST pcie_null_pair_inst3/GT11_INST_A/GT11_10GE_4_INST LOC=GT11_X1Y1;\n"
    "INST pcie_null_pair_inst3/GT11_INST_B/GT11_10GE_4_INST LOC=GT11_X1Y0;\n"
    "INST rear_null_pair_inst0/GT11_INST_A/GT11_10GE_4_INST LOC=GT11_X0Y3;\n"
    "INST rear_null_pair_inst0/GT11_INST_B/GT11_10GE_4_INST LOC=GT11_X0Y2;\n"
    "INST rear_null_pair_inst1/GT11_INST_A/GT11_10GE_4_INST LOC=GT11_X0Y1;\n"
    "INST rear_null_pair_inst1/GT11_INST_B/GT11_10GE_4_INST LOC=GT11_X0Y0;\n"
    "INST front_null_pair_inst0/GT11_INST_A/GT11_10GE_4_INST LOC=GT11_X0Y7;\n"
    "INST front_null_pair_inst0/GT11_INST_B/GT11_10GE_4_INST LOC=GT11_X0Y6;\n"
    "INST front_null_pair_inst1/GT11_INST_A/GT11_10GE_4_INST LOC=GT11_X0Y5;\n"
    "INST front_null_pair_inst1/GT11_INST_B/GT11_10GE_4_INST LOC=GT11_X0Y4;\n";

// Pads of transceiver site GT11_X<x>Y<n>: transmit OPAD_X<x>Y<2n> (p) and Y<2n+1> (n);
// receive IPAD_X<x+1>Y<m> (p) and Y<m+1> (n) with m = 3n + 2 + (n mod 2), i.e. per
// site pair t the B site at 6t+2 and the A site at 6t+6.
std::string padOf(bool transmit, bool negative, int x, int n) {
  // The bool adds 0 or 1, which picks the pad of the pair. Site X1Y7 gives OPAD_X1Y14 and Y15 to
  // transmit; to receive, m = 21 + 2 + 1 = 24 gives IPAD_X2Y24 and Y25.
  if (transmit) return "OPAD_X" + std::to_string(x) + "Y" + std::to_string(2 * n + negative);
  int m = 3 * n + 2 + n % 2;
  return "IPAD_X" + std::to_string(x + 1) + "Y" + std::to_string(m + negative);
}

TEST(BoardCatalogue, TransceiverPadsFollowTheirSites) {
  static const std::regex line(
      "INST (pcie|rear|front)_null_pair_inst([0-9])/GT11_INST_([AB])/GT11_10GE_4_INST "
      "LOC=GT11_X([0-9]+)Y([0-9]+);");
  // The lanes met so far in each group. A second insert of the same lane fails, which catches two
  // placements for one lane.
  std::map<std::string, std::set<int>> lanesSeen;
  std::istringstream placements(kTransceiverPlacements);
  std::string text;
  int count = 0;
  while (std::getline(placements, text)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, line)) << text;
    ++count;
    std::string group = m[1];
    // Instance 2 with transceiver A is lane 5, and with B lane 4.
    int lane = 2 * std::stoi(m[2]) + (m[3] == "A" ? 1 : 0);
    int x = std::stoi(m[4]);
    int n = std::stoi(m[5]);
    EXPECT_TRUE(lanesSeen[group].insert(lane).second) << text;
    for (bool transmit : {true, false}) {
      for (bool negative : {false, true}) {
        std::string port = group + (transmit ? "_tx_" : "_rx_") + (negative ? "n" : "p");
        const PortRecord* r = findRow(tableOf(6, "host"), port);
        ASSERT_NE(r, nullptr) << port;
        std::vector<std::string> pins = pinsOf(r->location);
        ASSERT_EQ(pins.size(), static_cast<std::size_t>(r->width)) << port;
        // Must hold before the lookup below, or its index would fall outside the list.
        ASSERT_LT(lane, r->width) << text;
        // Pin texts start with the highest lane, so the index runs backwards. Lane 1 of the 8-bit
        // pcie_tx_p is entry 8 - 1 - 1 = 6, which is OPAD_X1Y14 for site X1Y7.
        EXPECT_EQ(pins[r->width - 1 - lane], padOf(transmit, negative, x, n))
            << port << " lane " << lane << " (" << text << ")";
      }
    }
  }
  // 8 + 4 + 4 lanes. With the duplicate check above, these totals show that no lane of a group is
  // left out.
  EXPECT_EQ(count, 16);
  EXPECT_EQ(lanesSeen["pcie"].size(), 8u);
  EXPECT_EQ(lanesSeen["rear"].size(), 4u);
  EXPECT_EQ(lanesSeen["front"].size(), 4u);
}

// ---------------------------------------------------------------------------
// (e) catalogue_gen refuses malformed data files

std::filesystem::path catalogueGenPath() {
#ifdef CATALOGUE_GEN
  // A build that defines this macro gives the path of the generator itself.
  return CATALOGUE_GEN;
#else
  // Built next to the MEX file in the shellgen build folder.
  return std::filesystem::path(SHELLGEN_MEX_FILE).parent_path() / "catalogue_gen";
#endif
}

struct RunResult {
  // The exit code, or -1 when the command could not be started or did not end by a normal exit.
  int status;
  std::string output;
};

// Appends word in single quotes; append() rather than operator+ chains, which
// GCC 12 misreports as overlapping copies (-Wrestrict) when optimising.
void appendQuoted(std::string& command, const std::string& word) {
  command.append(command.empty() ? "'" : " '").append(word).append("'");
}

// Arguments are the target, then one data file per board in board order. Only the file for board 0
// is the caller's; the others are the real ones, so a refusal can be traced to the changed file.
RunResult runCatalogueGen(const std::filesystem::path& board0,
                          const std::filesystem::path& target) {
  std::string command;
  appendQuoted(command, catalogueGenPath().string());
  appendQuoted(command, target.string());
  appendQuoted(command, board0.string());
  for (int b = 1; b < kBoardTypeCount; ++b) appendQuoted(command, boardFile(b));
  // popen reads standard output only, so error messages are sent there too; the tests search them.
  command.append(" 2>&1");
  RunResult result{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) result.output += buffer;
  // pclose waits for the command and returns a wait status, not the exit code, so it has to be
  // taken apart first.
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(CatalogueGen, RejectsMalformedBoardFiles) {
  if (!std::filesystem::exists(catalogueGenPath())) {
    GTEST_SKIP() << "catalogue_gen not found at " << catalogueGenPath();
  }
  std::ifstream in(boardFile(0));
  std::stringstream original;
  original << in.rdbuf();
  const std::string good = original.str();

  const std::filesystem::path dir = testsupport::scratchFolder("catalogue_gen");
  // Clears the folder in its destructor, because a failing ASSERT returns from the middle of the
  // test.
  struct RemoveFolder {
    std::filesystem::path dir;
    ~RemoveFolder() { std::filesystem::remove_all(dir); }
  } removeFolder{dir};
  std::filesystem::path board0 = dir / "board0.toml";
  std::filesystem::path target = dir / "catalogue.cpp";

  {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // generator starts.
    std::ofstream(board0) << good;
    std::filesystem::remove(target);
    RunResult r = runCatalogueGen(board0, target);
    // The unchanged file has to pass first. Otherwise a generator that fails for any other reason
    // would make every case below look like a correct refusal.
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(std::filesystem::exists(target));
  }

  struct Case {
    const char* fault;
    // Text that must occur in the good file; its first occurrence is replaced to make the fault.
    const char* find;
    const char* replace;
    const char* row;  // expected in the message
  };
  // Each case breaks one rule. For the reused ball, lclk is given AG11, which lbe_l already has;
  // the expected text names no row number, so a report against either host row passes.
  const Case cases[] = {
      {"pin count", "pins = [\"AG29\", \"AE10\"]", "pins = [\"AG29\"]", "memory row 0 (ramclko)"},
      {"no pins", "pins = [\"AG29\", \"AE10\"]", "pins = []", "memory row 0 (ramclko)"},
      {"unknown dir", "name = \"ramclko\"\ndir = \"out\"", "name = \"ramclko\"\ndir = \"output\"",
       "memory row 0 (ramclko)"},
      {"negative width", "name = \"ramclki\"\ndir = \"in\"\nwidth = 2",
       "name = \"ramclki\"\ndir = \"in\"\nwidth = -2", "memory row 1 (ramclki)"},
      {"long pin", "\"AG29\", \"AE10\"", "\"AG29\", \"AE10_PAD_TOO_LONG\"",
       "memory row 0 (ramclko)"},
      {"duplicate name", "name = \"ramclki\"", "name = \"ramclko\"", "memory row 1"},
      {"reused ball", "pins = [\"AG18\"]", "pins = [\"AG11\"]", "host row"},
      {"ball off the package", "pins = [\"AG18\"]", "pins = [\"AG35\"]", "host row 0 (lclk)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Every case starts again from the good text, so faults do not add up.
    std::string bad = good;
    std::size_t at = bad.find(c.find);
    // Without this check an edited data file could leave a case with nothing to replace, and
    // replace() would throw at npos.
    ASSERT_NE(at, std::string::npos) << "board0.toml no longer holds: " << c.find;
    bad.replace(at, std::string(c.find).size(), c.replace);
    std::ofstream(board0, std::ios::trunc) << bad;
    // A file left by an earlier run would spoil the last check, that a refused input produces no
    // output.
    std::filesystem::remove(target);

    RunResult r = runCatalogueGen(board0, target);
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("board0.toml"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.row), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(target));
  }
}

}  // namespace
}  // namespace shellgen
