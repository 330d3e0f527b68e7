/*
 * Decides which ports the wrapper gets and warns about names, widths and modes that would keep it
 * from compiling. selectTopPorts first lets the board's rows claim design ports by marking
 * designPortUsed; the later stages look only at ports still marked zero, so the order of the
 * stages decides where a port ends up. Claimed memory rows raise the bank flags, and these flags
 * choose the clocks appended last. The finished list holds pointers into the board catalogue,
 * designPortTable and tristateTable, so it is good only until those tables are filled again.
 * checkWrapperPorts then reads the claims and the list and changes neither.
 */
#include "port_selection.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "board_catalogue.h"
#include "entity_reader.h"
#include "location_import.h"
#include "mex.h"
#include "wrapper_names.h"

namespace shellgen {

// Entries of the port list point into this table, and every selection refills it from index 0, so
// a list from an earlier call must not be used after a new one.
PortRecord tristateTable[kTristateCapacity];
int tristateCount = 0;
// Selection only raises these flags and never lowers them. Without clearing between runs, a bank
// used by one design would still get its clocks and constraints in the next.
int32_t ssramInUse = 0;
int32_t ddrInUse = 0;
int32_t lad32InUse = 0;

namespace {

// Appends to the list while keeping room for the null end.
class PortList {
 public:
  // Borrows the caller's array, which must hold kTopPortListSize pointers because terminate may
  // write to the last one.
  explicit PortList(const PortRecord** entries) : entries_(entries) {}

  // A refused record is remembered in full_, so callers may ignore the return value and ask full()
  // once at the end.
  bool append(const PortRecord* record) {
    // With 256 slots the 255th record goes to index 254; the next one is refused, which leaves
    // index 255 for the null.
    if (count_ == kTopPortListSize - 1) {
      full_ = true;
      return false;
    }
    entries_[count_++] = record;
    return true;
  }
  // Board clocks are appended once even when the design also claimed them.
  void appendOnce(const PortRecord* record) {
    // Compares addresses, not names: a claimed board row and the same row added as a clock are one
    // catalogue record.
    for (int i = 0; i < count_; ++i) {
      if (entries_[i] == record) return;
    }
    append(record);
  }
  void terminate() { entries_[count_] = nullptr; }
  bool full() const { return full_; }

