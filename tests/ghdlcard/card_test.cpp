// The accumulator example on a GHDL card through simrun and boardlink: the
// value conversions of the step exchange against the VHDL register logic,
// single-step against free-running, clocks, and the sharing modes.
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>

#include "ghdlcard_fixture.h"

using namespace ghdlcard;

namespace {

// The window writes of the first update (step 0), as "address=word".
std::vector<std::string> firstWindowWrites(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  bool inUpdate = false;
  for (const std::string& l : log) {
    unsigned address = 0, word = 0;
    if (std::sscanf(l.c_str(), "VELKOR2_Write(0xc0000000, 2, 0, %x, %x, 4) -> 0", &address,
                    &word) != 2)
      continue;
    if (address == 0x40300 && inUpdate) break;
    if (address >= 0x40400) {
      inUpdate = true;
      out.push_back(format("%#x=%#x", address, word));
    }
  }
  return out;
}

struct ConversionCase {
  const char* name;
  const char* ports;
  std::vector<std::string> inputs;
  std::vector<std::string> writes;   // step 0's window writes
  std::vector<std::string> outputs;  // step 1's outputs: the words of step 0 read back
};

class Conversions : public GhdlCard, public ::testing::WithParamInterface<ConversionCase> {};

// One step of the accumulator from reset stores each input word, so step 1
// reads back exactly the words step 0 wrote.
TEST_P(Conversions, InputWordsReachTheDesignAndComeBackInTheOutputFormat) {
  const ConversionCase& c = GetParam();
  Block b{c.ports};
  const RunOutput r = run(model(2, b, c.inputs, static_cast<int>(c.outputs.size())));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, startLine(b));
  EXPECT_EQ(firstWindowWrites(log()), c.writes);
  const auto rows = trace();
  ASSERT_EQ(rows.size(), 2u);
  for (std::size_t k = 0; k < c.outputs.size(); ++k) EXPECT_EQ(rows[0][k + 1], "0") << k;
  EXPECT_EQ(std::vector<std::string>(rows[1].begin() + 1, rows[1].end()), c.outputs);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    GhdlCard, Conversions,
    ::testing::Values(
        ConversionCase{"UnsignedOutputIsNotMasked",
                       "a,in,u,32,0;b,in,u,32,0;x,out,u,8,0;y,out,u,8,0;",
                       {"255", "511"},
                       {"0x40400=0xff", "0x40404=0x1ff"},
                       {"255", "511"}},
        ConversionCase{"SignedEightBitOutputs",
                       "a,in,u,32,0;b,in,u,32,0;c,in,u,32,0;x,out,s,8,0;y,out,s,8,0;z,out,s,8,0;",
                       {"127", "128", "255"},
                       {"0x40400=0x7f", "0x40404=0x80", "0x40408=0xff"},
                       {"127", "-128", "-1"}},
        ConversionCase{"SignedFractionRoundTrip",
                       "a,in,s,16,14;x,out,s,16,14;",
                       {"-1.0"},
                       {"0x40400=0xc000"},
                       {"-1"}},
        ConversionCase{"FortyBitSignedOutputFromTwoWords",
                       "a,in,u,32,0;b,in,u,32,0;x,out,s,40,0;",
                       {"4294967295", "255"},
                       {"0x40400=0xffffffff", "0x40404=0xff"},
                       {"-1"}},
        ConversionCase{"ThirtyThreeBitsTakeTwoWordsThirtyTwoOne",
                       "a,in,u,32,0;b,in,u,32,0;c,in,u,32,0;d,in,u,32,0;w,out,s,33,0;x,out,u,32,0;"
                       "y,out,u,32,0;",
                       {"7", "0", "9", "11"},
                       {"0x40400=0x7", "0x40404=0", "0x40408=0x9", "0x4040c=0xb"},
                       {"7", "9", "11"}},
        ConversionCase{"SignedInputsAndNoSaturation",
                       "a,in,s,8,0;b,in,s,8,0;c,in,u,8,0;x,out,u,32,0;y,out,u,32,0;z,out,u,32,0;",
                       {"-1.0", "-128.0", "300.0"},
                       {"0x40400=0xff", "0x40404=0x80", "0x40408=0x12c"},
                       {"255", "128", "300"}},
        ConversionCase{"FortyBitUnsignedInputInTwoWords",
                       "a,in,u,40,0;x,out,u,32,0;y,out,u,32,0;",
                       {"4294967301.0"},
                       {"0x40400=0x5", "0x40404=0x1"},
                       {"5", "1"}},
        ConversionCase{"UnsignedInputsTruncate",
                       "a,in,u,8,0;b,in,u,8,0;x,out,u,8,0;y,out,u,8,0;",
                       {"2.7", "-0.5"},
                       {"0x40400=0x2", "0x40404=0"},
                       {"2", "0"}},
        ConversionCase{"Booleans",
                       "a,in,b,1,0;b,in,u,32,0;x,out,u,32,0;y,out,b,1,0;",
                       {"0.3", "2"},
                       {"0x40400=0x1", "0x40404=0x2"},
                       {"1", "1"}},
        ConversionCase{"WordAllocation",
                       "a,in,u,8,0;b,in,u,40,0;x,out,u,8,0;",
                       {"3", "4294967301.0"},
                       {"0x40400=0x3", "0x40404=0x5", "0x40408=0x1"},
                       {"3"}}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

const char* const kFourPorts =
    "a,in,u,32,0;b,in,u,32,0;c,in,u,32,0;d,in,u,32,0;"
    "w,out,u,32,0;x,out,u,32,0;y,out,u,32,0;z,out,u,32,0;";
const std::vector<std::string> kFourInputs = {"1", "10", "100", "1000"};
constexpr int kSteps = 5;

// Every column of row k is m_k times its input; returns m_k per row.
std::vector<long long> multiples(const std::vector<std::vector<std::string>>& rows) {
  std::vector<long long> m;
  for (const auto& row : rows) {
    const long long base = std::atoll(row.at(1).c_str());
    for (std::size_t j = 1; j < 4; ++j)
      EXPECT_EQ(std::atoll(row.at(j + 1).c_str()), base * std::atoll(kFourInputs[j].c_str()))
          << "step " << row[0];
    m.push_back(base);
  }
  return m;
}

// Row k of the trace is k times the inputs: one clock-enable cycle a step.
void expectOneCyclePerStep(const std::vector<std::vector<std::string>>& rows) {
  const auto m = multiples(rows);
  ASSERT_EQ(m.size(), static_cast<std::size_t>(kSteps));
  for (int k = 0; k < kSteps; ++k) EXPECT_EQ(m[k], k) << "step " << k;
}

struct ClockCase {
  const char* name;
  unsigned model;
  const char* mhz;
  const char* printed;
};

class SingleStep : public GhdlCard, public ::testing::WithParamInterface<ClockCase> {};

// Whatever the clocks, each 3-then-2 write gives exactly one clock-enable
// cycle, and outputs show the design as the previous update left it.
TEST_P(SingleStep, EachUpdateGivesExactlyOneClockEnable) {
  const ClockCase& c = GetParam();
  cards(format("[[card]]\nmodel = %u\n", c.model));
  Block b{kFourPorts};
  b.mhz = c.mhz;
  const RunOutput r = run(model(kSteps, b, kFourInputs, 4));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, startLine(b, c.printed));
  expectOneCyclePerStep(trace());
}

INSTANTIATE_TEST_SUITE_P(GhdlCard, SingleStep,
                         ::testing::Values(ClockCase{"Model11At100MHz", 11, "100.0", "100.000000"},
                                           ClockCase{"Model3At4MHz", 3, "4.0", "4.000000"},
                                           ClockCase{"Model10At200MHz", 10, "200.0", "200.000000"},
                                           ClockCase{"Model13At120MHz", 13, "120.0", "120.000000"},
                                           ClockCase{"Model5At50MHz", 5, "50.0", "50.000000"}),
                         [](const ::testing::TestParamInfo<ClockCase>& info) {
                           return info.param.name;
                         });

struct SettingsCase {
  const char* backend;
  const char* cpu;
};

class Settings : public GhdlCard, public ::testing::WithParamInterface<SettingsCase> {};

// Every backend and CPU setting runs the same design the same way.
TEST_P(Settings, GiveTheSameSingleSteppedRun) {
  const std::string program = std::string(GHDL_DIR "/ghdl-") + GetParam().backend;
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not installed";
  cards(format("[[card]]\nmodel = 11\n[card.settings]\nbackend = \"%s\"\ncpu = \"%s\"\n",
               GetParam().backend, GetParam().cpu));
  Block b{kFourPorts};
  const RunOutput r = run(model(kSteps, b, kFourInputs, 4));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, startLine(b));
  expectOneCyclePerStep(trace());
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
  // Nothing of GHDL's (a native backend's executable or objects) in the
  // folder simrun ran in.
  std::set<std::string> files;
  for (const auto& e : fs::directory_iterator(dir_)) files.insert(e.path().filename().string());
  EXPECT_EQ(files, (std::set<std::string>{"accum.bit", "calls.log", "card.toml", "err.txt",
                                          "m.toml", "out.txt", "t.csv"}));
}

