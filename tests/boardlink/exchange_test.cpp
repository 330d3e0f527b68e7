// boardlink's step exchange through simrun: the sharing modes with their
// opens and closes, the single step after the input words, word allocation
// and value conversions, the published handle, driver failures during the
// run, plugged-in designs and another driver library in the stand-in's place.
#include <matio.h>

#include <cstdint>
#include <cstring>

#include "cosim_fixture.h"

using namespace cosim;

namespace {

// One input and one output of 8 bits each. Inputs and outputs are numbered separately, so both use
// the word at 0x40400: the tests see the same address in reads of x and in writes of a.
const std::string kPorts = "a,in,u,8,0;x,out,u,8,0;";

// The body follows the top-level keys directly, so it may begin with more of them. In TOML a key
// after a table header belongs to that table, which is why callers put constants() before
// blockToml(): its wires key must come ahead of the first table.
std::string model(int steps, const std::string& body) {
  return "name = \"m\"\nsteps = " + std::to_string(steps) + "\n" + body;
}

// A constant source "c" wired to the card's inputs 0..n-1, and a recorder of
// outputs 0..m-1.
std::string constants(const std::vector<std::string>& values, int outputs) {
  // Wire i joins source output i to card input i, and that index counts input ports only. Two
  // values give ["c.0 -> card.0", "c.1 -> card.1"].
  std::string wires = "wires = [";
  std::string list;
  for (std::size_t i = 0; i < values.size(); ++i) {
    wires += (i ? ", " : "") + format("\"c.%zu -> card.%zu\"", i, i);
    list += (i ? ", " : "") + values[i];
  }
  std::string signals;
  for (int i = 0; i < outputs; ++i) signals += (i ? ", " : "") + format("\"card.%d\"", i);
  // With no values the source table is left out and wires stays an empty list, for models whose
  // card has outputs only.
  const std::string source =
      values.empty() ? "" : "[[source]]\nname = \"c\"\nconstant = [" + list + "]\n";
  // Without outputs there is no record table, so such a run asks for no t.csv and trace() has
  // nothing to read.
  return wires + "]\n" + source +
         (outputs ? "[[record]]\ncsv = \"t.csv\"\nsignals = [" + signals + "]\n" : "");
}

// perStep is true where the card is expected to be opened and closed again around each output and
// each update callback, false where the start-up handle serves the whole run.
struct SharingCase {
  int shared;
  bool perStep;
};

class Sharing : public Cosim, public ::testing::WithParamInterface<SharingCase> {};

// Builds the full driver log expected for two steps and compares it whole, so an extra, missing or
// reordered call fails as well as a wrong value.
TEST_P(Sharing, OpensAndClosesAsTheModeSaysAndStepsAfterTheInputWords) {
  const SharingCase& c = GetParam();
  cards("[[card]]\nmodel = 10\n");
  Params p{kPorts};
  p.shared = c.shared;
  const RunOutput r = run(model(2, constants({"5"}, 1) + blockToml(p)));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, startLine(p));
  const std::string h0 = handle(0, 0);
  std::vector<std::string> want = startLog(h0);
  // The adder design: output = input + steps taken, read before the update.
  const unsigned seen[2] = {0, 6};
  // The start-up handle is number 0 and is closed at once. Step 0 then uses handle 1 for its
  // outputs and 2 for its update, and step 1 uses 3 and 4.
  if (c.perStep) {
    want.push_back(closeLine(h0));
    unsigned n = 1;
    for (int step = 0; step < 2; ++step) {
      const std::string ho = handle(0, n++);
      const std::string hu = handle(0, n++);
      // The input word goes out before the step, so the design works on the new value. Writing 3
      // and then 2 to 0x40300 raises bit 0 and drops it again, while bit 1 stays set as start-up
      // left it.
      for (const std::string& l :
           {"VELKOR2_OpenCardByIndex(0) -> 0 handle=" + ho, readLine(ho, 0x40400, seen[step]),
            closeLine(ho), "VELKOR2_OpenCardByIndex(0) -> 0 handle=" + hu,
            writeLine(hu, 0x40400, 5), writeLine(hu, 0x40300, 3), writeLine(hu, 0x40300, 2),
            closeLine(hu)})
        want.push_back(l);
    }
  } else {
    // One handle carries both steps: each step reads first, then writes the input and gives the
    // step pulse. The only close comes after the last step.
    for (int step = 0; step < 2; ++step)
      for (const std::string& l : {readLine(h0, 0x40400, seen[step]), writeLine(h0, 0x40400, 5),
                                   writeLine(h0, 0x40300, 3), writeLine(h0, 0x40300, 2)})
        want.push_back(l);
    want.push_back(closeLine(h0));
  }
  EXPECT_EQ(log(), want);
  // Column 0 numbers the step and column 1 is the recorded output. Step 0 shows 0; step 1 shows 5
  // + 1 = 6, the input plus the one step taken.
  const auto rows = trace();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1], "0");
  EXPECT_EQ(rows[1][1], "6");
}

