// Whole wrapper files written for hand-built port lists and design tables.
#include "vhdl_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "entity_reader.h"
#include "port_selection.h"

namespace shellgen {
namespace {

std::string readExpected(const std::string& name) {
  const std::string path = std::string(SHELLGEN_TEST_DATA_DIR) + "/expected/vhdl/" + name + ".vhd";
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing expected file " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

PortRecord makeRecord(const char* name, int32_t direction, int32_t width, int32_t low,
                      const char* location) {
  PortRecord record{};
  std::strncpy(record.name, name, sizeof record.name - 1);
  record.direction = direction;
  record.width = width;
  record.low = low;
  record.location = location;
  return record;
}

class VhdlWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { clearRunState(); }
  void TearDown() override { clearRunState(); }

  static void clearRunState() {
    designPortCount = 0;
    ssramInUse = 0;
    ddrInUse = 0;
    lad32InUse = 0;
  }

  // Appends a port as the entity reader stores it: low 0, no location.
  PortRecord* designPort(const char* name, int32_t direction, int32_t width) {
    PortRecord& record = designPortTable[designPortCount++];
    record = makeRecord(name, direction, width, 0, nullptr);
    return &record;
  }

  // A catalogue or tri-state record owned by the fixture.
  const PortRecord* record(const char* name, int32_t direction, int32_t width, int32_t low = 0,
                           const char* location = "") {
    records_.push_back(makeRecord(name, direction, width, low, location));
    return &records_.back();
  }

  void top(const PortRecord* entry) { topPortList_.push_back(entry); }

  // An external user port: the design's own record enters the list.
  void topExternal(PortRecord* designRecord) {
    designRecord->location = "Not Set";
    top(designRecord);
  }

  std::string write(int boardType) {
    std::vector<const PortRecord*> list = topPortList_;
    list.push_back(nullptr);
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
      ADD_FAILURE() << "cannot create a temporary file";
      return {};
    }
    writeWrapperVhdl(file, "demo_top", "demo_cw", list.data(), boardType);
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return text;
  }

