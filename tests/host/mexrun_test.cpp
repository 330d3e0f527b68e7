// mexrun as a process: argument forms, file lookup, output, errors, exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Starts the MEXRUN program as a child process and checks its exit status and what it wrote.
// mexrun() sends both output streams to files, waits for the child, then reads the files back and
// removes them; expectRun() compares the outcome with a table entry. Most cases call the probe MEX
// file in kProbeDir, so the expected text joins what the probe prints with what the runner adds.
// In these cases status 0 is success, 1 an error raised by the MEX function, and 2 a bad command
// line, a file not found or output that could not be written.
extern char** environ;

namespace {

// status is the exit code, or -1 if the child could not be started or did not exit normally. out
// stays empty when standard output was sent to a path given by the caller.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// A file that cannot be opened gives an empty string, not an error.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// "/a/b.mexa64" gives "/a". Without a slash rfind returns npos and the whole path comes back.
std::string dirOf(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

// stdoutPath, when given, receives mexrun's standard output instead.
Outcome mexrun(const std::vector<std::string>& args, const std::string& cwd = testing::TempDir(),
               const std::string& stdoutPath = "") {
  // Per process: CTest runs the test cases in parallel.
  const std::string stem = testing::TempDir() + "mexrun." + std::to_string(getpid());
  const std::string out = stdoutPath.empty() ? stem + ".out" : stdoutPath;
  const std::string err = stem + ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The child performs these actions in the order added, so both files are opened before the
  // folder changes. The program is started after them, so a relative MEXRUN would be looked up
  // from cwd.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<std::string> words{MEXRUN};
  words.insert(words.end(), args.begin(), args.end());
  // The pointers refer to the strings in words, so words must not change from here until the
  // spawn. The list has to end with a null pointer.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, MEXRUN, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly; with no child there is nothing to wait for.
  if (rc != 0) return {-1, "", "spawn failed"};
  int status = 0;
  // The files are complete only once the child has ended, so this comes before slurp.
  waitpid(pid, &status, 0);
  Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                  stdoutPath.empty() ? slurp(out) : "", slurp(err)};
  // A path given by the caller, such as /dev/full, must not be removed.
  if (stdoutPath.empty()) unlink(out.c_str());
  unlink(err.c_str());
  return outcome;
}

const std::string kProbeDir = dirOf(PROBE_MEX);

struct RunCase {
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

// Runs mexrun with the case's arguments and checks all it gave back.
void expectRun(const RunCase& c) {
  const Outcome r = mexrun(c.args);
  // The last argument names the case in a failure message, so args must not be empty.
  SCOPED_TRACE(c.args.back());
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
}

TEST(Mexrun, CallsShowOutputWarningsAndErrorsAsTheCommandWindow) {
  // The first line is the argument count. The doubled quote in 'my''design' stands for one quote,
  // which makes 9 characters.
  const std::string described =
      "5\ndouble 1x1 2\nchar 1x9 'my'design'\ndouble 1x2 8 16\ndouble 0x0\nchar 0x0 ''\n";
  // The first two cases give the same arguments, once as a single call expression and once as
  // separate words, and must print the same. The missing folder in the first shows that the search
  // moves on to the next -p.
  const RunCase cases[] = {
      {{"-p", "/nonexistent", "-p", kProbeDir,
        "mexhost_probe('args', 2, 'my''design', [8 16], [], '')"},
       0,
       described,
       ""},
      {{"-p", kProbeDir, "mexhost_probe", "'args'", "2", "'my''design'", "[8, 16]", "[]", "''"},
       0,
       described,
       ""},
      {{"-p", kProbeDir, "mexhost_probe", "'args'", "-0.5"}, 0, "1\ndouble 1x1 -0.5\n", ""},
      {{PROBE_MEX, "'warn'"}, 0, "Warning: watch out\nafter warning\n", ""},
      {{"-p", kProbeDir, "mexhost_probe('fail')"},
       1,
       "before error\n",
       "Error using mexhost_probe\nit failed\n"},
      {{"-p", kProbeDir, "mexhost_probe"},
       1,
       "",
       "Error using mexhost_probe\nprobe: action expected\n"},
      // Anything a MEX file throws ends the call, not the runner.
      {{"-p", kProbeDir, "mexhost_probe('throw')"},
       1,
       "",
       "Error using mexhost_probe\nunexpected C++ exception\n"},
      // Literals beyond the range of a double: overflow is Inf, underflow 0.
      {{"-p", kProbeDir,
        "mexhost_probe('args', 0." + std::string(400, '0') + "1, 1" + std::string(400, '0') +
            ", -0.0000" + std::string(400, '0') + "5e3, 1" + std::string(400, '0') + "e-800)"},
       0,
       "4\ndouble 1x1 0\ndouble 1x1 inf\ndouble 1x1 -0\ndouble 1x1 0\n",
       ""},
  };
  // In the last case 1 with 400 zeros and e-800 is 1e-400, which is too small for a double and
  // gives 0 although the digits alone would overflow. The tiny negative literal keeps its sign and
  // prints -0.
  for (const RunCase& c : cases) expectRun(c);
}

TEST(Mexrun, FindsTheFileInTheCurrentFolder) {
  // There is no -p here, so the file can only come from the working folder. The trailing semicolon
  // is accepted, and a new process starts the counter at 1.
  const Outcome r = mexrun({"mexhost_probe('count');"}, kProbeDir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "count 1\n");
}

TEST(Mexrun, UsageErrorsAndMissingFilesExitWith2) {
  const std::vector<std::string> cases[] = {
      {},
      {"-p"},
      {"--bogus", "x"},
      {"no_such_function"},
      {"-p", kProbeDir, "mexhost_probe('args', [1 2)"},
      {"-p", kProbeDir, "mexhost_probe", "'args'", "2, 3"},
      {"-p", kProbeDir, "mexhost_probe('args'", "2"},
      {"-p", "", "mexhost_probe('count')"},  // not the root folder
      {testing::TempDir() + "missing.mexa64"},
  };
  for (const std::vector<std::string>& args : cases) {
    const Outcome r = mexrun(args);
    // One case has no arguments, and back() on an empty vector is undefined.
    SCOPED_TRACE(args.empty() ? "(none)" : args.back());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
  }
  const Outcome help = mexrun({"--help"});
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(help.out.rfind("Usage: mexrun [-p DIR]... CALL\n", 0), 0u) << help.out;
}

// A name typed without quotes, in a call or as a shell argument whose quotes
// the shell took away, is answered with the quoted form.
TEST(Mexrun, UnquotedTextSaysThatTextIsQuoted) {
  // Columns count from 1: 'args' takes 1 to 6, the comma 7 and the space 8, so mydesign is at 9.
  // In the second case arguments are numbered after the function name, which makes mydesign
  // argument 3.
  const RunCase cases[] = {
      {{"-p", kProbeDir, "mexhost_probe('args', mydesign, 8.0)"},
       2,
       "",
       "mexrun: malformed argument list \"'args', mydesign, 8.0\" at column 9: mydesign is not a "
       "number; text arguments are quoted: 'mydesign'\nTry 'mexrun --help'.\n"},
      {{"-p", kProbeDir, "mexhost_probe", "'args'", "2", "mydesign", "8.0"},
       2,
       "",
       "mexrun: argument 3 (mydesign) is not a number; text arguments are quoted: "
       "\"'mydesign'\" in a shell\nTry 'mexrun --help'.\n"},
      // Inf and NaN stay numbers.
      {{"-p", kProbeDir, "mexhost_probe", "'args'", "Inf", "NaN"},
       0,
       "2\ndouble 1x1 inf\ndouble 1x1 nan\n",
       ""},
  };
  for (const RunCase& c : cases) expectRun(c);
}

TEST(Mexrun, OutputThatCannotBeWrittenIsAFailure) {
  // Writing to /dev/full fails with "no space left", so the call itself works and the failure
  // comes from delivering its output.
  const Outcome r =
      mexrun({"-p", kProbeDir, "mexhost_probe('count')"}, testing::TempDir(), "/dev/full");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "mexrun: cannot write the output: No space left on device\n");
}

}  // namespace
