-- Dual-edge output register: loads D0 on a rising edge of C0 and D1 on a
-- rising edge of C1. Reset R (over set S) acts on either clock edge whatever
-- CE is; otherwise the data input is loaded only while CE is '1'.
library ieee;
use ieee.std_logic_1164.all;

entity FDDRRSE is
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
end entity FDDRRSE;

architecture behav of FDDRRSE is
  signal q_reg : std_logic := to_stdulogic(INIT);
begin
  Q <= q_reg;

  process (C0, C1)
    procedure load (d : std_logic) is
    begin
      if to_x01(R) = '1' then
        q_reg <= '0';
      elsif to_x01(S) = '1' then
        q_reg <= '1';
      elsif to_x01(CE) = '1' then
        q_reg <= to_x01(d);
      end if;
    end procedure;
  begin
    if rising_edge(C0) then
      load(D0);
    elsif rising_edge(C1) then
      load(D1);
    end if;
  end process;
end architecture behav;