// Besides modes 1 to 3, the values 0 and 7 are run and must behave like mode 1, with a single
// open. Only the start-up line differs, printing -1 and 6 for them.
INSTANTIATE_TEST_SUITE_P(Boardlink, Sharing,
                         ::testing::Values(SharingCase{1, false}, SharingCase{2, false},
                                           SharingCase{3, true}, SharingCase{0, false},
                                           SharingCase{7, false}),
                         [](const ::testing::TestParamInfo<SharingCase>& info) {
                           return "shared" + std::to_string(info.param.shared);
                         });

// The caller owns both results: the variable is freed with Mat_VarFree and the file closed with
// Mat_Close. A null return means either that the file did not open or that it lacks the variable;
// *mat tells which.
matvar_t* readVariable(const fs::path& file, const char* name, mat_t** mat) {
  *mat = Mat_Open(file.c_str(), MAT_ACC_RDONLY);
  return *mat ? Mat_VarRead(*mat, name) : nullptr;
}

TEST_F(Cosim, SharedTwoLeavesThePublishedHandleAtZeroAsUint32) {
  // Four cards are configured so that index 3 exists; the index also ends the variable's name and
  // shows in the handle, 0xc0300000 for the first open.
  cards("[[card]]\n[[card]]\n[[card]]\n[[card]]\nmodel = 3\n");
  Params p{kPorts};
  p.cardIndex = 3;
  p.shared = 2;
  const RunOutput r = run(model(1, blockToml(p)), "--save out.mat");
  EXPECT_EQ(r.status, 0) << r.err;
  mat_t* mat = nullptr;
  matvar_t* v = readVariable(dir_ / "out.mat", "velkor_handle3", &mat);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->class_type, MAT_C_UINT32);
  EXPECT_EQ(v->rank, 2);
  EXPECT_EQ(v->dims[0], 1u);
  EXPECT_EQ(v->dims[1], 1u);
  // Starts at 1 so that the 0 expected below can only come from the file's data.
  uint32_t value = 1;
  std::memcpy(&value, v->data, sizeof value);
  EXPECT_EQ(value, 0u);
  Mat_VarFree(v);
  Mat_Close(mat);
  const auto got = log();
  EXPECT_EQ(got.front(), "VELKOR2_OpenCardByIndex(3) -> 0 handle=" + handle(3, 0));
  EXPECT_EQ(got.back(), closeLine(handle(3, 0)));
}

TEST_F(Cosim, OtherSharingModesPublishNothing) {
  cards("[[card]]\n");
  for (int shared : {1, 3}) {
    Params p{kPorts};
    p.shared = shared;
    const RunOutput r = run(model(1, blockToml(p)), "--save out.mat");
    EXPECT_EQ(r.status, 0) << r.err;
    mat_t* mat = nullptr;
    matvar_t* v = readVariable(dir_ / "out.mat", "velkor_handle0", &mat);
    EXPECT_EQ(v, nullptr) << "Shared " << shared;
    if (v) Mat_VarFree(v);
    if (mat) Mat_Close(mat);
  }
}

// Both runs compare the log from entry 5, after the open, the card query, the configuration and
// the two clock settings. Entry 5 is where the start-up write to 0x40300 appears when there is
// one.
TEST_F(Cosim, SingleStepModesZeroAndNegative) {
  cards("[[card]]\nclocks_per_call = 10\n");
  // SStep 0: nothing written at start, no steps; the design runs freely,
  // 10 clocks per driver call, and is only sampled.
  Params p{kPorts};
  p.sstep = 0;
  RunOutput r = run(model(2, constants({"5"}, 1) + blockToml(p)));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string h = handle(0, 0);
  auto got = log();
  EXPECT_EQ(
      std::vector<std::string>(got.begin() + 5, got.end()),
      (std::vector<std::string>{readLine(h, 0x40400, 0), writeLine(h, 0x40400, 5),
                                readLine(h, 0x40400, 25), writeLine(h, 0x40400, 5), closeLine(h)}));
  // 25 is the input 5 plus 20 clocks, which is two driver calls at 10 clocks each.
  EXPECT_EQ(trace()[1][1], "25");
  // SStep -1: single-step mode is entered at start, but updates give no step.
  p.sstep = -1;
  r = run(model(2, constants({"5"}, 1) + blockToml(p)));
  EXPECT_EQ(r.status, 0) << r.err;
  got = log();
  // The second read gives 5, the input plus no steps: the design stands still in single-step mode,
  // so clocks_per_call adds nothing.
  EXPECT_EQ(std::vector<std::string>(got.begin() + 5, got.end()),
            (std::vector<std::string>{writeLine(h, 0x40300, 2), readLine(h, 0x40400, 0),
                                      writeLine(h, 0x40400, 5), readLine(h, 0x40400, 5),
                                      writeLine(h, 0x40400, 5), closeLine(h)}));
}

