// mexrun: calls a MEX function from the shell as MATLAB's command window would.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "../platform/path_names.h"
#include "mexhost.h"

namespace {

// Runs one MEX function from a shell command line and turns the outcome into an exit status. main
// first splits the command line into options and the call, then builds the argument arrays from
// either a single MATLAB-style call or separate literals, finds and loads the MEX file, and runs
// it with echo on. The argument arrays are raw pointers owned by main, so each exit after they are
// built has to destroy them first.
const char kUsage[] =
    "Usage: mexrun [-p DIR]... CALL\n"
    "       mexrun [-p DIR]... NAME [ARG]...\n"
    "Calls the MEX function NAME in the current folder and shows its command\n"
    "window output; an error is shown on stderr as \"Error using NAME\" and its text.\n"
    "\n"
    "  CALL    a MATLAB call such as \"shellgen(2, 'mydesign', 8.0)\", or just NAME\n"
    "  ARG     one MATLAB literal per argument: 2  -0.5  1e-3  'text'  [8 16]  []  ''\n"
    "  -p DIR  look for NAME" PLATFORM_MEX_SUFFIX
    " in DIR; repeatable, searched in order before ./\n"
    "  --help  show this text\n"
    "\n"
#ifdef _WIN32
    "A NAME containing '/' or '\\' or ending in " PLATFORM_MEX_SUFFIX
    " is the path of the MEX file.\n"
#else
    "A NAME containing '/' or ending in " PLATFORM_MEX_SUFFIX
    " is the path of the MEX file.\n"
#endif
    "Exit status: 0 on success, 1 if the function raised an error, 2 for usage\n"
    "errors, MEX files that cannot be found or loaded, and output that cannot be\n"
    "written.\n";

int usageError(const std::string& what) {
  std::fprintf(stderr, "mexrun: %s\nTry 'mexrun --help'.\n", what.c_str());
  return 2;
}

bool isFile(const std::string& path) {
  struct stat st;
  // Only regular files count, so a folder that happens to have the right name does not end the
  // search.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// A word such as mydesign: what is left of 'mydesign' once the shell has
// taken the quotes away. Inf and NaN are numbers.
bool isBareWord(const std::string& arg) {
  if (arg.empty() || !std::isalpha(static_cast<unsigned char>(arg[0]))) return false;
  for (const char c : arg) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  for (const char* number : {"Inf", "inf", "NaN", "nan"}) {
    if (arg == number) return false;
  }
  return true;
}

// The MEX file for name, or "" when none is found.
std::string resolve(const std::string& name, const std::vector<std::string>& dirs) {
  const std::string file = name + platform::kMexSuffix;
  // An explicit path is returned without checking that it exists; a missing file is then reported
  // by the load, not as "cannot find".
  if (platform::hasFolder(name) || endsWith(name, platform::kMexSuffix)) return name;
  for (const std::string& dir : dirs) {
    const std::string path = platform::joinPath(dir, file);
    if (isFile(path)) return path;
  }
  const std::string local = "./" + file;
  return isFile(local) ? local : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> dirs;
  std::vector<std::string> call;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Once the function name has been seen, everything after it is an argument; otherwise -0.5
    // would be refused as an unknown option.
    if (!call.empty()) {
      call.push_back(arg);
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "-p") {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return usageError("option -p needs a directory");
      dirs.push_back(argv[++i]);
    } else if (arg == "--") {
      for (++i; i < argc; ++i) call.push_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usageError("unknown option " + arg);
    } else {
      call.push_back(arg);
    }
  }
  if (call.empty()) return usageError("no function given");

  std::string name;
  std::vector<mxArray*> args;
  try {
    const std::string first = trim(call[0]);
    const size_t open = first.find('(');
    if (open != std::string::npos) {
      if (call.size() > 1) return usageError("a call in MATLAB syntax takes no further arguments");
      std::string rest = first;
      // One closing semicolon is accepted, as in a MATLAB statement.
      if (endsWith(rest, ";")) rest = trim(rest.substr(0, rest.size() - 1));
      if (!endsWith(rest, ")")) return usageError("missing ')' in " + first);
      name = trim(first.substr(0, open));
      // Only the end of rest was trimmed, so open is valid in both strings. For "f(2);" rest is
      // "f(2)", and 4 - 1 - 2 = 1 character, the 2, is parsed.
      args = mexhost::parseArguments(rest.substr(open + 1, rest.size() - open - 2));
    } else {
      name = first;
      for (size_t i = 1; i < call.size(); ++i) {
        // Checked before parsing so that the message can show the double quoting a shell needs to
        // let the single quotes through.
        if (isBareWord(call[i])) {
          mexhost::destroyArrays(args);
          return usageError("argument " + std::to_string(i) + " (" + call[i] +
                            ") is not a number; text arguments are quoted: \"'" + call[i] +
                            "'\" in a shell");
        }
        std::vector<mxArray*> one = mexhost::parseArguments(call[i]);
        // One shell argument may parse to no value (blank text) or to several ("1,2"); both are
        // refused, so positions on the command line match those in prhs.
        if (one.size() != 1) {
          mexhost::destroyArrays(one);
          mexhost::destroyArrays(args);
          return usageError("argument " + std::to_string(i) + " must be one literal: " + call[i]);
        }
        args.push_back(one[0]);
      }
    }
  } catch (const std::invalid_argument& e) {
    // The failed parse has released its own arrays; these are the ones from earlier arguments.
    mexhost::destroyArrays(args);
    return usageError(e.what());
  }
  // Reached by a call such as "(2)", where nothing precedes the parenthesis.
  if (name.empty()) {
    mexhost::destroyArrays(args);
    return usageError("no function given");
  }

  const std::string path = resolve(name, dirs);
  if (path.empty()) {
    mexhost::destroyArrays(args);
    std::fprintf(stderr, "mexrun: cannot find %s\n", (name + platform::kMexSuffix).c_str());
    return 2;
  }

  // Declared outside the try block because the library must stay loaded while its entry point
  // runs, and its name is needed for the error text.
  std::unique_ptr<mexhost::MexFile> mex;
  try {
    mex = std::make_unique<mexhost::MexFile>(path);
  } catch (const std::runtime_error& e) {
    mexhost::destroyArrays(args);
    std::fprintf(stderr, "mexrun: %s\n", e.what());
    return 2;
  }

  // Shows output while the function runs, and so ahead of any error text printed at the end.
  mexhost::setEcho(true);
  std::vector<const mxArray*> prhs(args.begin(), args.end());
  // No outputs are requested, yet callMexFunction needs room for one entry. An array the function
  // leaves there belongs to main and is destroyed below.
  mxArray* plhs[1] = {nullptr};
  mexhost::CallResult result;
  try {
    result =
        mexhost::callMexFunction(mex->entry(), 0, plhs, static_cast<int>(prhs.size()), prhs.data());
  } catch (const std::exception& e) {
    // An error raised through mexErrMsgTxt comes back as a result with ok false; other exceptions
    // propagate out of the call and are reported here in the same form, with exit status 1.
    result = {false, std::string("unexpected C++ exception: ") + e.what()};
  } catch (...) {
    result = {false, "unexpected C++ exception"};
  }
  mxDestroyArray(plhs[0]);
  mexhost::destroyArrays(args);
  // Buffered text may fail to be written only at this flush. It is checked before the function's
  // own result, so lost output gives status 2 even if the function also raised an error.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "mexrun: cannot write the output: %s\n", std::strerror(errno));
    return 2;
  }
  if (!result.ok) {
    std::fprintf(stderr, "Error using %s\n%s\n", mex->name().c_str(), result.error.c_str());
    return 1;
  }
  return 0;
}
