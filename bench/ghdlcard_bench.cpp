// boardlink on a GHDL card: steps per second of the accumulator example with
// four 32-bit inputs and four outputs in single-step mode, run by the engine
// through the simulated driver and the plug-in's socket, against the same
// test bench and bus master fed by a VHDL loop making the same bus cycles (4
// reads, 4 writes and the two step-control writes per step) with no plug-in
// in between. Each measurement is a run of kSteps steps less a run of one,
// so that analysing and starting the simulation drop out.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bitstream_file.h"
#include "child_process.h"
#include "engine.h"
#include "mexhost.h"
#include "testbench_writer.h"
#include "wrapper_ports.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr long kSteps = 1500;
constexpr int kCallsPerStep = 10;

fs::path scratch(const std::string& name) {
  return fs::path("/tmp") / ("gcb" + std::to_string(getpid()) + name);
}

const char* const kPorts =
    "a,in,u,32,0;b,in,u,32,0;c,in,u,32,0;d,in,u,32,0;"
    "w,out,u,32,0;x,out,u,32,0;y,out,u,32,0;z,out,u,32,0;";

void writeBitstream() {
  const std::string ex = EXAMPLE_DIR;
  std::ofstream(scratch(".bit")) << "board = 2\nwrapper = \"" ACCUM_WRAPPER "\"\ndesign = \"" << ex
                                 << "/accum_cw.vhd\"\nsources = [\"" << ex << "/accum_pkg.vhd\", \""
                                 << ex << "/accum_regs.vhd\", \"" << ex << "/accum_core.vhd\"]\n";
}

// The bus master's requests from a VHDL loop: the start-up's write of 2 to
// the step control register, then per step the same bus cycles as boardlink's.
std::string stimulus(long steps) {
  return "  type stimulus_t is protected\n"
         "    impure function next_command return integer;\n"
         "    impure function arg (n : integer) return integer;\n"
         "  end protected stimulus_t;\n"
         "  type stimulus_t is protected body\n"
         "    variable calls : integer := 0;\n"
         "    variable a0, a1 : integer := 0;\n"
         "    impure function next_command return integer is\n"
         "      variable k : integer;\n"
         "    begin\n"
         "      calls := calls + 1;\n"
         "      if calls = 1 then a0 := 16#40300#; a1 := 2; return 1; end if;\n"
         "      if (calls - 2) / 10 >= " + std::to_string(steps) + " then return 4; end if;\n"
         "      k := (calls - 2) mod 10;\n"
         "      if k < 4 then a0 := 16#40400# + 4 * k; a1 := 0; return 2; end if;\n"
         "      if k < 8 then a0 := 16#40400# + 4 * (k - 4); a1 := k - 3; return 1; end if;\n"
         "      a0 := 16#40300#;\n"
         "      if k = 8 then a1 := 3; else a1 := 2; end if;\n"
         "      return 1;\n"
         "    end function;\n"
         "    impure function arg (n : integer) return integer is\n"
         "    begin\n"
         "      if n = 0 then return a0; end if;\n"
         "      return a1;\n"
         "    end function;\n"
         "  end protected body stimulus_t;\n"
         "  shared variable stimulus : stimulus_t;\n"
         "  impure function bridge_next return integer is\n"
         "  begin\n    return stimulus.next_command;\n  end function;\n"
         "  impure function bridge_arg (n : integer) return integer is\n"
         "  begin\n    return stimulus.arg(n);\n  end function;\n"
         "  impure function bridge_answer (result, word : integer) return integer is\n"
         "  begin\n    return result + word - result - word;\n  end function;\n";
}

