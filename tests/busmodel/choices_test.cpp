// Input the block has to make something of: program files that are short,
// long, missing or badly named, negative DMA counts, DMA sources that are not
// real double or too short, results that cannot be stored, transfers still
// running at the end and memory that cannot be had.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bus_sim.h"

namespace bustest {
namespace {

// Gives the block unusual input and checks what it prints, what reaches the workspace and what
// stays allocated. The program-file, count and DMA-source tests run simrun on a model. Source data
// makes a round trip: the test saves src to in.mat, simrun loads it, the loop block feeds the
// written words back, and dst returns in out.mat. The allocation tests run an engine in this
// process instead, where the mexhost counters and the allocation limit can be reached. They and
// the source tests share one workspace, so they clear it before use.
struct FileCase {
  const char* label;
  std::string parameter;
  std::string fileName;  // empty: no file
  std::string contents;
  std::string out;
};

class ProgramFiles : public BusSim, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ProgramFiles, AreLoadedOrReportedAndTheProgramStops) {
  const FileCase& c = GetParam();
  // Binary mode keeps the CR LF bytes as given on any platform, and the stream closes before
  // simrun starts.
  if (!c.fileName.empty()) std::ofstream(dir_ / c.fileName, std::ios::binary) << c.contents;
  // In the first case slave_write 0x40000 7 still follows the load line in the parameter; were it
  // run after the file's sleep 1, the recorded control column would end in 7.
  const RunOutput r =
      run("steps = 3\n" + busBlock("bus", kBus32, c.parameter), {port("bus", kBus32.control)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, c.out);
  // Nothing of the parameter text after the file's text is run.
  EXPECT_EQ(column(0), (std::vector<double>{0, 0, 0}));
}

const std::string kName255(255, 'n');
const std::string kName256(256, 'n');
// Run as a program, the parameter text is cut to 255 characters: "load " and 250 of the 256
// letters.
const std::string kLoad256 = ("load " + kName256).substr(0, 255);

// "sleep 1" has 7 characters, so 32760 semicolons reach exactly the limit of 32767 and one more
// exceeds it; the empty commands between them print nothing. When a load fails, the parameter text
// itself is run as the program, so the load line is echoed, rejected as an unknown command, and no
// end message follows.
INSTANTIATE_TEST_SUITE_P(
    Choices, ProgramFiles,
    ::testing::Values(
        FileCase{"ShorterThanTheParameter", "load p.txt\nslave_write 0x40000 7; sleep 9", "p.txt",
                 "sleep 1", "Loading p.txt\nsleep 1\nEnd of Program reached\n"},
        FileCase{
            "CrLfLineEnds", "load p.txt", "p.txt", "sleep 1\r\nslave_read 0x40040\r\n",
            "Loading p.txt\nsleep 1\nslave_read 0x40040\nSlave_Read: Read 00000000 in Status Register\n"
            "End of Program reached\n"},
        FileCase{"OfTheLargestSize", "load big.txt", "big.txt", "sleep 1" + std::string(32760, ';'),
                 "Loading big.txt\nsleep 1\nEnd of Program reached\n"},
        FileCase{"TooLong", "load big.txt", "big.txt", "sleep 1" + std::string(32761, ';'),
                 "Loading big.txt\nError: program file longer than 32767 characters: big.txt\n"
                 "load big.txt\nUnknown command: load big.txt\n"},
        FileCase{"Missing", "load none.txt", "", "",
                 "Loading none.txt\nError opening program file: none.txt\nload none.txt\n"
                 "Unknown command: load none.txt\n"},
        FileCase{"WithoutAName", "load", "", "",
                 "Error: load request without a program file name\nload\nUnknown command: load\n"},
        FileCase{"WithTheLongestName", "load " + kName255, kName255, "sleep 1",
                 "Loading " + kName255 + "\nsleep 1\nEnd of Program reached\n"},
        FileCase{"WithATooLongName", "load " + kName256, "", "",
                 "Error: program file name longer than 255 characters: " + kName256 + "\n" +
                     kLoad256 + "\nUnknown command: " + kLoad256 + "\n"}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.label); });

struct CountCase {
  const Width* width;
  const char* program;
};

class BadCounts : public BusSim, public ::testing::WithParamInterface<CountCase> {};

TEST_P(BadCounts, AreWrongArgumentsThatStopTheProgramAndCreateNothing) {
  const CountCase& c = GetParam();
  const RunOutput r = run("steps = 2\nsave = \"out.mat\"\n" + busBlock("bus", *c.width, c.program));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string(c.program) + "\nIncorrect Parameters: " + c.program + "\n");
  EXPECT_EQ(savedVariable(dir_ / "out.mat", "buf"), nullptr);
}

