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
