  dcm2: DCM
    port map (
      clkin    => ddr1_clk_fb,
      clkfb    => ddr1_rclk0,
      dssen    => '0',
      psincdec => '0',
      psen     => '0',
      psclk    => '0',
      rst      => rst,
       clk0    => ddr1_rclk0_l,
       locked    => locked1);

  bufg_rclk0 : BUFG
	  port map(
      I => ddr1_rclk0_l,
      O => ddr1_rclk0);

  ddr1_clk90 <= clk90g;
  ddr1_clk180 <= clk180g;
  ddr1_clk270 <= clk270g;

  ddr2_clk90 <= clk90g;
  ddr2_clk180 <= clk180g;
  ddr2_clk270 <= clk270g;

  ddr1_rst <= not locked1;
  ddr2_rst <= not locked1;
  ddr1_clki: FDDRRSE
    port map (
      D0 => '1',
      D1 => '0',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => ddr1_clk);
  ddr1_clkbi: FDDRRSE
    port map (
      D0 => '0',
      D1 => '1',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => ddr1_clkb);

  ddr2_clki: FDDRRSE
    port map (
      D0 => '1',
      D1 => '0',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => ddr2_clk);
  ddr2_clkbi: FDDRRSE
    port map (
      D0 => '0',
      D1 => '1',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => ddr2_clkb);