 private:
  std::deque<PortRecord> records_;  // stable addresses
  std::vector<const PortRecord*> topPortList_;
};

// Claimed host and memory ports, a scalar and an 8-bit tri-state port, external
// user ports (la is one on this board) and the DDR clocks of both banks.
TEST_F(VhdlWriterTest, Board2WithTristatePortsAndDdr) {
  designPort("clk", DirIn, 0);
  designPort("ce", DirIn, 0);
  designPort("lbe_l", DirIn, 8);
  designPort("lads_l", DirIn, 0);
  designPort("io_o", DirOut, 0);
  designPort("io_i", DirIn, 0);
  designPort("io_t", DirOut, 0);
  designPort("gpio_o", DirOut, 8);
  designPort("gpio_i", DirIn, 8);
  designPort("gpio_t", DirOut, 8);
  designPort("ddr1_cke", DirOut, 0);
  PortRecord* userLed = designPort("user_led", DirOut, 4);
  PortRecord* la = designPort("la", DirIn, 22);

  top(record("lbe_l", DirIn, 8, 0, "A1 A2 A3 A4 A5 A6 A7 A8"));
  top(record("lads_l", DirIn, 0, 0, "B1"));
  top(record("ddr1_cke", DirOut, 0, 0, "C1"));
  top(record("io", DirTristate, 0, 0, "Not Set"));
  top(record("gpio", DirTristate, 8, 0, "Not Set"));
  topExternal(userLed);
  topExternal(la);
  top(record("mclk", DirIn, 0, 0, "D1"));
  top(record("ddr1_clk", DirOut, 0, 0, "E1"));
  top(record("ddr1_clk_fb", DirIn, 0, 0, "E2"));
  top(record("ddr1_clkb", DirOut, 0, 0, "E3"));
  top(record("ddr2_clk", DirOut, 0, 0, "F1"));
  top(record("ddr2_clkb", DirOut, 0, 0, "F3"));
  ddrInUse = 1;

  EXPECT_EQ(write(2), readExpected("wrapper/board2_mixed"));
}

// la is connected to la24; ddr_clk (bidirectional) is declared inout but gets no
// tri-state signals or buffers.
TEST_F(VhdlWriterTest, Board0LaAndBidirDdrClock) {
  designPort("clk", DirIn, 0);
  designPort("la", DirIn, 22);
  PortRecord* laX = designPort("la_x", DirOut, 0);
  designPort("ddr_cke", DirOut, 0);

  top(record("la", DirIn, 22, 2));
  top(record("ddr_cke", DirOut, 0));
  topExternal(laX);
  top(record("mclk", DirIn, 0));
  top(record("ddr_clk", DirBidir, 4));
  top(record("ddr_clkb", DirOut, 4));
  ddrInUse = 1;

  EXPECT_EQ(write(0), readExpected("wrapper/board0_la_ddr"));
}

// A design of internal signals only: the single entity port line ends in ");".
TEST_F(VhdlWriterTest, Board1SingleEntityPort) {
  designPort("clk", DirIn, 0);
  designPort("ce", DirIn, 0);
  top(record("mclk", DirIn, 0));

  EXPECT_EQ(write(1), readExpected("wrapper/board1_single_port"));
}

// A tri-state vector whose triple starts above bit 0: the buffers loop over
// the port's own bounds.
TEST_F(VhdlWriterTest, TristateBuffersLoopOverThePortsBounds) {
  designPort("x_o", DirOut, 8)->low = 4;
  designPort("x_i", DirIn, 8)->low = 4;
  designPort("x_t", DirOut, 8)->low = 4;
  top(record("x", DirTristate, 8, 4, "Not Set"));
  top(record("mclk", DirIn, 0));

  const std::string vhdl = write(1);
  EXPECT_NE(vhdl.find("    x : inout std_logic_vector(11 downto 4);\n"), std::string::npos);
  EXPECT_NE(vhdl.find("  signal x_t,x_i,x_o : std_logic_vector(11 downto 4);\n"),
            std::string::npos);
  EXPECT_NE(vhdl.find("  gen_x : for i in 4 to 11 generate\n"
                      "    iobuf_x_i : IOBUF\n"
                      "      port map(\n"
                      "        I => x_o(i),\n"
                      "        IO => x(i),\n"),
            std::string::npos)
      << vhdl;
}

// A design entity without ports: no port clause in the component, no port map.
TEST_F(VhdlWriterTest, DesignWithoutPorts) {
  top(record("mclk", DirIn, 0));

  EXPECT_EQ(write(1), readExpected("wrapper/board1_no_design_ports"));
}

// DCM component with generics, transceiver tie-offs and their ports.
TEST_F(VhdlWriterTest, Board6Transceivers) {
  designPort("clk", DirIn, 0);
  designPort("ce", DirIn, 0);
  designPort("lreset_l", DirIn, 0);
  designPort("lclk", DirIn, 0);

  top(record("lreset_l", DirIn, 0));
  top(record("lclk_pin", DirIn, 0));
  top(record("pcie_tx_p", DirOut, 8));
  top(record("pcie_tx_n", DirOut, 8));
  top(record("pcie_rx_p", DirIn, 8));
  top(record("pcie_rx_n", DirIn, 8));
  top(record("front_tx_p", DirOut, 4));
  top(record("front_tx_n", DirOut, 4));
  top(record("front_rx_p", DirIn, 4));
  top(record("front_rx_n", DirIn, 4));
  top(record("rear_tx_p", DirOut, 4));
  top(record("rear_tx_n", DirOut, 4));
  top(record("rear_rx_p", DirIn, 4));
  top(record("rear_rx_n", DirIn, 4));

  EXPECT_EQ(write(6), readExpected("wrapper/board6_transceivers"));
}

// Only a port named exactly "la" is redirected, and only where the board widens
// the address into la24.
class LaConnectionTest : public VhdlWriterTest, public ::testing::WithParamInterface<int> {};

TEST_P(LaConnectionTest, PortMap) {
  const int board = GetParam();
  designPort("la", DirIn, 22);
  designPort("la_x", DirOut, 0);
  designPort("LA", DirIn, 0);
  top(record("mclk", DirIn, 0));

  const bool widened = board == 0 || board == 3 || board == 4;
  const std::string portMap = std::string("  sysgen_module0: demo_cw\n    port map (\n") +
                              (widened ? "      la => la24,\n" : "      la => la,\n") +
                              "      la_x => la_x,\n      LA => LA);\n\n";
  EXPECT_NE(write(board).find(portMap), std::string::npos) << "expected port map:\n" << portMap;
}

INSTANTIATE_TEST_SUITE_P(AllBoards, LaConnectionTest, ::testing::Range(0, 7),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Board" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace shellgen
