// The engine through simrun and through its C++ API, driving the test blocks:
// callback order (Simulink's sorted order, algebraic loops), wiring, errors,
// malformed models and model paths, sources, recorders (write failures, VCD
// vectors) and MAT workspace files.
#include "engine.h"

#include <gtest/gtest.h>
#include <matio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mat_workspace.h"
#include "mexhost.h"
#include "scratch_run.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;
using testsupport::RunOutput;

// Fixture that gives each test its own scratch folder and runs the simrun binary against files
// written there. The folder is removed in TearDown, so a test has to read its traces before its
// body returns.
class Simrun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::scratchFolder("simhost"); }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& name, const std::string& text) {
    testsupport::writeFile(dir_ / name, text);
  }

  // SIMRUN and PROBE_DIR are string literals pasted in by the preprocessor. They sit in single
  // quotes so that a path with spaces stays one shell word, while args stays unquoted so that a
  // caller can pass several options. Model and trace names are relative, which works because the
  // command runs inside dir_.
  RunOutput simrun(const std::string& args) {
    return testsupport::runIn(dir_, "'" SIMRUN "' -p '" PROBE_DIR "' " + args);
  }

  fs::path dir_;
};

// Builds the TOML for one probe_block. The four parameters are its label, the callback to fail in,
// the way to fail and the step to fail at; the defaults leave the failure strings empty. The text
// is exactly four lines long, and tests that expect a line number in an error message depend on
// that.
std::string probe(const std::string& name, const std::string& label, const std::string& failIn = "",
                  const std::string& how = "", int step = 0) {
  return "[[block]]\nname = \"" + name + "\"\nsfunction = \"probe_block\"\nparams = [\"" + label +
         "\", \"" + failIn + "\", \"" + how + "\", " + std::to_string(step) + "]\n";
}

TEST_F(Simrun, CallsCallbacksInSimulinkOrderAndWiresOutputsToTheSameStepsUpdate) {
  // Source c stands after the blocks in the file although the first wire already names it, so
  // wires must be resolved once the whole model has been read.
  write("m.toml", "steps = 2\nwires = [\"c.0 -> a.0\", \"a.0 -> b.0\"]\n" + probe("a", "A") +
                      probe("b", "B") +
                      "[[source]]\nname = \"c\"\nconstant = [2]\n"
                      "[[record]]\ncsv = \"t.csv\"\nsignals = [\"a.0\", \"b.0\", \"b.1\"]\n");
  const RunOutput r = simrun("m.toml");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "A: mdlStart\nB: mdlStart\nA: mdlInitializeConditions\nB: mdlInitializeConditions\n"
            "A: mdlOutputs 0\nB: mdlOutputs 0\nA: mdlUpdate 0\nB: mdlUpdate 0\n"
            "A: mdlOutputs 1\nB: mdlOutputs 1\nA: mdlUpdate 1\nB: mdlUpdate 1\n"
            "A: mdlTerminate\nB: mdlTerminate\n");
  // a counts 1 + 2 per update; b sees a's step-k output in step k's update.
  EXPECT_EQ(readFile(dir_ / "t.csv"), "step,a.0,b.0,b.1\n0,0,0,0\n1,3,1,0\n");
}

// One failure injected into block b, with the complete output it must lead to. The first three
// fields go straight into the parameters of probe().
struct Failure {
  const char* callback;
  // "status" and "error" are two ways for the block to report failure. The two mdlStart cases
  // expect identical text for both, so the engine must not let the difference show.
  const char* how;
  int step;
  const char* out;  // after the common start lines
  const char* err;
};

class Failures : public Simrun, public ::testing::WithParamInterface<Failure> {};

