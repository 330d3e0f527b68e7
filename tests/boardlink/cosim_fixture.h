// Runs boardlink models with simrun against the simulated driver: a scratch
// folder per test with the model, a card configuration (VELKOR_SIM_CONFIG)
// and a bitstream; the driver's call log and the CSV trace read back.
#ifndef VELKOR_TESTS_BOARDLINK_COSIM_FIXTURE_H
#define VELKOR_TESTS_BOARDLINK_COSIM_FIXTURE_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_run.h"

namespace cosim {

namespace fs = std::filesystem;

using testsupport::format;
using testsupport::lines;
using testsupport::readFile;
using testsupport::RunOutput;

// The handle of the n-th open (from 0) of card index in the simulated driver.
inline std::string handle(unsigned index, unsigned n) {
  return format("%#x", 0xC0000000u | (index << 20) | n);
}

// The boardlink parameters of a model.
struct Params {
  std::string ports;
  int cardIndex = 0;
  std::string bitstream = "b.bit";
  std::string mhz = "100.0";  // TOML number text
  int sstep = 1;
  int shared = 1;
};

inline std::string blockToml(const Params& p, const std::string& name = "card") {
  return "[[block]]\nname = \"" + name + "\"\nsfunction = \"boardlink\"\nparams = [\"" + p.ports +
         "\", " + std::to_string(p.cardIndex) + ", \"" + p.bitstream + "\", " + p.mhz + ", " +
         std::to_string(p.sstep) + ", " + std::to_string(p.shared) + "]\n";
}

// The start-up line for p (Shared printed less one).
inline std::string startLine(const Params& p, const char* mhzPrinted = "100.000000") {
  return format("Card Index %d , Bitstream %s, Clock Frequency %s,SStep %d,Shared %d\n",
                p.cardIndex, p.bitstream.c_str(), mhzPrinted, p.sstep, p.shared - 1);
}

class Cosim : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::scratchFolder("boardlink");
    write("b.bit", "bitstream\n");
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }

  void write(const std::string& name, const std::string& text) {
    testsupport::writeFile(dir_ / name, text);
  }

  // A card configuration with the call log; cards is the [[card]] part.
  void cards(const std::string& cards, const std::string& faults = "") {
    write("card.toml", "log = \"calls.log\"\n" + cards + faults);
  }

  // simrun on m.toml (steps and model text given) with the card configuration.
  RunOutput run(const std::string& model, const std::string& args = "",
                const std::string& env = "") {
    write("m.toml", model);
    return testsupport::runIn(dir_, "VELKOR_SIM_CONFIG='" + (dir_ / "card.toml").string() + "' " +
                                        env + " '" SIMRUN "' -p '" BOARDLINK_DIR "' " + args +
                                        " m.toml");
  }

  std::vector<std::string> log() { return lines(readFile(dir_ / "calls.log")); }

  // CSV rows of t.csv after the header, each split at commas.
  std::vector<std::vector<std::string>> trace() { return testsupport::csvRows(dir_ / "t.csv"); }

  fs::path dir_;
};

// Log lines of a start-up that succeeds on card 0 (first open) with model 10
// at 100 MHz and SStep 1.
inline std::vector<std::string> startLog(const std::string& h,
                                         const std::string& bitstream = "b.bit") {
  return {"VELKOR2_OpenCardByIndex(0) -> 0 handle=" + h,
          "VELKOR2_GetCardInfo(" + h + ") -> 0 model=10",
          "VELKOR2_ConfigureFromFile(" + h + ", \"" + bitstream + "\") -> 0",
          "VELKOR2_SetClockRate(" + h + ", 0, 50000000, 0) -> 0",
          "VELKOR2_SetClockRate(" + h + ", 1, 100000000, 0) -> 0",
          "VELKOR2_Write(" + h + ", 2, 0, 0x40300, 0x2, 4) -> 0"};
}

inline std::string writeLine(const std::string& h, unsigned address, unsigned word) {
  return format("VELKOR2_Write(%s, 2, 0, %#x, %#x, 4) -> 0", h.c_str(), address, word);
}

inline std::string readLine(const std::string& h, unsigned address, unsigned word) {
  return format("VELKOR2_Read(%s, 2, 0, %#x, 4) -> 0 word=%#x", h.c_str(), address, word);
}

inline std::string closeLine(const std::string& h) {
  return "VELKOR2_CloseCard(" + h + ") -> 0";
}

inline std::string engineError(const char* callback, int step, const std::string& message,
                               const std::string& block = "card") {
  return format("simrun: error in block 'm/%s' (%s, step %d):\n", block.c_str(), callback, step) +
         message + "\n";
}

}  // namespace cosim

#endif
