// Long runs of simrun: Ctrl-C (SIGINT to the process group, as a terminal
// sends it) ending a run cleanly, a second one ending it at once, the same in
// octave-cli and during a GHDL-card run; progress on a terminal (under
// script(1)) and none when stderr is not one.
#include <gtest/gtest.h>
#include <matio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "scratch_run.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;
using testsupport::RunOutput;

// A shell command started in its own process group, its output in files.
class Started {
 public:
  Started(const fs::path& dir, const std::string& command) : dir_(dir) {
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      const std::string cmd =
          "cd '" + dir.string() + "' && exec " + command + " >out.txt 2>err.txt";
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(pid_, pid_);
  }
  ~Started() {
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void interrupt() { kill(-pid_, SIGINT); }
  pid_t pid() const { return pid_; }

  // Waits for the marker file to say what; false after a minute.
  bool waitFor(const fs::path& marker, const std::string& what) {
    for (int i = 0; i < 6000; ++i) {
      if (readFile(marker) == what) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The raw wait status.
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  std::string out() const { return readFile(dir_ / "out.txt"); }
  std::string err() const { return readFile(dir_ / "err.txt"); }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
};

std::string sleepy(long usPerStep, long usInTerminate, const std::string& marker) {
  return "[[block]]\nname = \"s\"\nsfunction = \"sleepy_block\"\nparams = [" +
         std::to_string(usPerStep) + ", " + std::to_string(usInTerminate) + ", \"" + marker +
         "\"]\n";
}

// The value of the scalar double variable name in a MAT file, or -1.
double matScalar(const fs::path& file, const char* name) {
  mat_t* mat = Mat_Open(file.c_str(), MAT_ACC_RDONLY);
  if (!mat) return -1;
  double value = -1;
  if (matvar_t* v = Mat_VarRead(mat, name)) {
    if (v->class_type == MAT_C_DOUBLE && v->data) value = static_cast<double*>(v->data)[0];
    Mat_VarFree(v);
  }
  Mat_Close(mat);
  return value;
}

class LongRuns : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::scratchFolder("simhost_long"); }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& name, const std::string& text) {
    testsupport::writeFile(dir_ / name, text);
  }

  std::string simrun(const std::string& args) { return "'" SIMRUN "' -p '" PROBE_DIR "' " + args; }

  fs::path dir_;
};

// The number K in "simrun: interrupted at step K\n" at the end of err, or -1.
long interruptedAt(const std::string& err) {
  std::smatch m;
  static const std::regex line("simrun: interrupted at step ([0-9]+)\n$");
  return std::regex_search(err, m, line) ? std::stol(m[1]) : -1;
}

TEST_F(LongRuns, CtrlCEndsTheRunAfterTheCurrentStepAsANormalEndWould) {
  write("m.toml", "steps = 1000000\n" + sleepy(1000, 0, "mark") +
                      "[[record]]\ncsv = \"t.csv\"\nsignals = [\"s.0\"]\n");
  Started run(dir_, simrun("--save out.mat m.toml"));
  ASSERT_TRUE(run.waitFor(dir_ / "mark", "running"));
  run.interrupt();
  const int status = run.wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 130);
  const long k = interruptedAt(run.err());
  ASSERT_GE(k, 4) << run.err();
  EXPECT_EQ(run.err(), "simrun: interrupted at step " + std::to_string(k) + "\n");
  EXPECT_EQ(run.out(), "sleepy: mdlStart\nsleepy: mdlTerminate\n");
  // The trace holds steps 0 to K - 1, whole rows; the block ran K updates
  // and terminated before the save.
  const std::vector<std::string> rows = testsupport::lines(readFile(dir_ / "t.csv"));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(k) + 1);
  EXPECT_EQ(rows.back(), std::to_string(k - 1) + "," + std::to_string(k - 1));
  EXPECT_EQ(readFile(dir_ / "t.csv").back(), '\n');
  EXPECT_EQ(matScalar(dir_ / "out.mat", "updates"), static_cast<double>(k));
}

TEST_F(LongRuns, ASecondCtrlCEndsSimrunAtOnceLeavingTheOldSaveAsItWas) {
  write("m.toml", "steps = 1000000\n" + sleepy(1000, 60000000, "mark"));
  write("out.mat", "the old file");
  Started run(dir_, simrun("--save out.mat m.toml"));
  ASSERT_TRUE(run.waitFor(dir_ / "mark", "running"));
  run.interrupt();
  ASSERT_TRUE(run.waitFor(dir_ / "mark", "terminating"));
  run.interrupt();
  const int status = run.wait();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(readFile(dir_ / "out.mat"), "the old file");
}

