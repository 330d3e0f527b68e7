#include "ghdl_card.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "testbench_writer.h"
#include "wrapper_ports.h"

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

// GHDL's first error or failure line of a log (else its first line), with the paths of
// files written as the bitstream names them.
std::string firstError(const std::string& log, const std::vector<SourceFile>& files) {
  std::istringstream in(log);
  std::string first, line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (first.empty()) first = line;
    if (line.find("error") != std::string::npos || line.find("failure") != std::string::npos) {
      first = line;
      break;
    }
  }
  for (const SourceFile& f : files) replaceAll(first, f.path.string(), f.name);
  return first.empty() ? "no message" : first;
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

fs::path ownFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) && info.dli_fname)
    return fs::absolute(info.dli_fname).parent_path();
  return fs::current_path();
}

}  // namespace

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

fs::path GhdlCard::bridgeLibrary() { return ownFolder() / kBridgeLibraryName; }

GhdlCard::GhdlCard(std::string ghdl, std::uint32_t idleCycles)
    : ghdl_(std::move(ghdl)), idleCycles_(idleCycles) {}

int GhdlCard::fail(int result, std::string text) {
  text_ = std::move(text);
  return result;
}

int GhdlCard::lose(const std::string& text) {
  lost_ = text;
  sim_.stop(0.0);  // nothing to wait for: stopped at once
  shutdown();
  return fail(VELKORSIM_BUS_LOST, lost_);
}

std::string GhdlCard::runMessage() const {
  const std::string log = readText(work_ / "ghdl.log");
  return log.empty() ? "" : firstError(log, files_);
}

void GhdlCard::shutdown() {
  sim_.stop(kGraceSeconds);
  // VELKORGHDL_KEEP=1 keeps the work folder for a look at what GHDL saw.
  const char* keep = std::getenv("VELKORGHDL_KEEP");
  if (!work_.empty() && !(keep && *keep == '1')) {
    std::error_code ec;
    fs::remove_all(work_, ec);
    work_.clear();
  }
}

std::string GhdlCard::analyse(const std::string& library, const std::vector<SourceFile>& files,
                              const std::string& what) {
  if (files.empty()) return "";
  std::vector<std::string> argv = {ghdl_, "-a", "--std=" + bitstream_.standard,
                                   "--work=" + library, "--workdir=" + work_.string(),
                                   "-P" + work_.string()};
  for (const SourceFile& f : files) argv.push_back(f.path.string());
  const fs::path log = work_ / "analyse.log";
  const CommandResult r = runCommand(argv, log, bitstream_.timeoutSeconds);
  if (r.ok()) return "";
  if (r.timedOut)
    return "GHDL did not finish analysing " + what + " within " + seconds(bitstream_.timeoutSeconds);
  const std::string message = firstError(readText(log), files);
  const std::string file = fileNamed(message, files);
  if (WIFEXITED(r.waitStatus) && WEXITSTATUS(r.waitStatus) == 127 && message == "no message")
    return "cannot run GHDL (" + ghdl_ + ")";
  return "GHDL cannot analyse " + (file.empty() ? what : file) + ": " + message;
}

std::string GhdlCard::build(const Bitstream& b) {
  WrapperEntity wrapper;
  try {
    wrapper = readWrapperEntity(b.wrapper.path);
  } catch (const WrapperError& e) {
    return b.wrapper.name + ": " + e.what();
  }
  // GHDL 2.0 (mcode) fails analysing a foreign library path of more than 32
  // characters: the test bench names a link to the bridge library in the
  // work folder, which is made in /tmp when the temporary folder's path is
  // too long for that.
  fs::path base = fs::temp_directory_path();
  if ((base / "vg-XXXXXX" / kBridgeLink).string().size() > kMaxForeignPath) base = "/tmp";
  std::string pattern = (base / "vg-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return "cannot make a work folder in " + base.string();
  work_ = pattern;
  const fs::path link = work_ / kBridgeLink;
  std::error_code linkError;
  fs::create_symlink(bridgeLibrary(), link, linkError);
  if (linkError) return "cannot link the bridge library into " + work_.string();
  std::string bench;
  try {
    bench = writeTestbench(wrapper, b.board, link.string(),
                           {periodPs_[0], periodPs_[1], idleCycles_});
  } catch (const WrapperError& e) {
    return b.wrapper.name + ": " + e.what();
  }
  const SourceFile tb{work_ / "velkorghdl_tb.vhd", "the card's test bench"};
  std::ofstream(tb.path) << bench;

  // The primitive models: vcomponents in unisim, the entities also in work
  // so that the wrapper's components bind to them by default.
  const fs::path models = b.primitives.empty() ? defaultPrimitives() : b.primitives;
  std::vector<SourceFile> primitives;
  std::vector<SourceFile> entities;
  std::error_code ec;
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(models, ec))
    if (entry.path().extension() == ".vhd") found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  for (const fs::path& p : found) {
    const SourceFile f{p, "primitive model " + p.filename().string()};
    if (p.filename() == "vcomponents.vhd") {
      primitives.insert(primitives.begin(), f);
    } else {
      primitives.push_back(f);
      entities.push_back(f);
    }
  }
  if (primitives.empty()) return "no primitive models (*.vhd) in " + models.string();
  std::string failure = analyse("unisim", primitives, "the primitive models");
  if (failure.empty()) failure = analyse("work", entities, "the primitive models");
  for (const VhdlLibrary& lib : b.libraries)
    if (failure.empty()) failure = analyse(lib.name, lib.files, "library " + lib.name);
  std::vector<SourceFile> design = b.sources;
  design.push_back(b.wrapper);
  design.push_back(tb);
  files_ = design;
  for (const VhdlLibrary& lib : b.libraries) files_.insert(files_.end(), lib.files.begin(), lib.files.end());
  if (failure.empty()) failure = analyse("work", design, "the design");
  if (!failure.empty()) return failure;

  std::vector<std::string> argv = {ghdl_, "--elab-run", "--std=" + b.standard,
                                   "--workdir=" + work_.string(), "-P" + work_.string(),
                                   kTestbenchEntity, "--ieee-asserts=disable-at-0"};
  if (!b.vcd.empty()) {
    std::ofstream opt(work_ / "pins.opt");
    opt << "$ version 1.1\n";
    for (const WrapperPort& p : wrapper.ports) opt << "/" << kTestbenchEntity << "/" << p.name << "\n";
    argv.push_back("--read-wave-opt=" + (work_ / "pins.opt").string());
    argv.push_back("--vcd=" + b.vcd.string());
    argv.push_back("--vcd-nodate");
  }
  std::string error;
  if (!sim_.start(argv, {std::string(BRIDGE_WORK_VARIABLE) + "=" + work_.string()},
                  work_ / "ghdl.log", &error))
    return error;
  BridgeAnswer ready{};
  switch (sim_.exchange(nullptr, &ready, b.timeoutSeconds)) {
    case Simulation::Outcome::Answered: return "";
    case Simulation::Outcome::TimedOut:
      return "GHDL did not start the test bench of " + b.wrapper.name + " within " +
             seconds(b.timeoutSeconds);
    case Simulation::Outcome::Ended: break;
  }
  const std::string message = firstError(readText(work_ / "ghdl.log"), design);
  return "GHDL cannot elaborate " + b.wrapper.name + " in the card's test bench (" +
         sim_.endDescription() + "): " + message;
}

