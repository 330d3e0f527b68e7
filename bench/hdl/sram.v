// One SRAM bank as an HDL model: 1,048,576 words of 32 bits, one read and at
// most one byte-masked write per clock, read data and tag four clocks later.
// The read of a clock sees the memory before that clock's write.
module sram (
    input  wire        clk,
    input  wire [31:0] wdata,
    input  wire [19:0] addr,
    input  wire        we,
    input  wire [31:0] tag,
    input  wire [3:0]  be,
    output wire [31:0] rdata,
    output wire [31:0] tag_out
);
  reg [31:0] mem [0:1048575];
  reg [31:0] rd1, rd2, rd3, rd4;
  reg [31:0] tg1, tg2, tg3, tg4;

  always @(posedge clk) begin
    rd1 <= mem[addr];
    rd2 <= rd1;
    rd3 <= rd2;
    rd4 <= rd3;
    tg1 <= tag;
    tg2 <= tg1;
    tg3 <= tg2;
    tg4 <= tg3;
    if (we) begin
      if (be[0]) mem[addr][7:0]   <= wdata[7:0];
      if (be[1]) mem[addr][15:8]  <= wdata[15:8];
      if (be[2]) mem[addr][23:16] <= wdata[23:16];
      if (be[3]) mem[addr][31:24] <= wdata[31:24];
    end
  end

  assign rdata = rd4;
  assign tag_out = tg4;
endmodule