// Block a never fails, yet its mdlTerminate is expected in each case: a failure in one block must
// not rob the others of their cleanup. The model asks for 5 steps, so the short expected output
// also proves that the run stopped early.
TEST_P(Failures, StopTheRunTerminateEveryStartedBlockAndExitWithOne) {
  const Failure& f = GetParam();
  write("m.toml", "steps = 5\n" + probe("a", "A") + probe("b", "B", f.callback, f.how, f.step));
  const RunOutput r = simrun("m.toml");
  EXPECT_EQ(r.status, 1);
  // The start line of B is expected even where B fails in mdlStart. A block whose start failed
  // still counts as started and is terminated with the rest.
  EXPECT_EQ(r.out, std::string("A: mdlStart\nB: mdlStart\n") + f.out);
  EXPECT_EQ(r.err, f.err);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, Failures,
    ::testing::Values(
        // A start error lets the start phase finish, then stops.
        Failure{"mdlStart", "status", 0,
                "A: mdlInitializeConditions\nB: mdlInitializeConditions\nA: mdlTerminate\nB: "
                "mdlTerminate\n",
                "simrun: error in block 'm/b' (mdlStart, step 0):\nB failed in mdlStart\n"},
        Failure{"mdlStart", "error", 0,
                "A: mdlInitializeConditions\nB: mdlInitializeConditions\nA: mdlTerminate\nB: "
                "mdlTerminate\n",
                "simrun: error in block 'm/b' (mdlStart, step 0):\nB failed in mdlStart\n"},
        // An output error stops at once: no update of that step.
        Failure{"mdlOutputs", "status", 1,
                "A: mdlInitializeConditions\nB: mdlInitializeConditions\n"
                "A: mdlOutputs 0\nB: mdlOutputs 0\nA: mdlUpdate 0\nB: mdlUpdate 0\n"
                "A: mdlOutputs 1\nB: mdlOutputs 1\nA: mdlTerminate\nB: mdlTerminate\n",
                "simrun: error in block 'm/b' (mdlOutputs, step 1):\nB failed in mdlOutputs\n"},
        Failure{"mdlUpdate", "error", 0,
                "A: mdlInitializeConditions\nB: mdlInitializeConditions\n"
                "A: mdlOutputs 0\nB: mdlOutputs 0\nA: mdlUpdate 0\nB: mdlUpdate 0\n"
                "A: mdlTerminate\nB: mdlTerminate\n",
                "simrun: error in block 'm/b' (mdlUpdate, step 0):\nB failed in mdlUpdate\n"}),
    [](const ::testing::TestParamInfo<Failure>& info) {
      // GoogleTest accepts only letters, digits and underscores here and needs unique names.
      // Callback plus way of failing is enough, as in mdlStart_status and mdlStart_error; a second
      // case with the same pair at another step would clash.
      return std::string(info.param.callback) + "_" + info.param.how;
    });

struct Malformed {
  const char* name;
  const char* model;  // after "steps = 1\n"
  const char* err;
};

class MalformedModels : public Simrun, public ::testing::WithParamInterface<Malformed> {};

// Status 2 marks a model that was refused, as opposed to 1 for a block that failed while running.
// The empty standard output shows that no probe block reached mdlStart.
TEST_P(MalformedModels, AreRefusedWithFileLineAndReasonBeforeAnythingRuns) {
  // Written for all cases but used by ragged_csv alone: its first row sets two columns and its
  // second row has one field, hence the position bad.csv:2 inside the message.
  write("bad.csv", "1,2\n3\n");
  write("m.toml", std::string("steps = 1\n") + GetParam().model);
  const RunOutput r = simrun("m.toml");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, MalformedModels,
    ::testing::Values(
        // The kit's own block folders follow in the list.
        Malformed{"unknown_sfunction", "[[block]]\nname = \"x\"\nsfunction = \"nosuch\"\n",
                  "simrun: m.toml:2: cannot find S-function 'nosuch' (nosuch.mexa64 in: " PROBE_DIR
                  ", ., " BUILD_DIR "/busmodel, " BUILD_DIR "/sramsim, " BUILD_DIR
                  "/boardlink, " BUILD_DIR "/examples/designs)\n"},
        Malformed{"parameter_count",
                  "[[block]]\nname = \"x\"\nsfunction = \"probe_block\"\nparams = [\"X\"]\n",
                  "simrun: m.toml:2: S-function 'probe_block' in block 'm/x' expects 4 parameters, "
                  "but 1 were given in the dialog\n"},
        Malformed{"missing_port",
                  "wires = [\"x.0 -> x.7\"]\n[[block]]\nname = \"x\"\nsfunction = \"probe_block\"\n"
                  "params = [\"X\", \"\", \"\", 0]\n",
                  "simrun: m.toml:2: block 'x' has no input port 7 (it has 1)\n"},
        Malformed{"unknown_block_in_wire", "wires = [\"y.0 -> z.0\"]\n",
                  "simrun: m.toml:2: no block named 'y'\n"},
        Malformed{
            "bad_wire", "wires = [\"x0 -> y.0\"]\n",
            "simrun: m.toml:2: 'x0' is not a port: write block.port, ports numbered from 0\n"},
        Malformed{"ragged_csv", "[[source]]\nname = \"t\"\ntable = \"bad.csv\"\n",
                  "simrun: m.toml:4: bad.csv:2: row of 1 fields, the table has 2 columns\n"},
        Malformed{"missing_csv", "[[source]]\nname = \"t\"\ntable = \"none.csv\"\n",
                  "simrun: m.toml:4: none.csv: cannot read the table: No such file or directory\n"},
        Malformed{"unknown_key",
                  "[[block]]\nname = \"x\"\nsfunction = \"probe_block\"\nparam = []\n",
                  "simrun: m.toml:5: unknown key 'param' in a block\n"},
        Malformed{
            "duplicate_name",
            "[[source]]\nname = \"x\"\nconstant = [1]\n[[source]]\nname = \"x\"\nconstant = [1]\n",
            "simrun: m.toml:5: duplicate block name 'x'\n"},
        Malformed{"toml_syntax", "[[block]\n",
                  "simrun: m.toml:2: Error while parsing table header: expected ']', saw '\\n'\n"}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return info.param.name; });