// Two counts are too large rather than written with a minus sign: 0xFFFFFFFF is -1 as a signed
// 32-bit number, and 0x40000000 entries of two values make 2147483648 values, one more than such a
// number can hold.
INSTANTIATE_TEST_SUITE_P(Choices, BadCounts,
                         ::testing::Values(CountCase{&kBus32, "dma_read -1 buf"},
                                           CountCase{&kBus64, "dma_read -1 buf"},
                                           CountCase{&kBus32, "dma_write -2 buf"},
                                           CountCase{&kBus64, "dma_write 0xFFFFFFFF"},
                                           CountCase{&kBus64, "dma_read 0x40000000 buf"},
                                           CountCase{&kBus32, "sleep -5"}),
                         caseWidthAndIndex<CountCase>);

// Builds a 1-by-n real array of class cls from doubles. The values must fit the class, since
// converting an out-of-range double to an integer type is undefined.
mxArray* numericRow(mxClassID cls, const std::vector<double>& v) {
  mxArray* a = mxCreateNumericMatrix(1, v.size(), cls, mxREAL);
  char* data = static_cast<char*>(mxGetData(a));
  for (std::size_t i = 0; i < v.size(); ++i) {
    // typed takes the type of the cast at the call, so its size sets both the offset and the
    // number of bytes copied: element 2 of an int16 row goes to byte 4.
    auto put = [&](auto typed) { std::memcpy(data + i * sizeof typed, &typed, sizeof typed); };
    switch (cls) {
      case mxSINGLE_CLASS:
        put(static_cast<float>(v[i]));
        break;
      case mxINT8_CLASS:
        put(static_cast<int8_t>(v[i]));
        break;
      case mxUINT8_CLASS:
        put(static_cast<uint8_t>(v[i]));
        break;
      case mxINT16_CLASS:
        put(static_cast<int16_t>(v[i]));
        break;
      case mxUINT16_CLASS:
        put(static_cast<uint16_t>(v[i]));
        break;
      case mxINT32_CLASS:
        put(static_cast<int32_t>(v[i]));
        break;
      case mxUINT32_CLASS:
        put(static_cast<uint32_t>(v[i]));
        break;
      case mxINT64_CLASS:
        put(static_cast<int64_t>(v[i]));
        break;
      case mxUINT64_CLASS:
        put(static_cast<uint64_t>(v[i]));
        break;
      // Classes not listed above get 8-byte doubles, so the caller may pass mxDOUBLE_CLASS here
      // but no class with smaller elements.
      default:
        put(v[i]);
    }
  }
  return a;
}

mxArray* logicalRow(const std::vector<bool>& v) {
  mxArray* a = mxCreateLogicalMatrix(1, v.size());
  auto* data = static_cast<unsigned char*>(mxGetData(a));
  for (std::size_t i = 0; i < v.size(); ++i) data[i] = v[i] ? 1 : 0;
  return a;
}

mxArray* complexRow() {
  // The new matrix is zero-filled, so the row is 1+2i, 0, 0. Sending just the real parts would
  // give 1, 0, 0, which differs from the 0, 1, 2 that the case expects.
  mxArray* a = mxCreateDoubleMatrix(1, 3, mxCOMPLEX);
  mxGetPr(a)[0] = 1;
  mxGetPi(a)[0] = 2;
  return a;
}

struct SourceCase {
  const char* label;
  // A function rather than a finished array, so the array is made inside the test, after the
  // workspace has been cleared.
  mxArray* (*make)();
  const char* message;  // after the dma_write echo
  std::vector<double> received;
};

class DmaSources : public BusSim, public ::testing::WithParamInterface<SourceCase> {};

