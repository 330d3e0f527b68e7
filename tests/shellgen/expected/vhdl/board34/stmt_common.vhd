  la24 <= la & "00";

  mclk_buf0: IBUFDS
    port map (I => mclk_p,IB => mclk_n,O => mclk);