// forgetful_block stores an mxMalloc pointer in its discrete state during mdlStart and frees it in
// mdlTerminate. By then the memory frame of mdlStart has been released, so mxFree must report a
// block that is no longer live. The test looks for the message within the error text and accepts
// any nonzero status.
TEST_F(Simrun, MemoryNotMadePersistentIsGoneWhenTheCallbackReturns) {
  write("m.toml", "steps = 1\n[[block]]\nname = \"f\"\nsfunction = \"forgetful_block\"\n");
  const RunOutput r = simrun("m.toml");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("mxFree: not a live block from mxMalloc/mxCalloc"), std::string::npos)
      << r.err;
}

TEST_F(Simrun, TableSourceDrivesRowKAtStepKAndHoldsItsLastRow) {
  // Covers what a table file may contain: a comment line, a header row, a hexadecimal number (0x10
  // is read as 16) and a space before a number.
  write("in.csv", "# stimulus\naddr,data\n1,0x10\n2, 32\n");
  write("m.toml",
        "steps = 4\n[[source]]\nname = \"t\"\ntable = \"in.csv\"\n"
        "[[record]]\ncsv = \"t.csv\"\nvcd = \"t.vcd\"\nsignals = [\"t.0\", \"t.1\"]\n");
  const RunOutput r = simrun("m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir_ / "t.csv"), "step,t.0,t.1\n0,1,16\n1,2,32\n2,2,32\n3,2,32\n");
  // The VCD stops at #1 although the run has 4 steps: steps 2 and 3 repeat the last row, and only
  // changes are written. Signals without a width are declared as 64-bit reals.
  EXPECT_EQ(readFile(dir_ / "t.vcd"),
            "$version simrun $end\n$timescale 1 ns $end\n$scope module m $end\n"
            "$scope module t $end\n$var real 64 ! out0 $end\n$var real 64 \" out1 $end\n"
            "$upscope $end\n$upscope $end\n$enddefinitions $end\n"
            "#0\n$dumpvars\nr1 !\nr16 \"\n$end\n#1\nr2 !\nr32 \"\n");
}

// Writes a MAT file with matio, passes it through simrun and reads the result with matio again, so
// the check does not rely on simrun's own reader agreeing with its own writer.
TEST_F(Simrun, WorkspaceKeepsClassAndShapeThroughLoadAndSave) {
  {
    mat_t* mat = Mat_CreateVer((dir_ / "in.mat").c_str(), nullptr, MAT_FT_MAT5);
    ASSERT_NE(mat, nullptr);
    double d[6] = {1, 2, 3, 4, 5, 6};
    // Above 2^31 - 1, so a detour through a signed 32-bit integer would change it.
    uint32_t h[1] = {4000000000u};
    size_t d23[2] = {2, 3}, d11[2] = {1, 1};
    matvar_t* v = Mat_VarCreate("m", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, d23, d, 0);
    // One variable is stored plain and the other compressed, so that loading has to cope with both
    // forms.
    Mat_VarWrite(mat, v, MAT_COMPRESSION_NONE);
    Mat_VarFree(v);
    v = Mat_VarCreate("handle", MAT_C_UINT32, MAT_T_UINT32, 2, d11, h, 0);
    Mat_VarWrite(mat, v, MAT_COMPRESSION_ZLIB);
    Mat_VarFree(v);
    // Closing finishes the file; simrun opens it as a separate process afterwards.
    Mat_Close(mat);
  }
  write("m.toml", "steps = 1\n");
  // The model has no blocks, so what is saved can only come from the loaded workspace.
  const RunOutput r = simrun("--load in.mat --save out.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  mat_t* mat = Mat_Open((dir_ / "out.mat").c_str(), MAT_ACC_RDONLY);
  ASSERT_NE(mat, nullptr);
  matvar_t* m = Mat_VarRead(mat, "m");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->class_type, MAT_C_DOUBLE);
  EXPECT_EQ(m->dims[0], 2u);
  EXPECT_EQ(m->dims[1], 3u);
  // MAT data is stored column by column. Index 5 is the last element of the 2 by 3 matrix, row 2
  // and column 3, so a lost column would show here.
  EXPECT_EQ(static_cast<double*>(m->data)[5], 6.0);
  matvar_t* h = Mat_VarRead(mat, "handle");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->class_type, MAT_C_UINT32);
  EXPECT_EQ(static_cast<uint32_t*>(h->data)[0], 4000000000u);
  Mat_VarFree(m);
  Mat_VarFree(h);
  Mat_Close(mat);
}

