// boardlink start-up through simrun: the clock set-up of every board model,
// every start-up failure with the card left as it should be, and the port
// list refusals.
#include <algorithm>
#include <tuple>

#include "cosim_fixture.h"

using namespace cosim;

namespace {

// Common head of the model text; a test appends its sources, wires and blocks to it. With one step
// the log holds the start-up, a single round of port traffic and the close.
const std::string kOneStep = "name = \"m\"\nsteps = 1\n";
// Handle text expected in the log for card 0. It goes into whole expected log lines, so a call
// made with another handle fails the comparison.
const std::string kH = handle(0, 0);

// One board model at one model clock, with either the clock calls it must lead to or the range
// message that stops the start. The frequency is kept as text because it is pasted into the model
// as written, so "nan" can be passed too, and it also becomes part of the test name.
struct ClockCase {
  unsigned model;
  const char* mhz;  // as written in the model
  double value;
  // Kept in call order, since the log is compared line by line. An empty list with no error means
  // that the board model gets no clock call at all.
  std::vector<std::pair<unsigned, double>> clocks;  // (clock, Hz) asked for
  const char* error;                                // range message, or nullptr
};

// Seventeen significant digits are enough to tell any two doubles apart, so a rate that is off by
// its last bit gives a different log line.
std::string hz(double v) {
  return format("%.17g", v);
}

void PrintTo(const ClockCase& c, std::ostream* os) {
  *os << "model " << c.model << " at " << c.mhz;
}

class Clocks : public Cosim, public ::testing::WithParamInterface<ClockCase> {};

// Builds the log the start-up must leave, in order: open, card info, bitstream, then the clock
// calls of the case. A refused clock ends with the close; an accepted one goes on to the first
// write to 0x40300.
TEST_P(Clocks, FollowTheBoardModelTable) {
  const ClockCase& c = GetParam();
  cards(format("[[card]]\nmodel = %u\n", c.model));
  Params p{"a,in,u,8,0;"};
  p.mhz = c.mhz;
  const RunOutput r = run(kOneStep + blockToml(p));
  const std::vector<std::string> got = log();
  std::vector<std::string> want = {
      "VELKOR2_OpenCardByIndex(0) -> 0 handle=" + kH,
      format("VELKOR2_GetCardInfo(%s) -> 0 model=%u", kH.c_str(), c.model),
      "VELKOR2_ConfigureFromFile(" + kH + ", \"b.bit\") -> 0"};
  for (const auto& [clock, rate] : c.clocks)
    want.push_back(
        format("VELKOR2_SetClockRate(%s, %u, %s, 0) -> 0", kH.c_str(), clock, hz(rate).c_str()));
  // The range check needs the model number from the card info and comes after the bitstream load,
  // so a refused clock still leaves the first three calls in the log but no clock call.
  if (c.error) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, engineError("mdlStart", 0, c.error));
    // Closed after the bitstream was loaded, once, and not again at terminate.
    want.push_back(closeLine(kH));
  } else {
    EXPECT_EQ(r.status, 0) << r.err;
    want.push_back(writeLine(kH, 0x40300, 2));
  }
  // A failed start is compared as a whole, so any extra call shows up. After a good start the
  // traffic of the step follows, so only the beginning of the log and its last line are fixed
  // here.
  if (c.error) {
    EXPECT_EQ(got, want);
  } else {
    // Must stop the test when the log is too short, because the next line forms an iterator
    // want.size() lines into it.
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + want.size()), want);
    EXPECT_EQ(got.back(), closeLine(kH));
  }
}

// A third of a million, rounded to a double. Model 13 asks for its clock in MHz times this value,
// so 96 gives about 32 MHz and 240 about 80 MHz.
const double kThird = 333333.3333333333;

