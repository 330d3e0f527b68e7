-- Local-bus register slave of the accumulator example, on the multiplexed
-- 32-bit-word bus of the card's bridge:
--   0x40300        step control register (write): bit 1 drives sstep_clk_sel,
--                  bit 0 sstep_clk; reads back the last word written
--   0x40400 + 4*k  port data window: input word k (write), output word k (read)
-- A cycle starts at the lclk edge where lads_l is '0' (address on lad); the
-- slave answers with lready_l '0' in the following cycle, taking write data
-- or driving read data at that edge. Other addresses read as 0 and ignore
-- writes, but are answered all the same.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

library work;
use work.accum_pkg.all;

entity accum_regs is
  port (
    lclk          : in  std_logic;
    lreset_l      : in  std_logic;
    lads_l        : in  std_logic;
    lwrite        : in  std_logic;
    lad_i         : in  std_logic_vector(31 downto 0);
    lad_o         : out std_logic_vector(31 downto 0);
    lad_oe        : out std_logic;
    lready_l      : out std_logic;
    sstep_clk     : out std_logic;
    sstep_clk_sel : out std_logic;
    inputs        : out word_array;
    outputs       : in  word_array);
end entity accum_regs;

architecture rtl of accum_regs is
  constant step_address   : unsigned(31 downto 0) := x"00040300";
  constant window_address : unsigned(31 downto 0) := x"00040400";

  signal busy     : std_logic := '0';
  signal writing  : std_logic := '0';
  signal address  : unsigned(31 downto 0) := (others => '0');
  signal step_reg : std_logic_vector(31 downto 0) := (others => '0');
  signal in_regs  : word_array := (others => (others => '0'));

  -- The window word an address selects, or -1 outside the window.
  function window_index (a : unsigned(31 downto 0)) return integer is
    variable offset : unsigned(31 downto 0);
  begin
    if a < window_address or a(1 downto 0) /= "00" then
      return -1;
    end if;
    offset := a - window_address;
    if offset >= 4 * port_words then
      return -1;
    end if;
    return to_integer(offset(31 downto 2));
  end function;
begin
  process (lclk)
    variable k : integer;
  begin
    if rising_edge(lclk) then
      if lreset_l = '0' then
        busy     <= '0';
        step_reg <= (others => '0');
        in_regs  <= (others => (others => '0'));
      elsif busy = '0' then
        if lads_l = '0' then
          busy    <= '1';
          writing <= lwrite;
          address <= unsigned(lad_i);
        end if;
      else
        busy <= '0';
        if writing = '1' then
          k := window_index(address);
          if address = step_address then
            step_reg <= lad_i;
          elsif k >= 0 then
            in_regs(k) <= lad_i;
          end if;
        end if;
      end if;
    end if;
  end process;

  lready_l <= not busy;
  lad_oe   <= busy and not writing;
  process (address, step_reg, outputs)
    variable k : integer;
  begin
    k := window_index(address);
    if address = step_address then
      lad_o <= step_reg;
    elsif k >= 0 then
      lad_o <= outputs(k);
    else
      lad_o <= (others => '0');
    end if;
  end process;

  sstep_clk     <= step_reg(0);
  sstep_clk_sel <= step_reg(1);
  inputs        <= in_regs;
end architecture rtl;
