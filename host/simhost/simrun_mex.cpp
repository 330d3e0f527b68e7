// simrun as a MEX function of Octave: runs a model file with the fixed-step
// engine inside the command window, on the base workspace.
//
//   simrun('model.toml', 'path', {'dir', ...}, 'steps', N, 'load', {'in.mat'}, 'save', 'out.mat')
//
// The blocks' messages appear in the window, and a progress line every few
// seconds on a long run. A model that cannot be read or compiled, a block
// that stops the simulation with an error, and Ctrl-C raise an error
// (identifiers simrun:model, simrun:block, simrun:interrupted) after the run
// has ended, every started block has terminated and the save is written.
#include <cctype>
#include <cmath>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine.h"
#include "host_services.h"
#include "mex.h"
#include "model_file.h"
#include "run_monitor.h"

namespace {

// Progress in the command window: a line every few seconds on long runs.
constexpr double kProgressAfter = 5.0;
constexpr double kProgressEvery = 5.0;

struct Options {
  std::string model;
  std::vector<std::string> dirs;
  std::vector<std::string> loads;
  std::string save;
  long steps = -1;
};

struct Failure {
  std::string id;
  std::string message;
};

std::string text(const mxArray* value) {
  char* chars = mxArrayToString(value);
  if (!chars) return {};
  std::string out = chars;
  mxFree(chars);
  return out;
}

bool isText(const mxArray* value) {
  return mxIsChar(value) && mxGetM(value) <= 1;
}

// A char row or a cell array of them; false when value is neither.
bool texts(const mxArray* value, std::vector<std::string>& out) {
  if (isText(value)) {
    out.push_back(text(value));
    return true;
  }
  if (!mxIsCell(value)) return false;
  const std::size_t n = mxGetNumberOfElements(value);
  for (std::size_t i = 0; i < n; ++i) {
    const mxArray* item = mxGetCell(value, i);
    if (!item || !isText(item)) return false;
    out.push_back(text(item));
  }
  return true;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reads the call's arguments; returns the refusal text, or "".
std::string parse(int nrhs, const mxArray* prhs[], Options& options) {
  if (nrhs < 1 || !isText(prhs[0]) || mxGetNumberOfElements(prhs[0]) == 0) {
    return "the first argument must be the model file name, e.g. simrun('model.toml')";
  }
  options.model = text(prhs[0]);
  if (nrhs % 2 == 0) return "options come in name/value pairs after the model file name";
  for (int i = 1; i + 1 < nrhs; i += 2) {
    if (!isText(prhs[i])) return "option names must be text: 'path', 'steps', 'load' or 'save'";
    const std::string name = lower(text(prhs[i]));
    const mxArray* value = prhs[i + 1];
    if (name == "path") {
      if (!texts(value, options.dirs)) return "'path' needs a folder name or a cell array of them";
    } else if (name == "load") {
      if (!texts(value, options.loads)) return "'load' needs a file name or a cell array of them";
    } else if (name == "save") {
      if (!isText(value) || mxGetNumberOfElements(value) == 0) return "'save' needs a file name";
      options.save = text(value);
    } else if (name == "steps") {
      const double steps =
          mxIsNumeric(value) && !mxIsComplex(value) && mxGetNumberOfElements(value) == 1
              ? mxGetScalar(value)
              : -1.0;
      if (!(steps >= 0 && steps <= 1e12 && std::floor(steps) == steps)) {
        return "'steps' needs a whole number of 0 or more";
      }
      options.steps = static_cast<long>(steps);
    } else {
      return "unknown option '" + text(prhs[i]) + "': use 'path', 'steps', 'load' or 'save'";
    }
  }
  for (const std::string& dir : options.dirs) {
    if (dir.empty()) return "'path' holds an empty folder name";
  }
  for (const std::string& file : options.loads) {
    if (file.empty()) return "'load' holds an empty file name";
  }
  // A missing model file stays a model error (simrun:model), as before.
  std::error_code ec;
  if (!std::filesystem::exists(options.model, ec)) return {};
  return simhost::modelFileProblem(options.model);
}

// Folders of Octave's load path that hold MEX files, in path order: where
// simrun looks for S-functions after the 'path' folders, the model's folder
// and the current folder, as Simulink looks on MATLAB's path.
std::vector<std::string> mexFoldersOnPath() {
  std::vector<std::string> folders;
  mxArray* path = nullptr;
  if (mexCallMATLAB(1, &path, 0, nullptr, "path") != 0 || !path) return folders;
  const std::string all = text(path);
  mxDestroyArray(path);
  std::size_t begin = 0;
  while (begin <= all.size()) {
    std::size_t end = all.find(':', begin);
    if (end == std::string::npos) end = all.size();
    const std::string folder = all.substr(begin, end - begin);
    begin = end + 1;
    if (folder.empty() || folder == ".") continue;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), last; !ec && it != last;
         it.increment(ec)) {
      if (it->path().extension() == ".mex") {
        folders.push_back(folder);
        break;
      }
    }
  }
  return folders;
}