// Both ends of each range are accepted and a value just outside is refused: for model 3, 4.0 and
// 100.0 pass while 3.99 and 100.5 do not. The rates are written as products, because the log
// comparison needs the same rounding as the block's own arithmetic; 133.3 on model 5 gives 133.3 *
// 0.5 * 1000000, about 66.65 MHz. A nan compares false with everything, so the range check has to
// be phrased so that it refuses nan rather than lets it through.
INSTANTIATE_TEST_SUITE_P(
    Boardlink, Clocks,
    ::testing::Values(
        ClockCase{3, "4.0", 4.0, {{0, 40000000.0}, {1, 4.0 * 1000000.0}}, nullptr},
        ClockCase{3, "100.0", 100.0, {{0, 40000000.0}, {1, 100.0 * 1000000.0}}, nullptr},
        ClockCase{3, "66.6", 66.6, {{0, 40000000.0}, {1, 66.6 * 1000000.0}}, nullptr},
        ClockCase{3, "100.5", 100.5, {}, "Clock must be in range 4-100 MHz"},
        ClockCase{3, "3.99", 3.99, {}, "Clock must be in range 4-100 MHz"},
        ClockCase{3, "nan", 0, {}, "Clock must be in range 4-100 MHz"},
        ClockCase{4, "50.0", 50.0, {{0, 50.0 * 0.5 * 1000000.0}}, nullptr},
        ClockCase{5, "133.3", 133.3, {{0, 133.3 * 0.5 * 1000000.0}}, nullptr},
        ClockCase{8, "160.0", 160.0, {{0, 160.0 * 0.5 * 1000000.0}}, nullptr},
        ClockCase{8, "160.5", 160.5, {}, "Clock must be in range 50-160 MHz"},
        ClockCase{4, "49.9", 49.9, {}, "Clock must be in range 50-160 MHz"},
        ClockCase{10, "4.0", 4.0, {{0, 50000000.0}, {1, 4.0 * 1000000.0}}, nullptr},
        ClockCase{11, "200.0", 200.0, {{0, 50000000.0}, {1, 200.0 * 1000000.0}}, nullptr},
        ClockCase{11, "200.1", 200.1, {}, "Clock must be in range 4-200 MHz"},
        ClockCase{10, "3.5", 3.5, {}, "Clock must be in range 4-200 MHz"},
        ClockCase{13, "120.0", 120.0, {{0, 40000000.0}}, nullptr},
        ClockCase{13, "96.0", 96.0, {{0, 96.0 * kThird}}, nullptr},
        ClockCase{13, "240.0", 240.0, {{0, 240.0 * kThird}}, nullptr},
        ClockCase{13, "95.9", 95.9, {}, "Clock must be in range 96-240 MHz"},
        ClockCase{13, "240.5", 240.5, {}, "Clock must be in range 96-240 MHz"},
        // No check and no clock for any other model.
        ClockCase{6, "1000.0", 1000.0, {}, nullptr}, ClockCase{7, "0.0", 0.0, {}, nullptr},
        ClockCase{9, "-5.0", -5.0, {}, nullptr}, ClockCase{12, "100.0", 100.0, {}, nullptr},
        ClockCase{0, "100.0", 100.0, {}, nullptr}, ClockCase{14, "100.0", 100.0, {}, nullptr},
        ClockCase{255, "nan", 0, {}, nullptr}),
    [](const ::testing::TestParamInfo<ClockCase>& info) {
      // GoogleTest allows only letters, digits and underscores in these names and requires them to
      // be unique, so "-5.0" on model 9 becomes "model9__5_0".
      std::string n = format("model%u_", info.param.model) + info.param.mhz;
      for (char& ch : n)
        if (ch == '.' || ch == '-') ch = '_';
      return n;
    });

// The third is rounded, yet its product with 120 must round back to the whole number. The 120 MHz
// row of the table writes 40000000.0 and relies on this equality being exact, not merely close.
TEST(ClockTable, ModelThirteenAt120MHzAsksForExactly40MHz) {
  EXPECT_EQ(120.0 * kThird, 40000000.0);
}

