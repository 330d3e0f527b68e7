// Test support: running busmodel models through simrun in a scratch folder,
// and through the engine's C++ API with the messages of every step.
#ifndef TESTS_BUSMODEL_BUS_SIM_H
#define TESTS_BUSMODEL_BUS_SIM_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine.h"
#include "mat_workspace.h"
#include "mexhost.h"
#include "scratch_run.h"

namespace bustest {

namespace fs = std::filesystem;

// Port numbers of one bus width.
struct Width {
  const char* sfunction;
  int bits;
  // outputs
  int writeData, address, byteEnables, writeStrobe, readStrobe, control, head, empty, full;
  // inputs
  int readData, ready, status, pop, push, pushData;
};

inline const Width kBus32{"busmodel32", 32, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3, 4, 5};
inline const Width kBus64{"busmodel64", 64, 0, 2, 3, 4, 5, 6, 8, 10, 11, 0, 2, 3, 5, 6, 7};

using testsupport::readFile;
using testsupport::RunOutput;

// A TOML basic string holding text exactly.
inline std::string tomlString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

// A [[block]] table of a bus block; period is TOML value text.
inline std::string busBlock(const std::string& name, const Width& w, const std::string& program,
                            const std::string& period = "1") {
  return "[[block]]\nname = \"" + name + "\"\nsfunction = \"" + w.sfunction + "\"\nparams = [" +
         tomlString(program) + ", " + period + "]\n";
}

inline std::string port(const std::string& block, int index) {
  return block + "." + std::to_string(index);
}

// A model of a bus block "bus" whose FIFOs are looped back by dmaloop "loop".
inline std::string loopModel(const Width& w, const std::string& program, long steps,
                             const std::string& head = "") {
  const bool wide = w.bits == 64;
  std::vector<std::string> wires = {
      port("bus", w.head) + " -> loop.0", port("bus", w.empty) + " -> loop.2",
      port("bus", w.full) + " -> loop.3", "loop.0 -> " + port("bus", w.pop),
      "loop.1 -> " + port("bus", w.push), "loop.2 -> " + port("bus", w.pushData)};
  if (wide) {
    wires.push_back(port("bus", w.head + 1) + " -> loop.1");
    wires.push_back("loop.3 -> " + port("bus", w.pushData + 1));
  }
  std::string text = head + "steps = " + std::to_string(steps) + "\nwires = [";
  for (std::size_t i = 0; i < wires.size(); ++i) text += (i ? ", \"" : "\"") + wires[i] + "\"";
  return text + "]\n" + busBlock("bus", w, program) +
         "[[block]]\nname = \"loop\"\nsfunction = \"dmaloop\"\nparams = []\n";
}

class BusSim : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::scratchFolder("busmodel"); }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& name, const std::string& text) {
    testsupport::writeFile(dir_ / name, text);
  }

  // Runs simrun in the scratch folder (blocks open program files there).
  RunOutput simrun(const std::string& args) {
    return testsupport::runIn(dir_,
                              "'" SIMRUN "' -p '" BUSMODEL_DIR "' -p '" DESIGNS_DIR "' " + args);
  }

  // Writes m.toml with a recorder of signals to t.csv and runs it.
  RunOutput run(const std::string& model, const std::vector<std::string>& signals = {},
                const std::string& args = "") {
    std::string text = model;
    if (!signals.empty()) {
      text += "[[record]]\ncsv = \"t.csv\"\nsignals = [";
      for (std::size_t i = 0; i < signals.size(); ++i)
        text += (i ? ", \"" : "\"") + signals[i] + "\"";
      text += "]\n";
    }
    write("m.toml", text);
    return simrun(args + (args.empty() ? "" : " ") + "m.toml");
  }

  // The recorded rows of t.csv, without the step column.
  std::vector<std::vector<double>> trace() {
    std::vector<std::vector<double>> rows;
    std::istringstream in(readFile(dir_ / "t.csv"));
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      std::vector<double> row;
      std::istringstream fields(line);
      std::string field;
      std::getline(fields, field, ',');  // step
      while (std::getline(fields, field, ',')) row.push_back(std::stod(field));
      rows.push_back(row);
    }
    return rows;
  }

  // One recorded column.
  std::vector<double> column(std::size_t index) {
    std::vector<double> values;
    for (const auto& row : trace()) values.push_back(row.at(index));
    return values;
  }

  fs::path dir_;
};

// What a run through the engine API showed: messages[0] is what the start
// printed, messages[k] what the update of step k (counted from 1) printed;
// outputs[k] the recorded ports at engine step k.
struct StepRun {
  simhost::RunResult result;
  std::vector<std::string> messages;
  std::vector<std::vector<double>> outputs;
};

inline StepRun runSteps(simhost::Engine& engine, long steps,
                        const std::vector<simhost::PortRef>& ports) {
  StepRun run;
  mexhost::takeOutput();
  run.result = engine.run(steps, [&](long) {
    run.messages.push_back(mexhost::takeOutput());
    std::vector<double> row;
    for (const auto& p : ports) row.push_back(engine.output(p));
    run.outputs.push_back(row);
  });
  run.messages.push_back(mexhost::takeOutput());
  return run;
}

// An engine with one bus block "bus" and, if rows are given, a table "in"
// wired to the listed bus inputs (column i drives input inputs[i]).
inline std::unique_ptr<simhost::Engine> busEngine(const Width& w, const std::string& program,
                                                  double period = 1,
                                                  const std::vector<int>& inputs = {},
                                                  const std::vector<double>& rowMajor = {}) {
  auto engine =
      std::make_unique<simhost::Engine>("m", std::vector<std::string>{BUSMODEL_DIR, DESIGNS_DIR});
  engine->addBlock("bus", w.sfunction,
                   {mexhost::createString(program), mexhost::createScalar(period)});
  if (!inputs.empty()) {
    engine->addTable("in", inputs.size(), rowMajor);
    for (std::size_t i = 0; i < inputs.size(); ++i)
      engine->connect({"in", static_cast<int>(i)}, {"bus", inputs[i]});
  }
  engine->compile();
  return engine;
}

// Loads a MAT file written by simrun and returns the variable (owned by the
// workspace until the next clear), or null.
inline const mxArray* savedVariable(const fs::path& file, const std::string& name) {
  mexhost::clearWorkspace();
  simhost::loadMatFile(file.string());
  return mexhost::getVariable(name);
}

inline std::vector<double> values(const mxArray* a) {
  const double* p = mxGetPr(a);
  return p ? std::vector<double>(p, p + mxGetNumberOfElements(a)) : std::vector<double>{};
}

inline std::string widthName(const ::testing::TestParamInfo<const Width*>& info) {
  return info.param->sfunction;
}

// Short stable names for tables of cases: the block and the case's place in
// the table.
template <class Case>
std::string widthAndIndex(const ::testing::TestParamInfo<std::tuple<const Width*, Case>>& info) {
  return std::string(std::get<0>(info.param)->sfunction) + "_" + std::to_string(info.index);
}

template <class Case>
std::string caseWidthAndIndex(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.width->sfunction) + "_" + std::to_string(info.index);
}

}  // namespace bustest

#endif
