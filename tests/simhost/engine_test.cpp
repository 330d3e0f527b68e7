// The engine through simrun and through its C++ API, driving the probe block:
// callback order, wiring, errors, malformed models, sources, recorders and
// MAT workspace files.
#include "engine.h"

#include <gtest/gtest.h>
#include <matio.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

class Simrun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::scratchFolder("simhost"); }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& name, const std::string& text) {
    testsupport::writeFile(dir_ / name, text);
  }

  RunOutput simrun(const std::string& args) {
    return testsupport::runIn(dir_, "'" SIMRUN "' -p '" PROBE_DIR "' " + args);
  }

  fs::path dir_;
};

std::string probe(const std::string& name, const std::string& label, const std::string& failIn = "",
                  const std::string& how = "", int step = 0) {
  return "[[block]]\nname = \"" + name + "\"\nsfunction = \"probe_block\"\nparams = [\"" + label +
         "\", \"" + failIn + "\", \"" + how + "\", " + std::to_string(step) + "]\n";
}

TEST_F(Simrun, CallsCallbacksInSimulinkOrderAndWiresOutputsToTheSameStepsUpdate) {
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

struct Failure {
  const char* callback;
  const char* how;
  int step;
  const char* out;  // after the common start lines
  const char* err;
};

class Failures : public Simrun, public ::testing::WithParamInterface<Failure> {};

TEST_P(Failures, StopTheRunTerminateEveryStartedBlockAndExitWithOne) {
  const Failure& f = GetParam();
  write("m.toml", "steps = 5\n" + probe("a", "A") + probe("b", "B", f.callback, f.how, f.step));
  const RunOutput r = simrun("m.toml");
  EXPECT_EQ(r.status, 1);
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
      return std::string(info.param.callback) + "_" + info.param.how;
    });

struct Malformed {
  const char* name;
  const char* model;  // after "steps = 1\n"
  const char* err;
};

class MalformedModels : public Simrun, public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedModels, AreRefusedWithFileLineAndReasonBeforeAnythingRuns) {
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

TEST_F(Simrun, MemoryNotMadePersistentIsGoneWhenTheCallbackReturns) {
  write("m.toml", "steps = 1\n[[block]]\nname = \"f\"\nsfunction = \"forgetful_block\"\n");
  const RunOutput r = simrun("m.toml");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("mxFree: not a live block from mxMalloc/mxCalloc"), std::string::npos)
      << r.err;
}

TEST_F(Simrun, TableSourceDrivesRowKAtStepKAndHoldsItsLastRow) {
  write("in.csv", "# stimulus\naddr,data\n1,0x10\n2, 32\n");
  write("m.toml",
        "steps = 4\n[[source]]\nname = \"t\"\ntable = \"in.csv\"\n"
        "[[record]]\ncsv = \"t.csv\"\nvcd = \"t.vcd\"\nsignals = [\"t.0\", \"t.1\"]\n");
  const RunOutput r = simrun("m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir_ / "t.csv"), "step,t.0,t.1\n0,1,16\n1,2,32\n2,2,32\n3,2,32\n");
  EXPECT_EQ(readFile(dir_ / "t.vcd"),
            "$version simrun $end\n$timescale 1 ns $end\n$scope module m $end\n"
            "$scope module t $end\n$var real 64 ! out0 $end\n$var real 64 \" out1 $end\n"
            "$upscope $end\n$upscope $end\n$enddefinitions $end\n"
            "#0\n$dumpvars\nr1 !\nr16 \"\n$end\n#1\nr2 !\nr32 \"\n");
}

TEST_F(Simrun, WorkspaceKeepsClassAndShapeThroughLoadAndSave) {
  {
    mat_t* mat = Mat_CreateVer((dir_ / "in.mat").c_str(), nullptr, MAT_FT_MAT5);
    ASSERT_NE(mat, nullptr);
    double d[6] = {1, 2, 3, 4, 5, 6};
    uint32_t h[1] = {4000000000u};
    size_t d23[2] = {2, 3}, d11[2] = {1, 1};
    matvar_t* v = Mat_VarCreate("m", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, d23, d, 0);
    Mat_VarWrite(mat, v, MAT_COMPRESSION_NONE);
    Mat_VarFree(v);
    v = Mat_VarCreate("handle", MAT_C_UINT32, MAT_T_UINT32, 2, d11, h, 0);
    Mat_VarWrite(mat, v, MAT_COMPRESSION_ZLIB);
    Mat_VarFree(v);
    Mat_Close(mat);
  }
  write("m.toml", "steps = 1\n");
  const RunOutput r = simrun("--load in.mat --save out.mat m.toml");
  ASSERT_EQ(r.status, 0) << r.err;
  mat_t* mat = Mat_Open((dir_ / "out.mat").c_str(), MAT_ACC_RDONLY);
  ASSERT_NE(mat, nullptr);
  matvar_t* m = Mat_VarRead(mat, "m");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->class_type, MAT_C_DOUBLE);
  EXPECT_EQ(m->dims[0], 2u);
  EXPECT_EQ(m->dims[1], 3u);
  EXPECT_EQ(static_cast<double*>(m->data)[5], 6.0);
  matvar_t* h = Mat_VarRead(mat, "handle");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->class_type, MAT_C_UINT32);
  EXPECT_EQ(static_cast<uint32_t*>(h->data)[0], 4000000000u);
  Mat_VarFree(m);
  Mat_VarFree(h);
  Mat_Close(mat);
}

TEST(MatWorkspace, CharLogicalAndComplexSurviveARoundTrip) {
  const fs::path file =
      fs::temp_directory_path() / ("simhost_mat_" + std::to_string(getpid()) + ".mat");
  mexhost::clearWorkspace();
  ASSERT_TRUE(mexhost::putVariable("s", mxCreateString("ab'c")));
  mxArray* l = mxCreateLogicalMatrix(1, 2);
  static_cast<unsigned char*>(mxGetData(l))[1] = 1;
  ASSERT_TRUE(mexhost::putVariable("l", l));
  mxArray* z = mxCreateNumericMatrix(1, 1, mxINT16_CLASS, mxCOMPLEX);
  static_cast<short*>(mxGetData(z))[0] = -3;
  static_cast<short*>(mxGetImagData(z))[0] = 7;
  ASSERT_TRUE(mexhost::putVariable("z", z));
  simhost::saveMatFile(file.string());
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

TEST(EngineApi, ARestartBeginsFromFreshStatesAndTwoInstancesKeepTheirOwn) {
  simhost::Engine engine("m", {PROBE_DIR});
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
    const simhost::RunResult r = engine.run(3, [&](long) {
      seen.push_back(engine.output({"a", 0}));
      seen.push_back(engine.output({"b", 0}));
    });
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.steps, 3);
    EXPECT_EQ(seen, (std::vector<double>{0, 0, 1, 2, 2, 4}));
  }
  mexhost::takeOutput();
}

}  // namespace