 private:
  const PortRecord** entries_;
  int count_ = 0;
  bool full_ = false;
};

// Marks every design port of this name as taken over; true if there was one.
bool markDesignPorts(const char* name, int claim) {
  bool found = false;
  // Runs to the end instead of stopping at the first match, so every port of that name is marked.
  // The comparison is case-sensitive.
  for (int i = 0; i < designPortCount; ++i) {
    if (std::strcmp(designPortTable[i].name, name) == 0) {
      designPortUsed[i] = claim;
      found = true;
    }
  }
  return found;
}

// Here i is a row position in the board's memory table, so these ranges must be changed together
// with the row order. Rows outside them raise nothing: on board type 0, row 1 has no effect, row 2
// marks the SSRAM and row 20 the DDR.
void raiseMemoryFlags(int boardType, int i) {
  switch (boardType) {
    case 0:
      if (i >= 2 && i <= 19) ssramInUse = 1;
      if (i >= 20) ddrInUse = 1;
      break;
    case 1:
      if (i >= 2 && i <= 4) ssramInUse = 1;
      if (i >= 5) ddrInUse = 1;
      break;
    case 2:
      if (i <= 11) ssramInUse = 1;
      // The banks have separate bits, so claims on rows 12 and 25 together leave the value 3. The
      // UCF writer picks its row range from these bits.
      if (i >= 12 && i <= 24) ddrInUse |= 1;
      if (i >= 25) ddrInUse |= 2;
      break;
    case 3:
      if (i >= 2 && i <= 19) ssramInUse = 1;
      break;
    case 4:
      if (i >= 2 && i <= 13) ssramInUse = 1;
      break;
    case 5:
      if (i <= 2) ssramInUse = 1;
      if (i >= 3) ddrInUse = 1;
      break;
    default:
      break;
  }
}

// The position counts within the host table. The flag raised for this row makes the UCF writer
// constrain lad32 instead of lad.
bool isLad32Row(int boardType, int i) {
  return ((boardType == 1 || boardType == 2 || boardType == 5) && i == 13) ||
         (boardType == 6 && i == 12);
}

// The index of the triple member that a name ends in: 0 for _t, 1 for _o,
// 2 for _i; -1 otherwise.
int tripleMember(const char* name, std::size_t length) {
  // Names of one or two characters are refused, so the stem is never empty: "_t" gives -1, "a_t"
  // gives 0.
  if (length <= 2 || name[length - 2] != '_') return -1;
  switch (name[length - 1]) {
    case 't':
      return 0;
    case 'o':
      return 1;
    case 'i':
      return 2;
    default:
      return -1;
  }
}

// Folds three unclaimed design ports such as data_o, data_i and data_t into one tri-state record
// named data. Ports of a rejected triple stay unclaimed and are picked up by addExternalUserPorts.
void pairTristatePorts(PortList& list) {
  for (int i = 0; i < designPortCount; ++i) {
    if (designPortUsed[i] != 0) continue;
    const PortRecord& port = designPortTable[i];
    const std::size_t n = std::strlen(port.name);
    const int member = tripleMember(port.name, n);
    if (member < 0) continue;

    int index[3] = {-1, -1, -1};  // T, O, I
    index[member] = i;
    mexPrintf("Found possible tri-state port %s\n", port.name);

    // The search only looks forward, so the first member in table order has to find the other two.
    // After a rejection, the later members make their own attempt and report that they lack the
    // ones before them.
    for (int j = i + 1; j < designPortCount; ++j) {
      if (designPortUsed[j] != 0) continue;
      const PortRecord& partner = designPortTable[j];
      // A partner is the stem and one of the three endings, nothing more.
      if (std::strlen(partner.name) != n) continue;
      if (std::strncmp(partner.name, port.name, n - 2) != 0) continue;
      // The merged record has a single width and a single low index, so all three ports must agree
      // on both.
      if (partner.width != port.width || partner.low != port.low) continue;
      const int partnerMember = tripleMember(partner.name, n);
      if (partnerMember >= 0) index[partnerMember] = j;
    }

    if (index[0] < 0 || index[1] < 0 || index[2] < 0) {
      mexPrintf("But did not find 3 matching ports _o,_i and _t\n");
      continue;
    }
    // Each member has one forbidden direction, and inout passes for all three. The tests do not
    // stop at the first failure, so every wrong member gets its message.
    bool valid = true;
    if (designPortTable[index[0]].direction == DirIn) {
      mexPrintf("But _t port is specified as an input\n");
      valid = false;
    }
    if (designPortTable[index[1]].direction == DirIn) {
      mexPrintf("But _o port is specified as an input\n");
      valid = false;
    }
    if (designPortTable[index[2]].direction == DirOut) {
      mexPrintf("But _i port is specified as an output\n");
      valid = false;
    }
    // The table takes 256 records but the list only 255, so by the time the table is full the list
    // has already refused a record and selectTopPorts returns SelectListFull.
    if (!valid || tristateCount == kTristateCapacity) continue;

    PortRecord& tristate = tristateTable[tristateCount++];
    // For "data_o" n is 6: four characters are copied and the end mark goes to index 4.
    std::memcpy(tristate.name, port.name, n - 2);
    tristate.name[n - 2] = '\0';
    tristate.direction = DirTristate;
    tristate.width = port.width;
    tristate.low = port.low;
    tristate.location = kUnplacedLocation;
    list.append(&tristate);
    // Marking all three keeps the outer loop and addExternalUserPorts from using them again.
    for (int member_index : index) designPortUsed[member_index] = ClaimTristate;
  }
}

// Takes whatever no earlier stage claimed, so it must run after all of them. The list gets the
// design's own record, which is why its location can still be set after the append.
void addExternalUserPorts(PortList& list) {
  for (int i = 0; i < designPortCount; ++i) {
    if (designPortUsed[i] != 0) continue;
    PortRecord& port = designPortTable[i];
    list.append(&port);
    port.location = kUnplacedLocation;
    char message[256];
    std::snprintf(message, sizeof message, "External User port found: %.127s", port.name);
    mexWarnMsgTxt(message);
  }
}

// Reads the bank flags, so it must follow the claims. The numbers are row positions in this
// board's tables and have to follow any change in their order.
void appendBoardClocks(PortList& list, int boardType) {
  const BoardTables& board = boardCatalogue[boardType];
  const PortRecord* host = board.hostPortTable;
  const PortRecord* memory = board.memoryPortTable;
  auto appendMemory = [&](std::initializer_list<int> positions) {
    for (int position : positions) list.appendOnce(&memory[position]);
  };
  switch (boardType) {
    case 0:
      list.appendOnce(&host[1]);
      if (ssramInUse) appendMemory({0, 1});
      if (ddrInUse) appendMemory({27, 28});
      break;
    case 1:
      list.appendOnce(&host[1]);
      if (ssramInUse) appendMemory({0, 1});
      if (ddrInUse) appendMemory({12, 13, 14});
      break;
    case 2:
      list.appendOnce(&host[1]);
      // Either bit is enough: rows from both banks' ranges are added even when the design uses
      // only one bank.
      if (ddrInUse) appendMemory({19, 20, 21, 32, 34});
      break;
    case 3:
    case 4:
      list.appendOnce(&host[1]);
      list.appendOnce(&host[2]);
      if (ssramInUse) appendMemory({0, 1});
      break;
    case 5:
      list.appendOnce(&host[1]);
      if (ddrInUse) appendMemory({10, 11, 12, 23, 24, 25, 36, 37, 38, 49, 50, 51, 55, 56});
      break;
    case 6:
      list.appendOnce(&host[0]);
      // Thirteen host rows, 0 and 14 to 25, are added on this board whatever the design claims.
      for (int position = 14; position <= 25; ++position) list.appendOnce(&host[position]);
      break;
    default:
      break;
  }
}

[[gnu::format(printf, 1, 2)]] void warn(const char* format, ...) {
  char message[640];
  va_list args;
  va_start(args, format);
  // A longer message is cut to 639 characters and still ends in a NUL.
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  mexWarnMsgTxt(message);
}

// "in std_logic_vector(7 downto 0)" and the like, for messages.
void describe(const char* mode, int32_t width, int32_t low, char* text, std::size_t size) {
  if (width == 0) {
    std::snprintf(text, size, "%s std_logic", mode);
  } else {
    // The highest index is low + width - 1, so width 4 and low 2 print as "5 downto 2".
    std::snprintf(text, size, "%s std_logic_vector(%d downto %d)", mode, low + width - 1, low);
  }
}

const char* modeWord(int32_t direction) {
  return direction == DirIn ? "in" : direction == DirOut ? "out" : "inout";
}

void warnMismatch(const PortRecord& port, const char* actual, const char* actualMode, int32_t width,
                  int32_t low) {
  char declared[96];
  char expected[96];
  describe(modeWord(port.direction), port.width, port.low, declared, sizeof declared);
  describe(actualMode, width, low, expected, sizeof expected);
  warn("Design port %s (%s) does not match the wrapper's %s (%s); the wrapper will not compile",
       port.name, declared, actual, expected);
}

// Matches by address, so a design port that merely shares its name with a board row does not count
// as one.
bool isCatalogueRecord(const BoardTables& board, const PortRecord* record) {
  for (const PortRecord* table : {board.hostPortTable, board.memoryPortTable}) {
    for (const PortRecord* row = table; row->name[0] != '\0'; ++row) {
      if (row == record) return true;
    }
  }
  return false;
}

// A design port taken over by a board row: the row must take it as declared.
void checkClaimedPort(int boardType, const PortRecord& port) {
  // The first matching row decides, host table before memory table, and returns at once, so a port
  // gets at most one warning.
  const BoardTables& board = boardCatalogue[boardType];
  const std::size_t length = std::strlen(port.name);
  for (const PortRecord* table : {board.hostPortTable, board.memoryPortTable}) {
    for (const PortRecord* row = table; row->name[0] != '\0'; ++row) {
      if (row->direction == DirTristate) {
        // A member of the row's triple meets the signal row + "_o", "_i" or "_t".
        const std::size_t stem = std::strlen(row->name);
        if (length != stem + 2 || std::strncmp(port.name, row->name, stem) != 0) continue;
        if (port.width != row->width) warnMismatch(port, port.name, "signal", row->width, row->low);
        return;
      }
      if (std::strcmp(row->name, port.name) != 0) continue;
      if (std::strcmp(port.name, "la") == 0 && wrapperReadsBoardPort(boardType, "la")) {
        // The design's la is connected to the 24-bit la24.
        if (port.width != 24) warnMismatch(port, "la24", "signal", 24, 0);
        return;
      }
      // An inout board port can take an input or an output.
      const bool modeOk = row->direction == DirBidir || row->direction == port.direction;
      // The lowest index is not compared, because a VHDL port map joins vectors of equal length
      // whatever their index ranges are.
      if (!modeOk || port.width != row->width) {
        warnMismatch(port, row->name, modeWord(row->direction), row->width, row->low);
      }
      return;
    }
  }
}

}  // namespace

// Needs a finished selectTopPorts, whose claims drive the first loop and whose list drives the
// second. It only warns, so the caller goes on to write the files.
void checkWrapperPorts(int boardType, const PortRecord* const* topPortList,
                       const char* designEntityName) {
  for (int i = 0; i < designPortCount; ++i) {
    const PortRecord& port = designPortTable[i];
    if (designPortUsed[i] == ClaimBoardPort) {
      checkClaimedPort(boardType, port);
    } else if (designPortUsed[i] == ClaimInternalSignal) {
      if (!wrapperDeclaresName(boardType, port.name)) {
        warn(
            "Design port %s is a signal of a memory bank the design does not use; the wrapper "
            "does not declare it and will not compile",
            port.name);
      } else if (port.width != 0) {
        warnMismatch(port, port.name, "signal", 0, 0);
      }
    }
  }

  const BoardTables& board = boardCatalogue[boardType];
  for (int k = 0; topPortList[k] != nullptr; ++k) {
    const PortRecord& entry = *topPortList[k];
    bool clash = false;
    // Looks only at earlier entries, so a pair such as Data and data is reported once, at the
    // second of them.
    for (int j = 0; j < k && !clash; ++j) clash = strcasecmp(topPortList[j]->name, entry.name) == 0;
    if (clash) {
      warn(
          "Wrapper port %s is declared twice (VHDL names ignore case); the wrapper will not "
          "compile",
          entry.name);
      continue;
    }
    // The remaining tests concern names that come from the design; a board row is one of the
    // wrapper's own names.
    if (isCatalogueRecord(board, &entry)) continue;
    // A vector tri-state port's buffers index it with the loop parameter i.
    const bool loopIndex =
        entry.direction == DirTristate && entry.width > 0 && strcasecmp(entry.name, "i") == 0;
    if (wrapperDeclaresName(boardType, entry.name) ||
        strcasecmp(entry.name, designEntityName) == 0 || loopIndex) {
      warn(
          "Design port %s is named like a signal, component or label of the wrapper; the "
          "wrapper will not compile",
          entry.name);
      continue;
    }
    for (int t = 0; topPortList[t] != nullptr; ++t) {
      const PortRecord& tristate = *topPortList[t];
      if (tristate.direction != DirTristate || &tristate == &entry) continue;
      // The longest name has 127 characters; with "iobuf_" and the NUL it takes 134 of the 136
      // bytes.
      char names[5][kPortNameSize + 8];
      std::snprintf(names[0], sizeof names[0], "%s_t", tristate.name);
      std::snprintf(names[1], sizeof names[1], "%s_i", tristate.name);
      std::snprintf(names[2], sizeof names[2], "%s_o", tristate.name);
      std::snprintf(names[3], sizeof names[3], "gen_%s", tristate.name);
      std::snprintf(names[4], sizeof names[4], "iobuf_%s", tristate.name);
      // A vector's buffers are in a generate loop; a scalar's is labelled iobuf_X.
      const int last = tristate.width == 0 ? 4 : 3;
      // For a tri-state port named bus, a vector reserves bus_t, bus_i, bus_o and gen_bus, and a
      // scalar replaces gen_bus with iobuf_bus.
      for (int n = 0; n <= last; ++n) {
        if (n == 3 && tristate.width == 0) continue;
        if (strcasecmp(names[n], entry.name) == 0) {
          warn(
              "Design port %s is named like a signal or label of tri-state port %s; the wrapper "
              "will not compile",
              entry.name, tristate.name);
        }
      }
    }
  }
}

int claimBoardPort(const PortRecord& record, int claim) {
  if (record.direction != DirTristate) return markDesignPorts(record.name, claim) ? 1 : 0;
  int found = 0;
  // One member is enough for a claim, but the loop tries all three endings so that none of them is
  // left for a later stage.
  for (const char* ending : {"_o", "_i", "_t"}) {
    char name[kPortNameSize + 2];
    std::snprintf(name, sizeof name, "%s%s", record.name, ending);
    if (markDesignPorts(name, claim)) found = 1;
  }
  return found;
}

SelectResult selectTopPorts(int boardType, const PortRecord** topPortList) {
  const BoardTables& board = boardCatalogue[boardType];
  PortList list(topPortList);

  for (int i = 0; board.hostPortTable[i].name[0] != '\0'; ++i) {
    const PortRecord& row = board.hostPortTable[i];
    if (claimBoardPort(row) == 0) {
      // The wrapper's own statements read it: without it, no wrapper compiles.
      if (!wrapperReadsBoardPort(boardType, row.name)) continue;
      mexPrintf("Adding board port %s, which the wrapper reads\n", row.name);
    }
    list.append(&row);
    // Reached for a claimed row and also for one added only because the wrapper reads it; both put
    // lad32 in the port list.
    if (isLad32Row(boardType, i)) lad32InUse = 1;
  }
  for (int i = 0; board.memoryPortTable[i].name[0] != '\0'; ++i) {
    if (claimBoardPort(board.memoryPortTable[i]) == 0) continue;
    list.append(&board.memoryPortTable[i]);
    raiseMemoryFlags(boardType, i);
  }
  for (int i = 0; board.internalSignalTable[i].name[0] != '\0'; ++i) {
    // The result is ignored because these signals stay inside the wrapper and never enter the
    // list. The claim only stops a design port of that name from becoming an external user port.
    claimBoardPort(board.internalSignalTable[i], ClaimInternalSignal);
  }

  locationPoolLength = 0;
  tristateCount = 0;
  // Pairing must come before the external ports, which would otherwise list each member of a
  // triple separately.
  pairTristatePorts(list);
  addExternalUserPorts(list);
  appendBoardClocks(list, boardType);
  // The list is ended even when it overflowed, so it can still be walked. Refused appends from all
  // stages show up only in the return value.
  list.terminate();
  return list.full() ? SelectListFull : SelectOk;
}

}  // namespace shellgen
