-- Checks the primitive models the wrapper test benches rely on.
library ieee;
use ieee.std_logic_1164.all;

library unisim;

library work;
use work.wrapper_checks.all;

entity unisim_tb is
end entity unisim_tb;

architecture sim of unisim_tb is
  constant tin : time := 30 ns;

  signal clkin, rst : std_logic := '0';
  signal a_clk0, a_clk90, a_clk180, a_clk270, a_fx, a_fx180, a_locked : std_logic;
  signal a_2x, a_dv                                                    : std_logic;
  signal b_fx, b_locked                                                : std_logic;
  signal d_clk0, d_fx                                                  : std_logic;

  signal fwd, fwdb, fwd_ce, fwd_r, fwd_s, clkinb : std_logic := '0';
  signal oddr_q, oddr_same_q, d1, d2             : std_ulogic;

  signal pad                : std_logic := 'Z';
  signal pad_i, pad_o, pad_t : std_logic;
  signal dp, dn, dq               : std_ulogic;

  signal done : boolean := false;
begin
  clkin  <= not clkin after tin / 2 when not done else '0';
  clkinb <= not clkin;

  dcm_a : entity unisim.DCM
    generic map (CLKFX_MULTIPLY => 3, CLKFX_DIVIDE => 1)
    port map (
      CLKIN => clkin, CLKFB => a_clk0, DSSEN => '0', PSINCDEC => '0', PSEN => '0', PSCLK => '0',
      RST   => rst, CLK0 => a_clk0, CLK90 => a_clk90, CLK180 => a_clk180, CLK270 => a_clk270,
      CLK2X => a_2x, CLKDV => a_dv, CLKFX => a_fx, CLKFX180 => a_fx180, LOCKED => a_locked);

  dcm_b : entity unisim.DCM
    generic map (CLKFX_MULTIPLY => 5, CLKFX_DIVIDE => 2)
    port map (
      CLKIN => clkin, CLKFB => '0', DSSEN => '0', PSINCDEC => '0', PSEN => '0', PSCLK => '0',
      RST   => rst, CLKFX => b_fx, LOCKED => b_locked);

  -- Default generics.
  dcm_d : entity unisim.DCM
    port map (
      CLKIN => clkin, CLKFB => '0', DSSEN => '0', PSINCDEC => '0', PSEN => '0', PSCLK => '0',
      RST   => rst, CLK0 => d_clk0, CLKFX => d_fx);

  fdd : entity unisim.FDDRRSE
    port map (Q => fwd, C0 => clkin, C1 => clkinb, CE => fwd_ce, D0 => '1', D1 => '0', R => fwd_r,
              S => fwd_s);
  fddb : entity unisim.FDDRRSE
    port map (Q => fwdb, C0 => clkin, C1 => clkinb, CE => '1', D0 => '0', D1 => '1', R => '0',
              S => '0');

  oddr_opp : entity unisim.ODDR
    port map (C => clkin, CE => '1', D1 => '1', D2 => '0', R => '0', S => '0', Q => oddr_q);
  oddr_same : entity unisim.ODDR
    generic map (DDR_CLK_EDGE => "SAME_EDGE", INIT => '1', SRTYPE => "ASYNC")
    port map (C => clkin, CE => '1', D1 => d1, D2 => d2, R => fwd_r, S => '0', Q => oddr_same_q);

  buf : entity unisim.IOBUF port map (I => pad_i, IO => pad, O => pad_o, T => pad_t);
  diff : entity unisim.IBUFDS port map (I => dp, IB => dn, O => dq);

  check : process
    variable t0, t1 : time;

    procedure expect_lag (signal c : std_logic; lag : time; what : string) is
    begin
      wait until rising_edge(clkin);
      t0 := now;
      wait until rising_edge(c);
      assert now - t0 = lag
        report what & ": " & time'image(now - t0) & " after CLKIN, expected " & time'image(lag)
        severity failure;
    end procedure;
  begin
    -- DCM: held in reset, then locks within a few input cycles.
    rst <= '1';
    wait for 3 * tin;
    assert a_locked = '0' and a_fx = '0' and a_clk0 = '0'
      report "DCM: outputs not low in reset" severity failure;
    rst <= '0';
    wait until a_locked = '1' for 10 * tin;
    assert a_locked = '1' and b_locked = '1' report "DCM: no lock" severity failure;

    check_period(a_clk0, tin, "CLK0");
    expect_lag(a_clk0, 0 ns, "CLK0");
    expect_lag(a_clk90, tin / 4, "CLK90");
    expect_lag(a_clk180, tin / 2, "CLK180");
    expect_lag(a_clk270, 3 * tin / 4, "CLK270");
    check_period(a_fx, tin / 3, "CLKFX x3/1");
    expect_lag(a_fx, 0 ns, "CLKFX x3/1");
    check_period(b_fx, (2 * tin) / 5, "CLKFX x5/2");
    check_period(d_fx, tin / 4, "CLKFX default");
    check_period(a_2x, tin / 2, "CLK2X");
    check_period(a_dv, 2 * tin, "CLKDV");
    wait until falling_edge(a_fx);
    assert a_fx180 = '1' report "CLKFX180 not inverse of CLKFX" severity failure;

    -- FDDRRSE forwarding pair reproduces the clock and its inverse.
    fwd_ce <= '1';
    for k in 1 to 4 loop
      wait until rising_edge(clkin);
      wait for tin / 4;
      assert fwd = '1' and fwdb = '0' report "FDDRRSE: high phase" severity failure;
      wait for tin / 2;
      assert fwd = '0' and fwdb = '1' report "FDDRRSE: low phase" severity failure;
    end loop;
    -- Clock enable low holds the output.
    wait until falling_edge(clkin);
    wait for tin / 4;
    fwd_ce <= '0';
    wait for tin;
    assert fwd = '0' report "FDDRRSE: CE low did not hold" severity failure;
    -- Set acts on the clock edge whatever CE is; reset beats set.
    fwd_s <= '1';
    wait for 1 ns;
    assert fwd = '0' report "FDDRRSE: set acted without a clock edge" severity failure;
    wait until rising_edge(clkin);
    wait for 1 ns;
    assert fwd = '1' report "FDDRRSE: synchronous set" severity failure;
    fwd_r <= '1';
    wait until rising_edge(clkinb);
    wait for 1 ns;
    assert fwd = '0' report "FDDRRSE: reset over set" severity failure;
    fwd_s <= '0';
    fwd_r <= '0';

    -- ODDR, opposite edge: D1 on the rising, D2 on the falling edge.
    for k in 1 to 3 loop
      wait until rising_edge(clkin);
      wait for tin / 4;
      assert oddr_q = '1' report "ODDR: high phase" severity failure;
      wait for tin / 2;
      assert oddr_q = '0' report "ODDR: low phase" severity failure;
    end loop;
    -- Same edge: both inputs taken on the rising edge, D2 shown after the falling one.
    wait until falling_edge(clkin);
    d1 <= '0';
    d2 <= '1';
    wait until rising_edge(clkin);
    wait for 1 ns;
    d2 <= '0';
    assert oddr_same_q = '0' report "ODDR same edge: D1" severity failure;
    wait until falling_edge(clkin);
    wait for 1 ns;
    assert oddr_same_q = '1' report "ODDR same edge: D2 held from the rising edge" severity failure;
    -- Asynchronous reset acts between edges.
    wait for 2 ns;
    fwd_r <= '1';
    wait for 1 ns;
    assert oddr_same_q = '0' report "ODDR: asynchronous reset" severity failure;
    fwd_r <= '0';

    -- IOBUF: released while T is '1', drives I otherwise, O reads the pad.
    pad_t <= '1';
    pad_i <= '0';
    wait for 1 ns;
    assert pad = 'Z' report "IOBUF: pad not released" severity failure;
    pad <= '1';
    wait for 1 ns;
    assert pad_o = '1' report "IOBUF: O does not read the pad" severity failure;
    pad <= 'Z';
    pad_t <= '0';
    wait for 1 ns;
    assert pad = '0' and pad_o = '0' report "IOBUF: pad not driven by I" severity failure;
    pad_i <= '1';
    wait for 1 ns;
    assert pad = '1' and pad_o = '1' report "IOBUF: pad not driven by I" severity failure;

    -- IBUFDS.
    dp <= '1';
    dn <= '0';
    wait for 1 ns;
    assert dq = '1' report "IBUFDS: 1" severity failure;
    dp <= '0';
    dn <= '1';
    wait for 1 ns;
    assert dq = '0' report "IBUFDS: 0" severity failure;
    dn <= '0';
    wait for 1 ns;
    assert dq = 'X' report "IBUFDS: equal inputs" severity failure;

    -- DCM reset drops the lock and stops the clocks.
    rst <= '1';
    wait for 1 ns;
    assert a_locked = '0' report "DCM: LOCKED stays high in reset" severity failure;
    wait for 2 * tin;
    assert a_fx = '0' and a_clk90 = '0' and a_clk0 = '0'
      report "DCM: clocks run in reset" severity failure;

    report "unisim models: all checks passed";
    done <= true;
    wait;
  end process;
end architecture sim;
