// The host test program: the worked timing of a write and a read, command
// fetching and parsing, bus periods and the sampling of ready.
#include <string>
#include <vector>

#include "bus_sim.h"

namespace bustest {
namespace {

class ProgramWidths : public BusSim, public ::testing::WithParamInterface<const Width*> {};
INSTANTIATE_TEST_SUITE_P(Bus, ProgramWidths, ::testing::Values(&kBus32, &kBus64), widthName);

// slave_write 0x100 5; slave_read 0x100 with bus period 1. The design raises
// ready with read data 0x77 at step 8 only (engine steps count from 0; the
// update of engine step k is step k + 1 of the program).
TEST_P(ProgramWidths, WorkedTimingOfAWriteAndARead) {
  const Width& w = *GetParam();
  std::string stim = "data,ready\n";
  for (int k = 0; k < 12; ++k) stim += k == 8 ? "0x77,1\n" : "0,0\n";
  write("stim.csv", stim);
  const std::string model = "steps = 12\nwires = [\"stim.0 -> " + port("bus", w.readData) +
                            "\", \"stim.1 -> " + port("bus", w.ready) + "\"]\n" +
                            busBlock("bus", w, "slave_write 0x100 5; slave_read 0x100") +
                            "[[source]]\nname = \"stim\"\ntable = \"stim.csv\"\n";
  const RunOutput r =
      run(model, {port("bus", w.writeStrobe), port("bus", w.readStrobe), port("bus", w.address),
                  port("bus", w.writeData), port("bus", w.byteEnables)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string readMessage = w.bits == 64 ? "Slave_Read: Read 00000000 00000077 at 00000100\n"
                                               : "Slave_Read: Read 00000077 at 00000100\n";
  EXPECT_EQ(r.out,
            "slave_write 0x100 5\nslave_read 0x100\n" + readMessage + "End of Program reached\n");
  // write strobe, read strobe, address, write data, byte enables per step
  const std::vector<std::vector<double>> expected = {
      {0, 0, 0, 0, 0},   {0, 0, 0, 0, 0},   {1, 0, 64, 5, 15}, {0, 0, 64, 5, 15},
      {0, 0, 64, 5, 15}, {0, 1, 64, 5, 15}, {0, 0, 64, 5, 15}, {0, 0, 64, 5, 15},
      {0, 0, 64, 5, 15}, {0, 0, 64, 5, 15}, {0, 0, 64, 5, 15}, {0, 0, 64, 5, 15}};
  EXPECT_EQ(trace(), expected);
}

TEST_P(ProgramWidths, WorkedTimingMessagesFallInTheirSteps) {
  const Width& w = *GetParam();
  std::vector<double> rows;
  for (int k = 0; k < 11; ++k) {
    rows.push_back(k == 8 ? 0x77 : 0);
    rows.push_back(k == 8 ? 1 : 0);
  }
  auto engine =
      busEngine(w, "slave_write 0x100 5; slave_read 0x100", 1, {w.readData, w.ready}, rows);
  const StepRun run = runSteps(*engine, 11, {});
  ASSERT_TRUE(run.result.ok) << run.result.message;
  std::vector<std::string> expected(12, "");
  expected[0] = "slave_write 0x100 5\n";
  expected[3] = "slave_read 0x100\n";
  expected[9] = w.bits == 64 ? "Slave_Read: Read 00000000 00000077 at 00000100\n"
                             : "Slave_Read: Read 00000077 at 00000100\n";
  expected[10] = "End of Program reached\n";
  EXPECT_EQ(run.messages, expected);
}

struct StepMessages {
  const char* program;
  double period;
  long steps;
  std::vector<std::string> messages;  // [0] at start, [k] in the update of step k
};

class Messages : public BusSim,
                 public ::testing::WithParamInterface<std::tuple<const Width*, StepMessages>> {};

TEST_P(Messages, AppearInTheirSteps) {
  const auto& [w, c] = GetParam();
  auto engine = busEngine(*w, c.program, c.period);
  const StepRun run = runSteps(*engine, c.steps, {});
  ASSERT_TRUE(run.result.ok) << run.result.message;
  EXPECT_EQ(run.messages, c.messages);
}

const std::string kLong255 = "sleep 1" + std::string(248, 'x');
const std::string kRest45 = "slave_read 0x40000" + std::string(27, 'z');

INSTANTIATE_TEST_SUITE_P(
    Program, Messages,
    ::testing::Combine(
        ::testing::Values(&kBus32, &kBus64),
        ::testing::Values(
            // sleep 3 completes in step 3; the end is reported there, once.
            StepMessages{
                "sleep 3", 1, 6, {"sleep 3\n", "", "", "End of Program reached\n", "", "", ""}},
            // Separators between commands are skipped, in any mix.
            StepMessages{"sleep 1;;\n\n ; sleep 1\n",
                         1,
                         3,
                         {"sleep 1\n", "sleep 1\n", "End of Program reached\n", ""}},
            // An empty first command is not echoed; a space-led one is.
            StepMessages{";sleep 1", 1, 2, {"Unknown command: \n", "", ""}},
            StepMessages{" sleep 1", 1, 2, {" sleep 1\nUnknown command:  sleep 1\n", "", ""}},
            // Only parameter 1 can be a load request.
            StepMessages{
                "sleep 1\nload other.txt",
                1,
                3,
                {"sleep 1\n", "load other.txt\nUnknown command: load other.txt\n", "", ""}},
            StepMessages{"dma_read", 1, 1, {"dma_read\nIncorrect Parameters: dma_read\n", ""}},
            StepMessages{"dma_write", 1, 1, {"dma_write\nIncorrect Parameters: dma_write\n", ""}},
            StepMessages{"sleep", 1, 1, {"sleep\nIncorrect Parameters: sleep\n", ""}},
            StepMessages{"sleepy 4", 1, 1, {"sleepy 4\nIncorrect Parameters: sleepy 4\n", ""}},
            StepMessages{"slave_read", 1, 1, {"slave_read\nIncorrect Parameter: slave_read\n", ""}},
            StepMessages{
                "slave_read x", 1, 1, {"slave_read x\nIncorrect Parameter: slave_read x\n", ""}},
            StepMessages{"slave_write 0x8",
                         1,
                         1,
                         {"slave_write 0x8\nIncorrect Parameters: slave_write 0x8\n", ""}},
            StepMessages{"write 5", 1, 1, {"write 5\nUnknown command: write 5\n", ""}},
            // Extra text after the arguments is ignored.
            StepMessages{
                "sleep 1 and more", 1, 2, {"sleep 1 and more\n", "End of Program reached\n", ""}},
            // Bus period 2: bus cycles in steps 1, 3, 5.
            StepMessages{"sleep 2", 2, 4, {"sleep 2\n", "", "", "End of Program reached\n", ""}},
            // Bus period 0.5: two bus cycles per step.
            StepMessages{"sleep 3; sleep 1",
                         0.5,
                         3,
                         {"sleep 3\n", "", "sleep 1\nEnd of Program reached\n", ""}},
            // sleep 0 lasts one bus cycle; a negative sleep is a wrong argument.
            StepMessages{"sleep 0; sleep 1",
                         1,
                         3,
                         {"sleep 0\n", "sleep 1\n", "End of Program reached\n", ""}},
            StepMessages{"sleep -1", 1, 1, {"sleep -1\nIncorrect Parameters: sleep -1\n", ""}},
            StepMessages{"", 1, 2, {"End of Program reached\n", "", ""}})),
    widthAndIndex<StepMessages>);

// A command of 300 characters: its first 255 are echoed and run, the rest is
// the next command.
TEST_P(ProgramWidths, ALongCommandsRestIsReadAsTheNextCommand) {
  const Width& w = *GetParam();
  auto engine = busEngine(w, kLong255 + kRest45);
  const StepRun run = runSteps(*engine, 3, {});
  const std::string control = w.bits == 64
                                  ? "Slave_Read: Read 00000000 00000000 in Control Register\n"
                                  : "Slave_Read: Read 00000000 in Control Register\n";
  EXPECT_EQ(run.messages, (std::vector<std::string>{kLong255 + "\n", kRest45 + "\n",
                                                    control + "End of Program reached\n", ""}));
}

// Integers in decimal, octal and hexadecimal: the address output shows byte address / 4.
TEST_P(ProgramWidths, SlaveReadAddressesInEveryBase) {
  const Width& w = *GetParam();
  struct Case {
    const char* program;
    double address;
  };
  for (const Case& c :
       {Case{"slave_read 10", 2.5}, Case{"slave_read 010", 2}, Case{"slave_read 0x10", 4},
        Case{"slave_read 0X3FFFC", 65535}, Case{"slave_read +0x102", 64.5}}) {
    const RunOutput r = run("steps = 3\n" + busBlock("bus", w, c.program),
                            {port("bus", w.address), port("bus", w.readStrobe)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(c.program) + "\n") << c.program;
    EXPECT_EQ(trace(), (std::vector<std::vector<double>>{{0, 0}, {0, 0}, {c.address, 1}}))
        << c.program;
  }
}

struct WriteCase {
  const Width* width;
  const char* program;
  double low, high, byteEnables;
};

class SlaveWrites : public BusSim, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(SlaveWrites, TakeTheirArgumentsByCount) {
  const WriteCase& c = GetParam();
  const Width& w = *c.width;
  std::vector<std::string> signals = {port("bus", w.writeData), port("bus", w.byteEnables),
                                      port("bus", w.writeStrobe)};
  if (w.bits == 64) signals.push_back(port("bus", 1));  // write data, high word
  const RunOutput r = run("steps = 3\n" + busBlock("bus", w, c.program), signals);
  ASSERT_EQ(r.status, 0) << r.err;
  // The write completes in its third bus cycle.
  EXPECT_EQ(r.out, std::string(c.program) + "\nEnd of Program reached\n");
  std::vector<double> last = {c.low, c.byteEnables, 1};
  if (w.bits == 64) last.push_back(c.high);
  EXPECT_EQ(trace().at(2), last);
}

INSTANTIATE_TEST_SUITE_P(
    Program, SlaveWrites,
    ::testing::Values(WriteCase{&kBus64, "slave_write 0x8 0x1 0x2", 2, 1, 15},
                      WriteCase{&kBus64, "slave_write 0x8 7", 7, 0, 15},
                      WriteCase{&kBus64, "slave_write 0x8 0x1 0x2 0x3", 2, 1, 3},
                      WriteCase{&kBus64, "slave_write 0 0xFFFFFFFF -1", 4294967295.0, 4294967295.0,
                                15},
                      WriteCase{&kBus32, "slave_write 0x8 7", 7, 0, 15},
                      WriteCase{&kBus32, "slave_write 0x8 7 3", 7, 0, 3},
                      WriteCase{&kBus32, "slave_write 0x8 0xFFFFFFFF", 4294967295.0, 0, 15},
                      WriteCase{&kBus32, "slave_write 0x8 -2 017", 4294967294.0, 0, 15}),
    caseWidthAndIndex<WriteCase>);

// A ready pulse seen while the read drives its strobe is still used in the
// first bus cycle of the next step, with the data sampled with it.
TEST_P(ProgramWidths, ReadyIsHeldForTheNextStepsFirstBusCycle) {
  const Width& w = *GetParam();
  auto engine = busEngine(w, "slave_read 0x100", 1, {w.readData, w.ready}, {0, 0, 0x99, 1, 0, 0});
  const StepRun run = runSteps(*engine, 4, {});
  const std::string message = w.bits == 64 ? "Slave_Read: Read 00000000 00000099 at 00000100\n"
                                           : "Slave_Read: Read 00000099 at 00000100\n";
  EXPECT_EQ(run.messages, (std::vector<std::string>{"slave_read 0x100\n", "", "", message,
                                                    "End of Program reached\n"}));
}

// 64-bit read data: the high word is printed first.
TEST_F(BusSim, ReadDataOfTheWideBusShowHighWordFirst) {
  auto engine = busEngine(kBus64, "slave_read 0x40", 1, {0, 1, 2}, {0x1111, 0x2222, 1});
  const StepRun run = runSteps(*engine, 3, {});
  EXPECT_EQ(run.messages[3], "Slave_Read: Read 00002222 00001111 at 00000040\n");
}

}  // namespace
}  // namespace bustest
