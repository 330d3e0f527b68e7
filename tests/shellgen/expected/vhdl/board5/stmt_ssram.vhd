  r0_clk90 <= clk90g;
  r0_clk180 <= clk180g;
  r0_clk270 <= clk270g;
  r0_rst <= rst;

