/*
 * Prints one complete VHDL source from top to bottom: library clauses, an entity, and an
 * architecture that declares components and signals and then wires the design to the board.
 * writeWrapperVhdl fixes the order and each helper prints one section, so a helper's output is
 * legal only at its place in that sequence. Two port lists feed it: topPortList, ended by a null
 * pointer, gives the entity's pins and the tristate buffers, while designPortTable with
 * designPortCount gives the design's component and port map. The two sides meet by name, since a
 * design port is mapped to the signal or pin spelled the same, except for la on some boards.
 */
#include "vhdl_writer.h"

#include <cstring>

#include "board_clocking.h"
#include "entity_reader.h"

namespace shellgen {
namespace {

// Port declaration lines are formatted here, one at a time.
using DeclarationText = char[kLineBufferSize];

// Left bound of a "downto" range: low 2 with width 30 gives 31. Width 0 marks a scalar port and
// would give low - 1, so callers test for it first.
int highBit(const PortRecord& record) {
  return record.low + record.width - 1;
}

void writeLibraries(std::FILE* file) {
  std::fputs(
      "library ieee;\n"
      "use ieee.std_logic_1164.all;\n"
      "\n",
      file);
  std::fputs(
      "-- synopsys translate_off\n"
      "library unisim;\n"
      "use unisim.vcomponents.all;\n"
      "-- synopsys translate_on\n"
      "\n",
      file);
}

// The list must hold at least one port, because the parenthesis that closes the port clause is
// written together with the last entry.
void writeEntity(std::FILE* file, const char* topEntityName, const PortRecord* const* topPortList,
                 DeclarationText& text) {
  std::fprintf(file,
               "entity %s is\n"
               "  port(\n",
               topEntityName);
  for (int i = 0; topPortList[i] != nullptr; ++i) {
    // text is a reference to the whole array, so sizeof yields the buffer's full size and not that
    // of a pointer.
    formatPortDeclaration(*topPortList[i], text, sizeof text);
    std::fprintf(file, "    %s", text);
    // Looks one entry ahead to pick the ending, as VHDL puts semicolons between ports and allows
    // none after the last.
    std::fputs(topPortList[i + 1] != nullptr ? ";\n" : ");\n", file);
  }
  std::fprintf(file, "end %s;\n\n", topEntityName);
}

void writeArchitectureHead(std::FILE* file, const char* topEntityName) {
  std::fprintf(file, "architecture mixed of %s is\n\n", topEntityName);
}

// Declares the design as a component, which the instantiation in writeDesignInstance relies on.
// Both walk designPortTable, so the table must not change between the two calls.
void writeDesignComponent(std::FILE* file, const char* designEntityName, DeclarationText& text) {
  if (designPortCount == 0) {
    // VHDL allows no empty port clause.
    std::fprintf(file,
                 "  component %s\n"
                 "  end component;\n"
                 "\n",
                 designEntityName);
    return;
  }
  std::fprintf(file,
               "  component %s\n"
               "    port(\n",
               designEntityName);
  // Stops one entry short because the last port ends in a parenthesis, not a semicolon. With three
  // ports the loop writes entries 0 and 1, and entry 2 follows after it.
  for (int i = 0; i < designPortCount - 1; ++i) {
    formatPortDeclaration(designPortTable[i], text, sizeof text);
    std::fprintf(file, "      %s;\n", text);
  }
  formatPortDeclaration(designPortTable[designPortCount - 1], text, sizeof text);
  std::fprintf(file,
               "      %s);\n"
               "  end component;\n"
               "\n",
               text);
}

void writeIobufComponent(std::FILE* file) {
  std::fputs(
      "  component IOBUF is\n"
      "    port (\n"
      "      I  : in    std_logic;\n"
      "      IO : inout std_logic;\n"
      "      O  : out   std_logic;\n"
      "      T  : in    std_logic\n"
      "      );\n"
      "  end component;\n"
      "\n",
      file);
}

void writeBufgComponent(std::FILE* file) {
  std::fputs(
      "  component BUFG\n"
      "    port(\n"
      "      I : in  std_logic;\n"
      "      O : out std_logic);\n"
      "  end component;\n"
      "\n",
      file);
}

void writeIbufgComponent(std::FILE* file) {
  std::fputs(
      "  component IBUFG\n"
      "    port(\n"
      "      I : in  std_logic;\n"
      "      O : out std_logic);\n"
      "  end component;\n"
      "\n",
      file);
}

// Board type 6 sets the frequency synthesiser through generics.
void writeDcmComponent(std::FILE* file, int boardType) {
  std::fputs("  component DCM\n", file);
  // VHDL wants the generic clause ahead of the port clause, so it has to go out between the
  // component's name and its ports.
  if (boardType == 6) {
    std::fputs(
        "    generic(\n"
        "      CLKFX_MULTIPLY : integer;\n"
        "      CLKFX_DIVIDE : integer);\n",
        file);
  }
  std::fputs(
      "    port(\n"
      "      CLKIN         : in  std_logic;\n"
      "      CLKFB         : in  std_logic;\n"
      "      DSSEN         : in  std_logic;\n"
      "      PSINCDEC      : in  std_logic;\n"
      "      PSEN          : in  std_logic;\n"
      "      PSCLK         : in  std_logic;\n"
      "      RST           : in  std_logic;\n"
      "      CLK0          : out std_logic;\n"
      "      CLK90         : out std_logic;\n"
      "      CLK180        : out std_logic;\n"
      "      CLK270        : out std_logic;\n"
      "      CLK2X         : out std_logic;\n"
      "      CLK2X180      : out std_logic;\n"
      "      CLKDV         : out std_logic;\n"
      "      CLKFX         : out std_logic;\n"
      "      CLKFX180      : out std_logic;\n"
      "      LOCKED        : out std_logic;\n"
      "      PSDONE        : out std_logic;\n"
      "       STATUS        : out std_logic_vector(7 downto 0));\n"
      "   end component;\n"
      "\n",
      file);
}

void writeFddrrseComponent(std::FILE* file) {
  std::fputs(
      "  component FDDRRSE\n"
      "   port (\n"
      "       Q : out std_logic;\n"
      "       C0 : in std_logic;\n"
      "       C1 : in std_logic;\n"
      "       CE : in std_logic;\n"
      "       D0 : in std_logic;\n"
      "       D1 : in std_logic;\n"
      "       R : in std_logic;\n"
      "       S : in std_logic\n"
      "       );\n"
      "   end component;\n"
      "\n",
      file);
}

// All five on every board, used or not.
void writePrimitiveComponents(std::FILE* file, int boardType) {
  // These local declarations are what synthesis works from, since the unisim clauses are hidden
  // from it. The component names also stand in kCommon in wrapper_names.cpp and must be kept in
  // step with it.
  writeIobufComponent(file);
  writeBufgComponent(file);
  writeIbufgComponent(file);
  writeDcmComponent(file, boardType);
  writeFddrrseComponent(file);
}

void writeCommonSignals(std::FILE* file) {
  std::fputs(
      "  signal ce_1,clk_1,ce,ce_clr,clk,clkb,clk0,clk90,clk180,clk270,clk90g,clk180g,clk270g : "
      "std_logic;\n",
      file);
  std::fputs("  signal rst,locked : std_logic;\n", file);
  std::fputs("  signal sstep_clk,sstep_clk_sel,sstep_reg,sstep_reg2 : std_logic;\n", file);
  std::fputs("  signal usr_lclk,usr_mclk : std_logic;\n", file);
}

// Gives each tristate pin three internal signals. A pin sd with low 0 and width 8 yields sd_t,
// sd_i and sd_o, each std_logic_vector(7 downto 0). The direction and width tests must match those
// in writeTristateBuffers, which connects to these signals.
void writeTristateSignals(std::FILE* file, const PortRecord* const* topPortList) {
  for (int i = 0; topPortList[i] != nullptr; ++i) {
    const PortRecord& port = *topPortList[i];
    if (port.direction != DirTristate) continue;
    if (port.width == 0) {
      std::fprintf(file, "  signal %s_t,%s_i,%s_o : std_logic;\n", port.name, port.name, port.name);
    } else {
      std::fprintf(file, "  signal %s_t,%s_i,%s_o : std_logic_vector(%d downto %d);\n", port.name,
                   port.name, port.name, highBit(port), port.low);
    }
  }
}

void writeCommonStatements(std::FILE* file) {
  std::fputs("  rst <= not lreset_l;\n\n", file);
  // With sstep_clk_sel at '0', ce stays high and the design runs freely. With it at '1', ce is
  // high for one clk period per rising edge of sstep_clk: the first clk edge loads sstep_reg, the
  // second sees sstep_reg high with sstep_reg2 still low and raises ce, and the third finds both
  // high and drops it. ce_1 is ce one period later.
  std::fputs(
      "  process (clk) \n"
      "  begin\n"
      "    if clk'event and clk = '1' then\n"
      "      sstep_reg <= sstep_clk;\n"
      "      sstep_reg2 <= sstep_reg;\n"
      "      ce <= not sstep_clk_sel or (sstep_reg and not sstep_reg2);\n"
      "      ce_1 <= ce;\n"
      "    end if;\n"
      "  end process;\n"
      "\n",
      file);
  std::fputs("  clk_1 <= clk;\n\n", file);
  std::fputs("  ce_clr <= '0';\n\n", file);
  std::fputs("  clkb <= not clk;\n\n", file);
  std::fputs("  usr_lclk <= lclk;\n\n", file);
  std::fputs("  usr_mclk <= clk;\n\n", file);
}

// On these boards the design's la port sees the 24-bit address la24.
bool connectsLaToLa24(int boardType) {
  // The same three board types appear in wrapperReadsBoardPort, and la24 is listed in the tables
  // for them in wrapper_names.cpp. Change all of these together.
  return boardType == 0 || boardType == 3 || boardType == 4;
}

void writeDesignInstance(std::FILE* file, const char* designEntityName, int boardType) {
  if (designPortCount == 0) {
    // VHDL allows no empty port map.
    std::fprintf(file, "  sysgen_module0: %s;\n\n", designEntityName);
    return;
  }
  // Named association, so the order of ports carries no meaning. A design port ce_1 becomes "ce_1
  // => ce_1" and picks up the wrapper's signal of that name; every design port thus needs a pin or
  // signal spelled the same.
  std::fprintf(file,
               "  sysgen_module0: %s\n"
               "    port map (\n",
               designEntityName);
  for (int i = 0; i < designPortCount; ++i) {
    const char* name = designPortTable[i].name;
    std::fprintf(file, "      %s => ", name);
    // Only the right-hand side changes to la24; the design's own port is still called la. The
    // comparison is case-sensitive.
    if (std::strcmp(name, "la") == 0 && connectsLaToLa24(boardType)) {
      std::fputs("la24", file);
    } else {
      std::fprintf(file, "%s", name);
    }
    std::fputs(i < designPortCount - 1 ? ",\n" : ");\n\n", file);
  }
}

// A vector's loop runs over the port's own bounds, low to high.
void writeTristateBuffers(std::FILE* file, const PortRecord* const* topPortList) {
  for (int i = 0; topPortList[i] != nullptr; ++i) {
    const PortRecord& port = *topPortList[i];
    if (port.direction != DirTristate) continue;
    const char* name = port.name;
    if (port.width == 0) {
      std::fprintf(file,
                   "  iobuf_%s : IOBUF\n"
                   "    port map(\n",
                   name);
      std::fprintf(file, "      I => %s_o,\n", name);
      std::fprintf(file, "      IO => %s,\n", name);
      std::fprintf(file, "      O => %s_i,\n", name);
      std::fprintf(file, "      T => %s_t);\n\n", name);
    } else {
      // One IOBUF per bit: low 2 and width 30 give "2 to 31", the same indices the _t, _i and _o
      // vectors were declared with. The "_i" in the buffer's label is literal text, and the label
      // can repeat because each iteration has its own scope.
      std::fprintf(file, "  gen_%s : for i in %d to %d generate\n", name, port.low, highBit(port));
      std::fprintf(file,
                   "    iobuf_%s_i : IOBUF\n"
                   "      port map(\n",
                   name);
      std::fprintf(file, "        I => %s_o(i),\n", name);
      std::fprintf(file, "        IO => %s(i),\n", name);
      std::fprintf(file, "        O => %s_i(i),\n", name);
      std::fprintf(file, "        T => %s_t(i));\n", name);
      std::fprintf(file, "  end generate gen_%s;\n\n", name);
    }
  }
}

}  // namespace

void writeWrapperVhdl(std::FILE* file, const char* topEntityName, const char* designEntityName,
                      const PortRecord* const* topPortList, int boardType) {
  // One scratch buffer serves both the entity and the component; each port overwrites the last, so
  // nothing may keep a pointer into it.
  DeclarationText text;
  writeLibraries(file);
  writeEntity(file, topEntityName, topPortList, text);
  writeArchitectureHead(file, topEntityName);
  writeDesignComponent(file, designEntityName, text);
  writePrimitiveComponents(file, boardType);
  writeCommonSignals(file);
  writeTristateSignals(file, topPortList);
  writeBoardDeclarations(file, boardType);
  // Splits the architecture: components, signals and other declarations must be printed before
  // this line, statements after it. The statements are concurrent, so their order among themselves
  // does not affect the circuit.
  std::fputs("\nbegin\n\n", file);
  writeCommonStatements(file);
  writeDesignInstance(file, designEntityName, boardType);
  writeTristateBuffers(file, topPortList);
  writeBoardStatements(file, boardType);
  std::fputs("end mixed;\n", file);
}

}  // namespace shellgen