TEST_F(Cosim, OutputWordsConvertAsTheirFormatsSay) {
  // Words are taken in port order, low word first: o6, o7 and o12 use two each and o10 uses none,
  // so 16 ports take 18 words. o12 combines 0xFFFFFFFF and 0x1FFFFF into 2^53 - 1.
  cards(
      "[[card]]\ndesign = \"constant\"\noutput_words = [0xFF, 0x1FF, 0x7F, 0x80, 0xFF, 0xC000, "
      "0xFFFFFFFF, 0xFF, 5, 0, 0xFFFFFFFF, 2, 0x18, 0xFFFFFFFF, 0x1FFFFF, 0x80000000, "
      "0xFFFFFFFF, 0xC0000000]\n");
  const std::string ports =
      "o0,out,u,8,0;o1,out,u,8,0;o2,out,s,8,0;o3,out,s,8,0;o4,out,s,8,0;o5,out,s,16,14;"
      "o6,out,s,40,0;o7,out,s,33,0;o8,out,s,32,0;o9,out,b,1,0;o10,out,u,0,0;o11,out,u,8,4;"
      "o12,out,u,53,0;o13,out,s,32,0;o14,out,u,32,0;o15,out,s,32,30;";
  const RunOutput r = run(model(1, constants({}, 16) + blockToml(Params{ports})));
  EXPECT_EQ(r.status, 0) << r.err;
  const auto rows = trace();
  ASSERT_EQ(rows.size(), 1u);
  // The leading "0" is the step. Unsigned words are not cut to their width (0x1FF in 8 bits gives
  // 511), while signed ones are sign-extended from it (0x80 gives -128). Fraction bits divide:
  // 0x18 with 4 of them is 24 / 16 = 1.5, and 0xC000 with 14 is -16384 / 16384 = -1. The boolean
  // turns 2 into 1.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"0", "255", "511", "127", "-128", "-1", "-1", "-1",
                                               "5", "-1", "1", "0", "1.5", "9007199254740991",
                                               "-2147483648", "4294967295", "-1"}));
  // One read per word, consecutive from 0x40400; the 0-bit port reads none.
  std::vector<unsigned> addresses;
  // The addresses run from 0x40400 to 0x40444, so each begins with 0x404 and is 7 characters long;
  // the handle earlier in the line does not match that prefix.
  for (const auto& line : log())
    if (line.rfind("VELKOR2_Read", 0) == 0)
      addresses.push_back(std::stoul(line.substr(line.find("0x404"), 7), nullptr, 16));
  std::vector<unsigned> want;
  for (unsigned k = 0; k < 18; ++k) want.push_back(0x40400 + 4 * k);
  EXPECT_EQ(addresses, want);
}

