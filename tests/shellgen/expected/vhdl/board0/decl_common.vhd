  signal la24 : std_logic_vector(23 downto 0);
