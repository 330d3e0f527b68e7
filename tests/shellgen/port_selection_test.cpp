/*
 * Runs selectTopPorts on port lists built in memory and checks what comes back: the
 * null-terminated list of ports, the bank flags, the tri-state table and the messages. The
 * fixture's select() writes the design into the global port table, runs the selection and returns
 * the names, so a test states a design and the expected list. Tables and flags are globals that
 * outlive a test, which is why SetUp clears the flags and select() refills the table from row 0.
 * Printed text and warnings are separate channels, taken separately.
 */
#include "port_selection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board_catalogue.h"
#include "entity_reader.h"
#include "location_import.h"
#include "mexhost.h"

namespace shellgen {
namespace {

struct DesignPort {
  const char* name;
  int direction;
  int width;
};

class SelectTopPorts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The exact flag values checked below must come from this test's selection, so what an earlier
    // test left behind is wiped first.
    ssramInUse = ddrInUse = lad32InUse = 0;
    output();
    mexhost::takeWarnings();
  }

  // Loads the design, runs the selection and returns the names in list order.
  std::vector<std::string> select(int boardType, std::initializer_list<DesignPort> ports) {
    // Starting again at row 0 overwrites an earlier design in place. Nothing checks the count
    // here, so a test must pass no more than kDesignPortCapacity ports.
    designPortCount = 0;
    for (const DesignPort& port : ports) {
      PortRecord& record = designPortTable[designPortCount];
      std::snprintf(record.name, sizeof record.name, "%s", port.name);
      record.direction = port.direction;
      record.width = port.width;
      record.low = 0;
      record.location = nullptr;
      // Clears the used mark of the row just filled; the increment takes effect after the index is
      // read, so mark and record share a row.
      designPortUsed[designPortCount++] = 0;
    }
    result_ = selectTopPorts(boardType, list_);
    // The ports added for the wrapper's own statements have a test of their
    // own; the other tests look past them and their notices.
    std::vector<std::string> names;
    for (int i = 0; list_[i] != nullptr; ++i) {
      const std::string name = list_[i]->name;
      // Hidden only if the test did not declare the port itself: with lclk among the given ports
      // the next loop turns the flag off and lclk stays in the result.
      bool added = name == "lreset_l" || name == "lclk" || name == "la";
      for (const DesignPort& port : ports) added = added && name != port.name;
      if (!added) names.push_back(name);
    }
    // The printed text is taken at once and kept in output_ without the notices, so output() can
    // still return it later.
    std::istringstream lines(mexhost::takeOutput());
    output_.clear();
    for (std::string line; std::getline(lines, line);) {
      // rfind with position 0 matches at the start of the line only, which makes it a prefix test.
      // getline drops the line end, so it is put back.
      if (line.rfind("Adding board port ", 0) != 0) output_ += line + "\n";
    }
    return names;
  }

  // Returns the filtered text of the last select() plus whatever was printed since, and empties
  // both, so a second call in a row gives an empty string.
  std::string output() {
    std::string text = output_ + mexhost::takeOutput();
    output_.clear();
    return text;
  }
  std::string output_;

  // Searches the list of the last selection, including the added ports that select() leaves out of
  // its result. Gives the list's own pointer, so tests can compare addresses, or null if the name
  // is absent.
  const PortRecord* entry(const std::string& name) const {
    for (int i = 0; list_[i] != nullptr; ++i) {
      if (name == list_[i]->name) return list_[i];
    }
    return nullptr;
  }

  // Holds pointers into the catalogue and the tri-state table rather than copies, and has no
  // contents until a selection has run.
  const PortRecord* list_[kTopPortListSize];
  SelectResult result_ = SelectOk;
};

using Names = std::vector<std::string>;
using Warnings = std::vector<std::string>;

// The three members collapse into one rd0. The tri-state table stays empty and no "Found possible"
// line is printed, so a board match leaves nothing for the pairing of design triples.
TEST_F(SelectTopPorts, BoardTristateTripleIsClaimedByTheCatalogueRow) {
  EXPECT_EQ(select(0, {{"rd0_o", DirOut, 32}, {"rd0_i", DirIn, 32}, {"rd0_t", DirOut, 32}}),
            (Names{"rd0", "mclk", "ramclko", "ramclki"}));
  EXPECT_EQ(ssramInUse, 1);
  EXPECT_EQ(ddrInUse, 0);
  EXPECT_EQ(tristateCount, 0);
  // Equal addresses show that the list refers to the catalogue row itself, not to a record with
  // the same name.
  EXPECT_EQ(entry("rd0"), &boardCatalogue[0].memoryPortTable[3]);
  EXPECT_EQ(output(), "");
}

