#include "ghdl_card.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "testbench_writer.h"

namespace velkorghdl {
namespace {

namespace fs = std::filesystem;

// Clock periods the test bench takes, in ps.
constexpr std::int64_t kMinPeriodPs = 2;
constexpr std::int64_t kMaxPeriodPs = 100000000;
constexpr double kGraceSeconds = 5.0;
constexpr const char* kBridgeLibraryName = "libvelkorghdl_vhpi.so";
constexpr const char* kBridgeLink = "b.so";
constexpr std::size_t kMaxForeignPath = 32;
// How long each side of the bridge polls before it blocks, with cpu = "spin".
constexpr int kSpinMicroseconds = 200;
constexpr const char* kSpinVariable = "VELKORGHDL_SPIN_US";
constexpr const char* kKeepVariable = "VELKORGHDL_KEEP";
constexpr const char* kBackendVariable = "GHDL_BACKEND";

struct BackendName {
  Backend backend;
  const char* name;     // as the setting and Debian's GHDL_BACKEND spell it
  const char* version;  // what `ghdl --version` says of it
};

const BackendName kBackends[] = {
    {Backend::Mcode, "mcode", "mcode code generator"},
    {Backend::Llvm, "llvm", "llvm code generator"},
    {Backend::Gcc, "gcc", "GCC back-end code generator"},
};

const char* nameOf(Backend b) {
  for (const BackendName& n : kBackends)
    if (n.backend == b) return n.name;
  return "unknown";
}

bool native(Backend b) {
  return b == Backend::Llvm || b == Backend::Gcc;
}

std::string hex(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%#x", v);
  return b;
}

std::string seconds(double s) {
  char b[32];
  std::snprintf(b, sizeof b, "%g s", s);
  return b;
}

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

bool mentionsAny(const std::string& line, const std::vector<SourceFile>& files) {
  for (const SourceFile& f : files)
    if (line.find(f.path.string()) != std::string::npos) return true;
  return false;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// How well a log line tells what went wrong: 3 an error or failure at a
// FILE:LINE (every backend starts its messages with one), 2 another message
// at a FILE:LINE, 1 an error or failure line, 0 anything else. A native
// backend's closing "compilation error" line and the design's own notes and
// warnings tell nothing.
int rank(const std::string& line, const std::vector<SourceFile>& files) {
  if (endsWith(line, ": compilation error")) return 0;
  for (const char* quiet :
       {"(report note)", "(report warning)", "(assertion note)", "(assertion warning)"})
    if (line.find(quiet) != std::string::npos) return 0;
  const bool failing =
      line.find("error") != std::string::npos || line.find("failure") != std::string::npos;
  if (mentionsAny(line, files)) return failing ? 3 : 2;
  return failing ? 1 : 0;
}

// GHDL's message in a log: its most telling line (the first of the best
// rank, else the first line), with the paths written as the bitstream names
// them.
std::string firstError(const std::string& log, const std::vector<SourceFile>& files) {
  std::istringstream in(log);
  std::string first, best, line;
  int bestRank = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (first.empty()) first = line;
    const int r = rank(line, files);
    if (r > bestRank) {
      best = line;
      bestRank = r;
    }
  }
  std::string message = best.empty() ? first : best;
  for (const SourceFile& f : files) replaceAll(message, f.path.string(), f.name);
  return message.empty() ? "no message" : message;
}

// The bitstream name of the first file the message mentions, else "".
std::string fileNamed(const std::string& message, const std::vector<SourceFile>& files) {
  std::size_t best = std::string::npos;
  std::string name;
  for (const SourceFile& f : files) {
    const std::size_t at = message.find(f.name);
    if (at < best) {
      best = at;
      name = f.name;
    }
  }
  return name;
}

// Writes text to path, every write and the close checked; false with
// errno's reason in *error.
bool writeFile(const fs::path& path, const std::string& text, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = std::strerror(errno);
    return false;
  }
  errno = 0;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
  int reason = ok ? 0 : (errno ? errno : EIO);
  errno = 0;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    reason = errno ? errno : EIO;
  }
  if (!ok) *error = std::strerror(reason);
  return ok;
}

fs::path ownFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) && info.dli_fname)
    return fs::absolute(info.dli_fname).parent_path();
  return fs::current_path();
}

// The DCM's optional outputs, as its model and the wrappers name them.
const char* const kDcmOutputs[] = {"CLK90",    "CLK180", "CLK270", "CLK2X",
                                   "CLK2X180", "CLKDV",  "CLKFX",  "CLKFX180"};

}  // namespace

