  dcm0: DCM
    generic map (
 CLKFX_MULTIPLY => 3,
 CLKFX_DIVIDE => 1)
port map (
      clkin    => lclk_pin,
      clkfb    => grefclk_in,
      clkfx    => clk0,
      dssen    => '0',
      psincdec => '0',
      psen     => '0',
      psclk    => '0',
      rst      => rst,
      locked   => locked,
      clk0    => lclk0);

  bufg_clk : BUFG
    port map(
      I => clk0,
      O => clk);

  bufg_gclk : BUFG
    port map(
      I => lclk0,
      O => grefclk_in);

  lclk <= lclk0;
-------------------------------------------------------------------
--
-- The NULL PAIR Macro is used to protect unused MGT tiles
-- See Xilinx Answer Record #22471
---------------------------------------------------------------------

--
-- PCIe lines on LHS of device
--

pcie_null_gen: for i in 0 to 3 generate
pcie_null_pair_inst: NULL_PAIR
port map
  (
   GREFCLK_IN => grefclk_in,
   RX1N_IN    => PCIE_RX_N((2*i+1) downto 2*i),
	RX1P_IN    => PCIE_RX_P((2*i+1) downto 2*i),
	TX1N_OUT   => PCIE_TX_N((2*i+1) downto 2*i),
	TX1P_OUT   => PCIE_TX_P((2*i+1) downto 2*i)
	);
end generate pcie_null_gen;

--
-- Rear MGT lines on RHS of device
--
rear_null_gen: for i in 0 to 1 generate
	rear_null_pair_inst: NULL_PAIR
  	port map
  (
      GREFCLK_IN => grefclk_in,
	   RX1N_IN    => REAR_RX_N((2*i+1) downto 2*i),
	   RX1P_IN    => REAR_RX_P((2*i+1) downto 2*i),
	   TX1N_OUT   => REAR_TX_N((2*i+1) downto 2*i),
	   TX1P_OUT   => REAR_TX_P((2*i+1) downto 2*i)
	   );
end generate rear_null_gen;

--
-- Front (QPL) MGT lines on RHS of device
--
front_null_gen: for i in 0 to 1 generate
	front_null_pair_inst: NULL_PAIR
  	port map
   (
      GREFCLK_IN => grefclk_in,
	   RX1N_IN    => FRONT_RX_N((2*i+1) downto 2*i),
	   RX1P_IN    => FRONT_RX_P((2*i+1) downto 2*i),
	   TX1N_OUT   => FRONT_TX_N((2*i+1) downto 2*i),
	   TX1P_OUT   => FRONT_TX_P((2*i+1) downto 2*i)
	);
end generate front_null_gen;