INSTANTIATE_TEST_SUITE_P(GhdlCard, Settings,
                         ::testing::Values(SettingsCase{"mcode", "same"},
                                           SettingsCase{"mcode", "spin"},
                                           SettingsCase{"llvm", "any"},
                                           SettingsCase{"llvm", "same"}, SettingsCase{"gcc", "any"},
                                           SettingsCase{"gcc", "spin"}),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) {
                           return std::string(info.param.backend) + "_" + info.param.cpu;
                         });

// Free-running, the design advances with simulated time: more than one
// cycle per step, the same number in every run, and more with more lclk
// cycles per driver call.
TEST_F(GhdlCard, FreeRunningAdvancesAFixedNumberOfCyclesPerCallAndRepeats) {
  Block b{kFourPorts};
  b.sstep = 0;
  const std::string m = model(kSteps, b, kFourInputs, 4);
  ASSERT_EQ(run(m).status, 0);
  const auto first = trace();
  ASSERT_EQ(first.size(), static_cast<std::size_t>(kSteps));
  const auto cycles = multiples(first);
  EXPECT_EQ(cycles[0], 0);
  for (int k = 1; k < kSteps; ++k) EXPECT_GT(cycles[k], cycles[k - 1] + 1) << "step " << k;
  ASSERT_EQ(run(m).status, 0);
  EXPECT_EQ(trace(), first);
  // Start-up without a step control write, four reads and four writes a
  // step, the close.
  EXPECT_EQ(log().size(), 5u + 8u * kSteps + 1u);

  cards("[[card]]\nmodel = 11\nclocks_per_call = 50\n");
  ASSERT_EQ(run(m).status, 0);
  const auto slower = multiples(trace());
  for (int k = 1; k < kSteps; ++k) EXPECT_GT(slower[k], cycles[k]) << "step " << k;
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Board type 6: the bus clocked by lclk_pin, the design clock three times it.
TEST_F(GhdlCard, BoardSixRunsFromItsLclkPin) {
  bitstream("accum.bit", "", "", "board = 6\nwrapper = \"" ACCUM_WRAPPER6 "\"\n");
  cards("[[card]]\nmodel = 13\n");
  Block b{kFourPorts};
  b.mhz = "120.0";
  const RunOutput r = run(model(kSteps, b, kFourInputs, 4));
  ASSERT_EQ(r.status, 0) << r.err;
  expectOneCyclePerStep(trace());
}

TEST_F(GhdlCard, RecordsTheWrappersPinsWhenAsked) {
  bitstream("accum.bit", "", "vcd = \"pins.vcd\"\n");
  Block b{kFourPorts};
  ASSERT_EQ(run(model(2, b, kFourInputs, 4)).status, 0);
  std::vector<std::string> vars;
  for (const std::string& l : lines(readFile(dir_ / "pins.vcd")))
    if (l.rfind("$var ", 0) == 0) {
      // $var <type> <width> <id> <name> $end
      std::istringstream words(l);
      std::string w[5];
      for (std::string& x : w) words >> x;
      vars.push_back(w[4]);
    }
  // The wrapper's ports, no internal signal.
  EXPECT_EQ(vars, (std::vector<std::string>{"lclk", "lad[63:0]", "lbe_l[7:0]", "lads_l", "lblast_l",
                                            "lready_l", "lreset_l", "lwrite", "mclk"}));
}

// The value changes of a VCD file with their times; GHDL also writes the
// time of a step in which no recorded signal changed, which says nothing of
// the pins.
std::vector<std::string> pinChanges(const std::string& vcd) {
  std::vector<std::string> out;
  std::string time;
  for (const std::string& l : lines(vcd)) {
    if (l.empty()) continue;
    if (l[0] == '#') {
      time = l;
    } else {
      if (l[0] != '$' && !time.empty()) out.push_back(time);
      if (l[0] != '$') time.clear();
      out.push_back(l);
    }
  }
  return out;
}

// The card runs the DCM model with only the clocks the wrapper connects:
// the wrapper's pins (after boardlink's SetClockRate calls) and the outputs
// are those of the model with every clock driven, which the card does not
// tailor under another file name.
TEST_F(GhdlCard, TailoredClockModelsLeaveThePinsAndTheTraceAsTheyWere) {
  const fs::path models = dir_ / "models";
  fs::create_directory(models);
  for (const auto& e : fs::directory_iterator(PRIMITIVES_DIR))
    fs::copy_file(e.path(), models / (e.path().filename() == "dcm.vhd" ? fs::path("dcm_all.vhd")
                                                                       : e.path().filename()));
  Block b{kFourPorts};
  b.mhz = "75.0";
  const std::string m = model(kSteps, b, kFourInputs, 4);
  std::vector<std::string> pins[2];
  std::string outputs[2];
  for (int all = 0; all < 2; ++all) {
    bitstream("accum.bit", "",
              "vcd = \"pins.vcd\"\n" + (all ? "primitives = \"" + models.string() + "\"\n" : ""));
    const RunOutput r = run(m);
    ASSERT_EQ(r.status, 0) << r.err;
    pins[all] = pinChanges(readFile(dir_ / "pins.vcd"));
    outputs[all] = readFile(dir_ / "t.csv");
  }
  EXPECT_GT(pins[0].size(), 1000u);
  EXPECT_TRUE(pins[0] == pins[1]) << "the pins differ";
  EXPECT_EQ(outputs[0], outputs[1]);
}

struct SharingCase {
  int shared;
  std::size_t opens;
};

class Sharing : public GhdlCard, public ::testing::WithParamInterface<SharingCase> {};

// Closing the card does not unload the design: Shared 3's close and reopen
// in every callback keeps the sums.
TEST_P(Sharing, TheDesignKeepsItsStateAcrossCloseAndReopen) {
  Block b{kFourPorts};
  b.shared = GetParam().shared;
  const RunOutput r = run(model(kSteps, b, kFourInputs, 4));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, startLine(b));
  expectOneCyclePerStep(trace());
  std::size_t opens = 0, configures = 0;
  for (const std::string& l : log()) {
    opens += l.rfind("VELKOR2_OpenCardByIndex(0) -> 0", 0) == 0;
    configures += l.rfind("VELKOR2_ConfigureFromFile(", 0) == 0;
  }
  EXPECT_EQ(opens, GetParam().opens);
  EXPECT_EQ(configures, 1u);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(GhdlCard, Sharing,
                         ::testing::Values(SharingCase{1, 1}, SharingCase{2, 1},
                                           SharingCase{3, 1 + 2 * kSteps}),
                         [](const ::testing::TestParamInfo<SharingCase>& info) {
                           return "shared" + std::to_string(info.param.shared);
                         });

}  // namespace
