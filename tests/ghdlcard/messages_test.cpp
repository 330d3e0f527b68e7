// What the simulated driver and the GHDL card tell the user: a misspelt
// design library, a configuration without cards, a kept work folder, card
// settings at fault; and a Ctrl-C at the terminal during a run.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ghdlcard_fixture.h"

using namespace ghdlcard;

namespace {

const char* const kPorts = "a,in,u,32,0;x,out,u,32,0;";

// The status text the call log shows for the first failed call.
std::string firstFailure(const std::vector<std::string>& log) {
  for (const std::string& l : log) {
    const auto at = l.find(" -> 0x");
    if (at == std::string::npos) continue;
    const auto text = l.find(" \"", at);
    return text == std::string::npos ? l : l.substr(text + 2, l.size() - text - 3);
  }
  return "";
}

// The library path appears once, so the whole reason fits into boardlink's
// message buffer.
TEST_F(GhdlCard, AMisspeltDesignLibraryIsNamedOnceWithTheWholeReason) {
  const std::string library = (tmp_ / "libvelkorghdl.sox").string();
  write("card.toml", "[[card]]\nmodel = 11\ndesign = \"" + library + "\"\n");
  Block b{kPorts};
  const RunOutput r = run(model(1, b, {"1"}, 1));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            engineError("mdlStart", 0,
                        "Failed to open card with index 0: velkorsim: design library " + library +
                            ": cannot open shared object file: No such file or directory"));
}

TEST_F(GhdlCard, AConfigurationWithoutCardsWarnsAndUsesTheDefaultCard) {
  write("card.toml", "log = \"calls.log\"\n");
  Block b{kPorts};
  b.bitstream = "card.toml";  // any file: the adder design loads anything
  const RunOutput r = run(model(2, b, {"5"}, 1));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "velkorsim: configuration " + (dir_ / "card.toml").string() +
                " has no [[card]] table: using one card of model 10 with the adder design\n");
  // The adder: input word plus the clock-enable cycles so far.
  EXPECT_EQ(trace(), (std::vector<std::vector<std::string>>{{"0", "0"}, {"1", "6"}}));
}

TEST_F(GhdlCard, KeepingTheWorkFolderSaysWhichFolderWasKept) {
  Block b{kPorts};
  const RunOutput r =
      testsupport::runIn(dir_, "VELKORGHDL_KEEP=1 " + invocation(model(1, b, {"1"}, 1)));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string prefix = "velkorghdl: kept the card's work folder ";
  const std::string head = prefix + tmp_.string() + "/vg-";
  ASSERT_EQ(r.err.substr(0, head.size()), head) << r.err;
  ASSERT_EQ(r.err.back(), '\n');
  const fs::path kept = r.err.substr(prefix.size(), r.err.size() - prefix.size() - 1);
  EXPECT_TRUE(fs::is_regular_file(kept / "velkorghdl_tb.vhd")) << kept;
  EXPECT_EQ(leftovers(), std::vector<std::string>{kept.string()});
}

struct SettingCase {
  const char* name;
  const char* settings;  // lines of [card.settings]
  const char* text;      // the driver's status text after "design library <plugin>: "
};

class BadSetting : public GhdlCard, public ::testing::WithParamInterface<SettingCase> {};