// Numeric classes and logical are taken by value; other data cannot be sent
// and the counting pattern goes instead.
TEST_P(DmaSources, OfOtherClassesAreConvertedOrReplaced) {
  const SourceCase& c = GetParam();
  mexhost::clearWorkspace();
  ASSERT_TRUE(mexhost::putVariable("src", c.make()));
  simhost::saveMatFile((dir_ / "in.mat").string());
  mexhost::clearWorkspace();
  const RunOutput r = run(loopModel(kBus32, "dma_write 3 src; dma_read 3 dst", 20,
                                    "load = [\"in.mat\"]\nsave = \"out.mat\"\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  // Searching backwards from position 0 can match only at the very start, so this is a prefix test
  // and leaves later output open.
  EXPECT_EQ(r.out.rfind(std::string("dma_write 3 src\n") + c.message + "dma_read 3 dst\n", 0), 0u)
      << r.out;
  const mxArray* dst = savedVariable(dir_ / "out.mat", "dst");
  ASSERT_NE(dst, nullptr);
  EXPECT_EQ(values(dst), c.received);
}

const char* const kNotNumeric =
    "Warning: FIFO Data variable src is not a real numeric array; sending the counting pattern\n";

INSTANTIATE_TEST_SUITE_P(
    Choices, DmaSources,
    ::testing::Values(
        SourceCase{"Uint32",
                   [] {
                     return numericRow(mxUINT32_CLASS, {1, 2, 4294967295.0});
                   },
                   "",
                   {1, 2, 4294967295.0}},
        SourceCase{"Int16",
                   [] {
                     return numericRow(mxINT16_CLASS, {-3, 5, 7});
                   },
                   "",
                   {-3, 5, 7}},
        SourceCase{"Int8",
                   [] {
                     return numericRow(mxINT8_CLASS, {-1, -128, 127});
                   },
                   "",
                   {-1, -128, 127}},
        SourceCase{"Uint8",
                   [] {
                     // Read as signed bytes, 200 and 255 would come back as -56 and -1.
                     return numericRow(mxUINT8_CLASS, {0, 200, 255});
                   },
                   "",
                   {0, 200, 255}},
        SourceCase{"Uint16",
                   [] {
                     return numericRow(mxUINT16_CLASS, {9, 65535, 1});
                   },
                   "",
                   {9, 65535, 1}},
        SourceCase{"Int32",
                   [] {
                     return numericRow(mxINT32_CLASS, {-7, 8, 9});
                   },
                   "",
                   {-7, 8, 9}},
        SourceCase{"Int64",
                   [] {
                     return numericRow(mxINT64_CLASS, {-1, 2, 3});
                   },
                   "",
                   {-1, 2, 3}},
        SourceCase{"Uint64",
                   [] {
                     return numericRow(mxUINT64_CLASS, {4, 5, 6});
                   },
                   "",
                   {4, 5, 6}},
        SourceCase{"Single",
                   [] {
                     // These values are exact in single precision, so they can be compared for
                     // equality as doubles, and the fractions would expose a conversion to
                     // integers.
                     return numericRow(mxSINGLE_CLASS, {0.5, 2, -3.25});
                   },
                   "",
                   {0.5, 2, -3.25}},
        SourceCase{"Logical",
                   [] {
                     return logicalRow({true, false, true});
                   },
                   "",
                   {1, 0, 1}},
        SourceCase{"Char", [] { return mexhost::createString("abc"); }, kNotNumeric, {0, 1, 2}},
        SourceCase{"Complex", complexRow, kNotNumeric, {0, 1, 2}},
        SourceCase{"Short",
                   [] {
                     return mexhost::createRow({5, 6});
                   },
                   "Warning: FIFO Data variable src holds 2 of 3 values; the rest are sent as 0\n",
                   {5, 6, 0}},
        SourceCase{"Empty",
                   [] { return mexhost::createRow({}); },
                   "Warning: FIFO Data variable src holds 0 of 3 values; the rest are sent as 0\n",
                   {0, 0, 0}}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.label); });

TEST_F(BusSim, AShortSourceOfTheWideBusCarriesZeroInTheMissingValues) {
  mexhost::clearWorkspace();
  ASSERT_TRUE(mexhost::putVariable("src", mexhost::createRow({5, 6, 7})));
  simhost::saveMatFile((dir_ / "in.mat").string());
  mexhost::clearWorkspace();
  // Two entries of the 64-bit block take four values, (5, 6) and (7, 0), so the gap falls inside
  // the second entry.
  const RunOutput r = run(loopModel(kBus64, "dma_write 2 src; dma_read 2 dst", 20,
                                    "load = [\"in.mat\"]\nsave = \"out.mat\"\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out.rfind(
          "dma_write 2 src\nWarning: FIFO Data variable src holds 3 of 4 values; the rest are "
          "sent as 0\n",
          0),
      0u)
      << r.out;
  const mxArray* dst = savedVariable(dir_ / "out.mat", "dst");
  ASSERT_NE(dst, nullptr);
  EXPECT_EQ(values(dst), (std::vector<double>{5, 6, 7, 0}));
}

TEST_F(BusSim, AResultThatCannotBeStoredIsReported) {
  // 1abc starts with a digit and so cannot name a variable. The failure is only printed, and the
  // program still runs to its end.
  const RunOutput r = run(loopModel(kBus32, "dma_write 1; dma_read 1 1abc", 10));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(
      r.out.find("dma_read: warning - could not store 1abc in workspace\nEnd of Program reached\n"),
      std::string::npos)
      << r.out;
}

// Transfers still running at the end: the staging area and the result array
// are released, and the result variable is not written.
TEST_F(BusSim, TransfersRunningAtTerminateLeaveNothingBehind) {
  mexhost::clearWorkspace();
  ASSERT_TRUE(mexhost::putVariable("src", mexhost::createRow({1, 2, 3})));
  const std::size_t blocks = mexhost::liveMemoryBlocks();
  const std::size_t arrays = mexhost::liveArrays();
  // The counts 2000, 5 and 5000 all exceed the three steps run below, so the transfer is
  // unfinished when the run ends.
  for (const char* program : {"dma_write 2000 src", "dma_read 5 buf", "dma_write 5000"}) {
    {
      auto engine = busEngine(kBus32, program);
      std::size_t blocksDuringRun = 0, arraysDuringRun = 0;
      const simhost::RunResult result = engine->run(3, [&](long) {
        blocksDuringRun = mexhost::liveMemoryBlocks();
        arraysDuringRun = mexhost::liveArrays();
      });
      ASSERT_TRUE(result.ok) << result.message;
      // Without growth during the run, the checks that follow would prove nothing about release.
      // It may show in either count, so the two are added.
      EXPECT_GT(blocksDuringRun + arraysDuringRun, blocks + arrays) << program;
      // Memory is compared while the engine still exists, so the end of the run has to free it;
      // arrays wait until the engine is gone, since it was given two parameter arrays.
      EXPECT_EQ(mexhost::liveMemoryBlocks(), blocks) << program;
    }
    EXPECT_EQ(mexhost::liveArrays(), arrays) << program;
  }
  EXPECT_EQ(mexhost::getVariable("buf"), nullptr);
  mexhost::takeOutput();
  mexhost::clearWorkspace();
}

// Allocations fail after the given number of successful ones.
TEST_F(BusSim, MemoryThatCannotBeHadIsReportedAndNothingLeaks) {
  mexhost::clearWorkspace();
  ASSERT_TRUE(mexhost::putVariable("src", mexhost::createRow({1, 2})));
  const std::size_t blocks = mexhost::liveMemoryBlocks();
  // allocations is the number that succeed: 3 lets the record, the text and one FIFO header
  // through and fails the second header, 5 fails the second entry array, and 6 lets the start
  // succeed but not the staging area.
  struct Case {
    long allocations;
    bool ok;
    const char* start;
  };
  // record, text, two FIFO headers, two FIFO entry arrays, then the staging area
  for (const Case& c :
       {Case{0, false, ""}, Case{3, false, ""}, Case{4, false, ""}, Case{5, false, ""},
        Case{6, true, "dma_write 2 src\nError: Cannot Allocate Memory for FIFO Data"}}) {
    {
      // The engine is built before the limit is set, so its own set-up does not use up the allowed
      // allocations.
      auto engine = busEngine(kBus32, "dma_write 2 src");
      mexhost::failAllocationsAfter(c.allocations);
      // The head port tells the sources apart: src would put 1 there, the generated entries 0.
      const StepRun run = runSteps(*engine, 3, {{"bus", kBus32.head}});
      mexhost::failAllocationsAfter(-1);
      EXPECT_EQ(run.result.ok, c.ok) << c.allocations;
      if (!c.ok) {
        EXPECT_EQ(run.result.message, "Cannot Allocate Memory for Local Bus Program Simulation");
        EXPECT_EQ(run.result.callback, "mdlStart");
      } else {
        EXPECT_EQ(run.messages[0], c.start);
        // The generated entries go instead: 0 at the head.
        EXPECT_EQ(run.outputs.back(), (std::vector<double>{0}));
      }
    }
    // This holds after a failed start too: with 5 allocations made, all five must have been given
    // back.
    EXPECT_EQ(mexhost::liveMemoryBlocks(), blocks) << c.allocations;
  }
  mexhost::clearWorkspace();
}

}  // namespace
}  // namespace bustest