TEST_F(SelectTopPorts, OneMemberOfABoardTripleIsEnough) {
  EXPECT_EQ(select(0, {{"rd0_o", DirOut, 32}}), (Names{"rd0", "mclk", "ramclko", "ramclki"}));
  EXPECT_TRUE(mexhost::takeWarnings().empty());
}

// The design asks for a 3-bit output, but the board's declaration wins: an input of 22 bits from
// bit 2, that is 23 down to 2.
TEST_F(SelectTopPorts, ClaimedPortKeepsTheCatalogueDeclaration) {
  select(0, {{"la", DirOut, 3}});
  const PortRecord* la = entry("la");
  ASSERT_NE(la, nullptr);
  EXPECT_EQ(la->direction, DirIn);
  EXPECT_EQ(la->width, 22);
  EXPECT_EQ(la->low, 2);
}

// The message appears once, under the first member met; the other two are consumed with it. The
// new record takes the width of 8 from its members and gets the unplaced location, as the design
// gave none.
TEST_F(SelectTopPorts, PairsADesignTripleIntoATristatePort) {
  EXPECT_EQ(select(3, {{"io_o", DirOut, 8}, {"io_i", DirIn, 8}, {"io_t", DirOut, 8}}),
            (Names{"io", "mclk_p", "mclk_n"}));
  EXPECT_EQ(output(), "Found possible tri-state port io_o\n");
  EXPECT_TRUE(mexhost::takeWarnings().empty());
  ASSERT_EQ(tristateCount, 1);
  EXPECT_EQ(entry("io"), &tristateTable[0]);
  EXPECT_EQ(tristateTable[0].direction, DirTristate);
  EXPECT_EQ(tristateTable[0].width, 8);
  EXPECT_EQ(tristateTable[0].location, kUnplacedLocation);
}

// The first member met names the wrong direction. The other two then report an incomplete set, and
// the three stay separate ports, each with a warning that is both printed and raised.
TEST_F(SelectTopPorts, MisdirectedTripleIsReportedAndLeftExternal) {
  EXPECT_EQ(select(3, {{"io_o", DirOut, 8}, {"io_i", DirIn, 8}, {"io_t", DirIn, 8}}),
            (Names{"io_o", "io_i", "io_t", "mclk_p", "mclk_n"}));
  EXPECT_EQ(output(),
            "Found possible tri-state port io_o\n"
            "But _t port is specified as an input\n"
            "Found possible tri-state port io_i\n"
            "But did not find 3 matching ports _o,_i and _t\n"
            "Found possible tri-state port io_t\n"
            "But did not find 3 matching ports _o,_i and _t\n"
            "Warning: External User port found: io_o\n"
            "Warning: External User port found: io_i\n"
            "Warning: External User port found: io_t\n");
  EXPECT_EQ(mexhost::takeWarnings(),
            (Warnings{"External User port found: io_o", "External User port found: io_i",
                      "External User port found: io_t"}));
  EXPECT_EQ(tristateCount, 0);
}

// The direction checks do not stop at the first mismatch: _t, _o and _i are reported in that
// order, under the one member that found its partners.
TEST_F(SelectTopPorts, AllThreeDirectionChecksReport) {
  select(3, {{"io_t", DirIn, 0}, {"io_o", DirIn, 0}, {"io_i", DirOut, 0}});
  mexhost::takeWarnings();
  EXPECT_EQ(output(),
            "Found possible tri-state port io_t\n"
            "But _t port is specified as an input\n"
            "But _o port is specified as an input\n"
            "But _i port is specified as an output\n"
            "Found possible tri-state port io_o\n"
            "But did not find 3 matching ports _o,_i and _t\n"
            "Found possible tri-state port io_i\n"
            "But did not find 3 matching ports _o,_i and _t\n"
            "Warning: External User port found: io_t\n"
            "Warning: External User port found: io_o\n"
            "Warning: External User port found: io_i\n");
}

