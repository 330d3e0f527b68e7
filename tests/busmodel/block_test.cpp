// The block around the program: parameters, start errors, instances, restarts,
// the FIFO ports, program files and the handling of unusable input.
#include <fstream>
#include <string>
#include <vector>

#include "bus_sim.h"

namespace bustest {
namespace {

// Runs bus blocks through start, steps and restart and compares messages, recorded port values and
// exit codes with worked-out results. BlockWidths supplies the port numbers, so one test body
// serves the 32-bit and the 64-bit block. Cases that need a whole model write it as text and start
// simrun on it; cases that restart a block or split its messages by step drive an engine in this
// process through busEngine and runSteps.
class BlockWidths : public BusSim, public ::testing::WithParamInterface<const Width*> {};
INSTANTIATE_TEST_SUITE_P(Bus, BlockWidths, ::testing::Values(&kBus32, &kBus64), widthName);

const std::string kPeriodError =
    "Bus period must be a finite real scalar of at least 1e-6 (simulation steps per bus cycle).";

// Wraps a message in the full error text for a block "bus" that fails in mdlStart; the comparison
// covers all of stderr, final newline included.
std::string startError(const std::string& text) {
  return "simrun: error in block 'm/bus' (mdlStart, step 0):\n" + text + "\n";
}

TEST_P(BlockWidths, TwoInstancesKeepTheirOwnProgramsRegistersAndFifos) {
  const Width& w = *GetParam();
  const RunOutput r =
      run("steps = 6\n" + busBlock("a", w, "slave_write 0x40000 1; dma_write 2") +
              busBlock("b", w, "sleep 1; slave_write 0x40000 2"),
          {port("a", w.control), port("b", w.control), port("a", w.empty), port("b", w.empty)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "slave_write 0x40000 1\nsleep 1\n"  // start, in block order
            "slave_write 0x40000 2\n"           // step 1: b's sleep ends
            "dma_write 2\n"                     // step 2: a's write completes
            "End of Program reached\n"          // step 3: b's write completes
            "End of Program reached\n");        // step 4: a's DMA completes
  // Columns are a's control, b's control, a's empty, b's empty. Row 1 shows 1 for a while b still
  // reads 0, and from row 3 two queued words clear a's empty flag but leave b's at 1; shared state
  // would break both.
  EXPECT_EQ(
      trace(),
      (std::vector<std::vector<double>>{
          {0, 0, 1, 1}, {1, 0, 1, 1}, {1, 2, 1, 1}, {1, 2, 0, 1}, {1, 2, 0, 1}, {1, 2, 0, 1}}));
}

// Each start rebuilds the record and reloads the program file.
TEST_P(BlockWidths, ARestartReloadsTheProgramFileWithEmptyFifosAndZeroOutputs) {
  const Width& w = *GetParam();
  const fs::path file = dir_ / "prog.txt";
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the engine starts.
  std::ofstream(file) << "dma_write 2; slave_write 0x40000 5\n";
  auto engine = busEngine(w, "load " + file.string());
  const std::vector<simhost::PortRef> ports = {{"bus", w.empty}, {"bus", w.control}};
  // Five steps leave a filled write FIFO and control at 5, so the second run has old state to
  // clear.
  const StepRun first = runSteps(*engine, 5, ports);
  ASSERT_TRUE(first.result.ok) << first.result.message;
  EXPECT_EQ(first.messages[0], "Loading " + file.string() + "\ndma_write 2\n");
  EXPECT_EQ(first.outputs.back(), (std::vector<double>{0, 5}));

  std::ofstream(file) << "sleep 1\n";
  const StepRun second = runSteps(*engine, 2, ports);
  ASSERT_TRUE(second.result.ok) << second.result.message;
  EXPECT_EQ(second.messages, (std::vector<std::string>{"Loading " + file.string() + "\nsleep 1\n",
                                                       "End of Program reached\n", ""}));
  EXPECT_EQ(second.outputs, (std::vector<std::vector<double>>{{1, 0}, {1, 0}}));
}

// The same through simrun, twice, with the file edited in between.
TEST_F(BusSim, SimrunRunsTheEditedProgramFileOnTheNextStart) {
  write("prog.txt", "slave_read 0x40000\n");
  const std::string model = "steps = 2\n" + busBlock("bus", kBus32, "load prog.txt");
  EXPECT_EQ(run(model).out,
            "Loading prog.txt\nslave_read 0x40000\nSlave_Read: Read 00000000 in Control Register\n"
            "End of Program reached\n");
  write("prog.txt", "sleep 5\n");
  // Two steps are too few for sleep 5, so no end message follows.
  EXPECT_EQ(run(model).out, "Loading prog.txt\nsleep 5\n");
}

// The first two fields go into the params list unquoted, so a case can pass a number, a string or
// a table.
struct StartCase {
  const char* program;  // TOML value text
  const char* period;   // TOML value text
  const char* out;
  std::string error;
};

class StartErrors : public BusSim,
                    public ::testing::WithParamInterface<std::tuple<const Width*, StartCase>> {};

TEST_P(StartErrors, StopTheSimulationAtStart) {
  const auto& [w, c] = GetParam();
  // The block is spelled out here because busBlock quotes its program, which would turn the number
  // 3 into a string.
  const RunOutput r = run(std::string("steps = 3\n[[block]]\nname = \"bus\"\nsfunction = \"") +
                          w->sfunction + "\"\nparams = [" + c.program + ", " + c.period + "]\n");
  EXPECT_EQ(r.status, 1);
  // Text printed before the failure stays: with a bad period the first command has already been
  // echoed.
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, startError(c.error));
}

INSTANTIATE_TEST_SUITE_P(
    Block, StartErrors,
    ::testing::Combine(
        ::testing::Values(&kBus32, &kBus64),
        ::testing::Values(
            StartCase{"3", "1", "End of Program reached\n", "Program parameter must be a string."},
            // A bad program parameter is reported before a bad period.
            StartCase{"3", "0", "End of Program reached\n", "Program parameter must be a string."},
            StartCase{"\"sleep 1\"", "0", "sleep 1\n", kPeriodError},
            StartCase{"\"sleep 1\"", "-1", "sleep 1\n", kPeriodError},
            StartCase{"\"sleep 1\"", "nan", "sleep 1\n", kPeriodError},
            StartCase{"\"sleep 1\"", "inf", "sleep 1\n", kPeriodError},
            StartCase{"\"sleep 1\"", "-inf", "sleep 1\n", kPeriodError},
            StartCase{"\"sleep 1\"", "1e-7", "sleep 1\n", kPeriodError},
            StartCase{"\"sleep 1\"", "\"1\"", "sleep 1\n", kPeriodError},
            StartCase{"\"sleep 1\"", "{ matlab = \"[]\" }", "sleep 1\n", kPeriodError},
            StartCase{"\"sleep 1\"", "{ matlab = \"[1 2]\" }", "sleep 1\n", kPeriodError})),
    widthAndIndex<StartCase>);

// A period of 1e-6 gives 1,000,000 bus cycles per step. The first sleep ends on cycle 999999,
// inside step 1, and the second on cycle 1000001, inside step 2; a step one cycle too long would
// end the program early.
TEST_F(BusSim, TheSmallestBusPeriodRunsAMillionBusCyclesPerStep) {
  auto engine = busEngine(kBus32, "sleep 999999; sleep 2", 1e-6);
  const StepRun run = runSteps(*engine, 2, {});
  ASSERT_TRUE(run.result.ok) << run.result.message;
  EXPECT_EQ(run.messages,
            (std::vector<std::string>{"sleep 999999\n", "sleep 2\n", "End of Program reached\n"}));
}

TEST_F(BusSim, AWrongParameterCountIsAModelError) {
  const RunOutput r = run(
      "steps = 1\n[[block]]\nname = \"bus\"\nsfunction = \"busmodel32\"\nparams = [\"sleep 1\"]\n");
  // Status 2 marks a faulty model, unlike the 1 of a failed start, and the empty output shows that
  // no program began.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
}

TEST_P(BlockWidths, FifoRequestsOfTheDesignOnEmptyAndFullFifos) {
  const Width& w = *GetParam();
  // The design pops the empty write FIFO and pushes k in step k into the read
  // FIFO: 2048 entries fit, the rest are lost.
  std::string stim = "pop,push,data\n";
  for (int k = 0; k < 2060; ++k) stim += "1,1," + std::to_string(k) + "\n";
  stim += "0,0,0\n";
  write("stim.csv", stim);
  // The sleep of 2065 outlasts the 2060 pushes, and 2065 + 2048 = 4113 leaves room in 4200 steps
  // for the last dma_read.
  const RunOutput r = run("steps = 4200\nsave = \"out.mat\"\nwires = [\"stim.0 -> " +
                              port("bus", w.pop) + "\", \"stim.1 -> " + port("bus", w.push) +
                              "\", \"stim.2 -> " + port("bus", w.pushData) + "\"]\n" +
                              busBlock("bus", w, "sleep 2065; dma_read 2048 buf; dma_read 1") +
                              "[[source]]\nname = \"stim\"\ntable = \"stim.csv\"\n",
                          {port("bus", w.head), port("bus", w.empty), port("bus", w.full)});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = trace();
  for (std::size_t k = 0; k < rows.size(); ++k) {
    ASSERT_EQ(rows[k][0], 0) << k;
    ASSERT_EQ(rows[k][1], 1) << k;
    // Full from the step after the 2048th push until the dma_read empties it.
    if (k >= 1 && k <= 2048) {
      // Row k shows the pushes of steps 0 to k-1: row 2047 has 2047 entries and reads 0, row 2048
      // has 2048 and reads 1.
      ASSERT_EQ(rows[k][2], k == 2048 ? 1 : 0) << k;
    }
  }
  const mxArray* buf = savedVariable(dir_ / "out.mat", "buf");
  ASSERT_NE(buf, nullptr);
  // The first 2048 entries; in the 64-bit block each with an unwired second value.
  std::vector<double> expected;
  for (int k = 0; k < 2048; ++k) {
    expected.push_back(k);
    if (w.bits == 64) expected.push_back(0);
  }
  EXPECT_EQ(values(buf), expected);
  // Had one of the 12 surplus pushes been kept, this last read would have found data.
  EXPECT_NE(r.out.find("dma_read 1\ndma_read: warning - no data in FIFO\n"), std::string::npos);
}

}  // namespace
}  // namespace bustest
