// boardlink's declarations and discrete-state vector, seen through a minimal
// S-function host that fills the SimStruct and calls the callbacks directly,
// against the simulated driver's default card.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mexhost.h"
#include "simstruc.h"

namespace {

namespace fs = std::filesystem;

// Plays the host for one block instance. The SimStruct points back at this object and into its
// vectors, so a Block has to stay where it was constructed. Several can live at once and compete
// for the same card.
class Block {
 public:
  // The order matters: registration supplies the callbacks, the parameters must be in place before
  // mdlInitializeSizes reads them, and the state storage can only be allocated once that callback
  // has declared its size.
  explicit Block(std::vector<mxArray*> params) : mex_(BOARDLINK_MEX), params_(std::move(params)) {
    S_.magic = SS_SIMSTRUCT_MAGIC;
    S_.structSize = sizeof(SimStruct);
    S_.modelName = "m";
    S_.path = "m/card";
    S_.hostOps = &ops_;
    S_.hostData = this;
    mxArray* request = mexhost::createString(SS_REGISTER_REQUEST);
    mxArray* address = mxCreateNumericMatrix(1, 1, mxUINT64_CLASS, mxREAL);
    // The SimStruct's address travels as the bits of a uint64 scalar, so the MEX function works on
    // this very object and not on a copy.
    const uint64_t a = reinterpret_cast<uintptr_t>(&S_);
    std::memcpy(mxGetData(address), &a, sizeof a);
    const mxArray* prhs[2] = {request, address};
    mxArray* plhs[1];
    EXPECT_TRUE(mexhost::callMexFunction(mex_.entry(), 0, plhs, 2, prhs).ok);
    mxDestroyArray(request);
    mxDestroyArray(address);
    S_.sfcnParams = params_.data();
    S_.sfcnParamsCount = static_cast<int_T>(params_.size());
    call([&] { S_.callbacks.mdlInitializeSizes(&S_); });
    // The count stays 0 when the block rejects its parameters. The test for a positive count also
    // keeps a negative one from turning into a huge size.
    states_.assign(S_.numDiscStates > 0 ? S_.numDiscStates : 0, 0.0);
    S_.discStates = states_.data();
    call([&] { S_.callbacks.mdlInitializeSampleTimes(&S_); });
  }
  // Frees the parameter arrays but does not run mdlTerminate, so a test that has started a block
  // must call terminate itself to release the card.
  ~Block() { mexhost::destroyArrays(params_); }

  // Runs one callback inside a CallScope that ends when the callback returns. Errors are not
  // checked here; a failing callback leaves its message in errorStatus for the test to look at.
  template <class F>
  void call(F f) {
    mexhost::CallScope scope;
    f();
  }
  void start() {
    call([&] { S_.callbacks.mdlStart(&S_); });
  }
  void terminate() {
    call([&] { S_.callbacks.mdlTerminate(&S_); });
  }

  SimStruct& S() { return S_; }
  const std::vector<double>& states() const { return states_; }
  uint32_t handleBytes() const { return word(0); }
  uint32_t upperBytes() const { return word(4); }
  std::vector<ssPortInfo> inputs, outputs;

 private:
  // State 5 is a double used as eight raw bytes, with the handle in the first four and a held mark
  // in the last four. They are copied out as bytes because reading the element as a number would
  // be meaningless. The block needs at least six states.
  uint32_t word(int offset) const {
    uint32_t w;
    std::memcpy(&w, reinterpret_cast<const unsigned char*>(&states_[5]) + offset, sizeof w);
    return w;
  }
  // The host operations are plain function pointers, so hostData leads back to the Block. The
  // pointer is taken after assign, which may move the storage, and the new entries start zeroed,
  // so a field the block leaves alone reads as 0.
  static int_T setInputs(SimStruct* S, int_T n) {
    auto* b = static_cast<Block*>(S->hostData);
    b->inputs.assign(static_cast<std::size_t>(n), ssPortInfo{});
    S->inputs = b->inputs.data();
    S->numInputPorts = n;
    return 1;
  }
  static int_T setOutputs(SimStruct* S, int_T n) {
    auto* b = static_cast<Block*>(S->hostData);
    b->outputs.assign(static_cast<std::size_t>(n), ssPortInfo{});
    S->outputs = b->outputs.data();
    S->numOutputPorts = n;
    return 1;
  }