// Failing clock calls: the message shows the frequency asked for.
struct ClockFault {
  unsigned model;
  const char* mhz;
  // Counted from 1. On models 3, 10 and 11 the first call sets LCLK and the second MCLK; models 5
  // and 13 make just one call.
  int call;  // SetClockRate call that fails
  const char* message;
  // Equal to the failing call's number in each row, because the start stops at the first failure:
  // when LCLK fails, MCLK is not attempted.
  int clockCalls;  // SetClockRate calls made
};

void PrintTo(const ClockFault& f, std::ostream* os) {
  *os << f.message;
}

class ClockFaults : public Cosim, public ::testing::WithParamInterface<ClockFault> {};

// Makes the chosen clock call fail in the driver, then checks from the log that no further clock
// was asked for, that the card was closed once, and that nothing touched 0x40300.
TEST_P(ClockFaults, StopTheStartAndCloseTheCard) {
  const ClockFault& f = GetParam();
  cards(format("[[card]]\nmodel = %u\n", f.model),
        format("[[fault]]\nfunction = \"VELKOR2_SetClockRate\"\ncall = %d\nstatus = 0x7001\n"
               "text = \"synthesiser did not lock\"\n",
               f.call));
  Params p{"a,in,u,8,0;"};
  p.mhz = f.mhz;
  const RunOutput r = run(kOneStep + blockToml(p));
  EXPECT_EQ(r.status, 1);
  // The injected text "synthesiser did not lock" is not part of the expected message; clock
  // failures report the frequency instead of the driver's reason.
  EXPECT_EQ(r.err, engineError("mdlStart", 0, f.message));
  const auto got = log();
  int clockCalls = 0;
  // rfind with position 0 matches only at the start of the line, so this is a prefix test, and its
  // bool result adds 0 or 1.
  for (const auto& line : got) clockCalls += line.rfind("VELKOR2_SetClockRate", 0) == 0;
  EXPECT_EQ(clockCalls, f.clockCalls);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), closeLine(kH));
  // The last line alone would not reveal an earlier second close, such as one at the failure and
  // another at terminate.
  EXPECT_EQ(std::count(got.begin(), got.end(), closeLine(kH)), 1);
  for (const auto& line : got) EXPECT_EQ(line.find("0x40300"), std::string::npos) << line;
}

// The message gives MHz with one decimal: 75.0 on model 5 is halved to 37.5, and 120.0 on model 13
// comes to 40.0. The value 4.25 lies exactly between two decimals and is representable in binary,
// so it prints as 4.2, rounded to the even digit.
INSTANTIATE_TEST_SUITE_P(
    Boardlink, ClockFaults,
    ::testing::Values(ClockFault{3, "66.6", 1, "Failed to set LCLK to 40.0MHz", 1},
                      ClockFault{3, "66.6", 2, "Failed to set MCLK to 66.6MHz", 2},
                      ClockFault{10, "125.0", 1, "Failed to set LCLK to 50.0MHz", 1},
                      ClockFault{11, "4.25", 2, "Failed to set MCLK to 4.2MHz", 2},
                      ClockFault{5, "75.0", 1, "Failed to set LCLK to 37.5MHz", 1},
                      ClockFault{13, "120.0", 1, "Failed to set LCLK to 40.0MHz", 1}),
    [](const ::testing::TestParamInfo<ClockFault>& info) {
      return format("model%u_call%d", info.param.model, info.param.call);
    });

// Each failure of the start-up, with each sharing mode: the message, and the
// card closed exactly once when it was opened (never when the open failed),
// terminate included.
struct StartFailure {
  const char* name;
  // With nullptr no fault is injected, and the failure comes from the bitstream path itself.
  const char* faultFunction;  // injected fault, or nullptr
  // With nullptr the default of Params stays, which the expected messages show to be b.bit.
  const char* bitstream;
  std::string message;
  // Decides how many closes are expected: one if the open succeeded, none if the open was the call
  // that failed.
  bool opened;
};

void PrintTo(const StartFailure& f, std::ostream* os) {
  *os << f.name;
}

class StartFailures : public Cosim,
                      public ::testing::WithParamInterface<std::tuple<StartFailure, int>> {};

