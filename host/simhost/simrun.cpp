// simrun: runs a model file with the fixed-step engine, as a simulation in
// Simulink would: the blocks' messages on stdout, diagnostics on stderr.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/executable_path.h"
#include "../platform/path_names.h"
#include "engine.h"
#include "host_services.h"
#include "mat_workspace.h"
#include "mexhost.h"
#include "model_file.h"
#include "run_monitor.h"

namespace {

const char kUsage[] =
    "Usage: simrun [-p DIR]... [--load FILE.mat]... [--save FILE.mat] [--steps N] [--quiet]\n"
    "              MODEL.toml\n"
    "Runs the model: loads the MAT files into the base workspace, starts every block,\n"
    "runs the steps and terminates, then saves the base workspace.\n"
    "\n"
    "  -p DIR          look for S-functions (NAME" PLATFORM_MEX_SUFFIX
    ") in DIR; repeatable, searched in\n"
    "                  order before the model's folder, ./ and the kit's own blocks\n"
    "  --load FILE     load a MAT file before the model's own 'load' files; repeatable\n"
    "  --save FILE     save the base workspace to FILE after the run (instead of the\n"
    "                  model's 'save')\n"
    "  --steps N       run N steps instead of the model's 'steps'\n"
    "  --quiet         no progress line on a terminal during a long run\n"
    "  --help          show this text\n"
    "\n"
    "Ctrl-C ends the run after the current step, as a normal end would: every block\n"
    "terminates, the recorders close their files and the save is written. A second\n"
    "Ctrl-C ends simrun at once.\n"
    "\n"
    "Exit status: 0 when the simulation ran to its end, 1 when a block stopped it with\n"
    "an error, 2 for usage errors, malformed models and files that cannot be read or\n"
    "written, 130 when Ctrl-C ended the run.\n";

constexpr int kInterruptedStatus = 130;  // 128 + SIGINT, as a shell reports Ctrl-C

int usageError(const std::string& what) {
  std::fprintf(stderr, "simrun: %s\nTry 'simrun --help'.\n", what.c_str());
  return 2;
}

// Returns false without touching steps when the text is refused. The first character must be a
// digit because strtoll would also take leading blanks and a sign, so "-5", "+5" and " 5" fail
// here. A number beyond long long sets errno, trailing text as in "10x" leaves end short of the
// terminator, and anything above 10^12 is refused.
bool parseSteps(const std::string& text, long& steps) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno || *end || value > 1000000000000LL) return false;
  steps = static_cast<long>(value);
  return true;
}

