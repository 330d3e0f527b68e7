  dcm0: DCM
    port map (
      clkin    => mclk,
      clkfb    => clk,
      dssen    => '0',
      psincdec => '0',
      psen     => '0',
      psclk    => '0',
      rst      => rst,
      locked   => locked,
      clk0    => clk0,
      clk90   => clk90,
      clk180  => clk180,
      clk270  => clk270);

  bufg_clk : BUFG
    port map(
      I => clk0,
      O => clk);

  bufg_clk90 : BUFG
    port map(
      I => clk90,
      O => clk90g);

  bufg_clk180 : BUFG
    port map(
      I => clk180,
      O => clk180g);

  bufg_clk270 : BUFG
    port map(
      I => clk270,
      O => clk270g);