// One odd width breaks the whole set: io_o and io_t agree on 8 bits, yet with io_i at 4 they too
// are reported as lacking partners.
TEST_F(SelectTopPorts, MembersOfDifferentWidthsAreNotPartners) {
  EXPECT_EQ(select(4, {{"io_o", DirOut, 8}, {"io_i", DirIn, 4}, {"io_t", DirOut, 8}}),
            (Names{"io_o", "io_i", "io_t", "mclk_p", "mclk_n"}));
  EXPECT_EQ(mexhost::takeWarnings().size(), 3u);
  EXPECT_EQ(output(),
            "Found possible tri-state port io_o\n"
            "But did not find 3 matching ports _o,_i and _t\n"
            "Found possible tri-state port io_i\n"
            "But did not find 3 matching ports _o,_i and _t\n"
            "Found possible tri-state port io_t\n"
            "But did not find 3 matching ports _o,_i and _t\n"
            "Warning: External User port found: io_o\n"
            "Warning: External User port found: io_i\n"
            "Warning: External User port found: io_t\n");
}

TEST_F(SelectTopPorts, PartnerNamesAreTheStemAndOneEndingOnly) {
  // x_input is a port of its own, not the _i member of x.
  EXPECT_EQ(select(3, {{"x_t", DirOut, 4}, {"x_o", DirOut, 4}, {"x_input", DirIn, 4}}),
            (Names{"x_t", "x_o", "x_input", "mclk_p", "mclk_n"}));
  EXPECT_EQ(tristateCount, 0);
  EXPECT_EQ(mexhost::takeWarnings().size(), 3u);
}

// With nothing in front of the ending there is no stem to pair on, so not even the "Found
// possible" line is printed.
TEST_F(SelectTopPorts, TwoCharacterNamesAreNotPaired) {
  EXPECT_EQ(select(3, {{"_t", DirOut, 0}}), (Names{"_t", "mclk_p", "mclk_n"}));
  EXPECT_EQ(output(), "Warning: External User port found: _t\n");
  EXPECT_EQ(mexhost::takeWarnings(), (Warnings{"External User port found: _t"}));
}

// These three names neither enter the list nor raise the external-port warning, which leaves the
// board clock alone.
TEST_F(SelectTopPorts, InternalSignalsAreTakenOverSilently) {
  EXPECT_EQ(select(1, {{"clk", DirIn, 0}, {"ce", DirIn, 0}, {"sstep_clk", DirOut, 0}}),
            (Names{"mclk"}));
  EXPECT_TRUE(mexhost::takeWarnings().empty());
}

// The design is given out of order on purpose. The groups come out in fixed order, and lclk
// precedes lreset_l although the design lists them the other way round.
TEST_F(SelectTopPorts, ListOrderIsHostMemoryTristateExternalClocks) {
  EXPECT_EQ(select(0, {{"ext", DirOut, 0},
                       {"g_o", DirOut, 2},
                       {"ddr_ad", DirOut, 13},
                       {"g_i", DirIn, 2},
                       {"g_t", DirOut, 2},
                       {"ra1", DirOut, 20},
                       {"lreset_l", DirIn, 0},
                       {"lclk", DirIn, 0}}),
            (Names{"lclk", "lreset_l", "ra1", "ddr_ad", "g", "ext", "mclk", "ramclko", "ramclki",
                   "ddr_clk", "ddr_clkb"}));
  EXPECT_EQ(ssramInUse, 1);
  EXPECT_EQ(ddrInUse, 1);
  EXPECT_EQ(entry("ext")->location, kUnplacedLocation);
}

// One design port on one board, with the flag values and the clock ports it should bring in.
struct ClockCase {
  int boardType;
  const char* port;
  int width;
  int32_t ssram, ddr, lad32;
  Names clocks;  // the list after the claimed port
};

class BoardClocks : public SelectTopPorts, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(BoardClocks, FollowTheBankFlags) {
  const ClockCase& c = GetParam();
  Names names = select(c.boardType, {{c.port, DirOut, c.width}});
  ASSERT_FALSE(names.empty());
  // The claimed port heads the list because clocks come last, so dropping the first name leaves
  // the clocks.
  names.erase(names.begin());
  EXPECT_EQ(names, c.clocks);
  EXPECT_EQ(ssramInUse, c.ssram);
  EXPECT_EQ(ddrInUse, c.ddr);
  EXPECT_EQ(lad32InUse, c.lad32);
}

const Names kBoard6Clocks = {"lclk_pin",   "pcie_tx_p",  "pcie_tx_n",  "pcie_rx_p",  "pcie_rx_n",
                             "front_tx_p", "front_tx_n", "front_rx_p", "front_rx_n", "rear_tx_p",
                             "rear_tx_n",  "rear_rx_p",  "rear_rx_n"};

