  signal r0_clk0,r0_clk90,r0_clk180,r0_clk270,r0_rst : std_logic;
  signal r1_clk0,r1_clk90,r1_clk180,r1_clk270,r1_rst : std_logic;
  signal r2_clk0,r2_clk90,r2_clk180,r2_clk270,r2_rst : std_logic;
  signal r3_clk0,r3_clk90,r3_clk180,r3_clk270,r3_rst : std_logic;
