// GHDL card faults: bitstream files that cannot be loaded, VHDL that does
// not analyse, and a simulation that fails, hangs or is killed mid-run.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "ghdlcard_fixture.h"

using namespace ghdlcard;

namespace {

const char* const kPorts = "a,in,u,32,0;x,out,u,32,0;";

std::string loadFailure(const std::string& bitstream, const std::string& text) {
  return "Failed to load the bitstream '" + bitstream + "': " + text + "\n";
}

struct BitstreamCase {
  const char* name;
  const char* keys;  // the whole file
  const char* text;  // the status text
};

class BadBitstream : public GhdlCard, public ::testing::WithParamInterface<BitstreamCase> {};

TEST_P(BadBitstream, StopsTheStartWithTheFaultNamed) {
  write("bad.bit", GetParam().keys);
  Block b{kPorts};
  b.bitstream = "bad.bit";
  const RunOutput r = run(model(1, b, {"1"}, 1));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, startLine(b));
  EXPECT_EQ(r.err, engineError("mdlStart", 0, loadFailure("bad.bit", GetParam().text)));
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    GhdlCard, BadBitstream,
    ::testing::Values(BitstreamCase{"UnknownKey", "board = 2\ncolour = 1\n",
                                    "bad.bit: unknown key 'colour'"},
                      BitstreamCase{"NoBoard", "wrapper = \"w.vhd\"\n",
                                    "bad.bit: board must be a board type from 0 to 6"},
                      BitstreamCase{"MissingWrapper", "board = 2\nwrapper = \"none.vhd\"\n",
                                    "bad.bit: wrapper none.vhd is not a file"}),
    [](const ::testing::TestParamInfo<BitstreamCase>& info) { return info.param.name; });

