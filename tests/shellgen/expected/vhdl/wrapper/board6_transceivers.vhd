library ieee;
use ieee.std_logic_1164.all;

-- synopsys translate_off
library unisim;
use unisim.vcomponents.all;
-- synopsys translate_on

entity demo_top is
  port(
    lreset_l : in std_logic;
    lclk_pin : in std_logic;
    pcie_tx_p : out std_logic_vector(7 downto 0);
    pcie_tx_n : out std_logic_vector(7 downto 0);
    pcie_rx_p : in std_logic_vector(7 downto 0);
    pcie_rx_n : in std_logic_vector(7 downto 0);
    front_tx_p : out std_logic_vector(3 downto 0);
    front_tx_n : out std_logic_vector(3 downto 0);
    front_rx_p : in std_logic_vector(3 downto 0);
    front_rx_n : in std_logic_vector(3 downto 0);
    rear_tx_p : out std_logic_vector(3 downto 0);
    rear_tx_n : out std_logic_vector(3 downto 0);
    rear_rx_p : in std_logic_vector(3 downto 0);
    rear_rx_n : in std_logic_vector(3 downto 0));
end demo_top;

architecture mixed of demo_top is

  component demo_cw
    port(
      clk : in std_logic;
      ce : in std_logic;
      lreset_l : in std_logic;
      lclk : in std_logic);
  end component;

  component IOBUF is
    port (
      I  : in    std_logic;
      IO : inout std_logic;
      O  : out   std_logic;
      T  : in    std_logic
      );
  end component;

  component BUFG
    port(
      I : in  std_logic;
      O : out std_logic);
  end component;

  component IBUFG
    port(
      I : in  std_logic;
      O : out std_logic);
  end component;

  component DCM
    generic(
      CLKFX_MULTIPLY : integer;
      CLKFX_DIVIDE : integer);
    port(
      CLKIN         : in  std_logic;
      CLKFB         : in  std_logic;
      DSSEN         : in  std_logic;
      PSINCDEC      : in  std_logic;
      PSEN          : in  std_logic;
      PSCLK         : in  std_logic;
      RST           : in  std_logic;
      CLK0          : out std_logic;
      CLK90         : out std_logic;
      CLK180        : out std_logic;
      CLK270        : out std_logic;
      CLK2X         : out std_logic;
      CLK2X180      : out std_logic;
      CLKDV         : out std_logic;
      CLKFX         : out std_logic;
      CLKFX180      : out std_logic;
      LOCKED        : out std_logic;
      PSDONE        : out std_logic;
       STATUS        : out std_logic_vector(7 downto 0));
   end component;

  component FDDRRSE
   port (
       Q : out std_logic;
       C0 : in std_logic;
       C1 : in std_logic;
       CE : in std_logic;
       D0 : in std_logic;
       D1 : in std_logic;
       R : in std_logic;
       S : in std_logic
       );
   end component;

  signal ce_1,clk_1,ce,ce_clr,clk,clkb,clk0,clk90,clk180,clk270,clk90g,clk180g,clk270g : std_logic;
  signal rst,locked : std_logic;
  signal sstep_clk,sstep_clk_sel,sstep_reg,sstep_reg2 : std_logic;
  signal usr_lclk,usr_mclk : std_logic;
COMPONENT NULL_PAIR
PORT (
  GREFCLK_IN              : IN std_logic;
  RX1N_IN                 : IN std_logic_vector(1 DOWNTO 0);
  RX1P_IN                 : IN std_logic_vector(1 DOWNTO 0);
  TX1N_OUT                : OUT std_logic_vector(1 DOWNTO 0);
  TX1P_OUT                : OUT std_logic_vector(1 DOWNTO 0));
END COMPONENT;
attribute box_type: string;
attribute box_type of NULL_PAIR: component is "user_black_box";
signal lclk0,lclk,grefclk_in : std_logic;

begin

  rst <= not lreset_l;

  process (clk) 
  begin
    if clk'event and clk = '1' then
      sstep_reg <= sstep_clk;
      sstep_reg2 <= sstep_reg;
      ce <= not sstep_clk_sel or (sstep_reg and not sstep_reg2);
      ce_1 <= ce;
    end if;
  end process;

  clk_1 <= clk;

  ce_clr <= '0';

  clkb <= not clk;

  usr_lclk <= lclk;

  usr_mclk <= clk;

  sysgen_module0: demo_cw
    port map (
      clk => clk,
      ce => ce,
      lreset_l => lreset_l,
      lclk => lclk);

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
end mixed;
