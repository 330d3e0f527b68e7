-- Output DDR register. OPPOSITE_EDGE: D1 is loaded on the rising and D2 on the
-- falling edge of C. SAME_EDGE: both are taken on the rising edge; D1 appears
-- at once and D2 at the next falling edge. R (over S) resets or sets Q, on a
-- clock edge for SRTYPE "SYNC" and at once for "ASYNC"; CE gates the data.
library ieee;
use ieee.std_logic_1164.all;

entity ODDR is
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
end entity ODDR;

architecture behav of ODDR is
  constant same_edge  : boolean := DDR_CLK_EDGE = "SAME_EDGE";
  constant async_rs   : boolean := SRTYPE = "ASYNC";
  signal q_reg        : std_ulogic := to_stdulogic(INIT);
begin
  assert DDR_CLK_EDGE = "OPPOSITE_EDGE" or DDR_CLK_EDGE = "SAME_EDGE"
    report "ODDR: unsupported DDR_CLK_EDGE " & DDR_CLK_EDGE severity failure;
  assert SRTYPE = "SYNC" or SRTYPE = "ASYNC"
    report "ODDR: unsupported SRTYPE " & SRTYPE severity failure;

  Q <= q_reg;

  process (C, R, S)
    variable d2_held : std_ulogic := '0';
  begin
    if async_rs and to_x01(R) = '1' then
      q_reg <= '0';
    elsif async_rs and to_x01(S) = '1' then
      q_reg <= '1';
    elsif rising_edge(C) or falling_edge(C) then
      if to_x01(R) = '1' then
        q_reg <= '0';
      elsif to_x01(S) = '1' then
        q_reg <= '1';
      elsif to_x01(CE) = '1' then
        if rising_edge(C) then
          q_reg   <= to_x01(D1);
          d2_held := to_x01(D2);
        elsif same_edge then
          q_reg <= d2_held;
        else
          q_reg <= to_x01(D2);
        end if;
      end if;
    end if;
  end process;
end architecture behav;