// Progress is drawn on one line of the terminal; the command prints through
// script(1), whose output file is the terminal's text.
TEST_F(LongRuns, ProgressShowsOnATerminalOnlyForLongRunsAndNotWhenQuietOrPiped) {
  write("m.toml", "steps = 3000\n" + sleepy(1000, 0, ""));
  const std::string model = simrun("m.toml");
  const RunOutput pty = testsupport::runIn(dir_, "script -qec \"" + model + "\" /dev/null");
  ASSERT_EQ(pty.status, 0) << pty.err;
  static const std::regex progress(
      "\rsimrun: step [0-9]+ of 3000 \\([0-9]+%\\), [0-9]+ steps/s, [0-9]+:[0-5][0-9] left");
  EXPECT_TRUE(std::regex_search(pty.out, progress)) << pty.out;
  // The line is wiped at the end: spaces, back to the line's start.
  EXPECT_NE(pty.out.find("      \r"), std::string::npos);
  EXPECT_EQ(pty.out.substr(pty.out.size() - 22), "sleepy: mdlTerminate\r\n");

  const RunOutput quiet =
      testsupport::runIn(dir_, "script -qec \"" + simrun("--quiet m.toml") + "\" /dev/null");
  ASSERT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "sleepy: mdlStart\r\nsleepy: mdlTerminate\r\n");

  const RunOutput piped = testsupport::runIn(dir_, model);
  ASSERT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
}

TEST_F(LongRuns, AShortRunOnATerminalShowsNoProgress) {
  write("m.toml", "steps = 100\n" + sleepy(1000, 0, ""));
  const RunOutput pty =
      testsupport::runIn(dir_, "script -qec \"" + simrun("m.toml") + "\" /dev/null");
  ASSERT_EQ(pty.status, 0);
  EXPECT_EQ(pty.out, "sleepy: mdlStart\r\nsleepy: mdlTerminate\r\n");
}

#ifdef OCTAVE_CLI
// In octave-cli a Ctrl-C during simrun(...) ends the run as a normal end
// would, then raises simrun:interrupted; Octave goes on with the script. A
// run over five seconds prints progress lines.
TEST_F(LongRuns, InOctaveCtrlCRaisesSimrunInterruptedAfterACleanEnd) {
  write("m.toml", "steps = 1000000\n" + sleepy(1000, 0, "mark") +
                      "[[record]]\ncsv = \"t.csv\"\nsignals = [\"s.0\"]\n");
  write("run.m", "addpath('" OCTAVE_SIMRUN_DIR
                 "');\n"
                 "try\n"
                 "  simrun('m.toml', 'path', '" OCTAVE_BLOCK_DIR
                 "', 'save', 'out.mat');\n"
                 "  disp('no error');\n"
                 "catch e\n"
                 "  printf('%s|%s\\n', e.identifier, e.message);\n"
                 "end\n"
                 "printf('updates=%d\\n', updates);\n");
  const std::string octave = "'" OCTAVE_CLI "' --no-history --norc --quiet run.m";
  Started run(dir_, octave);
  ASSERT_TRUE(run.waitFor(dir_ / "mark", "running"));
  std::this_thread::sleep_for(std::chrono::seconds(6));  // long enough for a progress line
  run.interrupt();
  const int status = run.wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << run.err();
  const std::string out = run.out();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      out, m,
      std::regex("simrun:interrupted\\|simrun: interrupted at step ([0-9]+)\nupdates=([0-9]+)\n$")))
      << out << run.err();
  EXPECT_EQ(m[1], m[2]);
  const long k = std::stol(m[1]);
  EXPECT_TRUE(std::regex_search(
      out,
      std::regex("simrun: step [0-9]+ of 1000000 \\([0-9]+%\\), [0-9]+ steps/s, [0-9:]+ left\n")))
      << out;
  EXPECT_EQ(testsupport::lines(readFile(dir_ / "t.csv")).size(), static_cast<std::size_t>(k) + 1);
  EXPECT_EQ(matScalar(dir_ / "out.mat", "updates"), static_cast<double>(k));
}

TEST_F(LongRuns, InOctaveAFolderAsModelIsAUsageError) {
  fs::create_directory(dir_ / "models");
  write("run.m", "addpath('" OCTAVE_SIMRUN_DIR
                 "');\n"
                 "try\n"
                 "  simrun('models');\n"
                 "catch e\n"
                 "  printf('%s|%s\\n', e.identifier, e.message);\n"
                 "end\n");
  const RunOutput r =
      testsupport::runIn(dir_, "'" OCTAVE_CLI "' --no-history --norc --quiet run.m");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "simrun:usage|simrun: models: is a folder, not a model file\n");
}
#endif

}  // namespace

