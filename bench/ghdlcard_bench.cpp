// boardlink on a GHDL card: the accumulator example with four 32-bit inputs
// and four outputs in single-step mode, run by the engine through the
// simulated driver and the plug-in's socket, with the card's settings of
// today (no settings: the program's own backend, the scheduler's CPUs) and
// with each other backend and CPU setting, against the same test bench and
// bus master fed by a VHDL loop making the same bus cycles (4 reads, 4
// writes and the two step-control writes per step) with no plug-in in
// between, on the same backend. Each measurement is a run of kSteps steps
// less a run of one, so that analysing and starting drop out; the sides
// take turns over kRepetitions repetitions, and the figures are medians of
// the per-repetition ratios.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bitstream_file.h"
#include "child_process.h"
#include "engine.h"
#include "ghdl_card.h"
#include "goal_report.h"
#include "mexhost.h"
#include "testbench_writer.h"
#include "wrapper_ports.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr long kSteps = 600;
constexpr int kCallsPerStep = 10;
constexpr int kRepetitions = 5;
// Goals: a driver call at most half of today's; boardlink at most 1.5 times
// the VHDL loop on the same backend.
constexpr double kTodayGoal = 0.5;
constexpr double kVhdlGoal = 1.5;

fs::path scratch(const std::string& name) {
  return fs::path("/tmp") / ("gcb" + std::to_string(getpid()) + name);
}

const char* const kPorts =
    "a,in,u,32,0;b,in,u,32,0;c,in,u,32,0;d,in,u,32,0;"
    "w,out,u,32,0;x,out,u,32,0;y,out,u,32,0;z,out,u,32,0;";

std::string program(const std::string& backend) {
  return (fs::path(GHDL_EXECUTABLE).parent_path() / ("ghdl-" + backend)).string();
}

bool installed(const std::string& backend) {
  return access(program(backend).c_str(), X_OK) == 0;
}

// A card: its [card.settings] lines, and a name for the report.
struct Variant {
  std::string name;
  std::string backend;  // "" today's: no settings at all
  std::string cpu;
};

std::vector<Variant> variants() {
  std::vector<Variant> v = {{"today", "", ""}};
  for (const char* backend : {"mcode", "llvm", "gcc"}) {
    if (!installed(backend)) continue;
    for (const char* cpu : {"any", "same", "spin"})
      v.push_back({std::string(backend) + "_" + cpu, backend, cpu});
  }
  return v;
}

