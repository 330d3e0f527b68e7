/*
 * Answers two questions about a name for a given board type: whether the wrapper's VHDL already
 * declares it, and whether the wrapper's own statements read the board port so named. The first is
 * a search through static tables, a common one plus one chosen by board type, in which some
 * entries count only while SSRAM or DDR is in use. The tables are a hand-kept mirror of what the
 * VHDL writers print, so both sides must change together. ssramInUse and ddrInUse are read on each
 * call and must be settled beforehand.
 */
#include "wrapper_names.h"

#include <cstring>

#include "port_selection.h"

namespace shellgen {
namespace {

enum When { Always, IfSsram, IfDdr };

// In a pattern, '#' stands for a bank digit 0 to 3 and '%' for a clock
// digit 0 to 2.
struct DeclaredName {
  // Must be in lower case, since matches folds only the name. A null pattern ends a table.
  const char* pattern;
  When when;
};

// Compares the whole name, so "clk" does not match "clk90". Letter case is ignored because VHDL
// identifiers ignore it: "CLK90G" matches "clk90g". A name that ends early fails at its
// terminating zero, which equals no pattern character and lies below '0', so the loop never reads
// past it.
bool matches(const char* pattern, const char* name) {
  for (; *pattern != '\0'; ++pattern, ++name) {
    if (*pattern == '#') {
      if (*name < '0' || *name > '3') return false;
    } else if (*pattern == '%') {
      if (*name < '0' || *name > '2') return false;
    } else {
      char c = *name;
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != *pattern) return false;
    }
  }
  // The pattern is used up here; anything left in the name makes it a different name.
  return *name == '\0';
}

// The tables keep their hand-aligned columns.
// clang-format off
// Outside the generate statements; names inside them are in their own scope.
constexpr DeclaredName kCommon[] = {
    {"ce_1", Always},    {"clk_1", Always},        {"ce", Always},
    {"ce_clr", Always},  {"clk", Always},          {"clkb", Always},
    {"clk0", Always},    {"clk90", Always},        {"clk180", Always},
    {"clk270", Always},  {"clk90g", Always},       {"clk180g", Always},
    {"clk270g", Always}, {"rst", Always},          {"locked", Always},
    {"sstep_clk", Always}, {"sstep_clk_sel", Always}, {"sstep_reg", Always},
    {"sstep_reg2", Always}, {"usr_lclk", Always},  {"usr_mclk", Always},
    {"iobuf", Always},   {"bufg", Always},         {"ibufg", Always},
    {"dcm", Always},     {"fddrrse", Always},      {"sysgen_module0", Always},
    {"dcm0", Always},    {"bufg_clk", Always},
    // Types the wrapper's declarations use.
    {"std_logic", Always}, {"std_logic_vector", Always}, {nullptr, Always},
};

// The main clock block of board types 0 to 5.
constexpr DeclaredName kStandardClockBlock[] = {
    {"bufg_clk90", Always}, {"bufg_clk180", Always}, {"bufg_clk270", Always}, {nullptr, Always},
};

// Numbered instances differ between boards: dcm2 belongs to SSRAM here but to DDR on board type 1,
// so entries cannot simply be moved to a shared table.
constexpr DeclaredName kBoard0[] = {
    {"la24", Always},          {"dcm1", IfSsram},         {"dcm2", IfSsram},
    {"ddr_rclk0", IfDdr},      {"ddr_rclk90", IfDdr},     {"ddr_rclk270", IfDdr},
    {"ddr_rclk0_l", IfDdr},    {"ddr_rclk90_l", IfDdr},   {"ddr_rclk270_l", IfDdr},
    {"ddr_clk_out", IfDdr},    {"ddr_clk_fb", IfDdr},     {"ddr_clk90", IfDdr},
    {"ddr_clk180", IfDdr},     {"ddr_clk270", IfDdr},     {"dcm3", IfDdr},
    {"bufg_rclk0", IfDdr},     {"bufg_rclk90", IfDdr},    {"bufg_rclk270", IfDdr},
    {"gen_ddr_clk_fdd", IfDdr}, {"obuf_ddr_clk_out0", IfDdr}, {nullptr, Always},
};

constexpr DeclaredName kBoard1[] = {
    {"dcm1", IfSsram},       {"ddr_rclk0", IfDdr},    {"ddr_rclk90", IfDdr},
    {"ddr_rclk270", IfDdr},  {"ddr_rclk0_l", IfDdr},  {"ddr_rclk90_l", IfDdr},
    {"ddr_rclk270_l", IfDdr}, {"ddr_clk90", IfDdr},   {"ddr_clk180", IfDdr},
    {"ddr_clk270", IfDdr},   {"dcm2", IfDdr},         {"bufg_rclk0", IfDdr},
    {"bufg_rclk90", IfDdr},  {"bufg_rclk270", IfDdr}, {"ddr_clki", IfDdr},
    {"ddr_clkbi", IfDdr},    {nullptr, Always},
};

// One '#' entry covers four names, r0_clk0 to r3_clk0. The ddr1 and ddr2 names are written out
// because '#' would also claim ddr0 and ddr3.
constexpr DeclaredName kBoard2[] = {
    {"r#_clk0", IfSsram},   {"r#_clk90", IfSsram},  {"r#_clk180", IfSsram},
    {"r#_clk270", IfSsram}, {"r#_rst", IfSsram},    {"ddr1_rclk0", IfDdr},
    {"ddr1_rclk0_l", IfDdr}, {"ddr1_rst", IfDdr},   {"ddr2_rst", IfDdr},
    {"locked1", IfDdr},     {"ddr1_clk90", IfDdr},  {"ddr1_clk180", IfDdr},
    {"ddr1_clk270", IfDdr}, {"ddr2_clk90", IfDdr},  {"ddr2_clk180", IfDdr},
    {"ddr2_clk270", IfDdr}, {"dcm2", IfDdr},        {"bufg_rclk0", IfDdr},
    {"ddr1_clki", IfDdr},   {"ddr1_clkbi", IfDdr},  {"ddr2_clki", IfDdr},
    {"ddr2_clkbi", IfDdr},  {nullptr, Always},
};

// r0_clk to r5_clk are spelled out since '#' stops at 3. They are taken even when no SSRAM is in
// use, and no entry here depends on DDR.
constexpr DeclaredName kBoard3And4[] = {
    {"ibufds", Always}, {"oddr", Always},         {"mclk", Always},    {"la24", Always},
    {"rclk0", Always},  {"ramclk_ibufg", Always}, {"r0_clk", Always},  {"r1_clk", Always},
    {"r2_clk", Always}, {"r3_clk", Always},       {"r4_clk", Always},  {"r5_clk", Always},
    {"mclk_buf0", Always}, {"dcm1", IfSsram},     {"ibufg0", IfSsram}, {"clock_gen", IfSsram},
    // Types of the IBUFDS and ODDR declarations.
    {"std_ulogic", Always}, {"string", Always},   {"bit", Always},     {nullptr, Always},
};

// "ddr#_clki%" covers twelve names, four banks times three clocks; "ddr#_clk%bi" matches
// ddr3_clk2bi, for one.
constexpr DeclaredName kBoard5[] = {
    {"r0_clk90", IfSsram}, {"r0_clk180", IfSsram}, {"r0_clk270", IfSsram},
    {"r0_rst", IfSsram},   {"b#_rst", IfDdr},      {"locked1", IfDdr},
    {"b#_clk90", IfDdr},   {"b#_clk180", IfDdr},   {"b#_clk270", IfDdr},
    {"ddr#_clki%", IfDdr}, {"ddr#_clk%bi", IfDdr}, {nullptr, Always},
};

// No entry depends on the memory flags. lclk is listed because it is an internal signal on this
// board, which is also why wrapperReadsBoardPort denies it.
constexpr DeclaredName kBoard6[] = {
    {"null_pair", Always},     {"box_type", Always},      {"lclk0", Always},
    {"lclk", Always},          {"grefclk_in", Always},    {"bufg_gclk", Always},
    {"pcie_null_gen", Always}, {"rear_null_gen", Always}, {"front_null_gen", Always},
    // Types of the DCM generics and the box_type attribute.
    {"integer", Always},       {"string", Always},        {nullptr, Always},
};
// clang-format on

bool declares(const DeclaredName* table, const char* name) {
  for (; table->pattern != nullptr; ++table) {
    // Entries for a memory that is not in use are passed over, which leaves their names free.
    const bool active = table->when == Always || (table->when == IfSsram && ssramInUse != 0) ||
                        (table->when == IfDdr && ddrInUse != 0);
    if (active && matches(table->pattern, name)) return true;
  }
  return false;
}

}  // namespace

