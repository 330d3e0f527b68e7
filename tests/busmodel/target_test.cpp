// The bus target model: register and out-of-range slave accesses, waiting for
// ready, and DMA transfers through the FIFOs and workspace variables.
#include <cmath>
#include <string>
#include <vector>

#include "bus_sim.h"

namespace bustest {
namespace {

// Runs short bus programs against the simulated target and checks what they print, drive and
// store. Tests that need messages or outputs step by step build an engine with busEngine and hand
// it to runSteps; the others pass a whole model text to run and look at its output, its trace or
// the MAT file it saves. Input variables travel the other way, through a file made by
// saveWorkspace and named in the model's load line. TargetWidths repeats its tests for the 32-bit
// and the 64-bit bus.
class TargetWidths : public BusSim, public ::testing::WithParamInterface<const Width*> {};
INSTANTIATE_TEST_SUITE_P(Bus, TargetWidths, ::testing::Values(&kBus32, &kBus64), widthName);

// The workspace is shared state, so it is cleared first to keep earlier variables out of the file,
// and again afterwards so that the model can only get these values by loading it. The function
// returns void because ASSERT_TRUE requires that.
void saveWorkspace(const fs::path& file,
                   const std::vector<std::pair<std::string, mxArray*>>& vars) {
  mexhost::clearWorkspace();
  for (const auto& [name, array] : vars) ASSERT_TRUE(mexhost::putVariable(name, array));
  simhost::saveMatFile(file.string());
  mexhost::clearWorkspace();
}

// One access with the status words the design presents meanwhile. statusHigh is wired up on the
// 64-bit bus only, so the 32-bit cases leave it 0.
struct RegisterCase {
  const Width* width;
  const char* program;
  double statusLow, statusHigh;
  const char* firstCycle;  // what the update of step 1 prints
};

class RegisterAccesses : public BusSim, public ::testing::WithParamInterface<RegisterCase> {};

// The access and the end of the program are both reported in the update of step 1, so no cycle is
// spent waiting for the design. Strobes, address and control output must stay 0 in all three
// steps, even for the out-of-range writes.
TEST_P(RegisterAccesses, CompleteInTheirFirstBusCycleWithoutABusCycleToTheDesign) {
  const RegisterCase& c = GetParam();
  const Width& w = *c.width;
  std::vector<int> inputs = {w.status};
  std::vector<double> row = {c.statusLow};
  if (w.bits == 64) {
    // The high status word has its own port, directly after the low one.
    inputs.push_back(w.status + 1);
    row.push_back(c.statusHigh);
  }
  auto engine = busEngine(w, c.program, 1, inputs, row);
  const StepRun run = runSteps(
      *engine, 3,
      {{"bus", w.readStrobe}, {"bus", w.writeStrobe}, {"bus", w.address}, {"bus", w.control}});
  ASSERT_TRUE(run.result.ok) << run.result.message;
  EXPECT_EQ(run.messages, (std::vector<std::string>{
                              std::string(c.program) + "\n",
                              std::string(c.firstCycle) + "End of Program reached\n", "", ""}));
  for (const auto& outputs : run.outputs) EXPECT_EQ(outputs, (std::vector<double>{0, 0, 0, 0}));
}

// Address 0x40040 can be read but not written, so the same address gives a value in one case and a
// warning in another. In the conversion cases 3.9 becomes 3, 4294967296 + 2 becomes 2 and -1
// becomes ffffffff; the high word is printed first.
INSTANTIATE_TEST_SUITE_P(
    Target, RegisterAccesses,
    ::testing::Values(RegisterCase{&kBus64, "slave_read 0x40040", 5, 1,
                                   "Slave_Read: Read 00000001 00000005 in Status Register\n"},
                      RegisterCase{&kBus32, "slave_read 0x40040", 5, 0,
                                   "Slave_Read: Read 00000005 in Status Register\n"},
                      // Values from the design are words: truncated, low 32 bits kept.
                      RegisterCase{&kBus32, "slave_read 0x40040", -1, 0,
                                   "Slave_Read: Read ffffffff in Status Register\n"},
                      RegisterCase{&kBus64, "slave_read 0x40040", 3.9, 4294967296.0 + 2,
                                   "Slave_Read: Read 00000002 00000003 in Status Register\n"},
                      RegisterCase{&kBus32, "slave_read 0x40000", 0, 0,
                                   "Slave_Read: Read 00000000 in Control Register\n"},
                      RegisterCase{&kBus32, "slave_read 0x40004", 0, 0,
                                   "Slave_Read: Warning Address 00040004 out of range\n"},
                      RegisterCase{&kBus64, "slave_read 0xFFFFFFFF", 0, 0,
                                   "Slave_Read: Warning Address ffffffff out of range\n"},
                      RegisterCase{&kBus32, "slave_write 0x40040 1", 0, 0,
                                   "Slave Write: Warning Address 00040040 out of range\n"},
                      RegisterCase{&kBus64, "slave_write 0x40044 1 2", 0, 0,
                                   "Slave Write: Warning Address 00040044 out of range\n"}),
    caseWidthAndIndex<RegisterCase>);

// On the wide bus the first data argument is the high word, so 0x1 goes to the second control port
// and 0x1234 to the first. The read is not fetched until step 2 and completes in step 3.
TEST_P(TargetWidths, AControlRegisterWriteIsReadBackWithoutTheDesign) {
  const Width& w = *GetParam();
  const bool wide = w.bits == 64;
  const std::string write = wide ? "slave_write 0x40000 0x1 0x1234" : "slave_write 0x40000 0x1234";
  auto engine = busEngine(w, write + "; slave_read 0x40000");
  std::vector<simhost::PortRef> ports = {
      {"bus", w.control}, {"bus", w.writeStrobe}, {"bus", w.address}};
  if (wide) ports.push_back({"bus", w.control + 1});
  const StepRun run = runSteps(*engine, 4, ports);
  const std::string read = wide ? "Slave_Read: Read 00000001 00001234 in Control Register\n"
                                : "Slave_Read: Read 00001234 in Control Register\n";
  EXPECT_EQ(run.messages, (std::vector<std::string>{write + "\n", "", "slave_read 0x40000\n",
                                                    read + "End of Program reached\n", ""}));
  // 4660 is 0x1234. The first row is taken before the write has run, and the value then holds in
  // the later rows while write strobe and address stay 0.
  std::vector<double> before = {0, 0, 0}, after = {4660, 0, 0};
  if (wide) {
    before.push_back(0);
    after.push_back(1);
  }
  EXPECT_EQ(run.outputs, (std::vector<std::vector<double>>{before, after, after, after}));
}

// Nothing drives ready here. The sleep after the read is a marker: its echo would appear in the
// output if the read ever finished. The strobe is up in row 2 alone, not for the whole wait.
TEST_P(TargetWidths, AReadWaitsForReadyForEverWithTheStrobeUpForOneStep) {
  const Width& w = *GetParam();
  const RunOutput r = run("steps = 30\n" + busBlock("bus", w, "slave_read 0x100; sleep 1"),
                          {port("bus", w.readStrobe)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "slave_read 0x100\n");
  std::vector<double> strobe(30, 0);
  strobe[2] = 1;
  EXPECT_EQ(column(0), strobe);
}

// Three entries take steps 1 to 3, one per bus cycle, and the end is reported with the last. Empty
// drops after the first entry; head stays 0 because the first generated entry is 0 and nothing
// takes it out.
TEST_F(BusSim, DmaWriteFillsTheWriteFifoInConsecutiveBusCycles) {
  auto engine = busEngine(kBus32, "dma_write 3");
  const StepRun run = runSteps(*engine, 5, {{"bus", kBus32.head}, {"bus", kBus32.empty}});
  EXPECT_EQ(run.messages, (std::vector<std::string>{"dma_write 3\n", "", "",
                                                    "End of Program reached\n", "", ""}));
  EXPECT_EQ(run.outputs,
            (std::vector<std::vector<double>>{{0, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));
}

// One entry is written per bus cycle and the FIFO holds 1024, so steps 1025 to 1030 give the six
// warnings. The count of 2000 exceeds the steps, which keeps the end message out of the output.
TEST_P(TargetWidths, DmaWritePastAFullFifoWarnsEveryBusCycle) {
  const Width& w = *GetParam();
  const RunOutput r = run("steps = 1030\n" + busBlock("bus", w, "dma_write 2000"));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected = "dma_write 2000\n";
  for (int i = 0; i < 6; ++i) expected += "dma_write: warning - FIFO full\n";
  EXPECT_EQ(r.out, expected);
}

// A cycle that finds no data does not count towards the transfer: even a read of one entry is
// still running after three steps, with no end message.
TEST_P(TargetWidths, DmaReadWithAnEmptyFifoWarnsEveryBusCycle) {
  const Width& w = *GetParam();
  const RunOutput r = run("steps = 3\n" + busBlock("bus", w, "dma_read 1"));
  EXPECT_EQ(r.out,
            "dma_read 1\ndma_read: warning - no data in FIFO\ndma_read: warning - no data in FIFO\n"
            "dma_read: warning - no data in FIFO\n");
}

// The count is in FIFO entries, not values: on the wide bus two entries give four values, the
// first word of an entry before its second. Naming a variable also replaces the printed line per
// entry.
TEST_P(TargetWidths, DmaReadTakesWhatTheDesignPushedIntoAWorkspaceRow) {
  const Width& w = *GetParam();
  const bool wide = w.bits == 64;
  std::string stim =
      wide ? "push,first,second\n1,7,70\n1,9,90\n0,0,0\n" : "push,data\n1,7\n1,9\n0,0\n";
  write("stim.csv", stim);
  std::string wires =
      "wires = [\"stim.0 -> " + port("bus", w.push) + "\", \"stim.1 -> " + port("bus", w.pushData) +
      "\"" + (wide ? ", \"stim.2 -> " + port("bus", w.pushData + 1) + "\"" : std::string()) + "]\n";
  const RunOutput r =
      run("steps = 4\nsave = \"out.mat\"\n" + wires + busBlock("bus", w, "dma_read 2 buf") +
          "[[source]]\nname = \"stim\"\ntable = \"stim.csv\"\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "dma_read 2 buf\nAccessing buf from workspace\nEnd of Program reached\n");
  const mxArray* buf = savedVariable(dir_ / "out.mat", "buf");
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(mxGetClassID(buf), mxDOUBLE_CLASS);
  EXPECT_EQ(mxGetM(buf), 1u);
  EXPECT_EQ(values(buf), (wide ? std::vector<double>{7, 70, 9, 90} : std::vector<double>{7, 9}));
}

TEST_P(TargetWidths, DmaReadOfNoneMakesAnEmptyRow) {
  const Width& w = *GetParam();
  const RunOutput r = run("steps = 2\nsave = \"out.mat\"\n" + busBlock("bus", w, "dma_read 0 buf"));
  EXPECT_EQ(r.out, "dma_read 0 buf\nAccessing buf from workspace\nEnd of Program reached\n");
  const mxArray* buf = savedVariable(dir_ / "out.mat", "buf");
  // A count of 0 must still create the variable, as a 1 by 0 double row, instead of leaving it
  // undefined.
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(mxGetClassID(buf), mxDOUBLE_CLASS);
  EXPECT_EQ(mxGetM(buf), 1u);
  EXPECT_EQ(mxGetN(buf), 0u);
}

// A round trip through dmaloop: values pass unchanged, in linear order.
TEST_P(TargetWidths, DmaWriteThenDmaReadThroughTheLoopbackKeepsEveryValue) {
  // A wide entry carries two values, so eight values need a count of 4 there and 8 on the narrow
  // bus. Fractions, a negative and 1e10 are included because DMA data must not be cut to 32-bit
  // words as the status inputs are. The 2 by 4 source comes back as a single row.
  const Width& w = *GetParam();
  const std::vector<double> src = {1.5, -3, 1e10, 0, 4294967295.0, 7, 0.25, 42};
  saveWorkspace(dir_ / "in.mat", {{"src", mexhost::createMatrix(2, 4, src)}});
  const int count = w.bits == 64 ? 4 : 8;
  const std::string program =
      "dma_write " + std::to_string(count) + " src; dma_read " + std::to_string(count) + " dst";
  const RunOutput r = run(loopModel(w, program, 40, "load = [\"in.mat\"]\nsave = \"out.mat\"\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  // Searching backwards from position 0 tests for a prefix. Only the start is fixed, since the
  // read may print warnings before the end message.
  EXPECT_EQ(r.out.rfind("dma_write " + std::to_string(count) + " src\ndma_read " +
                            std::to_string(count) + " dst\nAccessing dst from workspace\n",
                        0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find("End of Program reached\n"), std::string::npos) << r.out;
  const mxArray* dst = savedVariable(dir_ / "out.mat", "dst");
  ASSERT_NE(dst, nullptr);
  EXPECT_EQ(mxGetM(dst), 1u);
  EXPECT_EQ(values(dst), src);
}

// With no variable named, the narrow bus sends 0, 1, 2, while the wide one sends pairs whose
// second printed column goes up by two.
TEST_P(TargetWidths, DmaWithoutVariablesSendsAndPrintsTheGeneratedEntries) {
  const Width& w = *GetParam();
  const RunOutput r = run(loopModel(w, "dma_write 3; dma_read 3", 20));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string printed = w.bits == 64
                                  ? "dma_read:        0        0\ndma_read:        0        2\n"
                                    "dma_read:        0        4\n"
                                  : "dma_read: 0\ndma_read: 1\ndma_read: 2\n";
  // The 36 erased below is the length of the warning with its newline; the two must change
  // together or the remaining text is damaged.
  std::string out = r.out;
  // The read waits for the loop at times; its warnings are not the point here.
  for (std::size_t at;
       (at = out.find("dma_read: warning - no data in FIFO\n")) != std::string::npos;)
    out.erase(at, 36);
  EXPECT_EQ(out, "dma_write 3\ndma_read 3\n" + printed + "End of Program reached\n");
}

// A missing variable is not an error: one warning follows the echo and the transfer goes on. On
// the wide bus the pairs differ from those sent when no name is given, 1 0, 2 1, 3 2 instead of 0
// 0, 0 2, 0 4; on the narrow bus the two patterns agree.
TEST_P(TargetWidths, AMissingSourceVariableSendsTheCountingPattern) {
  const Width& w = *GetParam();
  const RunOutput r = run(loopModel(w, "dma_write 3 nosuch; dma_read 3", 20));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string printed = w.bits == 64
                                  ? "dma_read:        1        0\ndma_read:        2        1\n"
                                    "dma_read:        3        2\n"
                                  : "dma_read: 0\ndma_read: 1\ndma_read: 2\n";
  std::string out = r.out;
  for (std::size_t at;
       (at = out.find("dma_read: warning - no data in FIFO\n")) != std::string::npos;)
    out.erase(at, 36);
  EXPECT_EQ(out,
            "dma_write 3 nosuch\nWarning: could not find FIFO Data variable in workspace\n"
            "dma_read 3\n" +
                printed + "End of Program reached\n");
}

}  // namespace
}  // namespace bustest
