  signal ddr_rclk0,ddr_rclk90,ddr_rclk270,ddr_rclk0_l,ddr_rclk90_l,ddr_rclk270_l : std_logic;
  signal ddr_clk90,ddr_clk180,ddr_clk270 : std_logic;