// Uses the workspace of the test process itself instead of starting simrun. That workspace is
// shared by the whole process, so it is cleared before the test and again at the end.
TEST(MatWorkspace, CharLogicalAndComplexSurviveARoundTrip) {
  // The process id keeps test processes running at the same time from overwriting each other's
  // file.
  const fs::path file =
      fs::temp_directory_path() / ("simhost_mat_" + std::to_string(getpid()) + ".mat");
  mexhost::clearWorkspace();
  ASSERT_TRUE(mexhost::putVariable("s", mxCreateString("ab'c")));
  mxArray* l = mxCreateLogicalMatrix(1, 2);
  static_cast<unsigned char*>(mxGetData(l))[1] = 1;
  ASSERT_TRUE(mexhost::putVariable("l", l));
  // A complex array keeps its real and imaginary parts in two separate buffers, which are filled
  // one after the other below.
  mxArray* z = mxCreateNumericMatrix(1, 1, mxINT16_CLASS, mxCOMPLEX);
  static_cast<short*>(mxGetData(z))[0] = -3;
  static_cast<short*>(mxGetImagData(z))[0] = 7;
  ASSERT_TRUE(mexhost::putVariable("z", z));
  simhost::saveMatFile(file.string());
  // Without this clear the lookups below would find the original variables and pass even if
  // loading did nothing.
  mexhost::clearWorkspace();
  EXPECT_TRUE(simhost::loadMatFile(file.string()).empty());
  fs::remove(file);

  char text[8];
  ASSERT_TRUE(mxIsChar(mexhost::getVariable("s")));
  mxGetString(mexhost::getVariable("s"), text, sizeof text);
  EXPECT_STREQ(text, "ab'c");
  ASSERT_TRUE(mxIsLogical(mexhost::getVariable("l")));
  EXPECT_EQ(static_cast<const unsigned char*>(mxGetData(mexhost::getVariable("l")))[1], 1);
  const mxArray* back = mexhost::getVariable("z");
  ASSERT_EQ(mxGetClassID(back), mxINT16_CLASS);
  ASSERT_TRUE(mxIsComplex(back));
  EXPECT_EQ(static_cast<const short*>(mxGetImagData(back))[0], 7);
  mexhost::clearWorkspace();
}

// a has no input wired and counts 1 per update; b also receives the constant 1 and counts 2. The
// different rates would reveal two instances of the same S-function sharing one state.
TEST(EngineApi, ARestartBeginsFromFreshStatesAndTwoInstancesKeepTheirOwn) {
  simhost::Engine engine("m", {PROBE_DIR});
  // Builds a fresh set of arrays on each call, so the two blocks never share a parameter array.
  auto params = [](const char* label) {
    return std::vector<mxArray*>{mexhost::createString(label), mexhost::createString(""),
                                 mexhost::createString(""), mexhost::createScalar(0)};
  };
  engine.addBlock("a", "probe_block", params("A"));
  engine.addBlock("b", "probe_block", params("B"));
  engine.addConstant("one", {1});
  engine.connect({"one", 0}, {"b", 0});
  engine.compile();
  mexhost::takeOutput();
  std::vector<double> seen;
  for (int run = 0; run < 2; ++run) {
    seen.clear();
    // The callback runs after the outputs of a step and before its update, so it sees the value
    // counted so far: 0 at step 0.
    const simhost::RunResult r = engine.run(3, [&](long) {
      seen.push_back(engine.output({"a", 0}));
      seen.push_back(engine.output({"b", 0}));
    });
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.steps, 3);
    // Pairs of a and b for steps 0 to 2. The same list is expected from both runs; if states
    // survived the first run, the second would begin with 3 and 6.
    EXPECT_EQ(seen, (std::vector<double>{0, 0, 1, 2, 2, 4}));
  }
  mexhost::takeOutput();
}

// Counts where the engine looks; returns the next look every `every` steps.
class CountingMonitor : public simhost::RunMonitor {
 public:
  explicit CountingMonitor(long every) : every_(every) {}
  bool interruptedNow() override { return false; }
  // The return value is the step at which the engine should look next. The recorded steps
  // therefore show exactly when it called.
  long check(long step, long) override {
    checks.push_back(step);
    return step + every_;
  }
  std::vector<long> checks;

 private:
  long every_;
};