TEST_P(StartFailures, LeaveTheCardClosedAndCloseItOnce) {
  const auto& [f, shared] = GetParam();
  // A directory of that name exists but cannot be read as a file, which separates the "cannot be
  // read" message from the "not found" one.
  if (f.bitstream && std::string(f.bitstream) == "dir.bit")
    fs::create_directories(dir_ / "dir.bit");
  cards("[[card]]\nmodel = 10\n", f.faultFunction
                                      ? format("[[fault]]\nfunction = \"%s\"\nstatus = 0x6002\n"
                                               "text = \"card not responding\"\n",
                                               f.faultFunction)
                                      : "");
  Params p{"a,in,u,8,0;x,out,u,8,0;"};
  p.shared = shared;
  if (f.bitstream) p.bitstream = f.bitstream;
  const RunOutput r = run(kOneStep + blockToml(p), "--save out.mat");
  EXPECT_EQ(r.status, 1);
  // The start-up line is expected even when the open fails, so it has to be printed before the
  // block knows whether the card opened.
  EXPECT_EQ(r.out, startLine(p));
  EXPECT_EQ(r.err, engineError("mdlStart", 0, f.message));
  const auto got = log();
  // Matches the function name only, so a close with a wrong handle or a failing status is counted
  // as well.
  const auto closes = std::count_if(got.begin(), got.end(), [](const std::string& l) {
    return l.rfind("VELKOR2_CloseCard", 0) == 0;
  });
  EXPECT_EQ(closes, f.opened ? 1 : 0);
  if (f.opened) {
    EXPECT_EQ(got.back(), closeLine(kH));
  }
  // A start that fails at any of these points must not have exchanged a single word with the card.
  for (const auto& line : got) {
    EXPECT_EQ(line.find("VELKOR2_Read"), std::string::npos) << line;
    EXPECT_EQ(line.find("VELKOR2_Write"), std::string::npos) << line;
  }
}

// Five failures times three sharing modes give fifteen tests. The bitstream messages end in a
// newline while the open and card info messages do not; the comparison is exact, so that
// difference is part of what is checked.
INSTANTIATE_TEST_SUITE_P(
    Boardlink, StartFailures,
    ::testing::Combine(
        ::testing::Values(
            StartFailure{"open", "VELKOR2_OpenCardByIndex", nullptr,
                         "Failed to open card with index 0: card not responding", false},
            StartFailure{"info", "VELKOR2_GetCardInfo", nullptr,
                         "Failed to get card info: card not responding", true},
            StartFailure{"load", "VELKOR2_ConfigureFromFile", nullptr,
                         "Failed to load the bitstream 'b.bit': card not responding\n", true},
            StartFailure{"missing", nullptr, "missing.bit",
                         "Failed to load the bitstream 'missing.bit': bitstream file not found\n",
                         true},
            StartFailure{"unreadable", nullptr, "dir.bit",
                         "Failed to load the bitstream 'dir.bit': bitstream file cannot be read\n",
                         true}),
        ::testing::Values(1, 2, 3)),
    [](const ::testing::TestParamInfo<std::tuple<StartFailure, int>>& info) {
      return std::string(std::get<0>(info.param).name) + "_shared" +
             std::to_string(std::get<1>(info.param));
    });

// Two reasons for a failed open, a held card and an index past the two configured cards, must each
// reach the message in the driver's own words.
TEST_F(Cosim, AnOpenFailureNamesTheCardIndexAndTheDriversText) {
  cards("[[card]]\n[[card]]\nheld = true\n");
  Params p{""};
  p.cardIndex = 1;
  RunOutput r = run(kOneStep + blockToml(p));
  EXPECT_EQ(r.err,
            engineError("mdlStart", 0,
                        "Failed to open card with index 1: card is in use by another program"));
  p.cardIndex = 5;
  r = run(kOneStep + blockToml(p));
  EXPECT_EQ(r.err,
            engineError("mdlStart", 0, "Failed to open card with index 5: no card at this index"));
  // Holds only the lines of the second run, so the log starts afresh with each run. After the
  // failed open the block asks for the status text and makes no other call, not even a close.
  EXPECT_EQ(log(), (std::vector<std::string>{
                       "VELKOR2_OpenCardByIndex(5) -> 0x101 \"no card at this index\"",
                       "VELKOR2_GetStatusString(0x101) -> \"no card at this index\""}));
}