// The bitstream file; today's card takes the models as they were, every
// clock of the DCM driven (under a name the card does not tailor).
void writeFiles(const std::vector<Variant>& cards) {
  const std::string ex = EXAMPLE_DIR;
  const std::string bitstream = "board = 2\nwrapper = \"" ACCUM_WRAPPER "\"\ndesign = \"" + ex +
                                "/accum_cw.vhd\"\nsources = [\"" + ex + "/accum_pkg.vhd\", \"" +
                                ex + "/accum_regs.vhd\", \"" + ex + "/accum_core.vhd\"]\n";
  std::ofstream(scratch(".bit")) << bitstream;
  const fs::path models = scratch("_models");
  fs::create_directories(models);
  for (const auto& e : fs::directory_iterator(VELKORGHDL_PRIMITIVES)) {
    const std::string name =
        e.path().filename() == "dcm.vhd" ? "dcm_all_clocks.vhd" : e.path().filename().string();
    fs::copy_file(e.path(), models / name, fs::copy_options::overwrite_existing);
  }
  std::ofstream(scratch("_today.bit"))
      << bitstream << "primitives = \"" << models.string() << "\"\n";
  std::ofstream config(scratch(".toml"));
  for (const Variant& c : cards) {
    config << "[[card]]\nmodel = 11\ndesign = \"" GHDLCARD_PLUGIN "\"\n";
    if (!c.backend.empty())
      config << "[card.settings]\nbackend = \"" << c.backend << "\"\ncpu = \"" << c.cpu << "\"\n";
  }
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
         "      if (calls - 2) / 10 >= " +
         std::to_string(steps) +
         " then return 4; end if;\n"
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

// The VHDL-only test bench of a number of steps, analysed (and on a native
// backend elaborated) in its own folder.
class VhdlOnly {
 public:
  VhdlOnly(std::string backend, long steps)
      : backend_(std::move(backend)), work_(scratch("_" + backend_ + std::to_string(steps))) {
    using namespace velkorghdl;
    fs::create_directories(work_);
    const Bitstream b = readBitstream(scratch(".bit"));
    const WrapperEntity w = readWrapperEntity(b.wrapper.path);
    std::ofstream(work_ / "tb.vhd") << writeTestbench(w, b.board, "", {}, stimulus(steps));
    std::vector<std::string> models;
    for (const auto& e : fs::directory_iterator(VELKORGHDL_PRIMITIVES))
      if (e.path().filename() != "vcomponents.vhd") models.push_back(e.path().string());
    std::sort(models.begin(), models.end());
    // The DCM model as the card tailors it to the wrapper.
    for (std::string& m : models)
      if (fs::path(m).filename() == "dcm.vhd") {
        std::ifstream model(m), wrapper(b.wrapper.path);
        std::stringstream modelText, wrapperText;
        modelText << model.rdbuf();
        wrapperText << wrapper.rdbuf();
        m = (work_ / "dcm.vhd").string();
        std::ofstream(m) << tailorDcmModel(modelText.str(), wrapperText.str());
      }
    const std::string ghdl = program(backend_);
    const std::string wd = "--workdir=" + work_.string();
    std::vector<std::vector<std::string>> commands = {
        {ghdl, "-a", "--std=08", "--work=unisim", wd,
         std::string(VELKORGHDL_PRIMITIVES) + "/vcomponents.vhd"},
        {ghdl, "-a", "--std=08", "--work=unisim", wd},
        {ghdl, "-a", "--std=08", wd},
        {ghdl, "-a", "--std=08", wd, "-P" + work_.string()}};
    for (const std::string& m : models) {
      commands[1].push_back(m);
      commands[2].push_back(m);
    }
    for (const SourceFile& f : b.sources) commands[3].push_back(f.path.string());
    commands[3].push_back(b.wrapper.path.string());
    commands[3].push_back((work_ / "tb.vhd").string());
    if (backend_ != "mcode")
      commands.push_back({ghdl, "-e", "--std=08", wd, "-P" + work_.string(), "-o",
                          (work_ / "tb").string(), kTestbenchEntity});
    for (const auto& c : commands)
      if (!runCommand(c, {}, work_, work_ / "analyse.log", 120).ok()) {
        error_ = "analysis failed, see " + (work_ / "analyse.log").string();
        return;
      }
  }
  ~VhdlOnly() { fs::remove_all(work_); }

  const std::string& error() const { return error_; }

  double run() {
    std::vector<std::string> argv;
    if (backend_ == "mcode")
      argv = {program(backend_),
              "--elab-run",
              "--std=08",
              "--workdir=" + work_.string(),
              "-P" + work_.string(),
              velkorghdl::kTestbenchEntity};
    else
      argv = {(work_ / "tb").string()};
    argv.push_back("--ieee-asserts=disable-at-0");
    const auto t0 = Clock::now();
    const auto r = velkorghdl::runCommand(argv, {}, work_, work_ / "run.log", 600);
    if (!r.ok()) error_ = "simulation failed, see " + (work_ / "run.log").string();
    return std::chrono::duration<double>(Clock::now() - t0).count();
  }

 private:
  std::string backend_;
  fs::path work_;
  std::string error_;
};

// Runs each task on a thread of its own, one task at a time: cpu = "same"
// keeps the configuring thread on one CPU, which must not reach the other
// variants (nor the GHDL processes they start, which inherit it).
class Worker {
 public:
  Worker() : thread_([this] { loop(); }) {}
  ~Worker() {
    call([this] { done_ = true; });
    thread_.join();
  }
  void call(std::function<void()> f) {
    std::unique_lock<std::mutex> lock(mutex_);
    task_ = std::move(f);
    changed_.notify_all();
    changed_.wait(lock, [&] { return !task_; });
  }

 private:
  void loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_) {
      changed_.wait(lock, [&] { return static_cast<bool>(task_); });
      task_();
      task_ = nullptr;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> task_;
  bool done_ = false;
  std::thread thread_;
};

simhost::Engine* cardEngine(int index) {
  auto* e = new simhost::Engine("bench", {BOARDLINK_DIR});
  const fs::path bitstream = scratch(index == 0 ? "_today.bit" : ".bit");
  e->addBlock("card", "boardlink",
              {mexhost::createString(kPorts), mexhost::createScalar(index),
               mexhost::createString(bitstream.string()), mexhost::createScalar(100.0),
               mexhost::createScalar(1), mexhost::createScalar(1)});
  e->addConstant("c", {1.0, 2.0, 3.0, 4.0});
  for (int i = 0; i < 4; ++i) e->connect({"c", i}, {"card", i});
  e->compile();
  return e;
}

// Seconds per step of a run of kSteps less a run of one.
double cardStep(simhost::Engine& e, std::string* error) {
  const auto t0 = Clock::now();
  const simhost::RunResult many = e.run(kSteps);
  const auto t1 = Clock::now();
  const simhost::RunResult one = e.run(1);
  const auto t2 = Clock::now();
  if (!many.ok || !one.ok) *error = many.message + one.message;
  return std::chrono::duration<double>((t1 - t0) - (t2 - t1)).count() / (kSteps - 1);
}

struct Figures {
  std::string error;
  double vhdlStepUs = 0;                              // mcode
  std::map<std::string, double> callUs;               // per variant, median
  std::map<std::string, std::vector<double>> xToday;  // per-repetition ratios
  std::map<std::string, std::vector<double>> xVhdl;
  std::map<std::string, double> spread;  // (max - min) / median of the call time
};

// Set once measure() has run.
const Figures* measured = nullptr;

const Figures& measure() {
  static const Figures figures = [] {
    Figures f;
    const std::vector<Variant> cards = variants();
    writeFiles(cards);
    setenv("VELKOR_SIM_CONFIG", scratch(".toml").c_str(), 1);
    std::map<std::string, std::pair<std::unique_ptr<VhdlOnly>, std::unique_ptr<VhdlOnly>>> loops;
    for (const char* backend : {"mcode", "llvm", "gcc"}) {
      if (!installed(backend)) continue;
      auto& l = loops[backend];
      l.first = std::make_unique<VhdlOnly>(backend, kSteps);
      l.second = std::make_unique<VhdlOnly>(backend, 1);
      if (!l.first->error().empty() || !l.second->error().empty()) {
        f.error = l.first->error() + l.second->error();
        return f;
      }
    }
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<simhost::Engine*> engines(cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
      workers.push_back(std::make_unique<Worker>());
      workers[i]->call([&, i] { engines[i] = cardEngine(static_cast<int>(i)); });
    }
    std::map<std::string, std::vector<double>> calls;
    std::map<std::string, std::vector<double>> loopStep;
    for (int rep = 0; rep < kRepetitions; ++rep) {
      std::map<std::string, double> loop;
      for (auto& [backend, l] : loops) {
        loop[backend] = (l.first->run() - l.second->run()) / (kSteps - 1);
        loopStep[backend].push_back(loop[backend]);
      }
      double todayStep = 0;
      for (std::size_t i = 0; i < cards.size(); ++i) {
        double step = 0;
        workers[i]->call([&] { step = cardStep(*engines[i], &f.error); });
        if (!f.error.empty()) return f;
        if (i == 0) todayStep = step;
        const std::string& name = cards[i].name;
        calls[name].push_back(step / kCallsPerStep * 1e6);
        f.xToday[name].push_back(step / todayStep);
        const std::string backend = cards[i].backend.empty() ? "mcode" : cards[i].backend;
        f.xVhdl[name].push_back(step / loop[backend]);
      }
    }
    f.vhdlStepUs = benchgoal::median(loopStep["mcode"]) * 1e6;
    for (const auto& [name, v] : calls) {
      f.callUs[name] = benchgoal::median(v);
      f.spread[name] =
          (*std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end())) /
          f.callUs[name];
    }
    for (std::size_t i = 0; i < cards.size(); ++i) workers[i]->call([&] { delete engines[i]; });
    return f;
  }();
  measured = &figures;
  return figures;
}