// Row k drives step k and the last row holds, for tables of one row, of
// three, and of more ports than a row copy takes at once, with and without
// a monitor looking in between, over two runs. A look lowered from outside
// (as a signal handler does) is heard before the next step; table ends do
// not call the monitor.
TEST(EngineApi, TablesOfEveryLengthAndWidthHoldTheirLastRowAndTheMonitorLooksOnlyWhenDue) {
  simhost::Engine engine("m", {PROBE_DIR});
  const std::size_t wide = 11;
  std::vector<double> wideRows;
  for (int row = 0; row < 4; ++row) {
    // Each value encodes its place, for example 310 for row 3, port 10, so a wrong row and a wrong
    // port give different numbers.
    for (std::size_t port = 0; port < wide; ++port) wideRows.push_back(100.0 * row + port);
  }
  // The second argument is the number of ports; the values follow row by row, so the number of
  // rows is their count divided by it.
  engine.addTable("one", 1, {7});
  engine.addTable("three", 2, {1, -1, 2, -2, 3, -3});
  engine.addTable("wide", wide, wideRows);
  engine.compile();
  const long steps = 7;
  for (int run = 0; run < 3; ++run) {
    CountingMonitor monitor(3);
    long k = 0;
    const simhost::RunResult r = engine.run(
        steps,
        [&](long step) {
          // A failed assertion leaves only this lambda, not the test. k then stays behind, and the
          // comparison of k with steps after the run fails as well.
          ASSERT_EQ(step, k);
          // The index of the row in force for the three-row table. At step 5 it is 2, so the ports
          // must show 3 and -3.
          const double row3 = static_cast<double>(std::min(step, 2L));
          EXPECT_EQ(engine.output({"one", 0}), 7);
          EXPECT_EQ(engine.output({"three", 0}), row3 + 1);
          EXPECT_EQ(engine.output({"three", 1}), -(row3 + 1));
          for (std::size_t port = 0; port < wide; ++port) {
            EXPECT_EQ(engine.output({"wide", static_cast<int>(port)}),
                      100.0 * static_cast<double>(std::min(step, 3L)) + static_cast<double>(port))
                << "step " << step << " port " << port;
          }
          // Pulls the next look forward. The monitor was called at step 0 and asked for step 3;
          // lowering the mark during step 1 makes the engine call it before step 2 instead.
          if (step == 1) monitor.look.store(0);
          ++k;
        },
        run == 1 ? nullptr : &monitor);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.steps, steps);
    EXPECT_EQ(k, steps);
    if (run != 1) {
      // After the early look at 2 the next is due at 5, and the one after that, 8, lies beyond the
      // last step 6. Without the lowered mark the list would be 0, 3, 6.
      EXPECT_EQ(monitor.checks, (std::vector<long>{0, 2, 5}));
    }
  }
}

}  // namespace

namespace {

// Exactly three lines of TOML. The line numbers expected in the algebraic loop messages count on
// this.
std::string feedthrough(const std::string& name) {
  return "[[block]]\nname = \"" + name + "\"\nsfunction = \"feedthrough_block\"\n";
}

// d doubles what p shows in the same step (plus one), wherever it stands in
// the file: p's count at step k is k, so d shows 2k + 1.
TEST_F(Simrun, ADirectFeedthroughBlockReadsItsDriverOfTheSameStepWhereverItIsListed) {
  const std::string tail = "[[record]]\ncsv = \"t.csv\"\nsignals = [\"p.0\", \"d.0\"]\n";
  const std::string wires = "steps = 3\nwires = [\"p.0 -> d.0\"]\n";
  const std::string expected = "step,p.0,d.0\n0,0,1\n1,1,3\n2,2,5\n";
  // With d listed first, running blocks in file order would let d read the output of p from the
  // step before: row 1 would show 1,1 instead of 1,3. Step 0 alone would not reveal that.
  for (const bool driverFirst : {true, false}) {
    write("m.toml", wires +
                        (driverFirst ? probe("p", "P") + feedthrough("d")
                                     : feedthrough("d") + probe("p", "P")) +
                        tail);
    const RunOutput r = simrun("m.toml");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir_ / "t.csv"), expected) << (driverFirst ? "driver first" : "driver last");
  }
}

TEST_F(Simrun, BlocksWithoutDirectFeedthroughKeepModelOrderAroundASortedOne) {
  // d waits for q; a and q keep their order, d follows q.
  write("m.toml", "steps = 1\nwires = [\"q.0 -> d.0\"]\n" + feedthrough("d") + probe("a", "A") +
                      probe("q", "Q"));
  const RunOutput r = simrun("m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "A: mdlStart\nQ: mdlStart\nA: mdlInitializeConditions\nQ: mdlInitializeConditions\n"
            "A: mdlOutputs 0\nQ: mdlOutputs 0\nA: mdlUpdate 0\nQ: mdlUpdate 0\n"
            "A: mdlTerminate\nQ: mdlTerminate\n");
}

struct Loop {
  const char* name;
  // Already quoted TOML strings, placed as they are between the brackets of the wires list.
  const char* wires;
  const char* err;
};

class AlgebraicLoops : public Simrun, public ::testing::WithParamInterface<Loop> {};

