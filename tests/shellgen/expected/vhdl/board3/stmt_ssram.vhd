  dcm1: DCM
    port map (
      clkin    => clk,
      clkfb    => ramclk_ibufg,
      dssen    => '0',
      psincdec => '0',
      psen     => '0',
      psclk    => '0',
      rst      => rst,
      clk0    => rclk0);

  ibufg0: IBUFG
    port map(I => ramclki(2),O => ramclk_ibufg);  clock_gen : for i in 0 to 5 generate
    ramclk_oddr : ODDR
      generic map (DDR_CLK_EDGE => "OPPOSITE_EDGE",INIT => '0',SRTYPE => "SYNC")
      port map (C => rclk0,CE => '1',D1 => '1',D2 => '0',R  => '0',S  => '0',Q  => ramclko(i));
  end generate clock_gen;

  r0_clk <= clk;
  r1_clk <= clk;
  r2_clk <= clk;
  r3_clk <= clk;
  r4_clk <= clk;
  r5_clk <= clk;