// A board type outside 0 to 6 is still checked against the common and standard clock tables before
// the switch answers false.
bool wrapperDeclaresName(int boardType, const char* name) {
  if (declares(kCommon, name)) return true;
  if (boardType != 6 && declares(kStandardClockBlock, name)) return true;
  switch (boardType) {
    case 0:
      return declares(kBoard0, name);
    case 1:
      return declares(kBoard1, name);
    case 2:
      return declares(kBoard2, name);
    case 3:
    case 4:
      return declares(kBoard3And4, name);
    case 5:
      return declares(kBoard5, name);
    case 6:
      return declares(kBoard6, name);
    default:
      return false;
  }
}

// "rst <= not lreset_l;" on every board, "usr_lclk <= lclk;" on 0 to 5 (lclk
// is a signal on 6), "la24 <= la & "00";" on 0, 3 and 4.
bool wrapperReadsBoardPort(int boardType, const char* name) {
  if (std::strcmp(name, "lreset_l") == 0) return true;
  if (std::strcmp(name, "lclk") == 0) return boardType != 6;
  // Must list the same boards as connectsLaToLa24 in vhdl_writer.cpp.
  if (std::strcmp(name, "la") == 0) return boardType == 0 || boardType == 3 || boardType == 4;
  return false;
}

}  // namespace shellgen
