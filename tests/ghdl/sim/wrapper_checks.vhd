-- Checks shared by the wrapper test benches. The design clock and clock
-- enable are observed through the example design's clk_mon and ce_mon
-- outputs, sampled on falling edges so that no check races a rising edge.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

package wrapper_checks is

  -- Time between two successive rising edges of clk must be the given period.
  procedure check_period (signal clk : in std_logic; period : time; what : string);

  -- Rising edges of clk must coincide with rising edges of ref.
  procedure check_aligned (signal clk, ref : in std_logic; what : string);

  -- With the single-step select '0': ce is '1' on every cycle and the counter
  -- advances by one per cycle, whatever sstep_clk does.
  procedure check_free_running (
    signal clk_mon, ce_mon : in    std_logic;
    signal count           : in    std_logic_vector;
    signal step            : out   std_logic;
    cycles                 : in    positive);

  -- With the single-step select '1': each rising edge of sstep_clk gives ce
  -- '1' for exactly one cycle, at most three cycles later, and the counter
  -- advances by exactly one; without edges ce stays '0'.
  procedure check_single_step (
    signal clk_mon, ce_mon : in    std_logic;
    signal count           : in    std_logic_vector;
    signal step            : out   std_logic;
    pulses                 : in    positive);

  -- Tri-state pin: released while the design's _t is '1', read back on _i;
  -- carries the design's _o while _t is '0'.
  procedure check_tristate (
    signal pin      : inout std_logic_vector;
    signal drive    : out   std_logic_vector;
    signal en       : out   std_logic;
    signal readback : in    std_logic_vector;
    what            : in    string);

  procedure check_tristate (
    signal pin      : inout std_logic;
    signal drive    : out   std_logic;
    signal en       : out   std_logic;
    signal readback : in    std_logic;
    what            : in    string);

  -- A forwarded clock must be high a quarter period after each rising edge of
  -- clk and low a quarter period after each falling edge; an inverted one the
  -- opposite.
  procedure check_forwarded (
    signal clk : in std_logic;
    signal fwd : in std_logic_vector;
    inverted   : in boolean;
    period     : in time;
    what       : in string);

  procedure check_forwarded (
    signal clk : in std_logic;
    signal fwd : in std_logic;
    inverted   : in boolean;
    period     : in time;
    what       : in string);

  procedure wait_cycles (signal clk : in std_logic; n : in natural);

end package wrapper_checks;