TEST_F(Cosim, ASecondBlockOnAHeldCardFailsToOpenIt) {
  cards("[[card]]\n");
  Params p{""};
  // Both blocks use card 0 in one model. The first opens it and keeps it, so the error must name
  // the second block, and the first one's card must still be released.
  const RunOutput r = run(kOneStep + blockToml(p, "first") + blockToml(p, "second"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, engineError("mdlStart", 0,
                               "Failed to open card with index 0: card is already open", "second"));
  const auto got = log();
  // The first block's card is closed once, at terminate.
  EXPECT_EQ(std::count(got.begin(), got.end(), closeLine(kH)), 1);
  EXPECT_EQ(got.back(), closeLine(kH));
}

TEST_F(Cosim, AnEmptyPortListStillOpensConfiguresAndClocksTheCard) {
  cards("[[card]]\nmodel = 10\n");
  const Params p{""};
  const RunOutput r = run("name = \"m\"\nsteps = 2\n" + blockToml(p));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, startLine(p));
  std::vector<std::string> want = startLog(kH);
  // No port words; the single step of each update still comes.
  for (int step = 0; step < 2; ++step) {
    want.push_back(writeLine(kH, 0x40300, 3));
    want.push_back(writeLine(kH, 0x40300, 2));
  }
  want.push_back(closeLine(kH));
  EXPECT_EQ(log(), want);
}

// The index 1.9 becomes 1, the step setting 0.7 becomes 0, and the sharing value 2.9 becomes 2 and
// is printed as 1. The clock is not truncated. Two cards are configured so that index 1 exists.
TEST_F(Cosim, StartUpLinePrintsParametersAsTruncatedAndSharedLessOne) {
  cards("[[card]]\nmodel = 99\n[[card]]\nmodel = 99\n");
  const RunOutput r = run(kOneStep +
                          "[[block]]\nname = \"card\"\nsfunction = \"boardlink\"\n"
                          "params = [\"\", 1.9, \"b.bit\", 12.5, 0.7, 2.9]\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Card Index 1 , Bitstream b.bit, Clock Frequency 12.500000,SStep 0,Shared 1\n");
}

// Port lists the block refuses at start, before it opens the card.
struct Refusal {
  const char* name;
  std::string ports;
  std::string message;
};

void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.name;
}

class Refusals : public Cosim, public ::testing::WithParamInterface<Refusal> {};

// Neither the start-up line nor a driver call may appear, so the port list has to be checked
// before both.
TEST_P(Refusals, StopTheStartBeforeTheCardIsTouched) {
  cards("[[card]]\n");
  Params p{GetParam().ports};
  const RunOutput r = run(kOneStep + blockToml(p));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, engineError("mdlStart", 0, GetParam().message));
  EXPECT_EQ(log(), std::vector<std::string>{});
}

// The entries all carry the same name, and the test at the limits accepts 30 of them, so duplicate
// port names are allowed.
std::string entries(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "p,out,u,8,0;";
  return s;
}