TEST_F(Cosim, InputValuesConvertToWordsAsTheirFormatsSay) {
  cards("[[card]]\n");
  const std::string ports =
      "i0,in,s,8,0;i1,in,s,8,0;i2,in,u,8,0;i3,in,u,40,0;i4,in,u,8,0;i5,in,u,8,0;i6,in,b,1,0;"
      "i7,in,b,1,0;i8,in,s,8,0;i9,in,s,16,14;i10,in,u,8,0;i11,in,s,40,0;i12,in,u,0,0;"
      "i13,in,u,8,3;i14,in,u,32,0;i15,in,s,32,0;i16,in,u,32,30;i17,in,u,32,0;";
  // No outputs are declared or recorded, so the log holds no reads and the input words follow the
  // start-up lines directly.
  const RunOutput r = run(model(
      1, constants({"-1.0", "-128.0", "300.0", "4294967301.0", "2.7", "-0.5", "0.3", "0.0", "-0.5",
                    "-1.0", "nan", "-1.0", "9.0", "1.9", "4294967301.0", "-1.0", "3.0", "inf"},
                   0) +
             blockToml(Params{ports})));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string h = handle(0, 0);
  const auto got = log();
  // 300 is sent as 0x12C although the port has 8 bits. -0.5 becomes 0 in an unsigned format but
  // 0xFF in a signed one, and 0.3 is true for a boolean. 1.9 with 3 fraction bits is 15.2,
  // truncated to 15. The 40-bit ports take two words, low first, so 2^32 + 5 is sent as 5 and 1;
  // the 0-bit port i12 takes none.
  const std::vector<std::pair<unsigned, unsigned>> words = {
      {0x40400, 0xFF},
      {0x40404, 0x80},
      {0x40408, 0x12C},
      {0x4040C, 5},
      {0x40410, 1},
      {0x40414, 2},
      {0x40418, 0},
      {0x4041C, 1},
      {0x40420, 0},
      {0x40424, 0xFF},
      {0x40428, 0xC000},
      {0x4042C, 0},
      {0x40430, 0xFFFFFFFF},
      {0x40434, 0xFF},
      {0x40438, 15},
      // 32 bits: the remainder of 2^32 + 5, -1 as 2^32 - 1, 3 with 30 fraction
      // bits, and infinity (whose remainder is not a number) as 0.
      {0x4043C, 5},
      {0x40440, 0xFFFFFFFF},
      {0x40444, 0xC0000000},
      {0x40448, 0}};
  std::vector<std::string> want;
  for (const auto& [address, word] : words) want.push_back(writeLine(h, address, word));
  want.push_back(writeLine(h, 0x40300, 3));
  want.push_back(writeLine(h, 0x40300, 2));
  want.push_back(closeLine(h));
  // Guards the iterator arithmetic below, which compares the end of the log and so passes over the
  // start-up lines.
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(got.end() - want.size(), got.end()), want);
}

TEST_F(Cosim, InputsAndOutputsAreNumberedFromTheWindowStartSeparately) {
  cards("[[card]]\n");
  // b is the third port but the second input, so source output 1 reaches it as card.1. It takes
  // 0x40404 and 0x40408 (low word 2, high word 0), and x between them in the list does not shift
  // it.
  const RunOutput r = run(model(
      1, constants({"1", "2"}, 1) + blockToml(Params{"a,in,u,8,0;x,out,u,8,0;b,in,u,40,0;"})));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string h = handle(0, 0);
  const auto got = log();
  EXPECT_EQ(
      std::vector<std::string>(got.begin() + 6, got.end()),
      (std::vector<std::string>{readLine(h, 0x40400, 0), writeLine(h, 0x40400, 1),
                                writeLine(h, 0x40404, 2), writeLine(h, 0x40408, 0),
                                writeLine(h, 0x40300, 3), writeLine(h, 0x40300, 2), closeLine(h)}));
}

TEST_F(Cosim, AFailedReadGivesTheWordZeroAndIsOnlyLogged) {
  // Fault calls count from 1 per function. The first write is the one at start-up, so call 2 is
  // step 0's input word; read call 1 is step 0's read of x.
  cards(
      "[[card]]\ndesign = \"constant\"\noutput_words = [7, 9]\n",
      "[[fault]]\nfunction = \"VELKOR2_Read\"\ncall = 1\nstatus = 0x5005\ntext = \"bus timeout\"\n"
      "[[fault]]\nfunction = \"VELKOR2_Write\"\ncall = 2\nstatus = 0x5006\ntext = \"bus parity\"\n");
  const RunOutput r = run(
      model(2, constants({"1"}, 2) + blockToml(Params{"a,in,u,8,0;x,out,u,32,0;y,out,u,8,0;"})));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto rows = trace();
  ASSERT_EQ(rows.size(), 2u);
  // x shows 0 in place of 7 for the failed read only; y is still read in the same step, and step 1
  // reads both words normally.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"0", "0", "9"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "7", "9"}));
  const std::string h = handle(0, 0);
  const auto got = log();
  EXPECT_EQ(got[6], "VELKOR2_Read(" + h + ", 2, 0, 0x40400, 4) -> 0x5005 \"bus timeout\"");
  EXPECT_EQ(got[8], "VELKOR2_Write(" + h + ", 2, 0, 0x40400, 0x1, 4) -> 0x5006 \"bus parity\"");
}

