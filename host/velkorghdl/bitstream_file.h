// The "bitstream" of a GHDL card: a TOML file naming the VHDL that makes up
// the card's FPGA.
//
//   board = 2                          # shellgen board type of the wrapper, 0 to 6
//   wrapper = "accum_top.vhd"          # the wrapper shellgen wrote
//   design = "accum_cw.vhd"            # the design's top level (SysGen's _cw file)
//   sources = ["accum_pkg.vhd"]        # the design's other files, in analysis order
//   std = "08"                         # optional VHDL standard: "93" or "08" (default)
//   primitives = "/kit/hdl/unisim"     # optional folder of primitive models
//   vcd = "pins.vcd"                   # optional: record the wrapper's pins
//   timeout = 10                       # optional: seconds each GHDL step may take
//   [[library]]                        # optional further libraries, analysed first
//   name = "mylib"
//   files = ["mylib/a.vhd", "mylib/b.vhd"]
//
// Paths are relative to the file's folder.
#ifndef VELKOR_HOST_VELKORGHDL_BITSTREAM_FILE_H
#define VELKOR_HOST_VELKORGHDL_BITSTREAM_FILE_H

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace velkorghdl {

// A VHDL file: its path, and its name as the bitstream file gives it.
struct SourceFile {
  std::filesystem::path path;
  std::string name;
};

struct VhdlLibrary {
  std::string name;
  std::vector<SourceFile> files;
};

struct Bitstream {
  int board = 0;
  SourceFile wrapper;
  std::vector<SourceFile> sources;  // the design's files, its top level last
  std::string standard = "08";
  std::filesystem::path primitives;  // empty: the kit's models
  std::filesystem::path vcd;         // empty: none
  double timeoutSeconds = 10.0;
  std::vector<VhdlLibrary> libraries;
};

class BitstreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads and checks the file; the error text names the fault.
Bitstream readBitstream(const std::filesystem::path& file);

}  // namespace velkorghdl

#endif
