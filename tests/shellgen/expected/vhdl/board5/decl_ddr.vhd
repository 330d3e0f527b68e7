  signal b0_rst,b1_rst,b2_rst,b3_rst,locked1 : std_logic;
  signal b0_clk90,b0_clk180,b0_clk270 : std_logic;
  signal b1_clk90,b1_clk180,b1_clk270 : std_logic;
  signal b2_clk90,b2_clk180,b2_clk270 : std_logic;
  signal b3_clk90,b3_clk180,b3_clk270 : std_logic;