// A work folder with everything analysed for the VHDL-only bench of steps steps.
bool prepareVhdlOnly(const fs::path& work, long steps, std::string* error) {
  using namespace velkorghdl;
  fs::create_directories(work);
  const Bitstream b = readBitstream(scratch(".bit"));
  const WrapperEntity w = readWrapperEntity(b.wrapper.path);
  std::ofstream(work / "tb.vhd") << writeTestbench(w, b.board, "", {}, stimulus(steps));
  std::vector<std::string> models;
  for (const auto& e : fs::directory_iterator(VELKORGHDL_PRIMITIVES))
    if (e.path().filename() != "vcomponents.vhd") models.push_back(e.path().string());
  const std::string wd = "--workdir=" + work.string();
  std::vector<std::vector<std::string>> commands = {
      {GHDL_EXECUTABLE, "-a", "--std=08", "--work=unisim", wd,
       std::string(VELKORGHDL_PRIMITIVES) + "/vcomponents.vhd"},
      {GHDL_EXECUTABLE, "-a", "--std=08", "--work=unisim", wd},
      {GHDL_EXECUTABLE, "-a", "--std=08", wd},
      {GHDL_EXECUTABLE, "-a", "--std=08", wd, "-P" + work.string()}};
  for (const std::string& m : models) {
    commands[1].push_back(m);
    commands[2].push_back(m);
  }
  for (const SourceFile& f : b.sources) commands[3].push_back(f.path.string());
  commands[3].push_back(b.wrapper.path.string());
  commands[3].push_back((work / "tb.vhd").string());
  for (const auto& c : commands)
    if (!runCommand(c, {}, work, work / "analyse.log", 60).ok()) {
      *error = "analysis failed, see " + (work / "analyse.log").string();
      return false;
    }
  return true;
}

double runVhdlOnly(const fs::path& work, std::string* error) {
  const auto t0 = Clock::now();
  const auto r = velkorghdl::runCommand(
      {GHDL_EXECUTABLE, "--elab-run", "--std=08", "--workdir=" + work.string(),
       "-P" + work.string(), velkorghdl::kTestbenchEntity, "--ieee-asserts=disable-at-0"},
      {}, work, work / "run.log", 600);
  if (!r.ok()) *error = "simulation failed, see " + (work / "run.log").string();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double vhdlStepSeconds = 0.0;

void BM_VhdlOnlyBusCycles(benchmark::State& state) {
  std::string error;
  static const bool ready = prepareVhdlOnly(scratch("_n"), kSteps, &error) &&
                            prepareVhdlOnly(scratch("_1"), 1, &error);
  if (!ready) {
    state.SkipWithError(error.empty() ? "analysis failed" : error.c_str());
    return;
  }
  double total = 0.0;
  for (auto _ : state) {
    const double t = runVhdlOnly(scratch("_n"), &error) - runVhdlOnly(scratch("_1"), &error);
    if (!error.empty()) state.SkipWithError(error.c_str());
    state.SetIterationTime(t);
    total += t;
  }
  vhdlStepSeconds = total / static_cast<double>(state.iterations() * (kSteps - 1));
  state.counters["steps_per_s"] = 1.0 / vhdlStepSeconds;
}
BENCHMARK(BM_VhdlOnlyBusCycles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BoardlinkOnGhdlCard(benchmark::State& state) {
  static simhost::Engine* engine = [] {
    auto* e = new simhost::Engine("bench", {BOARDLINK_DIR});
    e->addBlock("card", "boardlink",
                {mexhost::createString(kPorts), mexhost::createScalar(0),
                 mexhost::createString(scratch(".bit").string()), mexhost::createScalar(100.0),
                 mexhost::createScalar(1), mexhost::createScalar(1)});
    e->addConstant("c", {1.0, 2.0, 3.0, 4.0});
    for (int i = 0; i < 4; ++i) e->connect({"c", i}, {"card", i});
    e->compile();
    return e;
  }();
  double total = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const simhost::RunResult many = engine->run(kSteps);
    const auto t1 = Clock::now();
    const simhost::RunResult one = engine->run(1);
    const auto t2 = Clock::now();
    if (!many.ok || !one.ok) state.SkipWithError((many.message + one.message).c_str());
    const double t = std::chrono::duration<double>((t1 - t0) - (t2 - t1)).count();
    state.SetIterationTime(t);
    total += t;
  }
  const double step = total / static_cast<double>(state.iterations() * (kSteps - 1));
  state.counters["steps_per_s"] = 1.0 / step;
  state.counters["driver_call_us"] = step / kCallsPerStep * 1e6;
  if (vhdlStepSeconds > 0.0) {
    state.counters["x_vhdl_only"] = step / vhdlStepSeconds;
    state.counters["bridge_us_per_call"] = (step - vhdlStepSeconds) / kCallsPerStep * 1e6;
  }
}
BENCHMARK(BM_BoardlinkOnGhdlCard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  writeBitstream();
  std::ofstream(scratch(".toml")) << "[[card]]\nmodel = 11\ndesign = \"" GHDLCARD_PLUGIN "\"\n";
  setenv("VELKOR_SIM_CONFIG", scratch(".toml").c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const char* s : {".bit", ".toml", "_n", "_1"}) fs::remove_all(scratch(s));
  return 0;
}