// On board 2 the DDR flag is a bit per bank, 1 for ddr1 and 2 for ddr2, yet either bank brings the
// clocks of both. Board 5 likewise lists the clocks of b0 to b3 for b2 alone. On board 6 ddr1_ad
// leaves the flags at 0 and the list is the same as for lad32_i.
INSTANTIATE_TEST_SUITE_P(
    Boards, BoardClocks,
    ::testing::Values(
        ClockCase{1, "ra0", 20, 1, 0, 0, {"mclk", "ramclko", "ramclki"}},
        ClockCase{1, "ddr_ad", 13, 0, 1, 0, {"mclk", "ddr_clk", "ddr_clk_fb", "ddr_clkb"}},
        ClockCase{1, "lad32_o", 32, 0, 0, 1, {"mclk"}}, ClockCase{2, "ra3", 22, 1, 0, 0, {"mclk"}},
        ClockCase{2,
                  "ddr1_ad",
                  13,
                  0,
                  1,
                  0,
                  {"mclk", "ddr1_clk", "ddr1_clk_fb", "ddr1_clkb", "ddr2_clk", "ddr2_clkb"}},
        ClockCase{2,
                  "ddr2_dq_o",
                  32,
                  0,
                  2,
                  0,
                  {"mclk", "ddr1_clk", "ddr1_clk_fb", "ddr1_clkb", "ddr2_clk", "ddr2_clkb"}},
        ClockCase{3, "rc5", 8, 1, 0, 0, {"mclk_p", "mclk_n", "ramclko", "ramclki"}},
        ClockCase{4, "ra3", 21, 1, 0, 0, {"mclk_p", "mclk_n", "ramclko", "ramclki"}},
        ClockCase{5, "rc0", 11, 1, 0, 0, {"mclk"}},
        ClockCase{
            5,
            "b2_ad",
            13,
            0,
            1,
            0,
            {"mclk", "b0_clk0", "b0_clk1", "b0_clk2", "b1_clk0", "b1_clk1", "b1_clk2", "b2_clk0",
             "b2_clk1", "b2_clk2", "b3_clk0", "b3_clk1", "b3_clk2", "shdna_l", "shdnb_l"}},
        ClockCase{5, "lad32_t", 32, 0, 0, 1, {"mclk"}},
        ClockCase{6, "lad32_i", 32, 0, 0, 1, kBoard6Clocks},
        ClockCase{6, "ddr1_ad", 13, 0, 0, 0, kBoard6Clocks}));

// Bank 1 contributes 1 and bank 2 contributes 2, so the flags are combined: 1 | 2 = 3.
TEST_F(SelectTopPorts, BothDdrBanksOfBoard2SetBothBits) {
  select(2, {{"ddr1_web", DirOut, 0}, {"ddr2_web", DirOut, 0}});
  EXPECT_EQ(ddrInUse, 3);
}

// ra0 calls for both ramclko and ramclki, but ramclko is already listed through the design, so
// ramclki alone is appended.
TEST_F(SelectTopPorts, ClockClaimedByTheDesignIsListedOnce) {
  EXPECT_EQ(select(0, {{"mclk", DirIn, 0}, {"ramclko", DirOut, 2}, {"ra0", DirOut, 20}}),
            (Names{"mclk", "ramclko", "ra0", "ramclki"}));
}

TEST_F(SelectTopPorts, ReportsAListThatWouldOverflow) {
  designPortCount = 0;
  // Fills the table directly, since the number of ports is a constant and not a written-out list.
  // No userN name belongs to the board, so each needs an entry of its own.
  for (int i = 0; i < kDesignPortCapacity; ++i) {
    PortRecord& record = designPortTable[designPortCount];
    std::snprintf(record.name, sizeof record.name, "user%d", i);
    record.direction = DirOut;
    record.width = 0;
    record.low = 0;
    record.location = nullptr;
    designPortUsed[designPortCount++] = 0;
  }
  EXPECT_EQ(selectTopPorts(1, list_), SelectListFull);
  int count = 0;
  while (list_[count] != nullptr) ++count;
  // A full list is cut short but still ends in null: the last slot is kept for the terminator.
  EXPECT_EQ(count, kTopPortListSize - 1);
  mexhost::takeWarnings();
  output();
}

}  // namespace
}  // namespace shellgen
