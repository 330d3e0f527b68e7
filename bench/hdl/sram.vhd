-- One SRAM bank as an HDL model: 1,048,576 words of 32 bits, one read and at
-- most one byte-masked write per clock, read data and tag four clocks later.
-- The read of a clock sees the memory before that clock's write.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity sram is
  port (
    clk     : in  std_logic;
    wdata   : in  std_logic_vector(31 downto 0);
    addr    : in  std_logic_vector(19 downto 0);
    we      : in  std_logic;
    tag     : in  std_logic_vector(31 downto 0);
    be      : in  std_logic_vector(3 downto 0);
    rdata   : out std_logic_vector(31 downto 0);
    tag_out : out std_logic_vector(31 downto 0));
end entity;

architecture rtl of sram is
  type word_pipe is array (1 to 4) of std_logic_vector(31 downto 0);
  signal rd : word_pipe := (others => (others => '0'));
  signal tg : word_pipe := (others => (others => '0'));
begin
  process (clk)
    type memory_t is array (0 to 1048575) of std_logic_vector(31 downto 0);
    variable mem  : memory_t := (others => (others => '0'));
    variable a    : natural;
    variable word : std_logic_vector(31 downto 0);
  begin
    if rising_edge(clk) then
      a := to_integer(unsigned(addr));
      word := mem(a);
      rd <= word & rd(1 to 3);
      tg <= tag & tg(1 to 3);
      if we = '1' then
        for i in 0 to 3 loop
          if be(i) = '1' then
            word(8 * i + 7 downto 8 * i) := wdata(8 * i + 7 downto 8 * i);
          end if;
        end loop;
        mem(a) := word;
      end if;
    end if;
  end process;

  rdata <= rd(4);
  tag_out <= tg(4);
end architecture;
