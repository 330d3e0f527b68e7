  signal ddr1_rclk0,ddr1_rclk0_l,ddr1_rst,ddr2_rst,locked1 : std_logic;
  signal ddr1_clk90,ddr1_clk180,ddr1_clk270 : std_logic;
  signal ddr2_clk90,ddr2_clk180,ddr2_clk270 : std_logic;