std::string tailorDcmModel(const std::string& model, const std::string& wrapper) {
  std::string text = model;
  for (const char* name : kDcmOutputs) {
    const std::regex connected(std::string("\\b") + name + "\\s*=>", std::regex::icase);
    if (std::regex_search(wrapper, connected)) continue;
    const std::regex on(std::string("(constant DRIVE_") + name + " +: boolean := )true;");
    text = std::regex_replace(text, on, "$1false;");
  }
  return text;
}

bool readSettings(const char* const* pairs, CardSettings* settings, std::string* error) {
  for (const char* const* p = pairs; p && p[0] && p[1]; p += 2) {
    const std::string name = p[0], value = p[1];
    if (name == "backend") {
      settings->backend = Backend::Unknown;
      for (const BackendName& n : kBackends)
        if (value == n.name) settings->backend = n.backend;
      if (settings->backend == Backend::Unknown) {
        *error = "GHDL card setting backend = \"" + value + "\": mcode, llvm or gcc";
        return false;
      }
    } else if (name == "cpu") {
      if (value == "any") {
        settings->cpu = CpuPolicy::Any;
      } else if (value == "same") {
        settings->cpu = CpuPolicy::Same;
      } else if (value == "spin") {
        settings->cpu = CpuPolicy::Spin;
      } else {
        *error = "GHDL card setting cpu = \"" + value + "\": any, same or spin";
        return false;
      }
    } else {
      *error = "unknown GHDL card setting '" + name + "' (backend, cpu)";
      return false;
    }
  }
  return true;
}

// Installed, the models sit in unisim/ beside the plug-in; in the build tree
// they are the kit's hdl/unisim.
fs::path GhdlCard::defaultPrimitives() {
  const fs::path beside = ownFolder() / "unisim";
  std::error_code error;
#ifdef VELKORGHDL_PRIMITIVES
  if (!fs::is_directory(beside, error)) return VELKORGHDL_PRIMITIVES;
#endif
  return beside;
}

fs::path GhdlCard::bridgeLibrary() {
  return ownFolder() / kBridgeLibraryName;
}

GhdlCard::GhdlCard(CardSettings settings, std::uint32_t idleCycles)
    : settings_(std::move(settings)), idleCycles_(idleCycles) {}

template <class F>
int GhdlCard::atEdge(F&& f) {
  try {
    f();
  } catch (const Failure& e) {
    text_ = e.text;
    return e.result;
  }
  return VELKORSIM_BUS_OK;
}

void GhdlCard::noDesign(std::string text) {
  throw Failure{VELKORSIM_BUS_NO_DESIGN, std::move(text)};
}

void GhdlCard::lose(const std::string& text) {
  lost_ = text;
  sim_.stop(0.0);  // nothing to wait for: stopped at once
  shutdown();
  throw Failure{VELKORSIM_BUS_LOST, lost_};
}

std::string GhdlCard::runMessage() const {
  const std::string log = readText(work_ / "ghdl.log");
  return log.empty() ? "" : firstError(log, files_);
}

void GhdlCard::shutdown() {
  sim_.stop(kGraceSeconds);
  releaseCpu();
  if (work_.empty()) return;
  // VELKORGHDL_KEEP=1 keeps the work folder for a look at what GHDL saw.
  const char* keep = std::getenv(kKeepVariable);
  if (keep && *keep == '1') {
    std::fprintf(stderr, "velkorghdl: kept the card's work folder %s\n", work_.c_str());
  } else {
    std::error_code ec;
    fs::remove_all(work_, ec);
  }
  work_.clear();
}

