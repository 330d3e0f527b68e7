// The FPGA of a GHDL card: configuring analyses the VHDL that the bitstream
// file names, with the kit's primitive models and a generated test bench,
// and starts the simulation; every access is then one bus cycle of the test
// bench's bus master. The simulation lives until the next configuration or
// shutdown(). A simulation that dies or stops answering is lost: from then on
// every call fails with the text that says why.
//
// Any GHDL backend runs the card: mcode elaborates in memory; llvm and gcc
// elaborate an executable in the card's work folder, with a runpath to the
// bridge library. Every GHDL process runs in that folder, in a process group
// of its own, so nothing lands in the caller's folder and a Ctrl-C at the
// terminal does not reach it; the folder goes when the card shuts down.
//
// Card settings ([card.settings] of the card configuration):
//   backend = "llvm"   mcode, llvm or gcc (default: the one the ghdl program
//                      runs); ghdl-<backend> beside the program if present
//   cpu = "same"       same: the simulation runs on the CPU of the
//                      configuring thread, and that thread stays there while
//                      the card lives (the fastest round trip); spin: each
//                      side polls a little before it blocks (not where the
//                      caller may use one CPU only); any (default): left to
//                      the scheduler
#ifndef VELKOR_HOST_VELKORGHDL_GHDL_CARD_H
#define VELKOR_HOST_VELKORGHDL_GHDL_CARD_H

#include <sched.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bitstream_file.h"
#include "child_process.h"
#include "design_plugin.h"
#include "wrapper_ports.h"

namespace velkorghdl {

enum class Backend { Unknown, Mcode, Llvm, Gcc };
enum class CpuPolicy { Any, Same, Spin };

struct CardSettings {
  std::string ghdl;                    // the GHDL program
  Backend backend = Backend::Unknown;  // Unknown: the program's own
  CpuPolicy cpu = CpuPolicy::Any;
};

// The settings from name/value pairs (null-terminated, as design libraries
// get them); false with *error naming the setting at fault.
bool readSettings(const char* const* pairs, CardSettings* settings, std::string* error);

// The DCM model's text with the derived outputs that the wrapper text never
// connects turned off (its dcm_outputs constants); other text unchanged.
std::string tailorDcmModel(const std::string& model, const std::string& wrapper);

class GhdlCard {
 public:
  // idleCycles: the card's clocks_per_call.
  GhdlCard(CardSettings settings, std::uint32_t idleCycles);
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
  // Inside the class every failure is thrown as a Failure; the public calls
  // turn it into their result and text().
  struct Failure {
    int result;
    std::string text;
  };
  template <class F>
  int atEdge(F&& f);
  [[noreturn]] static void noDesign(std::string text);
  [[noreturn]] void lose(const std::string& text);

  // Configuring, in order.
  void build();
  WrapperEntity readWrapper() const;
  void makeWorkFolder();
  void chooseProgram();
  SourceFile writeBench(const WrapperEntity& wrapper) const;
  std::vector<SourceFile> findModels() const;
  void tailorModels(std::vector<SourceFile>& models) const;
  void analyseAll(const std::vector<SourceFile>& models, const SourceFile& bench);
  void analyse(const std::string& library, const std::vector<SourceFile>& files,
               const std::string& what) const;
  void elaborate() const;
  void start(const WrapperEntity& wrapper);

  struct Step {
    const char* verb;    // "analyse"
    const char* gerund;  // "analysing"
  };
  void runGhdl(const std::vector<std::string>& argv, const std::filesystem::path& log,
               const Step& step, const std::string& what,
               const std::vector<SourceFile>& files) const;
  void cycle(std::int32_t command, std::uint32_t address, std::uint32_t word, std::uint32_t* data);
  // GHDL's message in the simulation's output, or "".
  std::string runMessage() const;
  void keepCpu();
  void releaseCpu();

  CardSettings settings_;
  std::uint32_t idleCycles_;
  std::string program_;                  // the GHDL program run, once chosen
  std::vector<std::string> programEnv_;  // its environment additions
  Backend backend_ = Backend::Unknown;   // the backend it runs, once known
  std::string text_;
  std::string lost_;  // non-empty: the simulation is gone
  Bitstream bitstream_;
  std::vector<SourceFile> files_;  // the VHDL files, for GHDL's messages
  std::filesystem::path work_;
  Simulation sim_;
  std::int64_t periodPs_[2] = {20000, 10000};
  bool cpuKept_ = false;
  cpu_set_t callerCpus_{};  // the configuring thread's CPUs before keepCpu()
};

}  // namespace velkorghdl

#endif