  mexhost::MexFile mex_;
  std::vector<mxArray*> params_;
  // Both members take functions of the same type, so swapping them would compile and exchange
  // inputs with outputs.
  ssHostOps ops_{setInputs, setOutputs};
  SimStruct S_{};
  std::vector<double> states_;
};

class StateVector : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The driver's default: one card of model 10, read at the first call.
    unsetenv("VELKOR_SIM_CONFIG");
    // The temporary stream closes at the end of the statement, so the file is complete before any
    // block loads it.
    std::ofstream(bitstream()) << "bitstream\n";
  }
  static void TearDownTestSuite() { fs::remove(bitstream()); }
  // The process number keeps test processes running side by side from removing each other's file.
  static std::string bitstream() {
    return (fs::temp_directory_path() / ("boardlink_state_" + std::to_string(getpid()) + ".bit"))
        .string();
  }
  // Follows the block's parameter order: port list, card index, bitstream, clock in MHz, step
  // setting, sharing. The caller owns the arrays until a Block takes them over.
  static std::vector<mxArray*> params(const std::string& ports, double shared, double index = 0,
                                      double sstep = 1) {
    return {mexhost::createString(ports),       mexhost::createScalar(index),
            mexhost::createString(bitstream()), mexhost::createScalar(100.0),
            mexhost::createScalar(sstep),       mexhost::createScalar(shared)};
  }
};

TEST_F(StateVector, DeclaresPortsStatesAndSampleTimeFromThePortList) {
  Block b(params("a,in,u,8,0;x,out,s,16,14;", 1));
  SimStruct& S = b.S();
  EXPECT_EQ(S.numSFcnParams, 6);
  EXPECT_EQ(S.numContStates, 0);
  // Six fixed states and three for each port: 6 + 2 * 3 = 12.
  EXPECT_EQ(S.numDiscStates, 12);
  ASSERT_EQ(S.numInputPorts, 1);
  ASSERT_EQ(S.numOutputPorts, 1);
  EXPECT_EQ(b.inputs[0].width, 1);
  EXPECT_EQ(b.inputs[0].requiredContiguous, 1);
  EXPECT_EQ(b.inputs[0].directFeedThrough, 0);
  EXPECT_EQ(b.outputs[0].width, 1);
  EXPECT_EQ(b.outputs[0].dataType, SS_DOUBLE);
  EXPECT_EQ(S.numSampleTimes, 1);
  EXPECT_EQ(S.sampleTimes[0], INHERITED_SAMPLE_TIME);
  EXPECT_EQ(S.offsetTimes[0], 0.0);
  EXPECT_EQ(S.numRWork + S.numIWork + S.numPWork + S.numModes + S.numNonsampledZCs, 0);
  EXPECT_EQ(S.options, 0u);
}

TEST_F(StateVector, AnotherParameterCountDeclaresNothingMore) {
  std::vector<mxArray*> p = params("a,in,u,8,0;", 1);
  // The array is destroyed before its pointer is dropped, since the Block frees only what is still
  // in the vector.
  mxDestroyArray(p.back());
  p.pop_back();
  Block b(std::move(p));
  EXPECT_EQ(b.S().numSFcnParams, 6);
  EXPECT_EQ(b.S().numDiscStates, 0);
  EXPECT_EQ(b.S().numInputPorts, 0);
}