// call counts the opens from 1, start-up included; callback and step say where in the run that
// open falls.
struct OpenFailure {
  int call;
  const char* callback;
  int step;
};

class MidRunOpenFailure : public Cosim, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(MidRunOpenFailure, StopsTheRunAfterThatCallbackWithNothingLeftOpen) {
  const OpenFailure& f = GetParam();
  cards("[[card]]\n", format("[[fault]]\nfunction = \"VELKOR2_OpenCardByIndex\"\ncall = %d\n"
                             "status = 0x102\n",
                             f.call));
  // Mode 3 reopens the card for each callback, which is what makes an open fail after start-up.
  // Open 2 belongs to step 0's outputs, 3 to its update and 4 to step 1's outputs.
  Params p{kPorts};
  p.shared = 3;
  const RunOutput r = run(model(3, constants({"5"}, 1) + blockToml(p)));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            engineError(f.callback, f.step,
                        "Failed to open card with index 0: card is in use by another program"));
  const auto got = log();
  ASSERT_GE(got.size(), 2u);
  // The failed open and the lookup of its text are the last two calls, so no close is tried for a
  // card that did not open.
  EXPECT_EQ(got[got.size() - 2],
            "VELKOR2_OpenCardByIndex(0) -> 0x102 \"card is in use by another program\"");
  EXPECT_EQ(got.back(), "VELKOR2_GetStatusString(0x102) -> \"card is in use by another program\"");
  // Every open that succeeded was closed once.
  int opens = 0, closes = 0;
  for (const auto& line : got) {
    // The space after the 0 matters: without it the failed open's "-> 0x102" would count as a
    // success.
    opens += line.find("OpenCardByIndex(0) -> 0 ") != std::string::npos;
    // The count so far is the number of the next handle expected, so a close counts only when
    // handles are closed in the order they were opened.
    closes += line == closeLine(handle(0, static_cast<unsigned>(closes)));
  }
  EXPECT_EQ(opens, f.call - 1);
  EXPECT_EQ(closes, f.call - 1);
}

INSTANTIATE_TEST_SUITE_P(Boardlink, MidRunOpenFailure,
                         ::testing::Values(OpenFailure{2, "mdlOutputs", 0},
                                           OpenFailure{3, "mdlUpdate", 0},
                                           OpenFailure{4, "mdlOutputs", 1}),
                         [](const ::testing::TestParamInfo<OpenFailure>& info) {
                           return "call" + std::to_string(info.param.call);
                         });

TEST_F(Cosim, APluggedInDesignLibraryRunsOnTheCard) {
  cards("[[card]]\ndesign = \"" OFFSET_DESIGN "\"\ndesign_arg = \"100\"\n");
  const RunOutput r = run(model(3, constants({"5"}, 1) + blockToml(Params{kPorts})));
  EXPECT_EQ(r.status, 0) << r.err;
  const auto rows = trace();
  ASSERT_EQ(rows.size(), 3u);
  // Output = input latched at the last step + 100.
  EXPECT_EQ(rows[0][1], "100");
  // The value stays at 105 in step 2, since this design adds a fixed 100 and not the number of
  // steps.
  EXPECT_EQ(rows[1][1], "105");
  EXPECT_EQ(rows[2][1], "105");
}

TEST_F(Cosim, AConfigurationErrorReachesTheUserThroughTheOpenMessage) {
  // Written directly and not through cards(), so the misspelt key is in the first table of the
  // file and no call log is asked for.
  write("card.toml", "[[card]]\nmodle = 3\n");
  const RunOutput r = run(model(1, blockToml(Params{""})));
  EXPECT_EQ(r.status, 1);
  const std::string full = "Failed to open card with index 0: velkorsim: configuration " +
                           (dir_ / "card.toml").string() + ": unknown key 'modle' in [[card]] 0";
  // Cut to the message buffer when the folder's name is long.
  EXPECT_EQ(r.err, engineError("mdlStart", 0, full.substr(0, 159)));
}

TEST_F(Cosim, AnotherDriverLibraryOnLdLibraryPathTakesTheStandInsPlace) {
  cards("[[card]]\n");
  const RunOutput r =
      run(model(1, blockToml(Params{""})), "", "LD_LIBRARY_PATH='" OTHER_DRIVER_DIR "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, engineError("mdlStart", 0, "Failed to open card with index 0: other driver"));
  // The configuration names calls.log, so its absence shows that the simulated driver was not the
  // library that answered the open.
  EXPECT_FALSE(fs::exists(dir_ / "calls.log"));
}

}  // namespace