TEST_P(AlgebraicLoops, AreRefusedAtCompileNamingTheBlocks) {
  write("m.toml", std::string("steps = 1\nwires = [") + GetParam().wires + "]\n" +
                      feedthrough("x") + feedthrough("y") + probe("p", "P"));
  const RunOutput r = simrun("m.toml");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, AlgebraicLoops,
    ::testing::Values(
        Loop{"two_blocks", "\"x.0 -> y.0\", \"y.0 -> x.0\"",
             "simrun: m.toml:3: algebraic loop through direct-feedthrough inputs: x -> y -> x\n"},
        Loop{"itself", "\"y.0 -> y.0\"",
             "simrun: m.toml:6: algebraic loop through direct-feedthrough inputs: y -> y\n"}),
    [](const ::testing::TestParamInfo<Loop>& info) { return info.param.name; });

// p reads its input only in mdlUpdate, so its output is known before x needs it and the cycle can
// be ordered. Step 0: p is 0 and x is 1; the update makes p 0 + 1 + 1 = 2, so step 1 gives x = 5.
TEST_F(Simrun, ALoopThroughABlockWithoutDirectFeedthroughRuns) {
  write("m.toml", "steps = 2\nwires = [\"x.0 -> p.0\", \"p.0 -> x.0\"]\n" + feedthrough("x") +
                      probe("p", "P") + "[[record]]\ncsv = \"t.csv\"\nsignals = [\"x.0\"]\n");
  const RunOutput r = simrun("m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  // p counts 1 + x per update; x = 2 p + 1.
  EXPECT_EQ(readFile(dir_ / "t.csv"), "step,x.0\n0,1\n1,5\n");
}

struct BadPath {
  const char* name;
  const char* arg;
  const char* err;
};

class ModelPaths : public Simrun, public ::testing::WithParamInterface<BadPath> {};

// A wrong path counts as a mistake on the command line, so the usage hint follows the message,
// unlike the errors found inside a model file.
TEST_P(ModelPaths, ThatAreNoReadableFileAreUsageErrors) {
  // Needed by the folder case; the other cases ignore it.
  fs::create_directory(dir_ / "models");
  const RunOutput r = simrun(GetParam().arg);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string(GetParam().err) + "Try 'simrun --help'.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Engine, ModelPaths,
    ::testing::Values(
        BadPath{"folder", "models", "simrun: models: is a folder, not a model file\n"},
        BadPath{"current_folder", ".", "simrun: .: is a folder, not a model file\n"},
        BadPath{"missing", "nosuch.toml", "simrun: nosuch.toml: No such file or directory\n"},
        BadPath{"device", "/dev/null", "simrun: /dev/null: not a regular file\n"}),
    [](const ::testing::TestParamInfo<BadPath>& info) { return info.param.name; });

// One way to make writing a trace fail after the file has been opened, with the system's reason
// that must reach the user.
struct FullDisk {
  const char* name;
  const char* prefix;  // shell words before simrun
  const char* file;    // the recorder's file
  const char* reason;
};

class RecorderFailures : public Simrun, public ::testing::WithParamInterface<FullDisk> {};

// The table drives 3000 rows of long numbers, enough to pass stdio's buffer.
TEST_P(RecorderFailures, EndTheRunWithTheFileAndTheReasonAndExitTwo) {
  std::string rows;
  for (int i = 0; i < 3000; ++i) rows += std::to_string(0.1 + i) + "\n";
  write("in.csv", rows);
  // Both recorder formats must detect and report the failure alike.
  for (const char* kind : {"csv", "vcd"}) {
    write("m.toml",
          std::string("steps = 3000\n") +
              "[[block]]\nname = \"s\"\nsfunction = \"sleepy_block\"\n"
              "params = [0, 0, \"\"]\n[[source]]\nname = \"t\"\ntable = \"in.csv\"\n[[record]]\n" +
              kind + " = \"" + GetParam().file + "\"\nsignals = [\"t.0\"]\n");
    // The command is put together here rather than through simrun(), because the shell prefix has
    // to come before the program.
    const RunOutput r =
        testsupport::runIn(dir_, std::string(GetParam().prefix) + " '" SIMRUN "' -p '" PROBE_DIR
                                                                  "' --save out.mat m.toml");
    EXPECT_EQ(r.status, 2) << kind;
    const std::string file = std::string(GetParam().file);
    EXPECT_EQ(r.err, "simrun: error writing " + file + ": " + GetParam().reason + "\n") << kind;
    EXPECT_EQ(r.out, "sleepy: mdlStart\nsleepy: mdlTerminate\n") << kind;
    // The run ended soon after the failure; the block terminated before the save.
    mat_t* mat = Mat_Open((dir_ / "out.mat").c_str(), MAT_ACC_RDONLY);
    ASSERT_NE(mat, nullptr) << kind;
    matvar_t* updates = Mat_VarRead(mat, "updates");
    ASSERT_NE(updates, nullptr) << kind;
    // If the failed write were noticed only on closing the file, all 3000 steps would have run. A
    // smaller count proves that the engine checks for write errors during the run.
    EXPECT_LT(static_cast<double*>(updates->data)[0], 3000) << kind;
    Mat_VarFree(updates);
    Mat_Close(mat);
  }
}

// /dev/full can be opened but refuses written data for lack of space. In the other case ulimit
// caps the file size, and ignoring XFSZ, which simrun inherits from the shell, turns the deadly
// signal into a write error. The cap applies to out.mat too, so the saved workspace has to stay
// small.
INSTANTIATE_TEST_SUITE_P(
    Engine, RecorderFailures,
    ::testing::Values(FullDisk{"full_disk", "", "/dev/full", "No space left on device"},
                      FullDisk{"file_size_limit", "ulimit -f 8; trap '' XFSZ;", "trace.out",
                               "File too large"}),
    [](const ::testing::TestParamInfo<FullDisk>& info) { return info.param.name; });

// Recorder files are opened before mdlStart, and a missing folder is not created. The message has
// no model line, since the model itself was accepted.
TEST_F(Simrun, ARecorderFileThatCannotBeCreatedStopsTheRunBeforeAnyBlockStarts) {
  write("m.toml", "steps = 3\n" + probe("a", "A") +
                      "[[record]]\ncsv = \"nosuch/t.csv\"\nsignals = [\"a.0\"]\n");
  const RunOutput r = simrun("m.toml");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "simrun: cannot create nosuch/t.csv: No such file or directory\n");
}

