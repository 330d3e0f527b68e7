  signal r0_clk90,r0_clk180,r0_clk270,r0_rst : std_logic;