// The kit's own blocks beside this simrun: in an installed tree
// (bin/../lib/velkor/mex) or in the build tree (host/simhost/../../<block>).
std::vector<std::string> kitBlockDirs() {
  // An unknown executable path gives an empty list, so the search then goes on without the kit's
  // blocks.
  std::vector<std::string> dirs;
  const std::filesystem::path exe = platform::executablePath();
  if (exe.empty()) return dirs;
  std::error_code error;
  const std::filesystem::path bin = exe.parent_path();
  for (const char* relative : {"../lib/velkor/mex", "../../busmodel", "../../sramsim",
                               "../../boardlink", "../../examples/designs"}) {
    // The path is shortened as text, without following links: /opt/kit/bin with the first entry
    // becomes /opt/kit/lib/velkor/mex. The check below uses the error_code overload, so a folder
    // that is missing or unreadable is skipped instead of throwing.
    const std::filesystem::path dir = (bin / relative).lexically_normal();
    if (std::filesystem::is_directory(dir, error)) dirs.push_back(dir.string());
  }
  return dirs;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> dirs;
  std::vector<std::string> loads;
  std::string save;
  std::string modelPath;
  // Negative means not given on the command line, which keeps --steps 0 a real request for no
  // steps.
  long steps = -1;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not read
    // it again. The value may itself begin with a dash: "--save --quiet" saves to a file named
    // --quiet.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "-p") {
      if (!value(v) || v.empty()) return usageError("option -p needs a directory");
      dirs.push_back(v);
    } else if (arg == "--load") {
      if (!value(v) || v.empty()) return usageError("option --load needs a file");
      loads.push_back(v);
    } else if (arg == "--save") {
      if (!value(v) || v.empty()) return usageError("option --save needs a file");
      save = v;
    } else if (arg == "--steps") {
      if (!value(v) || !parseSteps(v, steps)) {
        return usageError("option --steps needs a whole number of 0 or more");
      }
    } else if (arg == "--quiet" || arg == "-q") {
      quiet = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is too short for this test and counts as the model path.
      return usageError("unknown option " + arg);
    } else if (!modelPath.empty()) {
      return usageError("one model file only");
    } else {
      modelPath = arg;
    }
  }
  if (modelPath.empty()) return usageError("no model file given");
  if (const std::string problem = simhost::modelFileProblem(modelPath); !problem.empty()) {
    return usageError(problem);
  }

  simhost::Model model;
  try {
    model = simhost::loadModel(modelPath,
                               simhost::sfunctionSearchPath(dirs, modelPath, kitBlockDirs()));
    // Load files add up, with those of the command line first, while save and steps from the model
    // fill in only what the command line left unset. This has to follow loadModel, which supplies
    // the model's values.
    for (const std::string& file : model.loadFiles) loads.push_back(file);
    if (save.empty()) save = model.saveFile;
    if (steps < 0) steps = model.steps;
    for (const std::string& file : loads) {
      for (const std::string& notice : simhost::loadMatFile(file)) {
        std::fprintf(stderr, "simrun: %s\n", notice.c_str());
      }
    }
  } catch (const std::exception& e) {
    // No step has run yet, so this leaves at once and writes no save, unlike a failure during the
    // run.
    std::fprintf(stderr, "simrun: %s\n", e.what());
    return 2;
  }

  mexhost::setEcho(true);
  simhost::StepMonitor::Progress progress;
  // The progress line is redrawn with carriage returns, which would clutter a log, so it is on
  // only when stderr is a terminal.
  progress.on = !quiet && isatty(STDERR_FILENO);
  progress.write = [](const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
  };
  simhost::StepMonitor monitor(progress);
  // Must come before the run so that Ctrl-C is caught from its start. It hands over the address of
  // a member of monitor, so monitor has to outlive the run.
  simhost::host::catchInterrupts(&monitor.look);
  simhost::RunResult result;
  int status = 0;
  try {
    result = model.engine->run(steps, {}, &monitor);
  } catch (const std::exception& e) {
    // Clears the progress line first so the error does not land on top of it, then flushes stdout
    // so the blocks' messages come before the diagnostic when both streams go to one place.
    // Control goes on from here, so the save below is still tried.
    monitor.finish();
    std::fflush(stdout);
    std::fprintf(stderr, "simrun: %s\n", e.what());
    status = 2;
  }
  // After the catch above this repeats harmlessly, since finish() draws nothing once its state is
  // reset.
  monitor.finish();
  std::fflush(stdout);
  if (!result.ok) {
    std::fprintf(stderr, "simrun: error in block '%s/%s' (%s, step %ld):\n%s\n",
                 model.engine->modelName().c_str(), result.block.c_str(), result.callback.c_str(),
                 result.steps, result.message.c_str());
    status = 1;
  }
  // A recorder's write error is always printed but sets the status only if it is still 0, so a
  // block error keeps its 1.
  if (!result.writeError.empty()) {
    std::fprintf(stderr, "simrun: %s\n", result.writeError.c_str());
    if (status == 0) status = 2;
  }
  // Unlike the other outcomes, an interrupt replaces any status set before: a block error that
  // left 1 still ends as 130.
  if (result.interrupted) {
    std::fprintf(stderr, "simrun: interrupted at step %ld\n", result.steps);
    status = kInterruptedStatus;
  }
  // Runs after a failed or interrupted run too. A failed save turns 0 into 2 but leaves 1 and 130
  // as they are.
  if (!save.empty()) {
    try {
      simhost::saveMatFile(save);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "simrun: %s\n", e.what());
      if (status == 0) status = 2;
    }
  }
  // ferror reports a write that failed earlier in the run, for instance on a full disk, and fflush
  // catches output still in the buffer. Without this check lost output would still exit with 0.
  if (std::ferror(stdout) || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "simrun: error writing the output\n");
    if (status == 0) status = 2;
  }
  return status;
}
