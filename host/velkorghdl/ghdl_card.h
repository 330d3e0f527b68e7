// The FPGA of a GHDL card: configuring analyses the VHDL that the bitstream
// file names, with the kit's primitive models and a generated test bench,
// and starts the simulation; every access is then one bus cycle of the test
// bench's bus master. The simulation lives until the next configuration or
// shutdown(). A simulation that dies or stops answering is lost: from then on
// every call fails with the text that says why.
#ifndef VELKOR_HOST_VELKORGHDL_GHDL_CARD_H
#define VELKOR_HOST_VELKORGHDL_GHDL_CARD_H

#include <cstdint>
#include <filesystem>
#include <string>

#include "bitstream_file.h"
#include "child_process.h"
#include "design_plugin.h"

namespace velkorghdl {

class GhdlCard {
 public:
  // ghdl: the GHDL executable; idleCycles: the card's clocks_per_call.
  GhdlCard(std::string ghdl, std::uint32_t idleCycles);
  ~GhdlCard() { shutdown(); }
  GhdlCard(const GhdlCard&) = delete;
  GhdlCard& operator=(const GhdlCard&) = delete;

  // Results are VELKORSIM_BUS_*; text() says why on a failure.
  int configure(const char* path);
  int setClock(std::uint32_t clock, double hz);
  int write(std::uint32_t address, std::uint32_t word);
  int read(std::uint32_t address, std::uint32_t* word);
  const char* text() const { return text_.c_str(); }

  // Ends the simulation and removes its work folder.
  void shutdown();

  // The kit's primitive models and the bridge library, found beside this
  // library (overridable for tests through the bitstream file).
  static std::filesystem::path defaultPrimitives();
  static std::filesystem::path bridgeLibrary();

 private:
  int fail(int result, std::string text);
  int lose(const std::string& text);
  // Analyses and starts; the failure text on failure, else "".
  std::string build(const Bitstream& b);
  std::string analyse(const std::string& library, const std::vector<SourceFile>& files,
                      const std::string& what);
  int cycle(std::int32_t command, std::uint32_t address, std::uint32_t word, std::uint32_t* data);
  // GHDL's message in the simulation's output, or "".
  std::string runMessage() const;

  std::string ghdl_;
  std::uint32_t idleCycles_;
  std::string text_;
  std::string lost_;  // non-empty: the simulation is gone
  Bitstream bitstream_;
  std::vector<SourceFile> files_;  // the VHDL files, for GHDL's messages
  std::filesystem::path work_;
  Simulation sim_;
  std::int64_t periodPs_[2] = {20000, 10000};
};

}  // namespace velkorghdl

#endif
