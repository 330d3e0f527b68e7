  dcm2: DCM
    port map (
      clkin    => ddr_clk_fb,
      clkfb    => ddr_rclk0,
      dssen    => '0',
      psincdec => '0',
      psen     => '0',
      psclk    => '0',
      rst      => rst,
       clk0    => ddr_rclk0_l,
      clk90   => ddr_rclk90_l,
      clk270  => ddr_rclk270_l);

  bufg_rclk0 : BUFG
	  port map(
      I => ddr_rclk0_l,
      O => ddr_rclk0);

  bufg_rclk90 : BUFG
    port map(
      I => ddr_rclk90_l,
      O => ddr_rclk90);

  bufg_rclk270 : BUFG
    port map(
      I => ddr_rclk270_l,
      O => ddr_rclk270);

  ddr_clk90 <= clk90g;
  ddr_clk180 <= clk180g;
  ddr_clk270 <= clk270g;

  ddr_clki: FDDRRSE
    port map (
      D0 => '1',
      D1 => '0',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => ddr_clk);
  ddr_clkbi: FDDRRSE
    port map (
      D0 => '0',
      D1 => '1',
      C0 => clk,
      C1 => clkb,
      CE => '1',
      R  => '0',
      S  => '0',
      Q  => ddr_clkb);

