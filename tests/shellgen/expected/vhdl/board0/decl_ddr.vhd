  signal ddr_rclk0,ddr_rclk90,ddr_rclk270,ddr_rclk0_l,ddr_rclk90_l,ddr_rclk270_l : std_logic;
  signal ddr_clk_out : std_logic_vector(3 downto 0);
  signal ddr_clk_fb : std_logic;
  signal ddr_clk90,ddr_clk180,ddr_clk270 : std_logic;