namespace {

// What a run left in tmp: files, and processes whose command line names it.
std::vector<std::string> leftovers(const fs::path& tmp) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(tmp, ec)) found.push_back(e.path().string());
  for (const auto& p : fs::directory_iterator("/proc", ec)) {
    if (readFile(p.path() / "cmdline").find(tmp.string()) != std::string::npos)
      found.push_back("process " + p.path().filename().string());
  }
  return found;
}

// The process groups of the processes whose command line names tmp.
std::vector<pid_t> groupsNaming(const fs::path& tmp) {
  std::vector<pid_t> groups;
  std::error_code ec;
  for (const auto& p : fs::directory_iterator("/proc", ec)) {
    const std::string name = p.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (readFile(p.path() / "cmdline").find(tmp.string()) != std::string::npos)
      groups.push_back(getpgid(std::stoi(name)));
  }
  return groups;
}

// Ctrl-C at a terminal during a run on the GHDL card: simrun ends the run
// and the card stops its simulation. When the card runs GHDL in a process
// group of its own, the signal reaches simrun alone, and the card's close
// leaves no folder and no process behind; when GHDL shares simrun's group
// it is hit by the signal too, and the card's last exchange and close may
// fail: then simrun's clean end and the removed folders are checked.
TEST_F(LongRuns, CtrlCDuringAGhdlCardRunTerminatesTheCardAndSaves) {
  char tmpName[] = "/tmp/siXXXXXX";
  ASSERT_NE(mkdtemp(tmpName), nullptr);
  const fs::path tmp = tmpName;
  const std::string ex = EXAMPLE_DIR;
  write("accum.bit", "board = 2\nwrapper = \"" ACCUM_WRAPPER "\"\ndesign = \"" + ex +
                         "/accum_cw.vhd\"\nsources = [\"" + ex + "/accum_pkg.vhd\", \"" + ex +
                         "/accum_regs.vhd\", \"" + ex + "/accum_core.vhd\"]\n");
  write("card.toml",
        "log = \"calls.log\"\n[[card]]\nmodel = 11\ndesign = \"" GHDLCARD_PLUGIN "\"\n");
  write("m.toml",
        "name = \"m\"\nsteps = 1000000\nwires = [\"c.0 -> card.0\"]\n"
        "[[source]]\nname = \"c\"\nconstant = [3]\n"
        "[[block]]\nname = \"card\"\nsfunction = \"boardlink\"\n"
        "params = [\"a,in,u,32,0;sa,out,u,32,0;\", 0, \"accum.bit\", 100.0, 1, 1]\n" +
            sleepy(0, 0, "mark") + "[[record]]\ncsv = \"t.csv\"\nsignals = [\"card.0\"]\n");
  Started run(dir_, "env TMPDIR='" + tmp.string() + "' VELKOR_SIM_CONFIG='" +
                        (dir_ / "card.toml").string() +
                        "' '" SIMRUN "' -p '" BOARDLINK_DIR "' -p '" PROBE_DIR
                        "' --save out.mat m.toml");
  ASSERT_TRUE(run.waitFor(dir_ / "mark", "running")) << run.err();
  const std::vector<pid_t> groups = groupsNaming(tmp);
  ASSERT_FALSE(groups.empty());
  bool ownGroup = true;
  for (pid_t g : groups) ownGroup = ownGroup && g != run.pid();
  run.interrupt();
  const int status = run.wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 130) << run.err();
  const long k = interruptedAt(run.err());
  ASSERT_GE(k, 4) << run.err();
  EXPECT_EQ(testsupport::lines(readFile(dir_ / "t.csv")).size(), static_cast<std::size_t>(k) + 1);
  EXPECT_EQ(matScalar(dir_ / "out.mat", "updates"), static_cast<double>(k));
  const std::vector<std::string> log = testsupport::lines(readFile(dir_ / "calls.log"));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().rfind("VELKOR2_CloseCard(", 0), 0u) << log.back();
  EXPECT_EQ(leftovers(tmp), std::vector<std::string>{});
  if (ownGroup) {
    EXPECT_EQ(log.back(), "VELKOR2_CloseCard(0xc0000000) -> 0");
    // The trace is whole: every row shows the card's sum of 3 per step.
    const auto rows = testsupport::csvRows(dir_ / "t.csv");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(k));
    EXPECT_EQ(rows.back().at(1), std::to_string(3 * (k - 1)));
  }
  fs::remove_all(tmp);
}

}  // namespace