// The configuring thread and the simulation share one CPU: a round trip
// then costs a context switch rather than a wake-up on another CPU. Pinning
// the simulation alone does not do it: the caller is still woken elsewhere.
void GhdlCard::keepCpu() {
  if (settings_.cpu != CpuPolicy::Same || cpuKept_) return;
  const int cpu = sched_getcpu();
  if (cpu < 0 || sched_getaffinity(0, sizeof callerCpus_, &callerCpus_) != 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  cpuKept_ = sched_setaffinity(0, sizeof one, &one) == 0;
}

void GhdlCard::releaseCpu() {
  if (!cpuKept_) return;
  sched_setaffinity(0, sizeof callerCpus_, &callerCpus_);
  cpuKept_ = false;
}

WrapperEntity GhdlCard::readWrapper() const {
  try {
    return readWrapperEntity(bitstream_.wrapper.path);
  } catch (const WrapperError& e) {
    noDesign(bitstream_.wrapper.name + ": " + e.what());
  }
}

// GHDL 2.0 (mcode) fails analysing a foreign library path of more than 32
// characters: the test bench names a link to the bridge library in the work
// folder, which is made in /tmp when the temporary folder's path is too long
// for that.
void GhdlCard::makeWorkFolder() {
  fs::path base = fs::temp_directory_path();
  if ((base / "vg-XXXXXX" / kBridgeLink).string().size() > kMaxForeignPath) base = "/tmp";
  std::string pattern = (base / "vg-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    noDesign("cannot make a work folder in " + base.string() + ": " + std::strerror(errno));
  work_ = pattern;
  std::error_code linkError;
  fs::create_symlink(bridgeLibrary(), work_ / kBridgeLink, linkError);
  if (linkError)
    noDesign("cannot link the bridge library into " + work_.string() + ": " + linkError.message());
}

// The program for the backend asked for: ghdl-<backend> beside the ghdl
// program (Debian's layout), else the program with GHDL_BACKEND set (Debian's
// switch); either way its `--version` must name that backend.
void GhdlCard::chooseProgram() {
  if (!program_.empty()) return;
  std::string program = settings_.ghdl;
  std::vector<std::string> env;
  if (settings_.backend != Backend::Unknown) {
    const fs::path beside =
        fs::path(settings_.ghdl).parent_path() / (std::string("ghdl-") + nameOf(settings_.backend));
    if (access(beside.c_str(), X_OK) == 0)
      program = beside.string();
    else
      env.push_back(std::string(kBackendVariable) + "=" + nameOf(settings_.backend));
  }
  const fs::path log = work_ / "version.log";
  const CommandResult r =
      runCommand({program, "--version"}, env, work_, log, bitstream_.timeoutSeconds);
  const std::string version = readText(log);
  if (!r.ok() && version.empty()) noDesign("cannot run GHDL (" + program + ")");
  Backend found = Backend::Unknown;
  for (const BackendName& n : kBackends)
    if (version.find(n.version) != std::string::npos) found = n.backend;
  if (found == Backend::Unknown)
    noDesign("cannot tell which backend " + program + " runs: " + firstError(version, {}));
  if (settings_.backend != Backend::Unknown && found != settings_.backend)
    noDesign("GHDL card setting backend = \"" + std::string(nameOf(settings_.backend)) +
             "\": " + program + " runs the " + nameOf(found) + " backend");
  program_ = program;
  programEnv_ = env;
  backend_ = found;
}

SourceFile GhdlCard::writeBench(const WrapperEntity& wrapper) const {
  std::string bench;
  try {
    bench = writeTestbench(wrapper, bitstream_.board, (work_ / kBridgeLink).string(),
                           {periodPs_[0], periodPs_[1], idleCycles_});
  } catch (const WrapperError& e) {
    noDesign(bitstream_.wrapper.name + ": " + e.what());
  }
  const SourceFile tb{work_ / "velkorghdl_tb.vhd", "the card's test bench"};
  std::string error;
  if (!writeFile(tb.path, bench, &error))
    noDesign("cannot write " + tb.path.string() + ": " + error);
  return tb;
}

// The primitive models: vcomponents first, then the entities in name order.
std::vector<SourceFile> GhdlCard::findModels() const {
  const fs::path folder =
      bitstream_.primitives.empty() ? defaultPrimitives() : bitstream_.primitives;
  std::error_code ec;
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".vhd") found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  std::vector<SourceFile> models;
  for (const fs::path& p : found) {
    const SourceFile f{p, "primitive model " + p.filename().string()};
    if (p.filename() == "vcomponents.vhd")
      models.insert(models.begin(), f);
    else
      models.push_back(f);
  }
  if (models.empty()) noDesign("no primitive models (*.vhd) in " + folder.string());
  return models;
}

// vcomponents and the models into unisim, the models also into work so that
// the wrapper's components bind to them by default; then the libraries, the
// design, the wrapper and the test bench.
// The DCM model in the work folder, driving only the outputs the wrapper uses.
void GhdlCard::tailorModels(std::vector<SourceFile>& models) const {
  for (SourceFile& m : models) {
    if (m.path.filename() != "dcm.vhd") continue;
    const fs::path copy = work_ / "dcm.vhd";
    std::string error;
    if (!writeFile(copy, tailorDcmModel(readText(m.path), readText(bitstream_.wrapper.path)),
                   &error))
      noDesign("cannot write " + copy.string() + ": " + error);
    m.path = copy;
  }
}

void GhdlCard::analyseAll(const std::vector<SourceFile>& models, const SourceFile& bench) {
  std::vector<SourceFile> entities;
  for (const SourceFile& m : models)
    if (m.path.filename() != "vcomponents.vhd") entities.push_back(m);
  std::vector<SourceFile> design = bitstream_.sources;
  design.push_back(bitstream_.wrapper);
  design.push_back(bench);
  files_ = design;
  for (const VhdlLibrary& lib : bitstream_.libraries)
    files_.insert(files_.end(), lib.files.begin(), lib.files.end());
  analyse("unisim", models, "the primitive models");
  analyse("work", entities, "the primitive models");
  for (const VhdlLibrary& lib : bitstream_.libraries)
    analyse(lib.name, lib.files, "library " + lib.name);
  analyse("work", design, "the design");
}

void GhdlCard::analyse(const std::string& library, const std::vector<SourceFile>& files,
                       const std::string& what) const {
  if (files.empty()) return;
  std::vector<std::string> argv = {program_,
                                   "-a",
                                   "--std=" + bitstream_.standard,
                                   "--work=" + library,
                                   "--workdir=" + work_.string(),
                                   "-P" + work_.string()};
  for (const SourceFile& f : files) argv.push_back(f.path.string());
  runGhdl(argv, work_ / "analyse.log", {"analyse", "analysing"}, what, files);
}

// A native backend links the test bench into an executable in the work
// folder; the bridge library is found through the runpath.
void GhdlCard::elaborate() const {
  const std::vector<std::string> argv = {program_,
                                         "-e",
                                         "--std=" + bitstream_.standard,
                                         "--workdir=" + work_.string(),
                                         "-P" + work_.string(),
                                         "-o",
                                         (work_ / kTestbenchEntity).string(),
                                         "-Wl,-Wl,-rpath," + bridgeLibrary().parent_path().string(),
                                         kTestbenchEntity};
  runGhdl(argv, work_ / "elaborate.log", {"elaborate", "elaborating"},
          bitstream_.wrapper.name + " in the card's test bench", files_);
}

// Runs one GHDL step; a failure names the file GHDL's message names (else
// what) and the message.
void GhdlCard::runGhdl(const std::vector<std::string>& argv, const fs::path& log, const Step& step,
                       const std::string& what, const std::vector<SourceFile>& files) const {
  const CommandResult r = runCommand(argv, programEnv_, work_, log, bitstream_.timeoutSeconds);
  if (r.ok()) return;
  if (r.timedOut)
    noDesign("GHDL did not finish " + std::string(step.gerund) + " " + what + " within " +
             seconds(bitstream_.timeoutSeconds));
  const std::string message = firstError(readText(log), files);
  const std::string file = fileNamed(message, files);
  if (WIFEXITED(r.waitStatus) && WEXITSTATUS(r.waitStatus) == 127 && message == "no message")
    noDesign("cannot run GHDL (" + program_ + ")");
  noDesign("GHDL cannot " + std::string(step.verb) + " " + (file.empty() ? what : file) + ": " +
           message);
}

void GhdlCard::start(const WrapperEntity& wrapper) {
  std::vector<std::string> argv;
  if (native(backend_))
    argv = {(work_ / kTestbenchEntity).string()};
  else
    argv = {program_,
            "--elab-run",
            "--std=" + bitstream_.standard,
            "--workdir=" + work_.string(),
            "-P" + work_.string(),
            kTestbenchEntity};
  argv.push_back("--ieee-asserts=disable-at-0");
  if (!bitstream_.vcd.empty()) {
    std::string opt = "$ version 1.1\n";
    for (const WrapperPort& p : wrapper.ports)
      opt += "/" + std::string(kTestbenchEntity) + "/" + p.name + "\n";
    std::string error;
    if (!writeFile(work_ / "pins.opt", opt, &error))
      noDesign("cannot write " + (work_ / "pins.opt").string() + ": " + error);
    argv.push_back("--read-wave-opt=" + (work_ / "pins.opt").string());
    argv.push_back("--vcd=" + bitstream_.vcd.string());
    argv.push_back("--vcd-nodate");
  }
  std::vector<std::string> env = programEnv_;
  env.push_back(std::string(BRIDGE_WORK_VARIABLE) + "=" + work_.string());
  // Spinning on a single CPU only delays the other side.
  cpu_set_t allowed;
  const bool spin = settings_.cpu == CpuPolicy::Spin &&
                    sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 1;
  if (spin) env.push_back(std::string(kSpinVariable) + "=" + std::to_string(kSpinMicroseconds));
  sim_.setSpin(spin ? kSpinMicroseconds : 0);
  keepCpu();
  std::string error;
  if (!sim_.start(argv, env, work_, work_ / "ghdl.log", cpuKept_ ? sched_getcpu() : -1, &error))
    noDesign(error);
  BridgeAnswer ready{};
  switch (sim_.exchange(nullptr, &ready, bitstream_.timeoutSeconds)) {
    case Simulation::Outcome::Answered:
      return;
    case Simulation::Outcome::TimedOut:
      noDesign("GHDL did not start the test bench of " + bitstream_.wrapper.name + " within " +
               seconds(bitstream_.timeoutSeconds));
    case Simulation::Outcome::Ended:
      break;
  }
  noDesign("GHDL cannot elaborate " + bitstream_.wrapper.name + " in the card's test bench (" +
           sim_.endDescription() + "): " + firstError(readText(work_ / "ghdl.log"), files_));
}

void GhdlCard::build() {
  const WrapperEntity wrapper = readWrapper();
  makeWorkFolder();
  chooseProgram();
  const SourceFile bench = writeBench(wrapper);
  std::vector<SourceFile> models = findModels();
  tailorModels(models);
  analyseAll(models, bench);
  if (native(backend_)) elaborate();
  start(wrapper);
}

int GhdlCard::configure(const char* path) {
  return atEdge([&] {
    shutdown();
    lost_.clear();
    try {
      bitstream_ = readBitstream(path);
    } catch (const BitstreamError& e) {
      noDesign(e.what());
    }
    try {
      build();
    } catch (const Failure&) {
      shutdown();
      throw;
    }
  });
}

int GhdlCard::setClock(std::uint32_t clock, double hz) {
  return atEdge([&] {
    if (!lost_.empty()) throw Failure{VELKORSIM_BUS_LOST, lost_};
    const double ps = std::round(1e12 / hz);
    if (!(ps >= static_cast<double>(kMinPeriodPs) && ps <= static_cast<double>(kMaxPeriodPs))) {
      char b[160];
      std::snprintf(
          b, sizeof b,
          "%.17g Hz is outside the clock rates the card's test bench takes (10 kHz to 500 GHz)",
          hz);
      throw Failure{VELKORSIM_BUS_REFUSED, b};
    }
    periodPs_[clock ? 1 : 0] = static_cast<std::int64_t>(ps);
    if (!sim_.running()) return;
    std::uint32_t ignored = 0;
    cycle(BRIDGE_CLOCK, clock ? 1 : 0, static_cast<std::uint32_t>(ps), &ignored);
  });
}

int GhdlCard::write(std::uint32_t address, std::uint32_t word) {
  return atEdge([&] {
    std::uint32_t ignored = 0;
    cycle(BRIDGE_WRITE, address, word, &ignored);
  });
}

int GhdlCard::read(std::uint32_t address, std::uint32_t* word) {
  return atEdge([&] { cycle(BRIDGE_READ, address, 0, word); });
}

void GhdlCard::cycle(std::int32_t command, std::uint32_t address, std::uint32_t word,
                     std::uint32_t* data) {
  if (!lost_.empty()) throw Failure{VELKORSIM_BUS_LOST, lost_};
  const std::string call = command == BRIDGE_WRITE  ? "VELKOR2_Write at " + hex(address)
                           : command == BRIDGE_READ ? "VELKOR2_Read at " + hex(address)
                                                    : std::string("VELKOR2_SetClockRate");
  if (!sim_.running()) lose("the card's simulation is not running (" + call + ")");
  const BridgeRequest request{
      command, {static_cast<std::int32_t>(address), static_cast<std::int32_t>(word), 0}};
  BridgeAnswer answer{};
  switch (sim_.exchange(&request, &answer, bitstream_.timeoutSeconds)) {
    case Simulation::Outcome::Answered:
      break;
    case Simulation::Outcome::TimedOut:
      lose("GHDL did not answer " + call + " within " + seconds(bitstream_.timeoutSeconds) +
           " and was stopped");
    case Simulation::Outcome::Ended: {
      const std::string message = runMessage();
      lose("GHDL " + sim_.endDescription() + " during " + call +
           (message.empty() ? "" : ": " + message));
    }
  }
  if (answer.result == BRIDGE_NO_READY)
    throw Failure{VELKORSIM_BUS_REFUSED,
                  std::string("the design did not answer the ") +
                      (command == BRIDGE_WRITE ? "write" : "read") + " cycle at " + hex(address) +
                      " with lready_l within " + std::to_string(kReadyEdges) + " lclk cycles"};
  *data = static_cast<std::uint32_t>(answer.word);
}

}  // namespace velkorghdl
