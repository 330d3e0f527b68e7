/*
 * Writes the VHDL that makes and distributes the clocks of a board wrapper: DCMs, global buffers,
 * forwarded memory clocks and the resets tied to them. The work is split to suit a VHDL
 * architecture, with declarations going before its begin and statements after it. Both entry
 * points must get the same board type and see the same ssramInUse and ddrInUse values, because the
 * statements use signals that the declarations introduce under the same conditions. Helpers write
 * the blocks that several boards share. Some names used in the text, such as clkb, are not
 * declared here and must come from the rest of the wrapper.
 */
#include "board_clocking.h"

#include "port_selection.h"

namespace shellgen {
namespace {

// Any non-zero flag counts; on board type 2 either DDR bank switches on the
// blocks of both.
bool ssramUsed() {
  return ssramInUse != 0;
}
bool ddrUsed() {
  return ddrInUse != 0;
}

// ---- Texts shared between boards ----

void writeGlobalBuffer(std::FILE* file, const char* label, const char* input, const char* output) {
  // The label must be unique within the generated architecture, because VHDL does not allow two
  // instances with the same label in one scope.
  std::fprintf(file,
               "  %s : BUFG\n"
               "    port map(\n"
               "      I => %s,\n"
               "      O => %s);\n"
               "\n",
               label, input, output);
}

// The main DCM makes the design clock and its phases from mclk.
void writeStandardClockBlock(std::FILE* file) {
  // The feedback loop runs from clk0 through bufg_clk to clk and back into clkfb, so the DCM lines
  // up the buffered clock, and not its own raw output, with mclk. Leaving out the bufg_clk buffer
  // below would break that loop.
  std::fputs(
      "  dcm0: DCM\n"
      "    port map (\n"
      "      clkin    => mclk,\n"
      "      clkfb    => clk,\n"
      "      dssen    => '0',\n"
      "      psincdec => '0',\n"
      "      psen     => '0',\n"
      "      psclk    => '0',\n"
      "      rst      => rst,\n"
      "      locked   => locked,\n"
      "      clk0    => clk0,\n"
      "      clk90   => clk90,\n"
      "      clk180  => clk180,\n"
      "      clk270  => clk270);\n"
      "\n",
      file);
  writeGlobalBuffer(file, "bufg_clk", "clk0", "clk");
  // The buffered phases get names ending in g; the board functions take their memory clock phases
  // from these and not from the raw DCM outputs.
  writeGlobalBuffer(file, "bufg_clk90", "clk90", "clk90g");
  writeGlobalBuffer(file, "bufg_clk180", "clk180", "clk180g");
  writeGlobalBuffer(file, "bufg_clk270", "clk270", "clk270g");
}

// SSRAM clock of ramclko bit, deskewed against its return on ramclki.
void writeRamClockDcm(std::FILE* file, const char* label, int bit) {
  // The DCM shifts its output until the clock coming back on ramclki lines up with clk, which
  // takes the delay out to the pin and back out of the SSRAM clock. The same bit number selects
  // the return and the output: label dcm2 with bit 1 uses ramclki(1) and ramclko(1).
  std::fprintf(file,
               "  %s: DCM\n"
               "    port map (\n"
               "      clkin    => clk,\n"
               "      clkfb    => ramclki(%d),\n"
               "      dssen    => '0',\n"
               "      psincdec => '0',\n"
               "      psen     => '0',\n"
               "      psclk    => '0',\n"
               "      rst      => rst,\n"
               "      clk0    => ramclko(%d));\n"
               "\n",
               label, bit, bit);
}

// DDR read clocks recovered from the fed-back DDR clock.
void writeDdrReadClockDcm(std::FILE* file, const char* label) {
  // The outputs ending in _l are unbuffered. The feedback ddr_rclk0 is the buffered form of
  // ddr_rclk0_l, so this block works only together with writeDdrReadClockBuffers, which writes
  // that buffer.
  std::fprintf(file,
               "  %s: DCM\n"
               "    port map (\n"
               "      clkin    => ddr_clk_fb,\n"
               "      clkfb    => ddr_rclk0,\n"
               "      dssen    => '0',\n"
               "      psincdec => '0',\n"
               "      psen     => '0',\n"
               "      psclk    => '0',\n"
               "      rst      => rst,\n"
               "       clk0    => ddr_rclk0_l,\n"
               "      clk90   => ddr_rclk90_l,\n"
               "      clk270  => ddr_rclk270_l);\n"
               "\n",
               label);
}

// bank is "ddr" or "ddr1".
void writeReadClock0Buffer(std::FILE* file, const char* bank) {
  // For "ddr1" this connects ddr1_rclk0_l to ddr1_rclk0. The label does not contain the bank name,
  // so the block can appear only once in an architecture.
  std::fprintf(file,
               "  bufg_rclk0 : BUFG\n"
               "\t  port map(\n"
               "      I => %s_rclk0_l,\n"
               "      O => %s_rclk0);\n"
               "\n",
               bank, bank);
}

void writeDdrReadClockBuffers(std::FILE* file) {
  writeReadClock0Buffer(file, "ddr");
  writeGlobalBuffer(file, "bufg_rclk90", "ddr_rclk90_l", "ddr_rclk90");
  writeGlobalBuffer(file, "bufg_rclk270", "ddr_rclk270_l", "ddr_rclk270");
}

// Forwards clk to bank + "_clk" and its inverse to bank + "_clkb".
void writeForwardingPair(std::FILE* file, const char* bank) {
  // An FDDRRSE puts out D0 at the rising edge of C0 and D1 at the rising edge of C1. With 1 and 0
  // the output follows clk, and with 0 and 1 it follows the inverse. Making both from the same
  // kind of output register keeps the two edges together at the pins. The bank name is part of the
  // labels, so the pair can be written once for each bank.
  std::fprintf(file,
               "  %s_clki: FDDRRSE\n"
               "    port map (\n"
               "      D0 => '1',\n"
               "      D1 => '0',\n"
               "      C0 => clk,\n"
               "      C1 => clkb,\n"
               "      CE => '1',\n"
               "      R  => '0',\n"
               "      S  => '0',\n"
               "      Q  => %s_clk);\n"
               "  %s_clkbi: FDDRRSE\n"
               "    port map (\n"
               "      D0 => '0',\n"
               "      D1 => '1',\n"
               "      C0 => clk,\n"
               "      C1 => clkb,\n"
               "      CE => '1',\n"
               "      R  => '0',\n"
               "      S  => '0',\n"
               "      Q  => %s_clkb);\n"
               "\n",
               bank, bank, bank, bank);
}

// ---- Board type 0 ----

void writeBoard0Declarations(std::FILE* file) {
  // Declared without a condition because writeBoard0Statements always assigns it.
  std::fputs("  signal la24 : std_logic_vector(23 downto 0);\n", file);
  if (ddrUsed()) {
    std::fputs(
        "  signal ddr_rclk0,ddr_rclk90,ddr_rclk270,ddr_rclk0_l,ddr_rclk90_l,ddr_rclk270_l : "
        "std_logic;\n",
        file);
    // The forwarded clocks pass through this internal vector because bit 0 needs a different
    // output path from bits 1 to 3.
    std::fputs("  signal ddr_clk_out : std_logic_vector(3 downto 0);\n", file);
    std::fputs("  signal ddr_clk_fb : std_logic;\n", file);
    std::fputs("  signal ddr_clk90,ddr_clk180,ddr_clk270 : std_logic;\n", file);
  }
}

void writeBoard0Statements(std::FILE* file) {
  writeStandardClockBlock(file);
  // Appending two zero bits turns a word address into a byte address: word 3 (binary 11) becomes
  // 12 (binary 1100). The 24-bit target means that la must be 22 bits wide.
  std::fputs("  la24 <= la & \"00\";\n\n", file);
  if (ssramUsed()) {
    // Two SSRAM clocks take the labels dcm1 and dcm2 here, which is why the DDR read clock DCM is
    // dcm3 on this board and dcm2 on board type 1.
    writeRamClockDcm(file, "dcm1", 0);
    writeRamClockDcm(file, "dcm2", 1);
  }
  if (ddrUsed()) {
    writeDdrReadClockDcm(file, "dcm3");
    writeDdrReadClockBuffers(file);
    std::fputs("  ddr_clk90 <= clk90g;\n\n", file);
    std::fputs("  ddr_clk180 <= clk180g;\n\n", file);
    std::fputs("  ddr_clk270 <= clk270g;\n\n", file);
    // The same register pair as in writeForwardingPair, repeated for four clock bits. The inverted
    // clocks go straight to ddr_clkb(i), while the true ones stop at ddr_clk_out(i). The labels
    // may repeat because each pass of a generate loop has its own scope.
    std::fputs(
        "  gen_ddr_clk_fdd: for i in 0 to 3 generate\n"
        "    ddr_clki: FDDRRSE\n"
        "    port map (\n"
        "      D0 => '1',\n"
        "      D1 => '0',\n"
        "      C0 => clk,\n"
        "      C1 => clkb,\n"
        "      CE => '1',\n"
        "      R  => '0',\n"
        "      S  => '0',\n"
        "      Q  => ddr_clk_out(i));\n"
        "    ddr_clkbi: FDDRRSE\n"
        "    port map (\n"
        "      D0 => '0',\n"
        "      D1 => '1',\n"
        "      C0 => clk,\n"
        "      C1 => clkb,\n"
        "      CE => '1',\n"
        "      R  => '0',\n"
        "      S  => '0',\n"
        "      Q  => ddr_clkb(i));\n"
        "  end generate gen_ddr_clk_fdd;\n"
        "\n",
        file);
    // Bit 0 goes out through an IOBUF that reads the pin back as ddr_clk_fb;
    // the assignment leaves its line open for the instance head.
    std::fputs("  ddr_clk(3 downto 1) <= ddr_clk_out(3 downto 1);", file);
    // T tied to '0' keeps the output driver on, while O returns the level at the pin. That
    // returned clock is the clkin of dcm3, so the read clocks include the delay through the output
    // buffer.
    std::fputs(
        "  obuf_ddr_clk_out0: IOBUF\n"
        "    port map (\n"
        "      I  => ddr_clk_out(0),\n"
        "      IO => ddr_clk(0),\n"
        "      T  => '0',\n"
        "      O  => ddr_clk_fb);\n"
        "\n",
        file);
  }
}

// ---- Board type 1 ----

void writeBoard1Declarations(std::FILE* file) {
  // Unlike board type 0, no ddr_clk_fb is declared here, although the read clock DCM uses it; it
  // has to be supplied by another part of the wrapper.
  if (ddrUsed()) {
    std::fputs(
        "  signal ddr_rclk0,ddr_rclk90,ddr_rclk270,ddr_rclk0_l,ddr_rclk90_l,ddr_rclk270_l : "
        "std_logic;\n",
        file);
    std::fputs("  signal ddr_clk90,ddr_clk180,ddr_clk270 : std_logic;\n", file);
  }
}

void writeBoard1Statements(std::FILE* file) {
  writeStandardClockBlock(file);
  // This board uses a single SSRAM clock, bit 0.
  if (ssramUsed()) writeRamClockDcm(file, "dcm1", 0);
  if (ddrUsed()) {
    writeDdrReadClockDcm(file, "dcm2");
    writeDdrReadClockBuffers(file);
    std::fputs("  ddr_clk90 <= clk90g;\n", file);
    std::fputs("  ddr_clk180 <= clk180g;\n", file);
    std::fputs("  ddr_clk270 <= clk270g;\n\n", file);
    // One clock pair is enough here, so the outputs are the plain names ddr_clk and ddr_clkb and
    // not vector elements.
    writeForwardingPair(file, "ddr");
  }
}

// ---- Board type 2 ----

void writeBoard2Declarations(std::FILE* file) {
  // This condition must stay the same as the one in writeBoard2Statements, which assigns all five
  // signals of each bank.
  if (ssramUsed()) {
    for (int bank = 0; bank < 4; ++bank) {
      std::fprintf(file, "  signal r%d_clk0,r%d_clk90,r%d_clk180,r%d_clk270,r%d_rst : std_logic;\n",
                   bank, bank, bank, bank, bank);
    }
  }
  if (ddrUsed()) {
    // Only the first bank has read clock signals; the second has just its phases and its reset.
    std::fputs("  signal ddr1_rclk0,ddr1_rclk0_l,ddr1_rst,ddr2_rst,locked1 : std_logic;\n", file);
    std::fputs("  signal ddr1_clk90,ddr1_clk180,ddr1_clk270 : std_logic;\n", file);
    std::fputs("  signal ddr2_clk90,ddr2_clk180,ddr2_clk270 : std_logic;\n", file);
  }
}

void writeBoard2Statements(std::FILE* file) {
  writeStandardClockBlock(file);
  if (ssramUsed()) {
    for (int bank = 0; bank < 4; ++bank) {
      // The SSRAM banks get no DCM of their own: each runs directly on the design clock, its
      // buffered phases and the common reset.
      std::fprintf(file,
                   "  r%d_clk0 <= clk;\n"
                   "  r%d_clk90 <= clk90g;\n"
                   "  r%d_clk180 <= clk180g;\n"
                   "  r%d_clk270 <= clk270g;\n"
                   "  r%d_rst <= rst;\n",
                   bank, bank, bank, bank, bank);
    }
    std::fputs("\n", file);
  }
  if (ddrUsed()) {
    // Only the first bank's clock is fed back; both banks follow its lock.
    std::fputs(
        "  dcm2: DCM\n"
        "    port map (\n"
        "      clkin    => ddr1_clk_fb,\n"
        "      clkfb    => ddr1_rclk0,\n"
        "      dssen    => '0',\n"
        "      psincdec => '0',\n"
        "      psen     => '0',\n"
        "      psclk    => '0',\n"
        "      rst      => rst,\n"
        "       clk0    => ddr1_rclk0_l,\n"
        "       locked    => locked1);\n"
        "\n",
        file);
    // Closes the loop of dcm2, whose clkfb is ddr1_rclk0.
    writeReadClock0Buffer(file, "ddr1");
    std::fputs("  ddr1_clk90 <= clk90g;\n", file);
    std::fputs("  ddr1_clk180 <= clk180g;\n", file);
    std::fputs("  ddr1_clk270 <= clk270g;\n\n", file);
    std::fputs("  ddr2_clk90 <= clk90g;\n", file);
    std::fputs("  ddr2_clk180 <= clk180g;\n", file);
    std::fputs("  ddr2_clk270 <= clk270g;\n\n", file);
    // Holds both banks in reset until dcm2 has locked to the returned clock; when locked1 goes
    // high, both resets go low.
    std::fputs("  ddr1_rst <= not locked1;\n", file);
    std::fputs("  ddr2_rst <= not locked1;\n", file);
    // The two bank names give separate labels, ddr1_clki and ddr2_clki, so the pairs can stand in
    // the same architecture.
    writeForwardingPair(file, "ddr1");
    writeForwardingPair(file, "ddr2");
  }
}

// ---- Board types 3 and 4 ----

void writeBoard3And4Declarations(std::FILE* file) {
  // Declares the two primitives that writeBoard3And4Statements instantiates. ODDR is used only
  // with SSRAM but is declared in any case, which VHDL allows for a component without instances.
  std::fputs(
      "  component IBUFDS is\n"
      "      port (\n"
      "        I : in std_ulogic;\n"
      "        IB : in std_ulogic;\n"
      "        O : out std_ulogic);\n"
      "    end component;\n",
      file);
  std::fputs(
      "  component ODDR\n"
      "    generic(\n"
      "      DDR_CLK_EDGE : string := \"OPPOSITE_EDGE\";\n"
      "      INIT         : bit    := '0';\n"
      "      SRTYPE       : string := \"SYNC\");\n"
      "    port(\n"
      "      C  : in  std_ulogic;\n"
      "      CE : in  std_ulogic;\n"
      "        D1 : in  std_ulogic;\n"
      "        D2 : in  std_ulogic;\n"
      "        R  : in  std_ulogic;\n"
      "        S  : in  std_ulogic;\n"
      "        Q  : out std_ulogic);\n"
      "  end component;\n",
      file);
  // On these boards mclk is an internal signal, because the clock arrives as the pair mclk_p and
  // mclk_n and an IBUFDS combines the two.
  std::fputs("  signal mclk : std_logic;\n", file);
  std::fputs("  signal la24 : std_logic_vector(23 downto 0);\n", file);
  std::fputs("  signal rclk0 : std_logic;\n", file);
  std::fputs("  signal ramclk_ibufg : std_logic;\n", file);
  std::fputs("  signal r0_clk,r1_clk,r2_clk,r3_clk,r4_clk,r5_clk : std_logic;\n", file);
}

// ramclko has 6 bits on board type 3 and 4 on board type 4.
void writeBoard3And4Statements(std::FILE* file, int boardType) {
  // This block reads mclk, which is driven only further down. That works because concurrent VHDL
  // statements have no order among themselves.
  writeStandardClockBlock(file);
  std::fputs("  la24 <= la & \"00\";\n\n", file);
  std::fputs(
      "  mclk_buf0: IBUFDS\n"
      "    port map (I => mclk_p,IB => mclk_n,O => mclk);\n",
      file);
  if (ssramUsed()) {
    // The feedback is the clock that returns on ramclki(2) through the IBUFG below, so rclk0 is
    // shifted until that return lines up with clk. One DCM serves all SSRAM clock outputs.
    std::fputs(
        "  dcm1: DCM\n"
        "    port map (\n"
        "      clkin    => clk,\n"
        "      clkfb    => ramclk_ibufg,\n"
        "      dssen    => '0',\n"
        "      psincdec => '0',\n"
        "      psen     => '0',\n"
        "      psclk    => '0',\n"
        "      rst      => rst,\n"
        "      clk0    => rclk0);\n"
        "\n",
        file);
    // Leaves its line open: the loop head follows on the same line.
    std::fputs(
        "  ibufg0: IBUFG\n"
        "    port map(I => ramclki(2),O => ramclk_ibufg);",
        file);
    // VHDL ranges include both ends: 5 gives the six outputs of board type 3, and 3 gives the four
    // of board type 4.
    std::fprintf(file, "  clock_gen : for i in 0 to %d generate\n", boardType == 3 ? 5 : 3);
    // With D1 at '1' and D2 at '0', each ODDR repeats rclk0 at its pin, so all SSRAM clocks leave
    // through the same kind of register.
    std::fputs(
        "    ramclk_oddr : ODDR\n"
        "      generic map (DDR_CLK_EDGE => \"OPPOSITE_EDGE\",INIT => '0',SRTYPE => \"SYNC\")\n",
        file);
    std::fputs(
        "      port map (C => rclk0,CE => '1',D1 => '1',D2 => '0',R  => '0',S  => '0',Q  => "
        "ramclko(i));\n",
        file);
    std::fputs("  end generate clock_gen;\n\n", file);
    // Covers six banks on both board types, to match the six signals that the declarations always
    // contain.
    for (int bank = 0; bank < 6; ++bank) std::fprintf(file, "  r%d_clk <= clk;\n", bank);
  }
}

// ---- Board type 5 ----

void writeBoard5Declarations(std::FILE* file) {
  // Only bank 0 has SSRAM signals on this board, and the design clock itself gets no r0 name.
  if (ssramUsed()) std::fputs("  signal r0_clk90,r0_clk180,r0_clk270,r0_rst : std_logic;\n", file);
  if (ddrUsed()) {
    std::fputs("  signal b0_rst,b1_rst,b2_rst,b3_rst,locked1 : std_logic;\n", file);
    // For bank 2 this writes b2_clk90, b2_clk180 and b2_clk270, which writeBoard5Statements drives
    // from the buffered phases.
    for (int bank = 0; bank < 4; ++bank) {
      std::fprintf(file, "  signal b%d_clk90,b%d_clk180,b%d_clk270 : std_logic;\n", bank, bank,
                   bank);
    }
  }
}

// Clock on bit 0 and inverted clock on bit 1 of b<bank>_clk<clock>.
void writeBankClockPair(std::FILE* file, int bank, int clock) {
  // The eight arguments are bank and clock four times over, for label, output, label and output.
  // Bank 2 with clock 1 gives the registers ddr2_clki1 and ddr2_clk1bi, which drive b2_clk1(0) and
  // b2_clk1(1).
  std::fprintf(file,
               "  ddr%d_clki%d: FDDRRSE\n"
               "    port map (\n"
               "      D0 => '1',\n"
               "      D1 => '0',\n"
               "      C0 => clk,\n"
               "      C1 => clkb,\n"
               "      CE => '1',\n"
               "      R  => '0',\n"
               "      S  => '0',\n"
               "      Q  => b%d_clk%d(0));\n"
               "  ddr%d_clk%dbi: FDDRRSE\n"
               "    port map (\n"
               "      D0 => '0',\n"
               "      D1 => '1',\n"
               "      C0 => clk,\n"
               "      C1 => clkb,\n"
               "      CE => '1',\n"
               "      R  => '0',\n"
               "      S  => '0',\n"
               "      Q  => b%d_clk%d(1));\n"
               "\n",
               bank, clock, bank, clock, bank, clock, bank, clock);
}

void writeBoard5Statements(std::FILE* file) {
  writeStandardClockBlock(file);
  if (ssramUsed()) {
    std::fputs(
        "  r0_clk90 <= clk90g;\n"
        "  r0_clk180 <= clk180g;\n"
        "  r0_clk270 <= clk270g;\n"
        "  r0_rst <= rst;\n"
        "\n",
        file);
  }
  if (ddrUsed()) {
    for (int bank = 0; bank < 4; ++bank) {
      std::fprintf(file, "  b%d_clk90 <= clk90g;\n", bank);
      std::fprintf(file, "  b%d_clk180 <= clk180g;\n", bank);
      std::fprintf(file, "  b%d_clk270 <= clk270g;\n\n", bank);
    }
    // This board has no DCM for a returned DDR clock, so the bank resets follow the lock of the
    // main DCM.
    for (int bank = 0; bank < 4; ++bank) std::fprintf(file, "  b%d_rst <= not locked;\n", bank);
    for (int bank = 0; bank < 4; ++bank) {
      // Four banks with three clocks each make 12 pairs, or 24 output registers.
      for (int clock = 0; clock < 3; ++clock) writeBankClockPair(file, bank, clock);
    }
    std::fputs("  shdna_l <= '1';\n", file);
    std::fputs("  shdnb_l <= '1';\n", file);
  }
}

// ---- Board type 6 ----

void writeBoard6Declarations(std::FILE* file) {
  // A NULL_PAIR serves two transceiver lines, hence the two-bit vectors; the generate loops in the
  // statements cut the wider ports into slices of that width.
  std::fputs(
      "COMPONENT NULL_PAIR\n"
      "PORT (\n",
      file);
  std::fputs("  GREFCLK_IN              : IN std_logic;\n", file);
  std::fputs("  RX1N_IN                 : IN std_logic_vector(1 DOWNTO 0);\n", file);
  std::fputs("  RX1P_IN                 : IN std_logic_vector(1 DOWNTO 0);\n", file);
  std::fputs("  TX1N_OUT                : OUT std_logic_vector(1 DOWNTO 0);\n", file);
  std::fputs("  TX1P_OUT                : OUT std_logic_vector(1 DOWNTO 0));\n", file);
  std::fputs("END COMPONENT;\n", file);
  std::fputs("attribute box_type: string;\n", file);
  // Tells Xilinx synthesis that the component has no VHDL body and is to be left as a black box
  // for a later step to fill.
  std::fputs("attribute box_type of NULL_PAIR: component is \"user_black_box\";\n", file);
  // VHDL ignores case, so this signal has the same name as the component's GREFCLK_IN port. They
  // do not clash, because the port name belongs to the component's own scope.
  std::fputs("signal lclk0,lclk,grefclk_in : std_logic;\n", file);
}

// The design clock is three times the local bus clock; the idle
// transceiver tiles are tied off.
void writeBoard6Statements(std::FILE* file) {
  // clkfx is clkin times 3 divided by 1, so a 40 MHz bus clock would give a 120 MHz design clock.
  // In "clkfx => clk0" the right side is the wrapper signal, which here carries the multiplied
  // clock; the DCM's own clk0 output goes to lclk0.
  std::fputs(
      "  dcm0: DCM\n"
      "    generic map (\n"
      " CLKFX_MULTIPLY => 3,\n"
      " CLKFX_DIVIDE => 1)\n"
      "port map (\n"
      "      clkin    => lclk_pin,\n"
      "      clkfb    => grefclk_in,\n"
      "      clkfx    => clk0,\n"
      "      dssen    => '0',\n"
      "      psincdec => '0',\n"
      "      psen     => '0',\n"
      "      psclk    => '0',\n"
      "      rst      => rst,\n"
      "      locked   => locked,\n"
      "      clk0    => lclk0);\n"
      "\n",
      file);
  writeGlobalBuffer(file, "bufg_clk", "clk0", "clk");
  // This buffer closes the DCM's feedback loop at the bus clock rate, and its output is also the
  // reference clock of the NULL_PAIR instances. The multiplied clock takes no part in the
  // feedback.
  writeGlobalBuffer(file, "bufg_gclk", "lclk0", "grefclk_in");
  std::fputs("  lclk <= lclk0;\n", file);

  // The open "--" makes the closing rule 69 dashes long.
  std::fputs(
      "-------------------------------------------------------------------\n"
      "--\n",
      file);
  std::fputs("-- The NULL PAIR Macro is used to protect unused MGT tiles\n", file);
  std::fputs(
      "-- See Xilinx Answer Record #22471\n"
      "--",
      file);
  std::fputs(
      "-------------------------------------------------------------------\n"
      "\n",
      file);

  std::fputs(
      "--\n"
      "-- PCIe lines on LHS of device\n"
      "--\n"
      "\n",
      file);
  // Four instances cover eight lines in pairs: i = 0 takes bits 1 downto 0 and i = 3 takes bits 7
  // downto 6. Changing the range means changing the width expected of the PCIE ports.
  std::fputs("pcie_null_gen: for i in 0 to 3 generate\n", file);
  std::fputs("pcie_null_pair_inst: NULL_PAIR\n", file);
  std::fputs(
      "port map\n"
      "  (\n",
      file);
  std::fputs("   GREFCLK_IN => grefclk_in,\n", file);
  std::fputs("   RX1N_IN    => PCIE_RX_N((2*i+1) downto 2*i),\n", file);
  std::fputs("\tRX1P_IN    => PCIE_RX_P((2*i+1) downto 2*i),\n", file);
  std::fputs("\tTX1N_OUT   => PCIE_TX_N((2*i+1) downto 2*i),\n", file);
  std::fputs("\tTX1P_OUT   => PCIE_TX_P((2*i+1) downto 2*i)\n", file);
  std::fputs("\t);\n", file);
  std::fputs("end generate pcie_null_gen;\n\n", file);

  std::fputs(
      "--\n"
      "-- Rear MGT lines on RHS of device\n"
      "--\n",
      file);
  // Two instances cover four lines, with i = 1 taking bits 3 downto 2.
  std::fputs("rear_null_gen: for i in 0 to 1 generate\n", file);
  std::fputs("\trear_null_pair_inst: NULL_PAIR\n", file);
  std::fputs(
      "  \tport map\n"
      "  (\n",
      file);
  std::fputs("      GREFCLK_IN => grefclk_in,\n", file);
  std::fputs("\t   RX1N_IN    => REAR_RX_N((2*i+1) downto 2*i),\n", file);
  std::fputs("\t   RX1P_IN    => REAR_RX_P((2*i+1) downto 2*i),\n", file);
  std::fputs("\t   TX1N_OUT   => REAR_TX_N((2*i+1) downto 2*i),\n", file);
  std::fputs("\t   TX1P_OUT   => REAR_TX_P((2*i+1) downto 2*i)\n", file);
  std::fputs("\t   );\n", file);
  std::fputs("end generate rear_null_gen;\n\n", file);

  std::fputs(
      "--\n"
      "-- Front (QPL) MGT lines on RHS of device\n"
      "--\n",
      file);
  // Same slicing as for the rear lines. The three generate blocks need different labels, since
  // they stand side by side in one architecture.
  std::fputs("front_null_gen: for i in 0 to 1 generate\n", file);
  std::fputs("\tfront_null_pair_inst: NULL_PAIR\n", file);
  std::fputs(
      "  \tport map\n"
      "   (\n",
      file);
  std::fputs("      GREFCLK_IN => grefclk_in,\n", file);
  std::fputs("\t   RX1N_IN    => FRONT_RX_N((2*i+1) downto 2*i),\n", file);
  std::fputs("\t   RX1P_IN    => FRONT_RX_P((2*i+1) downto 2*i),\n", file);
  std::fputs("\t   TX1N_OUT   => FRONT_TX_N((2*i+1) downto 2*i),\n", file);
  std::fputs("\t   TX1P_OUT   => FRONT_TX_P((2*i+1) downto 2*i)\n", file);
  std::fputs("\t);\n", file);
  std::fputs("end generate front_null_gen;\n", file);
}

}  // namespace

// Writes the part that belongs between the architecture's is and begin. An unknown board type
// writes nothing and reports nothing, so the caller has to check the number beforehand.
void writeBoardDeclarations(std::FILE* file, int boardType) {
  switch (boardType) {
    case 0:
      writeBoard0Declarations(file);
      break;
    case 1:
      writeBoard1Declarations(file);
      break;
    case 2:
      writeBoard2Declarations(file);
      break;
    case 3:
    case 4:
      writeBoard3And4Declarations(file);
      break;
    case 5:
      writeBoard5Declarations(file);
      break;
    case 6:
      writeBoard6Declarations(file);
      break;
    default:
      break;
  }
}

// Must stay in step with writeBoardDeclarations: a signal used by a statement here needs its
// declaration under the same board type and memory flag. Types 3 and 4 share one function, which
// gets the board type only to choose the number of SSRAM clock outputs.
void writeBoardStatements(std::FILE* file, int boardType) {
  switch (boardType) {
    case 0:
      writeBoard0Statements(file);
      break;
    case 1:
      writeBoard1Statements(file);
      break;
    case 2:
      writeBoard2Statements(file);
      break;
    case 3:
    case 4:
      writeBoard3And4Statements(file, boardType);
      break;
    case 5:
      writeBoard5Statements(file);
      break;
    case 6:
      writeBoard6Statements(file);
      break;
    default:
      break;
  }
}

}  // namespace shellgen