// A small VCD reader: the scopes, the variables and every value change
// (vectors as decimal numbers, "x" for unknown; reals as "r<value>").
struct Vcd {
  struct Var {
    std::string scope, type, name;
    int size = 0;
  };
  std::map<std::string, Var> vars;                        // by identifier code
  std::vector<std::string> scopes;                        // as opened, nested with '/'
  std::vector<std::string> order;                         // "scope/name" in declaration order
  // Holds changes only: a code missing at some time means that the signal kept its value.
  std::map<long, std::map<std::string, std::string>> at;  // time -> code -> value

  // Reads the text word by word, keeping a stack of open scopes and the current time. Each word is
  // either a keyword to handle or skip, a time mark or a value change.
  explicit Vcd(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> open;
    std::string word;
    long time = -1;
    // Joins the open scopes, so m with t inside gives "m/t". It has to be called after the new
    // scope is pushed and before it is popped.
    auto path = [&] {
      std::string p;
      for (const std::string& s : open) p += (p.empty() ? "" : "/") + s;
      return p;
    };
    while (in >> word) {
      if (word == "$scope") {
        std::string kind, name, end;
        in >> kind >> name >> end;
        open.push_back(name);
        scopes.push_back(path());
      } else if (word == "$upscope") {
        in >> word;
        open.pop_back();
      } else if (word == "$var") {
        Var v;
        std::string code, rest;
        in >> v.type >> v.size >> code >> v.name;
        // Skips whatever may stand between the name and $end, such as a bit range.
        while (in >> rest && rest != "$end") {
        }
        v.scope = path();
        vars[code] = v;
        order.push_back(v.scope + "/" + v.name);
      } else if (word == "$dumpvars" || word == "$end") {
      } else if (word[0] == '$') {
        // Skips the other sections, such as $version and $timescale, with their contents.
        // $dumpvars is handled above instead, where only the keyword is passed over, because the
        // initial values inside it must be recorded.
        while (in >> word && word != "$end") {
        }
      } else if (word[0] == '#') {
        time = std::stol(word.substr(1));
      } else if (word[0] == 'b' || word[0] == 'r') {
        // Vectors and reals have a space before their identifier code, so the code is the next
        // word. For example "b101 !" stores "5" under "!".
        std::string code;
        in >> code;
        at[time][code] = word == "bx"     ? "x"
                         : word[0] == 'r' ? word
                                          : std::to_string(std::stoull(word.substr(1), nullptr, 2));
      } else {
        // One-bit changes have no space: in "1!" the first character is the value and the rest is
        // the code.
        at[time][word.substr(1)] = word.substr(0, 1);
      }
    }
  }

  std::string code(const std::string& scopedName) const {
    for (const auto& [c, v] : vars) {
      if (v.scope + "/" + v.name == scopedName) return c;
    }
    // No change is recorded under this code in the traces read here, so a misspelt name makes
    // value comparisons fail instead of matching some other signal.
    return "?";
  }
};