void BM_VhdlOnlyBusCycles(benchmark::State& state) {
  const Figures& f = measure();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  for (auto _ : state) state.SetIterationTime(f.vhdlStepUs * 1e-6);
  state.counters["steps_per_s"] = 1e6 / f.vhdlStepUs;
}
BENCHMARK(BM_VhdlOnlyBusCycles)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1);

// One line per card variant: its driver call time, and its ratios against
// today's card and the VHDL loop, each flagged when it misses its goal.
void BM_BoardlinkOnGhdlCard(benchmark::State& state, const std::string& name) {
  const Figures& f = measure();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  for (auto _ : state) state.SetIterationTime(f.callUs.at(name) * kCallsPerStep * 1e-6);
  state.counters["driver_call_us"] = f.callUs.at(name);
  state.counters["spread"] = f.spread.at(name);
  const double xToday = benchgoal::median(f.xToday.at(name));
  const double xVhdl = benchgoal::median(f.xVhdl.at(name));
  state.counters["x_today"] = xToday;
  state.counters["x_vhdl_only"] = xVhdl;
  std::string label;
  if (name != "today" && xToday > kTodayGoal) label += "MISS x_today > 0.5 ";
  if (xVhdl > kVhdlGoal) label += "MISS x_vhdl_only > 1.5";
  state.SetLabel(label.empty() ? "goals met" : label);
}

// The goals again after the table, one line each, as the other benchmarks
// print them; only when the measurement ran.
void printGoals() {
  if (measured == nullptr || !measured->error.empty()) return;
  const Figures& f = *measured;
  std::printf("\nMedians of per-repetition ratios (time per step, same run):\n");
  for (const auto& [name, each] : f.xToday) {
    if (name == "today") continue;
    benchgoal::printGoal((name + " / today").c_str(), each, kTodayGoal);
  }
  for (const auto& [name, each] : f.xVhdl)
    benchgoal::printGoal((name + " / VHDL loop").c_str(), each, kVhdlGoal);
}

}  // namespace

int main(int argc, char** argv) {
  for (const Variant& v : variants())
    benchmark::RegisterBenchmark(("BM_BoardlinkOnGhdlCard/" + v.name).c_str(),
                                 BM_BoardlinkOnGhdlCard, v.name)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  printGoals();
  benchmark::Shutdown();
  for (const char* s : {".bit", "_today.bit", "_models", ".toml"}) fs::remove_all(scratch(s));
  return 0;
}