// Entries are numbered from 1 in the messages. The field limits count characters, not values:
// "00008" is refused although it means 8. Length is also judged before meaning, so "input" is
// reported as too long and not as a wrong direction.
INSTANTIATE_TEST_SUITE_P(
    Boardlink, Refusals,
    ::testing::Values(
        Refusal{"entries33", entries(33), "Port list has 33 entries; boardlink takes at most 32"},
        Refusal{"name65", std::string(65, 'n') + ",in,u,8,0;",
                "Port list entry 1: the name field is longer than 64 characters"},
        Refusal{"direction5", "a,in,u,8,0;b,input,u,8,0;",
                "Port list entry 2: the direction field is longer than 4 characters"},
        Refusal{"type11", "a,out,unsigned_11,8,0;",
                "Port list entry 1: the type field is longer than 10 characters"},
        Refusal{"width5", "a,out,u,00008,0;",
                "Port list entry 1: the width field is longer than 4 characters"},
        Refusal{"point5", "a,out,u,8,00000;",
                "Port list entry 1: the binary point field is longer than 4 characters"},
        Refusal{"directionI", "a,in,u,8,0;b,io,u,8,0;",
                "Port list entry 2: direction \"io\" begins with \"i\" but not \"in\"; use \"in\" "
                "for an input, \"out\" for an output"},
        Refusal{"width54", "a,in,s,54,0;", "Port list entry 1: width 54 is outside 0 to 53 bits"},
        Refusal{"widthNegative", "a,out,u,-1,0;",
                "Port list entry 1: width -1 is outside 0 to 53 bits"},
        Refusal{"point31", "a,out,s,32,31;",
                "Port list entry 1: binary point 31 is outside 0 to 30"},
        Refusal{"pointNegative", "a,in,u,8,-2;",
                "Port list entry 1: binary point -2 is outside 0 to 30"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

TEST_F(Cosim, PortListsAtTheLimitsAreAccepted) {
  cards("[[card]]\n");
  // 32 entries, a 64-character name, the largest width and binary point, and
  // a boolean whose width and binary point play no part.
  const std::string ports = std::string(64, 'n') + ",in,s,53,30;b,out,b,99,-5;" + entries(30);
  const RunOutput r = run(kOneStep + blockToml(Params{ports}));
  EXPECT_EQ(r.status, 0) << r.err;
}

// A space after the comma keeps the rule that the first character counts:
// " in" makes an output and " s" an unsigned port, and each is named in a
// warning before the start-up line; " out" means what it says.
TEST_F(Cosim, ASpaceBeforeTheDirectionOrTypeIsKeptAndWarnedAbout) {
  cards("[[card]]\n");
  Params p{"a, in,u,8,0;b,in, s,16,14;c, out,u,8,0;"};
  // Input ports are numbered among inputs only. Entry b is the sole input, so the constant 7 is
  // wired to port 0 of the block although b stands second in the list.
  const RunOutput r =
      run(kOneStep + "wires = [\"c.0 -> card.0\"]\n[[source]]\nname = \"c\"\nconstant = [7]\n" +
          blockToml(p));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "Warning: Port list entry 1 (a): direction \" in\" begins with a space, so the entry is "
      "an output; write \"in\" without the space for an input\n"
      "Warning: Port list entry 2 (b): type \" s\" begins with a space, so the entry is "
      "unsigned; write the type without the space\n" +
          startLine(p));
  // Two outputs (a, c) and one input (b, 7 with 14 fraction bits), as the rule gives them.
  const auto got = log();
  // Skips the six start-up lines. Outputs are read before inputs are written, and each direction
  // counts its own words from 0x40400: a is at 0x40400 and c at 0x40404, with b not counted
  // between them. The input 7 is scaled by 2^14, giving 114688.
  EXPECT_EQ(std::vector<std::string>(got.begin() + 6, got.end()),
            (std::vector<std::string>{readLine(kH, 0x40400, 0), readLine(kH, 0x40404, 0),
                                      writeLine(kH, 0x40400, 7u << 14), writeLine(kH, 0x40300, 3),
                                      writeLine(kH, 0x40300, 2), closeLine(kH)}));
}

TEST_F(Cosim, AMessageLongerThanTheBufferIsCutToIt) {
  cards("[[card]]\n");
  Params p{""};
  p.bitstream = std::string(200, 'q') + ".bit";
  const RunOutput r = run(kOneStep + blockToml(p));
  EXPECT_EQ(r.status, 1);
  const std::string full =
      "Failed to load the bitstream '" + p.bitstream + "': bitstream file not found\n";
  // The text before the name takes 30 characters, so 129 of the q's fit and the cut falls inside
  // the file name. The driver's reason and the final newline are lost.
  EXPECT_EQ(r.err, engineError("mdlStart", 0, full.substr(0, 159)));
}

}  // namespace