TEST_F(Simrun, VectorSignalsAreWiresInTheVcdAndStayRealsInTheCsv) {
  // Columns: a 32-bit bus, a 1-bit flag, an 8-bit byte; then a real.
  write("in.csv",
        "5,0,255,1.5\n"
        "4294967295.7,1,256,2.5\n"
        "-1,0.9,-3.2,2.5\n"
        "nan,inf,-inf,2.5\n"
        "1e30,-1,511,2.5\n"
        "3,2,7,2.5\n");
  // The number after the colon is the width in bits. a.0 stands between the signals of t on
  // purpose, to test the grouping by scope.
  write("m.toml", "steps = 6\n" + probe("a", "A") +
                      "[[source]]\nname = \"t\"\ntable = \"in.csv\"\n"
                      "[[record]]\ncsv = \"t.csv\"\nvcd = \"t.vcd\"\n"
                      "signals = [\"t.0:32\", \"a.0\", \"t.1:1\", \"t.2:8\", \"t.3\"]\n");
  const RunOutput r = simrun("m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir_ / "t.csv"),
            "step,t.0,a.0,t.1,t.2,t.3\n0,5,0,0,255,1.5\n1,4294967295.7,1,1,256,2.5\n"
            "2,-1,2,0.9,-3.2,2.5\n3,nan,3,inf,-inf,2.5\n4,1e+30,4,-1,511,2.5\n5,3,5,2,7,2.5\n");
  const Vcd vcd(readFile(dir_ / "t.vcd"));
  // t's signals in one scope although a.0 stands between them.
  EXPECT_EQ(vcd.scopes, (std::vector<std::string>{"m", "m/t", "m/a"}));
  EXPECT_EQ(vcd.order,
            (std::vector<std::string>{"m/t/out0", "m/t/out1", "m/t/out2", "m/t/out3", "m/a/out0"}));
  // Keyed by scoped name, because the identifier codes are the writer's own choice and should not
  // be fixed by the test.
  std::map<std::string, std::pair<std::string, int>> types;
  for (const auto& [code, v] : vcd.vars) types[v.scope + "/" + v.name] = {v.type, v.size};
  EXPECT_EQ(types["m/t/out0"], std::make_pair(std::string("wire"), 32));
  EXPECT_EQ(types["m/t/out1"], std::make_pair(std::string("wire"), 1));
  EXPECT_EQ(types["m/t/out2"], std::make_pair(std::string("wire"), 8));
  EXPECT_EQ(types["m/t/out3"], std::make_pair(std::string("real"), 64));
  const std::string bus = vcd.code("m/t/out0"), flag = vcd.code("m/t/out1"),
                    byte = vcd.code("m/t/out2"), real = vcd.code("m/t/out3");
  // A copy that can be changed, because operator[] on a map inserts missing entries and vcd is
  // const. A missing change then reads as an empty string and fails the comparison.
  auto at = vcd.at;
  // 4294967295.7 -> 4294967295; -1 -> 2^32 - 1 (no change); NaN -> x;
  // 1e30 mod 2^32 = 0 (1e30 is a multiple of 2^32); 0.9 -> 0; inf -> x;
  // -1 -> 1 in one bit; 2 -> 0; 256 -> 0 in 8 bits, -3.2 -> 253, 511 -> 255.
  EXPECT_EQ(at[0][bus], "5");
  EXPECT_EQ(at[0][flag], "0");
  EXPECT_EQ(at[0][byte], "255");
  EXPECT_EQ(at[0][real], "r1.5");
  EXPECT_EQ(at[1][bus], "4294967295");
  EXPECT_EQ(at[1][flag], "1");
  EXPECT_EQ(at[1][byte], "0");
  EXPECT_EQ(at[1][real], "r2.5");
  // Uses count, since the absence of a change is the point here. The bus goes from 4294967295 to
  // -1, which is the same 32-bit pattern, so nothing may be written.
  EXPECT_EQ(at[2].count(bus), 0u);
  EXPECT_EQ(at[2][flag], "0");
  // The fraction is cut off towards zero before wrapping: -3.2 becomes -3, and 256 - 3 is 253.
  // Rounding down to -4 would give 252.
  EXPECT_EQ(at[2][byte], "253");
  EXPECT_EQ(at[2].count(real), 0u);
  EXPECT_EQ(at[3][bus], "x");
  EXPECT_EQ(at[3][flag], "x");
  EXPECT_EQ(at[3][byte], "x");
  EXPECT_EQ(at[4][bus], "0");
  EXPECT_EQ(at[4][flag], "1");
  EXPECT_EQ(at[4][byte], "255");
  EXPECT_EQ(at[5][bus], "3");
  EXPECT_EQ(at[5][flag], "0");
  EXPECT_EQ(at[5][byte], "7");
}

TEST_F(Simrun, SignalWidthsOutsideOneTo64AreRefused) {
  // The nearest values on either side of the range, then a colon with nothing after it and one
  // followed by no number.
  for (const char* width : {"0", "65", "", "x"}) {
    write("m.toml", std::string("steps = 1\n[[source]]\nname = \"t\"\nconstant = [1]\n"
                                "[[record]]\nvcd = \"t.vcd\"\nsignals = [\"t.0:") +
                        width + "\"]\n");
    const RunOutput r = simrun("m.toml");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("simrun: m.toml:7: 't.0:") + width +
                         "': a signal's width is written block.port:N, N from 1 to 64\n");
  }
}

}  // namespace