int GhdlCard::configure(const char* path) {
  shutdown();
  lost_.clear();
  try {
    bitstream_ = readBitstream(path);
  } catch (const BitstreamError& e) {
    return fail(VELKORSIM_BUS_NO_DESIGN, e.what());
  }
  const std::string failure = build(bitstream_);
  if (failure.empty()) return VELKORSIM_BUS_OK;
  shutdown();
  return fail(VELKORSIM_BUS_NO_DESIGN, failure);
}

int GhdlCard::setClock(std::uint32_t clock, double hz) {
  if (!lost_.empty()) return fail(VELKORSIM_BUS_LOST, lost_);
  const double ps = std::round(1e12 / hz);
  if (!(ps >= static_cast<double>(kMinPeriodPs) && ps <= static_cast<double>(kMaxPeriodPs))) {
    char b[160];
    std::snprintf(b, sizeof b,
                  "%.17g Hz is outside the clock rates the card's test bench takes (10 kHz to 500 GHz)",
                  hz);
    return fail(VELKORSIM_BUS_REFUSED, b);
  }
  periodPs_[clock ? 1 : 0] = static_cast<std::int64_t>(ps);
  if (!sim_.running()) return VELKORSIM_BUS_OK;
  std::uint32_t ignored = 0;
  return cycle(BRIDGE_CLOCK, clock ? 1 : 0, static_cast<std::uint32_t>(ps), &ignored);
}

int GhdlCard::write(std::uint32_t address, std::uint32_t word) {
  std::uint32_t ignored = 0;
  return cycle(BRIDGE_WRITE, address, word, &ignored);
}

int GhdlCard::read(std::uint32_t address, std::uint32_t* word) {
  return cycle(BRIDGE_READ, address, 0, word);
}

int GhdlCard::cycle(std::int32_t command, std::uint32_t address, std::uint32_t word,
                    std::uint32_t* data) {
  if (!lost_.empty()) return fail(VELKORSIM_BUS_LOST, lost_);
  const std::string call = command == BRIDGE_WRITE  ? "VELKOR2_Write at " + hex(address)
                           : command == BRIDGE_READ ? "VELKOR2_Read at " + hex(address)
                                                    : std::string("VELKOR2_SetClockRate");
  if (!sim_.running()) return lose("the card's simulation is not running (" + call + ")");
  const BridgeRequest request{command,
                              {static_cast<std::int32_t>(address), static_cast<std::int32_t>(word), 0}};
  BridgeAnswer answer{};
  switch (sim_.exchange(&request, &answer, bitstream_.timeoutSeconds)) {
    case Simulation::Outcome::Answered: break;
    case Simulation::Outcome::TimedOut:
      return lose("GHDL did not answer " + call + " within " + seconds(bitstream_.timeoutSeconds) +
                  " and was stopped");
    case Simulation::Outcome::Ended: {
      const std::string message = runMessage();
      return lose("GHDL " + sim_.endDescription() + " during " + call +
                  (message.empty() ? "" : ": " + message));
    }
  }
  if (answer.result == BRIDGE_NO_READY)
    return fail(VELKORSIM_BUS_REFUSED,
                std::string("the design did not answer the ") +
                    (command == BRIDGE_WRITE ? "write" : "read") + " cycle at " + hex(address) +
                    " with lready_l within " + std::to_string(kReadyEdges) + " lclk cycles");
  *data = static_cast<std::uint32_t>(answer.word);
  return VELKORSIM_BUS_OK;
}

}  // namespace velkorghdl
