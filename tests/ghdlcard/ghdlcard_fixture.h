// Runs boardlink models with simrun against a GHDL card holding the
// accumulator example (output word k = the sum of input word k over the
// clock-enable cycles so far). Each test has a scratch folder with the model,
// the card configuration and the bitstream file, and its own short
// temporary folder (TMPDIR) that must be empty again after the run.
#ifndef VELKOR_TESTS_GHDLCARD_GHDLCARD_FIXTURE_H
#define VELKOR_TESTS_GHDLCARD_GHDLCARD_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_run.h"

namespace ghdlcard {

namespace fs = std::filesystem;

using testsupport::format;
using testsupport::lines;
using testsupport::readFile;
using testsupport::RunOutput;

// The boardlink block of a model.
struct Block {
  std::string ports;
  std::string bitstream = "accum.bit";
  std::string mhz = "100.0";
  int sstep = 1;
  int shared = 1;
};

inline std::string startLine(const Block& b, const char* mhz = "100.000000") {
  return format("Card Index 0 , Bitstream %s, Clock Frequency %s,SStep %d,Shared %d\n",
                b.bitstream.c_str(), mhz, b.sstep, b.shared - 1);
}

// A model of steps steps: constant inputs wired to the card in order, the
// card's outputs 0..outputs-1 recorded in t.csv.
inline std::string model(int steps, const Block& b, const std::vector<std::string>& inputs,
                         int outputs) {
  std::string m = "name = \"m\"\nsteps = " + std::to_string(steps) + "\n";
  std::string wires, values, signals;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    wires += (i ? ", " : "") + format("\"c.%zu -> card.%zu\"", i, i);
    values += (i ? ", " : "") + inputs[i];
  }
  for (int i = 0; i < outputs; ++i) signals += (i ? ", " : "") + format("\"card.%d\"", i);
  m += "wires = [" + wires + "]\n";
  if (!inputs.empty()) m += "[[source]]\nname = \"c\"\nconstant = [" + values + "]\n";
  m += "[[block]]\nname = \"card\"\nsfunction = \"boardlink\"\nparams = [\"" + b.ports +
       "\", 0, \"" + b.bitstream + "\", " + b.mhz + ", " + std::to_string(b.sstep) + ", " +
       std::to_string(b.shared) + "]\n";
  if (outputs) m += "[[record]]\ncsv = \"t.csv\"\nsignals = [" + signals + "]\n";
  return m;
}

inline std::string engineError(const char* callback, int step, const std::string& message) {
  return format("simrun: error in block 'm/card' (%s, step %d):\n", callback, step) + message +
         "\n";
}

class GhdlCard : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::scratchFolder("ghdlcard");
    // Short, so that the card's work folder goes here.
    char tmp[] = "/tmp/gcXXXXXX";
    ASSERT_NE(mkdtemp(tmp), nullptr);
    tmp_ = tmp;
    bitstream("accum.bit");
    cards("[[card]]\nmodel = 11\n");
  }
  void TearDown() override {
    fs::remove_all(tmp_);
    if (!HasFailure()) fs::remove_all(dir_);
  }

  void write(const std::string& name, const std::string& text) {
    testsupport::writeFile(dir_ / name, text);
  }

  // The example's bitstream file; extraSources come after the example's
  // datapath, extraKeys are further lines.
  void bitstream(const std::string& name, const std::string& extraSources = "",
                 const std::string& extraKeys = "",
                 const std::string& board = "board = 2\nwrapper = \"" ACCUM_WRAPPER "\"\n") {
    const std::string ex = EXAMPLE_DIR;
    write(name, board + "design = \"" + ex + "/accum_cw.vhd\"\nsources = [\"" + ex +
                    "/accum_pkg.vhd\", \"" + ex + "/accum_regs.vhd\", \"" + ex +
                    "/accum_core.vhd\"" + extraSources + "]\n" + extraKeys);
  }

  // The card configuration with the call log; each [[card]] gets the GHDL
  // design unless it names its own.
  void cards(const std::string& cardTables) {
    std::string text = "log = \"calls.log\"\n";
    std::istringstream in(cardTables);
    for (std::string line; std::getline(in, line);) {
      text += line + "\n";
      if (line == "[[card]]") text += "design = \"" GHDLCARD_PLUGIN "\"\n";
    }
    write("card.toml", text);
  }

  // simrun on m.toml (written from modelText), to be run in the scratch folder.
  std::string invocation(const std::string& modelText) {
    write("m.toml", modelText);
    return "TMPDIR='" + tmp_.string() + "' VELKOR_SIM_CONFIG='" + (dir_ / "card.toml").string() +
           "' '" SIMRUN "' -p '" BOARDLINK_DIR "' m.toml";
  }

  std::string command(const std::string& modelText) {
    return "cd '" + dir_.string() + "' && " + invocation(modelText);
  }

  RunOutput run(const std::string& modelText) {
    return testsupport::runIn(dir_, invocation(modelText));
  }

  std::vector<std::string> log() { return lines(readFile(dir_ / "calls.log")); }

  // CSV rows of t.csv after the header, each split at commas.
  std::vector<std::vector<std::string>> trace() { return testsupport::csvRows(dir_ / "t.csv"); }

  // What the card left behind: files in the temporary folder, and processes
  // still running whose command line names it.
  std::vector<std::string> leftovers() {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(tmp_, ec)) found.push_back(e.path().string());
    for (const auto& p : fs::directory_iterator("/proc", ec)) {
      const std::string cmdline = readFile(p.path() / "cmdline");
      if (cmdline.find(tmp_.string()) != std::string::npos)
        found.push_back("process " + p.path().filename().string());
    }
    return found;
  }

  fs::path dir_;
  fs::path tmp_;
};

}  // namespace ghdlcard

#endif