// Runs the simulation; returns what went wrong, if anything. Nothing of the
// engine is alive when this returns, so the error can end the call safely.
Failure simulate(Options& options) {
  simhost::Model model;
  try {
    model = simhost::loadModel(options.model, simhost::sfunctionSearchPath(
                                                  options.dirs, options.model, mexFoldersOnPath()));
    for (const std::string& file : model.loadFiles) options.loads.push_back(file);
    if (options.save.empty()) options.save = model.saveFile;
    if (options.steps < 0) options.steps = model.steps;
    for (const std::string& file : options.loads) {
      for (const std::string& notice : simhost::host::loadWorkspace(file)) {
        mexWarnMsgTxt(notice.c_str());
      }
    }
  } catch (const std::exception& e) {
    return {"simrun:model", e.what()};
  }

  Failure failure;
  simhost::RunResult result;
  simhost::StepMonitor::Progress progress;
  progress.on = true;
  progress.after = kProgressAfter;
  progress.every = kProgressEvery;
  progress.sameLine = false;
  progress.write = [](const std::string& text) {
    mexPrintf("%s", text.c_str());
    mexEvalString("fflush(stdout);");
  };
  simhost::StepMonitor monitor(progress);
  try {
    result = model.engine->run(options.steps, {}, &monitor);
  } catch (const std::exception& e) {
    failure = {"simrun:model", e.what()};
  }
  if (!result.ok) {
    failure = {"simrun:block", "error in block '" + model.engine->modelName() + "/" + result.block +
                                   "' (" + result.callback + ", step " +
                                   std::to_string(result.steps) + "):\n" + result.message};
  }
  if (!result.writeError.empty() && failure.id.empty()) {
    failure = {"simrun:model", result.writeError};
  }
  if (result.interrupted) {
    failure = {"simrun:interrupted", "interrupted at step " + std::to_string(result.steps)};
  }
  if (!options.save.empty()) {
    try {
      simhost::host::saveWorkspace(options.save);
    } catch (const std::exception& e) {
      if (failure.id.empty()) failure = {"simrun:model", e.what()};
    }
  }
  return failure;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  (void)plhs;
  if (nlhs > 0) mexErrMsgIdAndTxt("simrun:usage", "simrun returns no values");
  Options options;
  const std::string refusal = parse(nrhs, prhs, options);
  if (!refusal.empty()) mexErrMsgIdAndTxt("simrun:usage", "%s", refusal.c_str());
  Failure failure;
  try {
    failure = simulate(options);
  } catch (const std::bad_alloc&) {
    failure = {"simrun:model", "out of memory"};
  }
  if (!failure.id.empty()) {
    mexErrMsgIdAndTxt(failure.id.c_str(), "%s", failure.message.c_str());
  }
}