TEST_F(GhdlCard, VhdlThatDoesNotAnalyseNamesTheFileAndGhdlsMessage) {
  write(
      "bad.vhd",
      "library ieee;\nuse ieee.std_logic_1164.all;\n\nentity broken is\n  port (a : in std_logic)\nend entity;\n");
  bitstream("bad.bit", ", \"bad.vhd\"");
  Block b{kPorts};
  b.bitstream = "bad.bit";
  const RunOutput r = run(model(1, b, {"1"}, 1));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, startLine(b));
  const std::string head =
      engineError("mdlStart", 0, loadFailure("bad.bit", "GHDL cannot analyse bad.vhd: bad.vhd:"));
  EXPECT_EQ(r.err.substr(0, head.size() - 2), head.substr(0, head.size() - 2)) << r.err;
  EXPECT_NE(r.err.find("bad.vhd:5:"), std::string::npos) << r.err;
  EXPECT_EQ(log().back(), "VELKOR2_CloseCard(0xc0000000) -> 0");
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A full disk (here a file-size limit) while the card writes its test bench.
TEST_F(GhdlCard, AFullDiskWhileWritingTheTestBenchStopsTheLoadSayingWhy) {
  Block b{kPorts};
  const RunOutput r =
      testsupport::runIn(dir_, "trap '' XFSZ; ulimit -f 4; " + invocation(model(1, b, {"1"}, 1)));
  EXPECT_EQ(r.status, 1);
  const std::string head = engineError(
      "mdlStart", 0, loadFailure("accum.bit", "cannot write " + tmp_.string() + "/vg-"));
  const std::string tail = "/velkorghdl_tb.vhd: File too large\n\n";
  EXPECT_EQ(r.err.substr(0, head.size() - 2), head.substr(0, head.size() - 2)) << r.err;
  ASSERT_GT(r.err.size(), tail.size());
  EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// The log from the first failing call on: every call fails with one text.
std::vector<std::string> afterFailure(const std::vector<std::string>& log, std::string* text) {
  std::vector<std::string> out;
  for (const std::string& l : log) {
    const auto at = l.find(") -> 0x501 ");
    if (at == std::string::npos && out.empty()) continue;
    if (out.empty()) *text = l.substr(at + 11);
    out.push_back(l);
  }
  return out;
}

void expectAllFailWith(const std::vector<std::string>& failed, const std::string& text) {
  for (const std::string& l : failed) {
    if (l.rfind("VELKOR2_CloseCard", 0) == 0 || l.rfind("VELKOR2_GetStatusString", 0) == 0)
      continue;
    EXPECT_NE(l.find(") -> 0x501 " + text), std::string::npos) << l;
  }
}

// 0xBAD makes the datapath's assertion fail at its first clock enable: the
// run goes on, and every call from the next on fails with GHDL's message.
TEST_F(GhdlCard, ASimulationThatFailsLosesTheDesignForTheRestOfTheRun) {
  bitstream("accum.bit", ", \"" FAULTS_DIR "/stall_core.vhd\"");
  Block b{kPorts};
  const RunOutput r = run(model(3, b, {"2989"}, 1));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, startLine(b));
  std::string text;
  const auto failed = afterFailure(log(), &text);
  ASSERT_FALSE(failed.empty());
  EXPECT_EQ(failed.front().substr(0, failed.front().find(" -> ")),
            "VELKOR2_Write(0xc0000000, 2, 0, 0x40300, 0x2, 4)");
  EXPECT_EQ(text.substr(0, 48), "\"GHDL exited with status 1 during VELKOR2_Write ");
  EXPECT_NE(text.find("(assertion failure): accumulator fault injected"), std::string::npos)
      << text;
  expectAllFailWith(failed, text);
  EXPECT_EQ(failed.back(), "VELKOR2_CloseCard(0xc0000000) -> 0");
  const auto rows = trace();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][1], "0");  // the read failed
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// 0xDEAD makes the datapath loop without advancing time: the call that waits
// for it times out, GHDL is stopped, and every later call fails.
TEST_F(GhdlCard, ASimulationThatHangsIsStoppedAfterTheTimeout) {
  bitstream("accum.bit", ", \"" FAULTS_DIR "/stall_core.vhd\"", "timeout = 1\n");
  Block b{kPorts};
  const RunOutput r = run(model(2, b, {"57005"}, 1));
  EXPECT_EQ(r.status, 0) << r.err;
  std::string text;
  const auto failed = afterFailure(log(), &text);
  ASSERT_FALSE(failed.empty());
  EXPECT_EQ(failed.front(),
            "VELKOR2_Write(0xc0000000, 2, 0, 0x40300, 0x2, 4) -> 0x501 \"GHDL did not answer "
            "VELKOR2_Write at 0x40300 within 1 s and was stopped\"");
  expectAllFailWith(failed, text);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A GHDL killed from outside while the model runs.
TEST_F(GhdlCard, AKilledSimulationIsReportedAndLeavesNothingBehind) {
  // Slow calls (many idle lclk cycles each), so that the run is still going.
  cards("[[card]]\nmodel = 11\nclocks_per_call = 20000\n");
  Block b{kPorts};
  const std::string cmd = command(model(400, b, {"1"}, 1)) + " >out.txt 2>err.txt";
  const pid_t shell = fork();
  ASSERT_GE(shell, 0);
  if (shell == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  pid_t ghdl = -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ghdl < 0 && std::chrono::steady_clock::now() < until) {
    std::error_code ec;
    for (const auto& p : fs::directory_iterator("/proc", ec)) {
      const std::string cmdline = readFile(p.path() / "cmdline");
      // The simulation, on any backend (analysis runs take no run options).
      if (cmdline.find("--ieee-asserts=disable-at-0") != std::string::npos &&
          cmdline.find(tmp_.string()) != std::string::npos && log().size() > 12)
        ghdl = std::atoi(p.path().filename().c_str());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GT(ghdl, 0) << "no GHDL simulation found";
  kill(ghdl, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(shell, &status, 0), shell);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(dir_ / "err.txt");
  std::string text;
  const auto failed = afterFailure(log(), &text);
  ASSERT_FALSE(failed.empty()) << "the run ended before the kill";
  EXPECT_EQ(text.substr(0, 54), "\"GHDL was killed by signal 9 (SIGKILL) during VELKOR2_");
  expectAllFailWith(failed, text);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

}  // namespace
