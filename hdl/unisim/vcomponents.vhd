-- Component declarations of the behavioural primitive models in this library.
library ieee;
use ieee.std_logic_1164.all;

package vcomponents is

  component IOBUF
    port (
      I  : in    std_logic;
      IO : inout std_logic;
      O  : out   std_logic;
      T  : in    std_logic);
  end component;

  component BUFG
    port (
      I : in  std_logic;
      O : out std_logic);
  end component;

  component IBUFG
    port (
      I : in  std_logic;
      O : out std_logic);
  end component;

  component IBUFDS
    port (
      I  : in  std_ulogic;
      IB : in  std_ulogic;
      O  : out std_ulogic);
  end component;

  component DCM
    generic (
      CLKFX_MULTIPLY : integer := 4;
      CLKFX_DIVIDE   : integer := 1);
    port (
      CLKIN    : in  std_logic;
      CLKFB    : in  std_logic;
      DSSEN    : in  std_logic;
      PSINCDEC : in  std_logic;
      PSEN     : in  std_logic;
      PSCLK    : in  std_logic;
      RST      : in  std_logic;
      CLK0     : out std_logic;
      CLK90    : out std_logic;
      CLK180   : out std_logic;
      CLK270   : out std_logic;
      CLK2X    : out std_logic;
      CLK2X180 : out std_logic;
      CLKDV    : out std_logic;
      CLKFX    : out std_logic;
      CLKFX180 : out std_logic;
      LOCKED   : out std_logic;
      PSDONE   : out std_logic;
      STATUS   : out std_logic_vector(7 downto 0));
  end component;

  component FDDRRSE
    generic (
      INIT : bit := '0');
    port (
      Q  : out std_logic;
      C0 : in  std_logic;
      C1 : in  std_logic;
      CE : in  std_logic;
      D0 : in  std_logic;
      D1 : in  std_logic;
      R  : in  std_logic;
      S  : in  std_logic);
  end component;

  component ODDR
    generic (
      DDR_CLK_EDGE : string := "OPPOSITE_EDGE";
      INIT         : bit    := '0';
      SRTYPE       : string := "SYNC");
    port (
      C  : in  std_ulogic;
      CE : in  std_ulogic;
      D1 : in  std_ulogic;
      D2 : in  std_ulogic;
      R  : in  std_ulogic;
      S  : in  std_ulogic;
      Q  : out std_ulogic);
  end component;

  component NULL_PAIR
    port (
      GREFCLK_IN : in  std_logic;
      RX1N_IN    : in  std_logic_vector(1 downto 0);
      RX1P_IN    : in  std_logic_vector(1 downto 0);
      TX1N_OUT   : out std_logic_vector(1 downto 0);
      TX1P_OUT   : out std_logic_vector(1 downto 0));
  end component;

end package vcomponents;
