// The test bench, one function per block of its text, in the order they
// appear: header and constants, the bridge's subprograms, helpers, signals,
// clocks, the wrapper instance, then the bus master's process (declarations,
// reset, the bus cycle, the other commands).
#include "testbench_writer.h"

#include <sstream>

namespace velkorghdl {
namespace {

// A substring test, so std_logic_vector and std_ulogic_vector both count whatever range follows
// the type name.
bool isVector(const WrapperPort& p) {
  return p.type.find("vector") != std::string::npos;
}

// Both tests match at position 0 and so mean "starts with"; the vector types pass too, because
// their names begin with the scalar ones.
bool isLogic(const WrapperPort& p) {
  return p.type.rfind("std_logic", 0) == 0 || p.type.rfind("std_ulogic", 0) == 0;
}

// A literal of all bits c for the port, or "" for a type that is not logic.
std::string fill(const WrapperPort& p, char c) {
  // Callers take the empty text to mean no initial value, so a port of another type is declared
  // without one rather than with a literal that would not compile.
  if (!isLogic(p)) return "";
  return isVector(p) ? std::string("(others => '") + c + "')" : std::string("'") + c + "'";
}

// Pins the bus master drives, and the values they idle at.
struct Driven {
  const char* name;
  // One std_logic character; fill() spreads it over a vector port.
  char idle;
};

// Names ending in _l are active low and rest at '1'. The exception is lreset_l, which starts at
// '0' so that the design is in reset from time 0 until the reset sequence raises it.
const Driven kDriven[] = {
    {"lads_l", '1'},   {"lblast_l", '1'}, {"lwrite", '0'}, {"lbe_l", '1'}, {"lbe4_l", '1'},
    {"lreset_l", '0'}, {"ldack_l", '1'},  {"fholda", '0'}, {"la", '0'},
};

// What the master finds on the wrapper.
struct Master {
  BoardPins pins;
  std::string data;  // lad, lad32 or ld
  // Decides whether drive() pads the word to 64 bits and whether a read takes a slice of the pins.
  bool wide;         // lad: 64 bits, the word on the low half
  // False as well when the board names such a clock but the wrapper has no input for it; the bench
  // then contains no mclk process and no waits on that clock.
  bool hasMclk;
  bool hasLbe;
  bool hasLbe4;
  bool hasLblast;
  bool hasLwrite;
  bool hasLreset;
};

// A missing port and a port of another mode both give false, so a flag built from this also means
// the bench may assign the signal.
bool isInput(const WrapperEntity& w, const char* name) {
  const WrapperPort* p = w.port(name);
  return p && p->mode == "in";
}

Master findMaster(const WrapperEntity& w, int board) {
  const BoardPins pins = boardPins(board);
  const std::string where =
      "wrapper entity " + w.name + " (board type " + std::to_string(board) + ")";
  // The bus master times every phase on this pin, so there is no bench without it. The two strobes
  // below are required for the same reason: the generated process uses them unconditionally, while
  // the other control pins are guarded by flags.
  if (!isInput(w, pins.lclk)) throw WrapperError(where + " has no input " + pins.lclk);
  for (const char* need : {"lads_l", "lready_l"})
    if (!w.port(need))
      throw WrapperError(where + " has no " + need + ": the design answers no bus cycles");
  // The data pins: lad or lad32 on multiplexed boards, ld beside la on the others.
  const WrapperPort* data = nullptr;
  if (pins.separateAddress) {
    data = w.port("ld");
    if (!data || !isInput(w, "la"))
      throw WrapperError(where + " needs la and ld for the local bus");
  } else {
    // lad wins when a wrapper has both, which makes the bus a wide one.
    data = w.port("lad") ? w.port("lad") : w.port("lad32");
    if (!data) throw WrapperError(where + " has neither lad nor lad32 for the local bus");
  }
  // The same pins carry write data from the bench and read data from the design, so a one-way port
  // cannot serve.
  if (data->mode != "inout") throw WrapperError(where + ": " + data->name + " is not inout");
  // The values follow the field order of Master, so a field added or moved there must be moved
  // here too. The test of *pins.mclk skips the port lookup on boards whose clock name is empty.
  return {pins,
          data->name,
          data->name == "lad",
          *pins.mclk && isInput(w, pins.mclk),
          isInput(w, "lbe_l"),
          isInput(w, "lbe4_l"),
          isInput(w, "lblast_l"),
          isInput(w, "lwrite"),
          isInput(w, "lreset_l")};
}

// The writers keep each VHDL line of the test bench on one source line, as
// it is written; clang-format would break them at its column limit.
// clang-format off
void writeHeader(std::ostream& o, const WrapperEntity& w, const TestbenchTiming& timing) {
  // The periods are declared positive, so a zero or negative value stops GHDL with a range error
  // instead of giving a clock that never advances. Idle cycles may be 0.
  o << "-- Test bench of the GHDL card: clocks, reset and the card bridge's bus\n"
       "-- master around " << w.name << ". Written by the card at configuration.\n"
       "library ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.numeric_std.all;\n\n"
       "entity " << kTestbenchEntity << " is\n"
       "end entity " << kTestbenchEntity << ";\n\n"
       "architecture bench of " << kTestbenchEntity << " is\n"
       "  -- Clock periods at start, idle lclk cycles after each bus cycle.\n"
       "  constant LCLK_PS     : positive := " << timing.lclkPs << ";\n"
       "  constant MCLK_PS     : positive := " << timing.mclkPs << ";\n"
       "  constant IDLE_CYCLES : natural  := " << timing.idleCycles << ";\n";
}

void writeBridgeFunctions(std::ostream& o, const std::string& vhpiLibrary) {
  // The foreign attribute binds each function to a symbol of the bridge library. The VHDL bodies
  // are stand-bys that stop the simulation should one ever run. They are impure because they have
  // side effects and the same arguments can give different results.
  o << "  impure function bridge_next return integer is\n"
       "  begin\n    report \"bridge library not loaded\" severity failure;\n    return 0;\n  end function;\n"
       "  attribute foreign of bridge_next : function is \"VHPIDIRECT " << vhpiLibrary << " velkorghdl_next\";\n"
       "  impure function bridge_arg (n : integer) return integer is\n"
       "  begin\n    report \"bridge library not loaded\" severity failure;\n    return 0;\n  end function;\n"
       "  attribute foreign of bridge_arg : function is \"VHPIDIRECT " << vhpiLibrary << " velkorghdl_arg\";\n"
       "  impure function bridge_answer (result, word : integer) return integer is\n"
       "  begin\n    report \"bridge library not loaded\" severity failure;\n    return 0;\n  end function;\n"
       "  attribute foreign of bridge_answer : function is \"VHPIDIRECT " << vhpiLibrary << " velkorghdl_answer\";\n";
}

void writeHelpers(std::ostream& o) {
  // Words cross the bridge as VHDL integers, which are signed: 0xFFFFFFFF travels as -1 and
  // to_word turns it back into 32 ones. In to_int, to_x01 makes a weak 'H' count as '1', so a
  // pulled-up pin reads as 1.
  o << "\n  function to_word (i : integer) return std_logic_vector is\n"
       "  begin\n    return std_logic_vector(to_signed(i, 32));\n  end function;\n"
       "  -- Bits that are not '1' (undriven, unknown) read as 0.\n"
       "  function to_int (v : std_logic_vector(31 downto 0)) return integer is\n"
       "    variable s : signed(31 downto 0);\n"
       "  begin\n    for i in v'range loop\n      if to_x01(v(i)) = '1' then s(i) := '1'; else s(i) := '0'; end if;\n"
       "    end loop;\n    return to_integer(s);\n  end function;\n\n";
}

// The bench's own signals, then one per wrapper port at its idle value.
void writeSignals(std::ostream& o, const WrapperEntity& w) {
  o << "  signal tb_running     : boolean := true;\n"
       "  signal tb_lclk        : std_logic := '0';\n"
       "  signal tb_mclk        : std_logic := '0';\n"
       "  -- Set at time 0 (GHDL 2.0 fails on these initial values beside\n"
       "  -- foreign subprograms).\n"
       "  signal tb_lclk_period : time := 0 fs;\n"
       "  signal tb_mclk_period : time := 0 fs;\n";
  // Each signal carries its port's name, which lets the instance map them one to one. Outputs get
  // no initial value. An inout starts at 'Z', so the bench does not fight the design's driver
  // before the first bus cycle.
  for (const WrapperPort& p : w.ports) {
    std::string init;
    if (p.mode == "in") init = fill(p, '0');
    if (p.mode == "inout") init = fill(p, 'Z');
    // Runs after the general defaults so that it overrides the '0' of an input; a port of the same
    // name but another mode keeps what it had.
    for (const Driven& d : kDriven)
      if (p.name == d.name && p.mode == "in") init = fill(p, d.idle);
    o << "  signal " << p.name << " : " << p.type << (init.empty() ? "" : " := " + init) << ";\n";
  }
}

void writeClock(std::ostream& o, const char* name) {
  // The process sleeps until the reset code sets a period, since looping on a period of 0 would
  // never let time advance. The low phase takes the period minus its half, so rounding in the
  // division does not shorten the cycle. The period is read again for each half, so a change
  // applies from the next half on.
  o << "  tb_" << name << "_gen : process\n  begin\n"
       "    if tb_" << name << "_period = 0 fs then\n      wait until tb_" << name << "_period > 0 fs;\n    end if;\n"
       "    while tb_running loop\n"
       "      tb_" << name << " <= '1';\n      wait for tb_" << name << "_period / 2;\n"
       "      tb_" << name << " <= '0';\n      wait for tb_" << name << "_period - tb_" << name << "_period / 2;\n"
       "    end loop;\n    wait;\n  end process;\n";
}

void writeClocks(std::ostream& o, const WrapperEntity& w, const Master& m) {
  // Closes the architecture's declarations: signals and functions must be written before this
  // call, processes and the instance after it.
  o << "begin\n";
  writeClock(o, "lclk");
  o << "  " << m.pins.lclk << " <= tb_lclk;\n";
  if (!m.hasMclk) return;
  writeClock(o, "mclk");
  o << "  " << m.pins.mclk << " <= tb_mclk;\n";
  // The inverted half of a differential clock pair, for boards that name one.
  if (*m.pins.mclkN && isInput(w, m.pins.mclkN)) o << "  " << m.pins.mclkN << " <= not tb_mclk;\n";
}

void writeInstance(std::ostream& o, const WrapperEntity& w) {
  o << "\n  dut : entity work." << w.name << "\n    port map (\n";
  // The last port closes the map. An empty port list would leave it open, but findMaster() has
  // already refused a wrapper without the bus pins.
  for (std::size_t i = 0; i < w.ports.size(); ++i)
    o << "      " << w.ports[i].name << " => " << w.ports[i].name
      << (i + 1 < w.ports.size() ? ",\n" : ");\n\n");
}

// The master's variables and its idle_edges function.
void writeMasterDeclarations(std::ostream& o, const Master& m) {
  o << "  tb_bridge : process\n"
       "    variable command, result, waits, idle, ignored : integer;\n"
       "    variable address, data : std_logic_vector(31 downto 0);\n"
       "    -- Idle lclk edges after each cycle: IDLE_CYCLES, at least one, and\n"
       "    -- never less than two mclk periods.\n"
       "    impure function idle_edges return integer is\n"
       "      variable n : integer := IDLE_CYCLES;\n"
       "    begin\n";
  // Two mclk periods in lclk cycles, rounded up. With mclk at 50000 ps and lclk at 20000 ps this
  // is (100000 + 19999) / 20000 = 5. It is worked out from the period signals after every bus
  // cycle, so it follows later clock changes.
  if (m.hasMclk)
    o << "      if n < (2 * (tb_mclk_period / 1 ps) + tb_lclk_period / 1 ps - 1) / (tb_lclk_period / 1 ps) then\n"
         "        n := (2 * (tb_mclk_period / 1 ps) + tb_lclk_period / 1 ps - 1) / (tb_lclk_period / 1 ps);\n"
         "      end if;\n";
  o << "      if n < 1 then n := 1; end if;\n      return n;\n    end function;\n";
}

// Clocks started, reset, the clock managers' lock time, then ready.
void writeReset(std::ostream& o, const Master& m) {
  // Setting the periods releases the clock processes, so this must come before the first wait for
  // an edge.
  o << "  begin\n"
       "    tb_lclk_period <= LCLK_PS * 1 ps;\n"
       "    tb_mclk_period <= MCLK_PS * 1 ps;\n";
  if (m.hasLreset) o << "    lreset_l <= '0';\n";
  o << "    for i in 1 to 8 loop\n      wait until rising_edge(tb_lclk);\n    end loop;\n";
  if (m.hasLreset) o << "    lreset_l <= '1';\n";
  o << "    -- Time for the clock managers to lock.\n"
       "    for i in 1 to 16 loop\n      wait until rising_edge(tb_lclk);\n    end loop;\n";
  // A slow mclk may have seen few edges by now, so it gets 16 of its own; the last wait brings the
  // process back to an lclk edge.
  if (m.hasMclk)
    o << "    for i in 1 to 16 loop\n      wait until rising_edge(tb_mclk);\n    end loop;\n"
         "    wait until rising_edge(tb_lclk);\n";
  // This answer belongs to no command: it reports that reset is over, before the first
  // bridge_next.
  o << "    ignored := bridge_answer(0, 0);\n";
}

// Drives the data pins with value (the low half of a wide lad).
std::string drive(const Master& m, const std::string& value) {
  // The upper half is driven to zeros, not left floating. The text is indented for the address
  // phase; the data phase adds two spaces of its own.
  return m.wide ? "        " + m.data + " <= x\"00000000\" & " + value + ";\n"
                : "        " + m.data + " <= " + value + ";\n";
}

std::string enables(const Master& m, bool active) {
  std::string s;
  if (m.hasLbe) {
    // The enables are active low. A multiplexed bus has eight, and "11110000" enables the low four
    // bytes, where drive() puts the word; a bus with separate address pins has four.
    const char* v = m.pins.separateAddress ? (active ? "\"0000\"" : "\"1111\"")
                                           : (active ? "\"11110000\"" : "\"11111111\"");
    s += std::string("        lbe_l <= ") + v + ";\n";
  }
  if (m.hasLbe4) s += std::string("        lbe4_l <= ") + (active ? "\"0000\"" : "\"1111\"") + ";\n";
  return s;
}

void writeAddressPhase(std::ostream& o, const Master& m) {
  // A function call takes no simulated time, so the clocks stand still while bridge_next waits for
  // a command. Pins change on the falling edge, which leaves them settled for half a period before
  // the design samples them. The loop and the if opened here are closed by writeOtherCommands().
  o << "    loop\n"
       "      command := bridge_next;\n"
       "      if command = 1 or command = 2 then\n"
       "        address := to_word(bridge_arg(0));\n"
       "        data := to_word(bridge_arg(1));\n"
       "        -- Address phase, sampled at the next rising edge.\n"
       "        wait until falling_edge(" << m.pins.lclk << ");\n"
       "        lads_l <= '0';\n"
    << (m.hasLblast ? "        lblast_l <= '0';\n" : "")
    << (m.hasLwrite ? "        if command = 1 then lwrite <= '1'; else lwrite <= '0'; end if;\n" : "")
    << enables(m, true);
  // la carries a word address: byte address 0x10 gives la = 4. Bits 24 and up are dropped, so
  // 0x01000010 reaches the same word. The data pins are released meanwhile; on a multiplexed bus
  // they carry the full address instead.
  if (m.pins.separateAddress)
    o << "        la <= address(23 downto 2);\n        " << m.data << " <= (others => 'Z');\n";
  else
    o << drive(m, "address");
  o << "        wait until rising_edge(" << m.pins.lclk << ");\n";
}

void writeDataPhase(std::ostream& o, const Master& m) {
  const std::string word = m.wide ? m.data + "(31 downto 0)" : m.data;
  // For a read the pins are released here so that the design can drive them. result starts as 1,
  // the timeout, and becomes 0 when lready_l is seen low within kReadyEdges edges; read data is
  // taken at that same edge. An undriven lready_l becomes 'X' and counts as not ready. A read that
  // times out returns 0 rather than the address or stale data.
  o << "        -- Data phase: lready_l sampled at every rising edge.\n"
       "        wait until falling_edge(" << m.pins.lclk << ");\n"
       "        lads_l <= '1';\n"
       "        if command = 1 then\n"
    << "  " << drive(m, "data")
    << "        else\n"
       "          " << m.data << " <= (others => 'Z');\n"
       "        end if;\n"
       "        result := 1;\n"
       "        for edge in 1 to " << kReadyEdges << " loop\n"
       "          wait until rising_edge(" << m.pins.lclk << ");\n"
       "          if to_x01(lready_l) = '0' then\n"
       "            result := 0;\n"
       "            if command = 2 then data := " << word << "; end if;\n"
       "            exit;\n"
       "          end if;\n"
       "        end loop;\n"
       "        if command = 2 and result /= 0 then data := (others => '0'); end if;\n";
}

// The bus released, the answer, the idle edges.
void writeRelease(std::ostream& o, const Master& m) {
  // The answer goes out before the idle edges, so the caller has its result while they are still
  // to run; the next command is fetched after them. A write answers with the word it wrote.
  o << "        wait until falling_edge(" << m.pins.lclk << ");\n"
    << (m.hasLblast ? "        lblast_l <= '1';\n" : "")
    << (m.hasLwrite ? "        lwrite <= '0';\n" : "")
    << enables(m, false)
    << "        " << m.data << " <= (others => 'Z');\n"
       "        ignored := bridge_answer(result, to_int(data));\n"
       "        idle := idle_edges;\n"
       "        for i in 1 to idle loop\n          wait until rising_edge(" << m.pins.lclk << ");\n        end loop;\n";
}

// A clock period change, and the end of the simulation.
void writeOtherCommands(std::ostream& o) {
  // Argument 0 picks the clock, 0 for lclk and anything else for mclk, and argument 1 is the
  // period in ps. Any command other than 1, 2 and 3 ends the run: the clock processes leave their
  // loops at the end of their current period, and this process answers before it waits for good.
  o << "      elsif command = 3 then\n"
       "        if bridge_arg(0) = 0 then\n"
       "          tb_lclk_period <= bridge_arg(1) * 1 ps;\n"
       "        else\n"
       "          tb_mclk_period <= bridge_arg(1) * 1 ps;\n"
       "        end if;\n"
       "        ignored := bridge_answer(0, 0);\n"
       "      else\n"
       "        tb_running <= false;\n"
       "        ignored := bridge_answer(0, 0);\n"
       "        wait;\n"
       "      end if;\n"
       "    end loop;\n"
       "  end process;\n"
       "end architecture bench;\n";
}

}  // namespace

BoardPins boardPins(int board) {
  // The fields are lclk, mclk, its inverted partner and whether the address has pins of its own;
  // an empty name means the board has no such pin. Numbers not listed are treated as multiplexed
  // boards with a single-ended mclk.
  switch (board) {
    case 0: return {"lclk", "mclk", "", true};
    case 3:
    case 4: return {"lclk", "mclk_p", "mclk_n", true};
    case 6: return {"lclk_pin", "", "", false};
    default: return {"lclk", "mclk", "", false};
  }
}
// clang-format on

std::string writeTestbench(const WrapperEntity& w, int board, const std::string& vhpiLibrary,
                           const TestbenchTiming& timing, const std::string& bridgeDeclarations) {
  // Throws WrapperError for an unsuitable wrapper before any text is produced, so the writers
  // below can rely on the pins it checked.
  const Master m = findMaster(w, board);
  std::ostringstream o;
  writeHeader(o, w, timing);
  // Declarations passed in replace the VHPIDIRECT ones, so they must supply bridge_next,
  // bridge_arg and bridge_answer with the same parameters.
  if (bridgeDeclarations.empty())
    writeBridgeFunctions(o, vhpiLibrary);
  else
    o << bridgeDeclarations;
  writeHelpers(o);
  writeSignals(o, w);
  writeClocks(o, w, m);
  writeInstance(o, w);
  writeMasterDeclarations(o, m);
  writeReset(o, m);
  writeAddressPhase(o, m);
  writeDataPhase(o, m);
  writeRelease(o, m);
  writeOtherCommands(o);
  return o.str();
}

}  // namespace velkorghdl