package body wrapper_checks is

  function image (v : std_logic_vector) return string is
    variable s : string(1 to v'length);
    variable k : positive := 1;
  begin
    for i in v'range loop
      s(k) := std_logic'image(v(i))(2);
      k    := k + 1;
    end loop;
    return s;
  end function;

  procedure wait_cycles (signal clk : in std_logic; n : in natural) is
  begin
    for k in 1 to n loop
      wait until falling_edge(clk);
    end loop;
  end procedure;

  procedure check_period (signal clk : in std_logic; period : time; what : string) is
    variable t0 : time;
  begin
    wait until rising_edge(clk);
    t0 := now;
    for k in 1 to 8 loop
      wait until rising_edge(clk);
      assert now - t0 = period
        report what & ": period " & time'image(now - t0) & ", expected " & time'image(period)
        severity failure;
      t0 := now;
    end loop;
  end procedure;

  procedure check_aligned (signal clk, ref : in std_logic; what : string) is
    variable t_ref : time;
  begin
    for k in 1 to 4 loop
      wait until rising_edge(ref);
      t_ref := now;
      wait until rising_edge(clk);
      assert now = t_ref
        report what & ": rising edge " & time'image(now - t_ref) & " after its reference"
        severity failure;
    end loop;
  end procedure;

  procedure check_free_running (
    signal clk_mon, ce_mon : in    std_logic;
    signal count           : in    std_logic_vector;
    signal step            : out   std_logic;
    cycles                 : in    positive) is
    variable last : unsigned(count'length - 1 downto 0);
  begin
    wait until falling_edge(clk_mon);
    last := unsigned(count);
    for k in 1 to cycles loop
      if k mod 3 = 0 then
        step <= '1';
      elsif k mod 3 = 2 then
        step <= '0';
      end if;
      wait until falling_edge(clk_mon);
      assert ce_mon = '1'
        report "select '0': ce is " & std_logic'image(ce_mon) & " on cycle " & integer'image(k)
        severity failure;
      assert unsigned(count) = last + 1
        report "select '0': counter went from " & image(std_logic_vector(last)) & " to "
        & image(count) severity failure;
      last := unsigned(count);
    end loop;
    step <= '0';
  end procedure;

  procedure check_single_step (
    signal clk_mon, ce_mon : in    std_logic;
    signal count           : in    std_logic_vector;
    signal step            : out   std_logic;
    pulses                 : in    positive) is
    constant high_cycles : positive := 5;
    constant low_cycles  : positive := 6;
    variable start       : unsigned(count'length - 1 downto 0);
    variable highs       : natural;
    variable first       : natural;
  begin
    -- Settle after the select change, then no edges: no enable.
    wait_cycles(clk_mon, 3);
    start := unsigned(count);
    for k in 1 to 8 loop
      wait until falling_edge(clk_mon);
      assert ce_mon = '0'
        report "select '1': ce is " & std_logic'image(ce_mon) & " without a sstep_clk edge"
        severity failure;
    end loop;
    assert unsigned(count) = start report "select '1': counter ran without a step"
      severity failure;

    for p in 1 to pulses loop
      -- Raise sstep_clk at a different point of the clock cycle each time.
      wait until falling_edge(clk_mon);
      wait for (p mod 4) * 1 ns;
      step  <= '1';
      highs := 0;
      first := 0;
      for c in 1 to high_cycles + low_cycles loop
        wait until falling_edge(clk_mon);
        if c = high_cycles then
          step <= '0';
        end if;
        if ce_mon = '1' then
          highs := highs + 1;
          if first = 0 then
            first := c;
          end if;
        end if;
      end loop;
      assert highs = 1
        report "select '1': ce high on " & integer'image(highs)
        & " cycles after sstep_clk rising edge " & integer'image(p) severity failure;
      assert first >= 1 and first <= 3
        report "select '1': ce rose " & integer'image(first) & " cycles after the sstep_clk edge"
        severity failure;
      assert unsigned(count) = start + p
        report "select '1': counter " & image(count) & " after step " & integer'image(p)
        severity failure;
    end loop;
  end procedure;

  procedure check_tristate (
    signal pin      : inout std_logic_vector;
    signal drive    : out   std_logic_vector;
    signal en       : out   std_logic;
    signal readback : in    std_logic_vector;
    what            : in    string) is
    variable pattern : std_logic_vector(pin'length - 1 downto 0);
    constant released : std_logic_vector(pin'length - 1 downto 0) := (others => 'Z');
  begin
    for k in pattern'range loop
      if k mod 3 = 0 then
        pattern(k) := '1';
      else
        pattern(k) := '0';
      end if;
    end loop;
    -- Released: _t is '1'.
    drive <= pattern;
    en    <= '0';
    pin   <= released;
    wait for 2 ns;
    assert pin = released report what & ": pin " & image(pin) & " while _t is '1'"
      severity failure;
    -- The pin is read back on _i.
    pin <= not pattern;
    wait for 2 ns;
    assert readback = not pattern
      report what & ": _i reads " & image(readback) & ", pin " & image(pin) severity failure;
    -- Driven: _t is '0'.
    pin <= released;
    en  <= '1';
    wait for 2 ns;
    assert pin = pattern report what & ": pin " & image(pin) & " while _t is '0'"
      severity failure;
    assert readback = pattern report what & ": _i reads " & image(readback) & " while driven"
      severity failure;
    drive <= not pattern;
    wait for 2 ns;
    assert pin = not pattern report what & ": pin does not follow _o" severity failure;
    en <= '0';
    wait for 2 ns;
    assert pin = released report what & ": pin not released again" severity failure;
  end procedure;

  procedure check_tristate (
    signal pin      : inout std_logic;
    signal drive    : out   std_logic;
    signal en       : out   std_logic;
    signal readback : in    std_logic;
    what            : in    string) is
  begin
    drive <= '1';
    en    <= '0';
    pin   <= 'Z';
    wait for 2 ns;
    assert pin = 'Z' report what & ": pin " & std_logic'image(pin) & " while _t is '1'"
      severity failure;
    pin <= '0';
    wait for 2 ns;
    assert readback = '0' report what & ": _i does not read the pin" severity failure;
    pin <= 'Z';
    en  <= '1';
    wait for 2 ns;
    assert pin = '1' and readback = '1' report what & ": pin not driven with _o"
      severity failure;
    drive <= '0';
    wait for 2 ns;
    assert pin = '0' and readback = '0' report what & ": pin does not follow _o"
      severity failure;
    en <= '0';
    wait for 2 ns;
    assert pin = 'Z' report what & ": pin not released again" severity failure;
  end procedure;

  procedure check_forwarded (
    signal clk : in std_logic;
    signal fwd : in std_logic_vector;
    inverted   : in boolean;
    period     : in time;
    what       : in string) is
    variable high, low : std_logic_vector(fwd'length - 1 downto 0);
  begin
    high := (others => '1');
    low  := (others => '0');
    if inverted then
      high := (others => '0');
      low  := (others => '1');
    end if;
    for k in 1 to 4 loop
      wait until rising_edge(clk);
      wait for period / 4;
      assert fwd = high report what & " is " & image(fwd) & " in the high phase of clk"
        severity failure;
      wait until falling_edge(clk);
      wait for period / 4;
      assert fwd = low report what & " is " & image(fwd) & " in the low phase of clk"
        severity failure;
    end loop;
  end procedure;

  procedure check_forwarded (
    signal clk : in std_logic;
    signal fwd : in std_logic;
    inverted   : in boolean;
    period     : in time;
    what       : in string) is
    variable high : std_logic := '1';
  begin
    if inverted then
      high := '0';
    end if;
    for k in 1 to 4 loop
      wait until rising_edge(clk);
      wait for period / 4;
      assert fwd = high report what & " is " & std_logic'image(fwd) & " in the high phase of clk"
        severity failure;
      wait until falling_edge(clk);
      wait for period / 4;
      assert fwd = not high report what & " is " & std_logic'image(fwd)
        & " in the low phase of clk" severity failure;
    end loop;
  end procedure;

end package body wrapper_checks;
