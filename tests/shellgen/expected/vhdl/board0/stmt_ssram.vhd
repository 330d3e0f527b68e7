  dcm1: DCM
    port map (
      clkin    => clk,
      clkfb    => ramclki(0),
      dssen    => '0',
      psincdec => '0',
      psen     => '0',
      psclk    => '0',
      rst      => rst,
      clk0    => ramclko(0));

  dcm2: DCM
    port map (
      clkin    => clk,
      clkfb    => ramclki(1),
      dssen    => '0',
      psincdec => '0',
      psen     => '0',
      psclk    => '0',
      rst      => rst,
      clk0    => ramclko(1));

