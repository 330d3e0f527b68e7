  b0_clk90 <= clk90g;
  b0_clk180 <= clk180g;
  b0_clk270 <= clk270g;

  b1_clk90 <= clk90g;
  b1_clk180 <= clk180g;
  b1_clk270 <= clk270g;

  b2_clk90 <= clk90g;
  b2_clk180 <= clk180g;
  b2_clk270 <= clk270g;

  b3_clk90 <= clk90g;
  b3_clk180 <= clk180g;
  b3_clk270 <= clk270g;

  b0_rst <= not locked;
  b1_rst <= not locked;
  b2_rst <= not locked;
  b3_rst <= not locked;
  ddr0_clki0: FDDRRSE
    port map (
      D0 => '1',
      D1 => '0',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b0_clk0(0));
  ddr0_clk0bi: FDDRRSE
    port map (
      D0 => '0',
      D1 => '1',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b0_clk0(1));

  ddr0_clki1: FDDRRSE
    port map (
      D0 => '1',
      D1 => '0',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b0_clk1(0));
  ddr0_clk1bi: FDDRRSE
    port map (
      D0 => '0',
      D1 => '1',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b0_clk1(1));

  ddr0_clki2: FDDRRSE
    port map (
      D0 => '1',
      D1 => '0',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b0_clk2(0));
  ddr0_clk2bi: FDDRRSE
    port map (
      D0 => '0',
      D1 => '1',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b0_clk2(1));

  ddr1_clki0: FDDRRSE
    port map (
      D0 => '1',
      D1 => '0',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b1_clk0(0));
  ddr1_clk0bi: FDDRRSE
    port map (
      D0 => '0',
      D1 => '1',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b1_clk0(1));

  ddr1_clki1: FDDRRSE
    port map (
      D0 => '1',
      D1 => '0',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b1_clk1(0));
  ddr1_clk1bi: FDDRRSE
    port map (
      D0 => '0',
      D1 => '1',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b1_clk1(1));

  ddr1_clki2: FDDRRSE
    port map (
      D0 => '1',
      D1 => '0',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b1_clk2(0));
  ddr1_clk2bi: FDDRRSE
    port map (
      D0 => '0',
      D1 => '1',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b1_clk2(1));

  ddr2_clki0: FDDRRSE
    port map (
      D0 => '1',
      D1 => '0',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b2_clk0(0));
  ddr2_clk0bi: FDDRRSE
    port map (
      D0 => '0',
      D1 => '1',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b2_clk0(1));

  ddr2_clki1: FDDRRSE
    port map (
      D0 => '1',
      D1 => '0',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b2_clk1(0));
  ddr2_clk1bi: FDDRRSE
    port map (
      D0 => '0',
      D1 => '1',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b2_clk1(1));

  ddr2_clki2: FDDRRSE
    port map (
      D0 => '1',
      D1 => '0',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b2_clk2(0));
  ddr2_clk2bi: FDDRRSE
    port map (
      D0 => '0',
      D1 => '1',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b2_clk2(1));

  ddr3_clki0: FDDRRSE
    port map (
      D0 => '1',
      D1 => '0',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b3_clk0(0));
  ddr3_clk0bi: FDDRRSE
    port map (
      D0 => '0',
      D1 => '1',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b3_clk0(1));

  ddr3_clki1: FDDRRSE
    port map (
      D0 => '1',
      D1 => '0',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b3_clk1(0));
  ddr3_clk1bi: FDDRRSE
    port map (
      D0 => '0',
      D1 => '1',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b3_clk1(1));

  ddr3_clki2: FDDRRSE
    port map (
      D0 => '1',
      D1 => '0',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b3_clk2(0));
  ddr3_clk2bi: FDDRRSE
    port map (
      D0 => '0',
      D1 => '1',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => b3_clk2(1));

  shdna_l <= '1';
  shdnb_l <= '1';
