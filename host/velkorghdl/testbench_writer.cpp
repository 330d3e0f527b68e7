#include "testbench_writer.h"

#include <sstream>

namespace velkorghdl {
namespace {

bool isVector(const WrapperPort& p) { return p.type.find("vector") != std::string::npos; }

bool isLogic(const WrapperPort& p) {
  return p.type.rfind("std_logic", 0) == 0 || p.type.rfind("std_ulogic", 0) == 0;
}

// A literal of all bits c for the port, or "" for a type that is not logic.
std::string fill(const WrapperPort& p, char c) {
  if (!isLogic(p)) return "";
  return isVector(p) ? std::string("(others => '") + c + "')" : std::string("'") + c + "'";
}

// Pins the bus master drives, and the values they idle at.
struct Driven {
  const char* name;
  char idle;
};

const Driven kDriven[] = {
    {"lads_l", '1'}, {"lblast_l", '1'}, {"lwrite", '0'}, {"lbe_l", '1'},   {"lbe4_l", '1'},
    {"lreset_l", '0'}, {"ldack_l", '1'}, {"fholda", '0'}, {"la", '0'},
};

}  // namespace

BoardPins boardPins(int board) {
  switch (board) {
    case 0: return {"lclk", "mclk", "", true};
    case 3:
    case 4: return {"lclk", "mclk_p", "mclk_n", true};
    case 6: return {"lclk_pin", "", "", false};
    default: return {"lclk", "mclk", "", false};
  }
}

std::string writeTestbench(const WrapperEntity& w, int board, const std::string& vhpiLibrary,
                           const TestbenchTiming& timing, const std::string& bridgeDeclarations) {
  const BoardPins pins = boardPins(board);
  const std::string where = "wrapper entity " + w.name + " (board type " + std::to_string(board) + ")";
  auto input = [&](const char* name) {
    const WrapperPort* p = w.port(name);
    return p && p->mode == "in" ? p : nullptr;
  };
  if (!input(pins.lclk)) throw WrapperError(where + " has no input " + pins.lclk);
  for (const char* need : {"lads_l", "lready_l"})
    if (!w.port(need))
      throw WrapperError(where + " has no " + need + ": the design answers no bus cycles");
  // The data pins: lad or lad32 on multiplexed boards, ld beside la on the others.
  const WrapperPort* data = nullptr;
  if (pins.separateAddress) {
    data = w.port("ld");
    if (!data || !input("la"))
      throw WrapperError(where + " needs la and ld for the local bus");
  } else {
    data = w.port("lad") ? w.port("lad") : w.port("lad32");
    if (!data) throw WrapperError(where + " has neither lad nor lad32 for the local bus");
  }
  if (data->mode != "inout") throw WrapperError(where + ": " + data->name + " is not inout");
  const bool wide = data->name == "lad";  // 64 bits, the word on the low half
  const bool hasMclk = *pins.mclk && input(pins.mclk);

  std::ostringstream o;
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
  if (!bridgeDeclarations.empty()) {
    o << bridgeDeclarations;
  } else {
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
  o << "\n  function to_word (i : integer) return std_logic_vector is\n"
       "  begin\n    return std_logic_vector(to_signed(i, 32));\n  end function;\n"
       "  -- Bits that are not '1' (undriven, unknown) read as 0.\n"
       "  function to_int (v : std_logic_vector(31 downto 0)) return integer is\n"
       "    variable s : signed(31 downto 0);\n"
       "  begin\n    for i in v'range loop\n      if to_x01(v(i)) = '1' then s(i) := '1'; else s(i) := '0'; end if;\n"
       "    end loop;\n    return to_integer(s);\n  end function;\n\n"
       "  signal tb_running     : boolean := true;\n"
       "  signal tb_lclk        : std_logic := '0';\n"
       "  signal tb_mclk        : std_logic := '0';\n"
       "  -- Set at time 0 (GHDL 2.0 fails on these initial values beside\n"
       "  -- foreign subprograms).\n"
       "  signal tb_lclk_period : time := 0 fs;\n"
       "  signal tb_mclk_period : time := 0 fs;\n";
  for (const WrapperPort& p : w.ports) {
    o << "  signal " << p.name << " : " << p.type;
    std::string init;
    if (p.mode == "in") init = fill(p, '0');
    if (p.mode == "inout") init = fill(p, 'Z');
    for (const Driven& d : kDriven)
      if (p.name == d.name && p.mode == "in") init = fill(p, d.idle);
    if (!init.empty()) o << " := " << init;
    o << ";\n";
  }
  o << "begin\n"
       "  tb_lclk_gen : process\n  begin\n"
       "    if tb_lclk_period = 0 fs then\n      wait until tb_lclk_period > 0 fs;\n    end if;\n"
       "    while tb_running loop\n"
       "      tb_lclk <= '1';\n      wait for tb_lclk_period / 2;\n"
       "      tb_lclk <= '0';\n      wait for tb_lclk_period - tb_lclk_period / 2;\n"
       "    end loop;\n    wait;\n  end process;\n"
    << "  " << pins.lclk << " <= tb_lclk;\n";
  if (hasMclk) {
    o << "  tb_mclk_gen : process\n  begin\n"
         "    if tb_mclk_period = 0 fs then\n      wait until tb_mclk_period > 0 fs;\n    end if;\n"
         "    while tb_running loop\n"
         "      tb_mclk <= '1';\n      wait for tb_mclk_period / 2;\n"
         "      tb_mclk <= '0';\n      wait for tb_mclk_period - tb_mclk_period / 2;\n"
         "    end loop;\n    wait;\n  end process;\n"
      << "  " << pins.mclk << " <= tb_mclk;\n";
    if (*pins.mclkN && input(pins.mclkN)) o << "  " << pins.mclkN << " <= not tb_mclk;\n";
  }
  o << "\n  dut : entity work." << w.name << "\n    port map (\n";
  for (std::size_t i = 0; i < w.ports.size(); ++i)
    o << "      " << w.ports[i].name << " => " << w.ports[i].name
      << (i + 1 < w.ports.size() ? ",\n" : ");\n\n");

  // Statements of the master, indented for the bridge process.
  const std::string dataName = data->name;
  const std::string word = wide ? dataName + "(31 downto 0)" : dataName;
  auto drive = [&](const std::string& value) {
    return wide ? "        " + dataName + " <= x\"00000000\" & " + value + ";\n"
                : "        " + dataName + " <= " + value + ";\n";
  };
  const bool hasLbe = input("lbe_l") != nullptr;
  const bool hasLbe4 = input("lbe4_l") != nullptr;
  auto enables = [&](bool active) {
    std::string s;
    if (hasLbe) {
      const char* v = pins.separateAddress ? (active ? "\"0000\"" : "\"1111\"")
                                           : (active ? "\"11110000\"" : "\"11111111\"");
      s += std::string("        lbe_l <= ") + v + ";\n";
    }
    if (hasLbe4) s += std::string("        lbe4_l <= ") + (active ? "\"0000\"" : "\"1111\"") + ";\n";
    return s;
  };

  o << "  tb_bridge : process\n"
       "    variable command, result, waits, idle, ignored : integer;\n"
       "    variable address, data : std_logic_vector(31 downto 0);\n"
       "    -- Idle lclk edges after each cycle: IDLE_CYCLES, at least one, and\n"
       "    -- never less than two mclk periods.\n"
       "    impure function idle_edges return integer is\n"
       "      variable n : integer := IDLE_CYCLES;\n"
       "    begin\n";
  if (hasMclk)
    o << "      if n < (2 * (tb_mclk_period / 1 ps) + tb_lclk_period / 1 ps - 1) / (tb_lclk_period / 1 ps) then\n"
         "        n := (2 * (tb_mclk_period / 1 ps) + tb_lclk_period / 1 ps - 1) / (tb_lclk_period / 1 ps);\n"
         "      end if;\n";
  o << "      if n < 1 then n := 1; end if;\n      return n;\n    end function;\n"
       "  begin\n"
       "    tb_lclk_period <= LCLK_PS * 1 ps;\n"
       "    tb_mclk_period <= MCLK_PS * 1 ps;\n";
  if (input("lreset_l")) o << "    lreset_l <= '0';\n";
  o << "    for i in 1 to 8 loop\n      wait until rising_edge(tb_lclk);\n    end loop;\n";
  if (input("lreset_l")) o << "    lreset_l <= '1';\n";
  o << "    -- Time for the clock managers to lock.\n"
       "    for i in 1 to 16 loop\n      wait until rising_edge(tb_lclk);\n    end loop;\n";
  if (hasMclk)
    o << "    for i in 1 to 16 loop\n      wait until rising_edge(tb_mclk);\n    end loop;\n"
         "    wait until rising_edge(tb_lclk);\n";
  o << "    ignored := bridge_answer(0, 0);\n"
       "    loop\n"
       "      command := bridge_next;\n"
       "      if command = 1 or command = 2 then\n"
       "        address := to_word(bridge_arg(0));\n"
       "        data := to_word(bridge_arg(1));\n"
       "        -- Address phase, sampled at the next rising edge.\n"
       "        wait until falling_edge(" << pins.lclk << ");\n"
       "        lads_l <= '0';\n"
    << (input("lblast_l") ? "        lblast_l <= '0';\n" : "")
    << (input("lwrite") ? "        if command = 1 then lwrite <= '1'; else lwrite <= '0'; end if;\n" : "");
  o << enables(true);
  if (pins.separateAddress)
    o << "        la <= address(23 downto 2);\n        " << dataName << " <= (others => 'Z');\n";
  else
    o << drive("address");
  o << "        wait until rising_edge(" << pins.lclk << ");\n"
       "        -- Data phase: lready_l sampled at every rising edge.\n"
       "        wait until falling_edge(" << pins.lclk << ");\n"
       "        lads_l <= '1';\n"
       "        if command = 1 then\n"
    << "  " << drive("data")
    << "        else\n"
       "          " << dataName << " <= (others => 'Z');\n"
       "        end if;\n"
       "        result := 1;\n"
       "        for edge in 1 to " << kReadyEdges << " loop\n"
       "          wait until rising_edge(" << pins.lclk << ");\n"
       "          if to_x01(lready_l) = '0' then\n"
       "            result := 0;\n"
       "            if command = 2 then data := " << word << "; end if;\n"
       "            exit;\n"
       "          end if;\n"
       "        end loop;\n"
       "        if command = 2 and result /= 0 then data := (others => '0'); end if;\n"
       "        wait until falling_edge(" << pins.lclk << ");\n"
    << (input("lblast_l") ? "        lblast_l <= '1';\n" : "")
    << (input("lwrite") ? "        lwrite <= '0';\n" : "");
  o << enables(false);
  o << "        " << dataName << " <= (others => 'Z');\n"
       "        ignored := bridge_answer(result, to_int(data));\n"
       "        idle := idle_edges;\n"
       "        for i in 1 to idle loop\n          wait until rising_edge(" << pins.lclk << ");\n        end loop;\n"
       "      elsif command = 3 then\n"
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
  return o.str();
}

}  // namespace velkorghdl