// The plug-in under a short name, so that the message fits boardlink's buffer.
TEST_P(BadSetting, RefusesTheCardNamingTheSetting) {
  const fs::path plugin = tmp_ / "g.so";
  fs::create_symlink(GHDLCARD_PLUGIN, plugin);
  write("card.toml", "[[card]]\nmodel = 11\ndesign = \"" + plugin.string() +
                         "\"\n[card.settings]\n" + GetParam().settings);
  Block b{kPorts};
  const RunOutput r = run(model(1, b, {"1"}, 1));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, engineError("mdlStart", 0,
                               "Failed to open card with index 0: velkorsim: design library " +
                                   plugin.string() + ": " + GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    GhdlCard, BadSetting,
    ::testing::Values(SettingCase{"UnknownBackend", "backend = \"vhdl\"\n",
                                  "GHDL card setting backend = \"vhdl\": mcode, llvm or gcc"},
                      SettingCase{"UnknownCpu", "cpu = \"all\"\n",
                                  "GHDL card setting cpu = \"all\": any, same or spin"},
                      SettingCase{"Misspelt", "backends = \"llvm\"\n",
                                  "unknown GHDL card setting 'backends' (backend, cpu)"}),
    [](const ::testing::TestParamInfo<SettingCase>& info) { return info.param.name; });

// A GHDL program that is not the backend asked for fails the load, saying so.
TEST_F(GhdlCard, ABackendTheProgramDoesNotRunFailsTheLoad) {
  write("fakeghdl", "#!/bin/sh\necho 'GHDL 2.0.0'\necho ' mcode code generator'\n");
  fs::permissions(dir_ / "fakeghdl", fs::perms::owner_all);
  const std::string fake = (dir_ / "fakeghdl").string();
  cards("[[card]]\nmodel = 11\ndesign_arg = \"" + fake +
        "\"\n[card.settings]\nbackend = \"llvm\"\n");
  Block b{kPorts};
  const RunOutput r = run(model(1, b, {"1"}, 1));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(firstFailure(log()),
            "GHDL card setting backend = \\\"llvm\\\": " + fake + " runs the mcode backend");
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

struct InterruptCase {
  const char* name;
  const char* input;        // 0xDEAD makes the stall datapath loop for ever
  const char* extraSource;  // for the bitstream's sources
  std::size_t logLines;     // calls logged before the Ctrl-C
};

class CtrlC : public GhdlCard, public ::testing::WithParamInterface<InterruptCase> {};

// Ctrl-C at the terminal signals the whole foreground process group; GHDL
// runs in a group of its own and is ended by the card (or, when a second
// Ctrl-C ends simrun at once, by its own watchdog, even while the design loops
// without end), leaving no folder and no process.
TEST_P(CtrlC, DuringARunLeavesNoFolderAndNoProcess) {
  bitstream("accum.bit", GetParam().extraSource, "timeout = 600\n");
  cards("[[card]]\nmodel = 11\nclocks_per_call = 20000\n");
  Block b{kPorts};
  const std::string cmd = command(model(400, b, {GetParam().input}, 1)) + " >out.txt 2>err.txt";
  const pid_t shell = fork();
  ASSERT_GE(shell, 0);
  if (shell == 0) {
    setpgid(0, 0);  // the terminal's foreground group, as a shell makes one
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (log().size() < GetParam().logLines && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GE(log().size(), GetParam().logLines) << "the run did not start";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(-shell, SIGINT);
  // The first Ctrl-C ends the run after the current step; a stuck design
  // never ends it, so the user presses Ctrl-C again, which ends simrun at once.
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 150 && done == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    done = waitpid(shell, &status, WNOHANG);
  }
  if (done == 0) {
    kill(-shell, SIGINT);
    done = waitpid(shell, &status, 0);
  }
  ASSERT_EQ(done, shell);
  EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 130)) << status;
  std::vector<std::string> left = leftovers();
  for (int i = 0; i < 250 && !left.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    left = leftovers();
  }
  EXPECT_EQ(left, std::vector<std::string>{});
}

// Start-up is 5 calls; a step is a read, a write and the two step writes:
// the stalling design is stuck in the third call of step 0.
INSTANTIATE_TEST_SUITE_P(
    GhdlCard, CtrlC,
    ::testing::Values(InterruptCase{"Running", "1", "", 13},
                      InterruptCase{"Stuck", "57005", ", \"" FAULTS_DIR "/stall_core.vhd\"", 7}),
    [](const ::testing::TestParamInfo<InterruptCase>& info) { return info.param.name; });

}  // namespace