TEST_F(StateVector, HoldsCountsSettingsHandleAndTriplesInInputThenOutputOrder) {
  // The same two ports in either order, the second list without its closing semicolon, must give
  // identical states.
  for (const char* ports : {"a,in,u,8,0;x,out,s,16,14;", "x,out,s,16,14;a,in,u,8,0"}) {
    Block b(params(ports, 2, 0, 1));
    b.start();
    ASSERT_EQ(b.S().errorStatus, nullptr) << b.S().errorStatus;
    const auto& x = b.states();
    const std::vector<double> head(x.begin(), x.begin() + 5);
    // Input count, output count, step setting, card index, and the sharing value less one, here 2
    // - 1.
    EXPECT_EQ(head, (std::vector<double>{1, 1, 1, 0, 1})) << ports;
    // Starts at 6 to step over the handle. Each triple is type, width and binary point: 2, 8, 0
    // for the unsigned input, then 1, 16, 14 for the signed output.
    EXPECT_EQ(std::vector<double>(x.begin() + 6, x.end()),
              (std::vector<double>{2, 8, 0, 1, 16, 14}))
        << ports;
    // The handle's 32 bits unchanged in the element's first four bytes: the
    // published variable holds the same handle.
    const mxArray* v = mexhost::getVariable("velkor_handle0");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(mxGetClassID(v), mxUINT32_CLASS);
    uint32_t published;
    std::memcpy(&published, mxGetData(v), sizeof published);
    EXPECT_NE(published, 0u);
    EXPECT_EQ(b.handleBytes(), published);
    EXPECT_EQ(b.upperBytes(), 0x444C4548u);  // held
    b.terminate();
    std::memcpy(&published, mxGetData(mexhost::getVariable("velkor_handle0")), sizeof published);
    EXPECT_EQ(published, 0u);
    EXPECT_EQ(b.upperBytes(), 0u);  // released
  }
}

TEST_F(StateVector, TypeCodesComeFromTheFirstLetterCaseSensitively) {
  Block b(params("p,in,b,1,0;q,in,s,8,0;r,in,u,8,0;s,in,Bool,8,0;t,in,x,8,0;u,in,,8,0;", 1));
  b.start();
  ASSERT_EQ(b.S().errorStatus, nullptr) << b.S().errorStatus;
  std::vector<double> types;
  // The type is the first number of each triple, so the six entries are read at 6, 9 and so on up
  // to 21.
  for (std::size_t i = 6; i < b.states().size(); i += 3) types.push_back(b.states()[i]);
  // Only a small b or s is special; "Bool", an unknown letter and an empty field all fall back to
  // 2, unsigned.
  EXPECT_EQ(types, (std::vector<double>{0, 1, 2, 2, 2, 2}));
  b.terminate();
}

TEST_F(StateVector, AnEmptyListGivesSixStatesAndNoPorts) {
  Block b(params("", 3, 0, 0));
  EXPECT_EQ(b.S().numDiscStates, 6);
  EXPECT_EQ(b.S().numInputPorts, 0);
  EXPECT_EQ(b.S().numOutputPorts, 0);
  b.start();
  ASSERT_EQ(b.S().errorStatus, nullptr) << b.S().errorStatus;
  EXPECT_EQ(std::vector<double>(b.states().begin(), b.states().begin() + 5),
            (std::vector<double>{0, 0, 0, 0, 2}));
  EXPECT_EQ(b.upperBytes(), 0u);  // Shared 3: closed at the end of start-up
  b.terminate();
}

TEST_F(StateVector, TerminateAfterAFailedOpenClosesNothing) {
  Block held(params("", 1));
  held.start();
  ASSERT_EQ(held.S().errorStatus, nullptr);
  Block second(params("", 1));
  second.start();
  ASSERT_NE(second.S().errorStatus, nullptr);
  EXPECT_STREQ(second.S().errorStatus, "Failed to open card with index 0: card is already open");
  second.terminate();  // must not close the first block's card
  // A third open that is still refused proves that the second block's terminate left the card
  // alone; the fourth succeeds only after the real holder has let go.
  Block third(params("", 1));
  third.start();
  EXPECT_STREQ(third.S().errorStatus, "Failed to open card with index 0: card is already open");
  third.terminate();
  held.terminate();
  Block fourth(params("", 1));
  fourth.start();
  EXPECT_EQ(fourth.S().errorStatus, nullptr);
  fourth.terminate();
}

}  // namespace
