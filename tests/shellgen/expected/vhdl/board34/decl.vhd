  component IBUFDS is
      port (
        I : in std_ulogic;
        IB : in std_ulogic;
        O : out std_ulogic);
    end component;
  component ODDR
    generic(
      DDR_CLK_EDGE : string := "OPPOSITE_EDGE";
      INIT         : bit    := '0';
      SRTYPE       : string := "SYNC");
    port(
      C  : in  std_ulogic;
      CE : in  std_ulogic;
        D1 : in  std_ulogic;
        D2 : in  std_ulogic;
        R  : in  std_ulogic;
        S  : in  std_ulogic;
        Q  : out std_ulogic);
  end component;
  signal mclk : std_logic;
  signal la24 : std_logic_vector(23 downto 0);
  signal rclk0 : std_logic;
  signal ramclk_ibufg : std_logic;
  signal r0_clk,r1_clk,r2_clk,r3_clk,r4_clk,r5_clk : std_logic;
