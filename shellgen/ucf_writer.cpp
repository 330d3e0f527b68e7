/*
 * Writes the constraint file of the wrapper: first the pin location of every port bit, then the
 * timing, placement and I/O standard lines of the chosen board. Each board has a function that
 * calls shared helpers in the order their lines appear in the file, and some helpers refer to
 * timing groups that another one declares. The bracket characters are passed all the way down, so
 * the same code serves both bus notations. Port selection must be complete beforehand, because its
 * ssramInUse, ddrInUse and lad32InUse flags decide which lines are written. Write errors are not
 * checked here; finishOutput reports them.
 */
#include "ucf_writer.h"

#include <cstddef>
#include <cstring>

#include "board_catalogue.h"
#include "location_import.h"
#include "port_selection.h"

namespace shellgen {
namespace {

// Pin locations: a scalar takes its whole location text, a vector one pin per
// bit, the first pin for the highest bit. A bit without a pin (an empty token,
// past the end of the text, or a port without pins) gets the placeholder.
void writeLocationLines(std::FILE* file, const PortRecord* const* topPortList, char open,
                        char close) {
  for (int i = 0; topPortList[i] != nullptr; ++i) {
    const PortRecord& port = *topPortList[i];
    // The placeholder is recognised by its address, not its text; null and empty locations are
    // treated the same way.
    const bool unplaced =
        port.location == nullptr || port.location == kUnplacedLocation || port.location[0] == '\0';
    if (port.width < 1) {
      std::fprintf(file, "NET \"%s\" LOC = \"%s\";\n", port.name,
                   unplaced ? kUnplacedLocation : port.location);
      continue;
    }
    const char* pin = unplaced ? "" : port.location;
    // Walks from the highest bit down and takes one pin each time. With width 3, low 4 and
    // location "A1 B2", bit 6 gets A1, bit 5 gets B2 and bit 4 gets the placeholder.
    for (int n = port.width - 1; n >= 0; --n) {
      const std::size_t length = std::strcspn(pin, " ");
      if (length == 0) {
        std::fprintf(file, "NET \"%s%c%d%c\" LOC = \"%s\";\n", port.name, open, port.low + n, close,
                     kUnplacedLocation);
      } else {
        // The precision limits the output to the current pin, so the text needs neither a copy nor
        // a change.
        std::fprintf(file, "NET \"%s%c%d%c\" LOC = \"%.*s\";\n", port.name, open, port.low + n,
                     close, static_cast<int>(length), pin);
      }
      pin += length;
      // Skips exactly one space, so two in a row make an empty token that leaves one bit unplaced.
      // At the end of the text the pointer stays on the NUL, and all further bits get the
      // placeholder.
      if (*pin != '\0') {
        ++pin;
      }
    }
  }
}

// Board types 0, 3, 4.
void writeNarrowBusFast(std::FILE* file, char open, char close) {
  // With '<' and '>' the pattern reads ld<*>, with '(' and ')' it reads ld(*).
  std::fprintf(file, "NET \"ld%c*%c\" FAST;\n", open, close);
  std::fprintf(file, "NET \"la%c*%c\" FAST;\n", open, close);
  std::fprintf(file, "NET \"lbterm_l\" FAST;\n");
  std::fprintf(file, "NET \"ldreq_l%c*\" FAST;\n", open);
  std::fprintf(file, "NET \"lready_l\" FAST;\n");
}

// Board types 1, 2, 5, 6.
void writeWideBusFast(std::FILE* file, char open, char close) {
  // The flag is raised when selection lists the lad32 row, so the file names the bus that the
  // wrapper has.
  if (lad32InUse != 0) {
    std::fprintf(file, "NET \"lad32%c*%c\" FAST;\n", open, close);
  } else {
    std::fprintf(file, "NET \"lad%c*%c\" FAST;\n", open, close);
  }
  std::fprintf(file, "NET \"lbterm_l\" FAST;\n");
  std::fprintf(file, "NET \"ldreq_l%c*\" FAST;\n", open);
  std::fprintf(file, "NET \"lready_l\" FAST;\n");
}

// Board types 0 to 5: the local bus clock is always 15 ns.
void writeLocalClock(std::FILE* file) {
  // Puts lclk into the group TNM_LCLK, which writeClockCrossing names in both of its limits. A
  // board that uses that helper needs this one too.
  std::fprintf(file, "NET \"lclk\" MAXDELAY = 3.0ns;\n");
  // The doubled percent sign prints as one, because the text is a format string even without
  // arguments.
  std::fprintf(file,
               "NET \"lclk\" TNM_NET = \"TNM_LCLK\";\n"
               "TIMESPEC \"TS_LCLK\" = PERIOD \"TNM_LCLK\" 15.0 ns HIGH 50%%;\n");
}

// Board types 0 to 5; 3 and 4 have a differential board clock.
void writeBoardClockPeriod(std::FILE* file, int boardType, double period) {
  // On types 3 and 4 the period is set on the positive side of the clock pair. The group is called
  // TNM_MCLK in both cases.
  switch (boardType) {
    case 3:
    case 4:
      std::fprintf(file,
                   "NET \"mclk_p\" TNM_NET = \"TNM_MCLK\";\n"
                   "TIMESPEC \"TS_MCLK\" = PERIOD \"TNM_MCLK\" %2.2f ns HIGH 50%%;\n",
                   period);
      break;
    default:
      std::fprintf(file,
                   "NET \"mclk\" TNM_NET = \"TNM_MCLK\";\n"
                   "TIMESPEC \"TS_MCLK\" = PERIOD \"TNM_MCLK\" %2.2f ns HIGH 50%%;\n",
                   period);
      break;
  }
}

// Board types 0 to 5.
void writeClockCrossing(std::FILE* file, int boardType, double period) {
  // Limits the paths between the design clock and the local bus clock in both directions. The
  // clock net is called clk0 on some boards and clk on others, but both join TNM_CLK0, so the
  // limits below need no cases.
  switch (boardType) {
    case 0:
    case 3:
    case 4:
      // No line break: the first TIMESPEC shares this line.
      std::fprintf(file, "NET \"clk0\" TNM_NET = \"TNM_CLK0\";");
      break;
    default:
      std::fprintf(file, "NET \"clk\" TNM_NET = \"TNM_CLK0\";\n");
      break;
  }
  // Each direction is allowed one full design clock period: a period of 10 writes 10.00 ns twice.
  std::fprintf(file,
               "TIMESPEC \"TS_CLK0_FFS_LCLK_FFS\" = FROM \"TNM_CLK0\" TO \"TNM_LCLK\" %2.2f ns;\n",
               period);
  std::fprintf(file,
               "TIMESPEC \"TS_LCLK_FFS_CLK0_FFS\" = FROM \"TNM_LCLK\" TO \"TNM_CLK0\" %2.2f ns;\n",
               period);
}

// Board types 0, 3, 4.
void writeNarrowBusPadTiming(std::FILE* file, char open, char close) {
  // Names the pad groups first and then sets offsets on them. The four arguments are one bracket
  // pair for ld and one for la.
  std::fprintf(file,
               "TIMEGRP \"LCLK_PAD\"         = \"pads(lclk)\";\n"
               "TIMEGRP \"MCLK_PAD\"         = \"pads(mclk)\";\n"
               "TIMEGRP \"LD_PADS\"          = \"pads(ld%c*%c)\";\n"
               "TIMEGRP \"LA_PADS\"          = \"pads(la%c*%c)\";\n"
               "TIMEGRP \"LADS_PAD\"         = \"pads(lads_l)\";\n"
               "TIMEGRP \"LWRITE_PAD\"       = \"pads(lwrite)\";\n"
               "TIMEGRP \"LBLAST_PAD\"       = \"pads(lblast_l)\";\n"
               "TIMEGRP \"LBTERM_PAD\"       = \"pads(lbterm_l)\";\n"
               "TIMEGRP \"LREADY_PAD\"       = \"pads(lready_l)\";\n"
               "TIMEGRP \"FHOLDA_PAD\"       = \"pads(fholda)\";\n",
               open, close, open, close);
  // Joins six single-pad groups into one, so that one offset line covers all the control signals.
  std::fprintf(file,
               "TIMEGRP \"LCTL_PADS\"        = "
               "\"LADS_PAD\":\"LWRITE_PAD\":\"LBLAST_PAD\":\"LBTERM_PAD\":\"LREADY_PAD\":"
               "\"FHOLDA_PAD\";\n");
  std::fprintf(file,
               "TIMEGRP \"LD_PADS\"   OFFSET = OUT 14.5ns AFTER  \"lclk\";\n"
               "TIMEGRP \"LCTL_PADS\" OFFSET = OUT 14.5ns AFTER  \"lclk\";\n");
  // The address pads appear only here, among the input offsets; ld and the control pads have an
  // output offset as well.
  std::fprintf(file,
               "TIMEGRP \"LD_PADS\"   OFFSET = IN  10.0ns BEFORE \"lclk\";\n"
               "TIMEGRP \"LA_PADS\"   OFFSET = IN  10.0ns BEFORE \"lclk\";\n"
               "TIMEGRP \"LCTL_PADS\" OFFSET = IN  10.0ns BEFORE \"lclk\";\n");
}

// Board types 1, 2, 5, 6; the offsets of board type 6 refer to lclk_pin.
void writeWideBusPadTiming(std::FILE* file, int boardType, char open, char close) {
  // The pattern la* covers both lad and lad32, so unlike writeWideBusFast this helper does not
  // need lad32InUse.
  std::fprintf(file,
               "TIMEGRP \"LCLK_PAD\"         = \"pads(lclk)\";\n"
               "TIMEGRP \"MCLK_PAD\"         = \"pads(mclk)\";\n"
               "TIMEGRP \"LAD_PADS\"          = \"pads(la*%c*%c)\";\n"
               "TIMEGRP \"LADS_PAD\"         = \"pads(lads_l)\";\n"
               "TIMEGRP \"LWRITE_PAD\"       = \"pads(lwrite)\";\n"
               "TIMEGRP \"LBLAST_PAD\"       = \"pads(lblast_l)\";\n"
               "TIMEGRP \"LBTERM_PAD\"       = \"pads(lbterm_l)\";\n"
               "TIMEGRP \"LREADY_PAD\"       = \"pads(lready_l)\";\n"
               "TIMEGRP \"FHOLDA_PAD\"       = \"pads(fholda)\";\n",
               open, close);
  // The address and data pads are part of this group, unlike on the narrow bus, so the single pair
  // of offsets below covers them too.
  std::fprintf(file,
               "TIMEGRP \"LCTL_PADS\"        = "
               "\"LAD_PADS\":\"LADS_PAD\":\"LWRITE_PAD\":\"LBLAST_PAD\":\"LBTERM_PAD\":"
               "\"LREADY_PAD\":\"FHOLDA_PAD\";\n");
  // Board type 6 brings the bus clock in on lclk_pin, the net that writeBoard6LocalClock
  // constrains.
  switch (boardType) {
    case 6:
      std::fprintf(file, "TIMEGRP \"LCTL_PADS\" OFFSET = OUT 9.5ns AFTER  \"lclk_pin\";\n");
      std::fprintf(file, "TIMEGRP \"LCTL_PADS\" OFFSET = IN  9.5ns BEFORE \"lclk_pin\";\n");
      break;
    default:
      std::fprintf(file, "TIMEGRP \"LCTL_PADS\" OFFSET = OUT 9.5ns AFTER  \"lclk\";\n");
      std::fprintf(file, "TIMEGRP \"LCTL_PADS\" OFFSET = IN  9.5ns BEFORE \"lclk\";\n");
      break;
  }
}

// Board types 0, 1, 3, 4.
void writeSsramFast(std::FILE* file, char open, char close) {
  // A question mark stands for one character, so a single line covers every bank: ra? matches ra0
  // as well as ra1.
  std::fprintf(file, "NET \"ramclko%c*%c\" FAST;\n", open, close);
  std::fprintf(file, "NET \"ra?%c*%c\" FAST;\n", open, close);
  std::fprintf(file, "NET \"rc?%c*%c\" FAST;\n", open, close);
  std::fprintf(file, "NET \"rd?%c*%c\" FAST;\n", open, close);
}

// Board types 2, 5.
void writeDdrStrobeTiming(std::FILE* file) {
  // The limits are a fixed 6 ns and do not follow the clock period. The caller must declare
  // strb_ip and TNM_CLK180 itself; TNM_CLK0 comes from writeClockCrossing.
  std::fprintf(file, "TIMESPEC TS_STRB_FFS_CLK180_FFS = FROM \"strb_ip\" TO \"TNM_CLK180\" 6ns;\n");
  std::fprintf(file, "TIMESPEC TS_STRB_FFS_CLK0_FFS = FROM \"strb_ip\" TO \"TNM_CLK0\" 6ns;\n");
}

// Board types 0, 1.
void writeDdrReadClockTiming(std::FILE* file, double half) {
  // The caller passes half the design clock period, so a period of 10 gives 5.00 ns on both paths.
  // It must also put nets into TNM_CLK0 and TNM_CLK180, which are only referred to here.
  std::fprintf(
      file,
      "NET \"ddr_rclk90\" TNM_NET = \"TNM_RCLK90\";\n"
      "TIMESPEC \"TS_RCLK90_FFS_CLK0_FFS\" = FROM \"TNM_RCLK90\" TO \"TNM_CLK0\" %2.2f ns;\n",
      half);
  std::fprintf(
      file,
      "NET \"ddr_rclk270\" TNM_NET = \"TNM_RCLK270\";\n"
      "TIMESPEC \"TS_RCLK270_FFS_CLK180_FFS\" = FROM \"TNM_RCLK270\" TO \"TNM_CLK180\" %2.2f ns;\n",
      half);
}

// The memory row at position, or null when the table ends before it.
const PortRecord* memoryRow(int boardType, int position) {
  const PortRecord* rows = boardCatalogue[boardType].memoryPortTable;
  if (rows == nullptr) {
    return nullptr;
  }
  // The table stores no length and ends at the first empty name, so every row up to the position
  // is tested before it is used. Indexing directly could read past the end.
  for (int i = 0; i <= position; ++i) {
    if (rows[i].name[0] == '\0') {
      return nullptr;
    }
  }
  return &rows[position];
}

// The DDR rows of positions first to last: an I/O standard, optionally a
// drive strength, and fast slew for each row, or only for the output rows.
struct DdrRowStyle {
  // Printed unchanged after "IOSTANDARD = ", so it has to be a name the Xilinx tools know.
  const char* standard;
  bool drive;        // a "DRIVE = 16" line
  bool outputsOnly;  // rows of other directions get nothing
};

void writeDdrRows(std::FILE* file, int boardType, int first, int last, const DdrRowStyle& style,
                  char open, char close) {
  // Both positions are included. The rows come from the board catalogue and not from the port
  // list, so a row in the range gets its lines whether or not the design claimed it.
  for (int position = first; position <= last; ++position) {
    const PortRecord* row = memoryRow(boardType, position);
    // A table shorter than the range ends the loop early; every later position would be past the
    // end too.
    if (row == nullptr) {
      break;
    }
    if (style.outputsOnly && row->direction != DirOut) {
      continue;
    }
    // A vector needs the bracketed wildcard to reach all its bits, while a scalar net is matched
    // by its bare name.
    if (row->width >= 1) {
      std::fprintf(file, "NET \"%s%c*%c\" IOSTANDARD = %s;\n", row->name, open, close,
                   style.standard);
      if (style.drive) {
        std::fprintf(file, "NET \"%s%c*%c\" DRIVE = 16;\n", row->name, open, close);
      }
      std::fprintf(file, "NET \"%s%c*%c\" FAST;\n", row->name, open, close);
    } else {
      std::fprintf(file, "NET \"%s\" IOSTANDARD = %s;\n", row->name, style.standard);
      if (style.drive) {
        std::fprintf(file, "NET \"%s\" DRIVE = 16;\n", row->name);
      }
      std::fprintf(file, "NET \"%s\" FAST;\n", row->name);
    }
  }
}

void writeBoard0Constraints(std::FILE* file, double period, char open, char close) {
  std::fprintf(file, "INST \"dcm0\" LOC = \"DCM_X2Y0\";\n");
  writeNarrowBusFast(file, open, close);
  writeLocalClock(file);
  writeBoardClockPeriod(file, 0, period);
  writeClockCrossing(file, 0, period);
  writeNarrowBusPadTiming(file, open, close);
  if (ssramInUse != 0) {
    // These two clock managers are placed only together with the SSRAM; dcm0 is placed in every
    // case.
    std::fprintf(file, "INST \"dcm1\" LOC = \"DCM_X3Y0\";\n");
    std::fprintf(file, "INST \"dcm2\" LOC = \"DCM_X4Y0\";\n");
    writeSsramFast(file, open, close);
  }
  if (ddrInUse != 0) {
    std::fprintf(file, "NET \"ddr_dq%c*%c\" IOSTANDARD = SSTL2_I;\n", open, close);
    // ddr_ad to ddr_cke, whatever their direction.
    writeDdrRows(file, 0, 21, 31, {"SSTL2_II", true, false}, open, close);
    // The net clk joins the group that writeClockCrossing already started with clk0, so limits on
    // TNM_CLK0 cover both nets. TNM_CLK180 is needed by the read clock limits that follow.
    std::fprintf(file,
                 "NET \"clk\" TNM_NET = \"TNM_CLK0\";\n"
                 "NET \"clk180g\" TNM_NET = \"TNM_CLK180\";\n");
    writeDdrReadClockTiming(file, period * 0.5);
  }
}

// This board has no clock manager placements; otherwise it follows the same plan as the other
// boards, with shared bus and clock lines first and then a block for each memory in use.
void writeBoard1Constraints(std::FILE* file, double period, char open, char close) {
  writeWideBusFast(file, open, close);
  writeLocalClock(file);
  writeBoardClockPeriod(file, 1, period);
  writeWideBusPadTiming(file, 1, open, close);
  writeClockCrossing(file, 1, period);
  if (ssramInUse != 0) {
    writeSsramFast(file, open, close);
  }
  if (ddrInUse != 0) {
    std::fprintf(file, "NET \"ddr_dq%c*%c\" IOSTANDARD = SSTL2_I;\n", open, close);
    // The output rows of ddr_ad to ddr_cke: not ddr_clk_fb, ddr_dqs.
    writeDdrRows(file, 1, 6, 17, {"SSTL2_I", true, true}, open, close);
    // The row range above writes output rows only, so the feedback clock gets its standard here,
    // without drive strength or fast slew.
    std::fprintf(file, "NET \"ddr_clk_fb\" IOSTANDARD = SSTL2_I;\n");
    std::fprintf(file,
                 "NET \"ddr_clk_fb\" TNM_NET = \"TNM_CLKFB\";\n"
                 "TIMESPEC \"TS_CLKFB\" = PERIOD \"TNM_CLKFB\" %2.2f ns HIGH 50%%;\n",
                 period);
    // Only the 180 degree group is declared here, because on this board writeClockCrossing has
    // already put clk into TNM_CLK0.
    std::fprintf(file, "NET \"clk180g\" TNM_NET = \"TNM_CLK180\";\n");
    writeDdrReadClockTiming(file, period * 0.5);
  }
}

void writeBoard2Constraints(std::FILE* file, double period, char open, char close) {
  writeWideBusFast(file, open, close);
  std::fprintf(file, "INST \"dcm0\" LOC = \"DCM_X1Y0\";\n");
  writeLocalClock(file);
  writeBoardClockPeriod(file, 2, period);
  writeWideBusPadTiming(file, 2, open, close);
  writeClockCrossing(file, 2, period);
  if (ssramInUse != 0) {
    // Written out instead of calling writeSsramFast, whose ramclko line this board does not get;
    // every bus also takes an HSTL standard.
    std::fprintf(file, "NET \"ra?%c*%c\" FAST;\n", open, close);
    std::fprintf(file, "NET \"rc?%c*%c\" FAST;\n", open, close);
    std::fprintf(file, "NET \"rd?%c*%c\" FAST;\n", open, close);
    std::fprintf(file, "NET \"ra?%c*%c\" IOSTANDARD = HSTL_I_18;\n", open, close);
    std::fprintf(file, "NET \"rc?%c*%c\" IOSTANDARD = HSTL_I_18;\n", open, close);
    std::fprintf(file, "NET \"rd?%c*%c\" IOSTANDARD = HSTL_I_18;\n", open, close);
  }
  if (ddrInUse != 0) {
    // Placed when either DDR bank is in use, unlike the data bus lines below, which depend on
    // their own bank's bit.
    std::fprintf(file, "INST \"dcm2\" LOC = \"DCM_X2Y0\";\n");
    // The same bits set the row range further down: 1 gives rows 12 to 24, 2 gives 25 to 37, and 3
    // gives 12 to 37 in one run.
    if ((ddrInUse & 1) != 0) {
      std::fprintf(file, "NET \"ddr1_dq%c*%c\" IOSTANDARD = SSTL2_II;\n", open, close);
    }
    if ((ddrInUse & 2) != 0) {
      std::fprintf(file, "NET \"ddr2_dq%c*%c\" IOSTANDARD = SSTL2_II;\n", open, close);
    }
    // The output rows of the banks in use: 12 to 24 the first bank, 25 to 37
    // the second. No DRIVE lines on this board.
    writeDdrRows(file, 2, (ddrInUse & 1) != 0 ? 12 : 25, (ddrInUse & 2) != 0 ? 37 : 24,
                 {"SSTL2_II", false, true}, open, close);
    // Also when only the second bank is in use.
    std::fprintf(file, "NET \"ddr1_clk_fb\" IOSTANDARD = SSTL2_II;\n");
    // Turns the input delay off for the data pins and on for the strobes. The question mark covers
    // both banks.
    std::fprintf(file,
                 "INST ddr?_dq%c*%c IOBDELAY = NONE;\n"
                 "INST ddr?_dqs%c*%c IOBDELAY = BOTH;\n",
                 open, close, open, close);
    // Declares the two groups that writeDdrStrobeTiming refers to, so it has to accompany that
    // call.
    std::fprintf(file,
                 "NET \"ddr?_dqs*\" TNM_NET = \"strb_ip\";\n"
                 "NET \"clk180\" TNM_NET = \"TNM_CLK180\";\n");
    writeDdrStrobeTiming(file);
  }
}

// Board types 3 and 4 differ only in their number of SSRAM banks, which the
// wildcards cover.
void writeBoard3Or4Constraints(std::FILE* file, int boardType, double period, char open,
                               char close) {
  writeNarrowBusFast(file, open, close);
  writeLocalClock(file);
  // Passing the real board type makes this helper use mclk_p and writeClockCrossing use clk0.
  writeBoardClockPeriod(file, boardType, period);
  writeClockCrossing(file, boardType, period);
  writeNarrowBusPadTiming(file, open, close);
  // No DDR block is needed, because selection never raises ddrInUse for these two board types.
  if (ssramInUse != 0) {
    writeSsramFast(file, open, close);
  }
}

// The bits of rc0 take two standards, so each bit gets its own line.
void writeBoard5ControlBusStandards(std::FILE* file, char open, char close) {
  // Writes eleven lines: bits 0 to 5 and bit 10 take the DCI standard, bits 6 to 9 the one without
  // DCI.
  for (int index = 0; index <= 10; ++index) {
    if (index <= 5 || index == 10) {
      std::fprintf(file, "NET \"rc0%c%d%c\" IOSTANDARD = HSTL_III_DCI_18;\n", open, index, close);
    } else {
      std::fprintf(file, "NET \"rc0%c%d%c\" IOSTANDARD = HSTL_III_18;\n", open, index, close);
    }
  }
}

// The DDR wildcards cover all four banks, whichever are in use.
void writeBoard5Constraints(std::FILE* file, double period, char open, char close) {
  writeWideBusFast(file, open, close);
  std::fprintf(file, "INST \"dcm0\" LOC = \"DCM_X1Y0\";\n");
  writeLocalClock(file);
  writeBoardClockPeriod(file, 5, period);
  writeWideBusPadTiming(file, 5, open, close);
  writeClockCrossing(file, 5, period);
  if (ssramInUse != 0) {
    // This board's SSRAM lines name bank 0 outright, without the bank wildcard used on the other
    // boards.
    std::fprintf(file, "NET \"ra0%c*%c\" FAST;\n", open, close);
    std::fprintf(file, "NET \"rc0%c*%c\" FAST;\n", open, close);
    std::fprintf(file, "NET \"rd0%c*%c\" FAST;\n", open, close);
    std::fprintf(file, "NET \"ra0%c*%c\" IOSTANDARD = HSTL_III_DCI_18;\n", open, close);
    // The control bus cannot share one wildcard line as the address and data buses do.
    writeBoard5ControlBusStandards(file, open, close);
    std::fprintf(file, "NET \"rd0%c*%c\" IOSTANDARD = HSTL_III_18;\n", open, close);
  }
  // No dcm2 placement: this board's wrapper has no instance of that name.
  if (ddrInUse != 0) {
    std::fprintf(file, "NET \"b?_dq%c*%c\" IOSTANDARD = SSTL2_I;\n", open, close);
    std::fprintf(file, "NET \"b?_dqs%c*%c\" IOSTANDARD = SSTL2_I;\n", open, close);
    std::fprintf(file, "NET \"b?_ad%c*%c\" IOSTANDARD = SSTL2_I;\n", open, close);
    std::fprintf(file, "NET \"b?_dm%c*%c\" IOSTANDARD = SSTL2_I;\n", open, close);
    std::fprintf(file, "NET \"b?_ba%c*%c\" IOSTANDARD = SSTL2_I;\n", open, close);
    std::fprintf(file, "NET \"b?_rasb\" IOSTANDARD = SSTL2_I;\n");
    std::fprintf(file, "NET \"b?_casb\" IOSTANDARD = SSTL2_I;\n");
    std::fprintf(file, "NET \"b?_web\" IOSTANDARD = SSTL2_I;\n");
    // The first question mark stands for the bank, the second for the character that follows clk
    // in the net name.
    std::fprintf(file, "NET \"b?_clk?%c*%c\" IOSTANDARD = SSTL2_I;\n", open, close);
    std::fprintf(file, "NET \"b?_csb%c*%c\" IOSTANDARD = SSTL2_I;\n", open, close);
    std::fprintf(file, "NET \"b?_cke%c*%c\" IOSTANDARD = SSTL2_I;\n", open, close);
    std::fprintf(file,
                 "INST b?_dq%c*%c IOBDELAY = NONE;\n"
                 "INST b?_dqs%c*%c IOBDELAY = NONE;\n",
                 open, close, open, close);
    // The strobes of all banks share one group, so the two limits written next apply to each of
    // them.
    std::fprintf(file,
                 "NET \"b?_dqs*\" TNM_NET = \"strb_ip\";\n"
                 "NET \"clk180\" TNM_NET = \"TNM_CLK180\";\n");
    writeDdrStrobeTiming(file);
  }
}

// The local bus clock pin runs at a third of the design clock's rate.
void writeBoard6LocalClock(std::FILE* file, double triple) {
  // Takes the place of writeLocalClock on this board: the period follows the design clock instead
  // of being fixed at 15 ns. A design period of 10 gives 30.00 ns here.
  std::fprintf(file, "NET \"lclk_pin\" MAXDELAY = 3.0ns;\n");
  std::fprintf(file,
               "NET \"lclk_pin\" TNM_NET = \"TNM_LCLK\";\n"
               "TIMESPEC \"TS_LCLK\" = PERIOD \"TNM_LCLK\" %2.2f ns HIGH 50%%;\n",
               triple);
}

// Gives sixteen transceivers one site each: the pcie pairs fill column X1 from Y7 down to Y0, the
// front pairs X0 from Y7 to Y4 and the rear pairs X0 from Y3 to Y0. The instance paths must match
// the names in the wrapper, and the lines are written whatever the design uses.
void writeTransceiverPlacements(std::FILE* file) {
  std::fprintf(file,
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
               "INST front_null_pair_inst1/GT11_INST_B/GT11_10GE_4_INST LOC=GT11_X0Y4;\n");
}

// The wildcards of lad32, lbe4_l, ldack_l and ldreq_l have no closing bracket.
void writeLocalBusStandards(std::FILE* file, char open) {
  // Only the clock pin takes the 3.3 V standard; the bus signals are 1.8 V. The opening bracket is
  // passed four times, once for each wildcard.
  std::fprintf(file,
               "NET   \"lclk_pin\"         IOSTANDARD = LVCMOS33;\n"
               "NET   \"lad32%c*\"        IOSTANDARD = LVCMOS18;\n"
               "NET   \"lbe4_l%c*\"      IOSTANDARD = LVCMOS18;\n"
               "NET   \"lads_l\"       IOSTANDARD = LVCMOS18;\n"
               "NET   \"lblast_l\"     IOSTANDARD = LVCMOS18;\n"
               "NET   \"lbterm_l\"     IOSTANDARD = LVCMOS18;\n"
               "NET   \"lready_l\"     IOSTANDARD = LVCMOS18;\n"
               "NET   \"lreset_l\"     IOSTANDARD = LVCMOS18;\n"
               "NET   \"lwrite\"       IOSTANDARD = LVCMOS18;\n"
               "NET \"ldack_l%c*\"    IOSTANDARD = LVCMOS18;\n"
               "NET \"ldreq_l%c*\"    IOSTANDARD = LVCMOS18;\n"
               "NET   \"fholda\"       IOSTANDARD = LVCMOS18;\n",
               open, open, open, open);
}

// Writes no memory block and no limits between clock groups, so neither ssramInUse nor ddrInUse
// matters here. Of the flags, only lad32InUse has an effect, through writeWideBusFast.
void writeBoard6Constraints(std::FILE* file, double period, char open, char close) {
  writeWideBusFast(file, open, close);
  writeBoard6LocalClock(file, period * 3.0);
  writeTransceiverPlacements(file);
  writeLocalBusStandards(file, open);
  writeWideBusPadTiming(file, 6, open, close);
}

}  // namespace

// The file must be open, and the list must end in null. The period is in nanoseconds and is
// printed with two decimals.
void writeWrapperUcf(std::FILE* file, const char* /*topEntityName*/,
                     const PortRecord* const* topPortList, int boardType, double clockPeriod,
                     char openBracket, char closeBracket) {
  // Locations do not depend on the board type, so they are written before the switch; a type
  // outside 0 to 6 would get these lines and nothing else.
  writeLocationLines(file, topPortList, openBracket, closeBracket);
  switch (boardType) {
    case 0:
      writeBoard0Constraints(file, clockPeriod, openBracket, closeBracket);
      break;
    case 1:
      writeBoard1Constraints(file, clockPeriod, openBracket, closeBracket);
      break;
    case 2:
      writeBoard2Constraints(file, clockPeriod, openBracket, closeBracket);
      break;
    // The two types share a function but still pass their own number, which the clock helpers
    // switch on.
    case 3:
    case 4:
      writeBoard3Or4Constraints(file, boardType, clockPeriod, openBracket, closeBracket);
      break;
    case 5:
      writeBoard5Constraints(file, clockPeriod, openBracket, closeBracket);
      break;
    case 6:
      writeBoard6Constraints(file, clockPeriod, openBracket, closeBracket);
      break;
    default:
      break;
  }
}

}  // namespace shellgen
