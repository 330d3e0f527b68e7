// MEX calls: automatic release, persistence, errors, and a loaded MEX file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mex.h"
#include "mexhost.h"

namespace {

// Runs lambdas and a loaded MEX file as calls and checks what is left when a call ends, fails or
// throws. The fixture empties the captured output and warnings first, then compares the live array
// and block counts with those taken at construction, so a test that leaves memory behind fails
// even if its own checks pass. ProbeFile adds a MEX file loaded from PROBE_MEX and selects its
// behaviour by an action string; that file keeps state, so the order of calls in a test matters.
// The last test needs no fixture and covers load errors.
class Calls : public ::testing::Test {
 protected:
  void SetUp() override {
    mexhost::takeOutput();
    mexhost::takeWarnings();
  }
  void TearDown() override {
    EXPECT_EQ(mexhost::liveArrays(), arrays_) << "arrays leaked";
    EXPECT_EQ(mexhost::liveMemoryBlocks(), blocks_) << "blocks leaked";
  }
  // Taken when gtest constructs the fixture, before SetUp and the test body, so the tests check
  // differences and not absolute counts.
  size_t arrays_ = mexhost::liveArrays();
  size_t blocks_ = mexhost::liveMemoryBlocks();
};

TEST_F(Calls, CallEndReleasesAllButPersistentMemoryAndArrays) {
  void* kept = nullptr;
  mxArray* keptArray = nullptr;
  const mexhost::CallResult r = mexhost::runCall([&] {
    // The results are dropped so that nothing but the end of the call can release them.
    mxMalloc(10);
    mxCalloc(3, 8);
    mxCreateDoubleMatrix(4, 4, mxREAL);
    mxCreateNumericMatrix(1, 1, mxUINT32_CLASS, mxREAL);
    mxArrayToString(mexhost::createString("text"));
    mxFree(mxMalloc(5));  // freed by the call itself: must not be released twice
    kept = mxMalloc(32);
    mexMakeMemoryPersistent(kept);
    keptArray = mxCreateDoubleMatrix(1, 1, mxREAL);
    mexMakeArrayPersistent(keptArray);
  });
  EXPECT_TRUE(r.ok);
  // Just the 32-byte block is left. The data of keptArray is not counted as a block, or this would
  // be blocks_ + 2.
  EXPECT_EQ(mexhost::liveMemoryBlocks(), blocks_ + 1);
  EXPECT_EQ(mexhost::liveArrays(), arrays_ + 1);

  // Persistent memory is released only by mxFree, in a later call.
  EXPECT_TRUE(mexhost::runCall([&] {
                mxFree(kept);
                mxDestroyArray(keptArray);
              }).ok);
}

TEST_F(Calls, ErrorEndsTheCallAndReleasesItsMemory) {
  bool rest = false;
  const mexhost::CallResult r = mexhost::runCall([&] {
    mxMalloc(64);
    mexPrintf("before\n");
    mexErrMsgTxt("Unsupported board type");
    // Reached only if mexErrMsgTxt returned, so a false value afterwards shows that it left the
    // lambda.
    rest = true;
  });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Unsupported board type");
  EXPECT_FALSE(rest);
  EXPECT_EQ(mexhost::takeOutput(), "before\n");
}

TEST_F(Calls, OtherExceptionsPropagateAfterCleanUp) {
  EXPECT_THROW(mexhost::runCall([] {
                 mxMalloc(8);
                 throw std::logic_error("bug");
               }),
               std::logic_error);
}

class ProbeFile : public Calls {
 protected:
  mexhost::CallResult call(const std::string& action, mxArray** plhs, int nlhs = 0) {
    mxArray* arg = mexhost::createString(action);
    const mxArray* prhs[] = {arg};
    mexhost::CallResult r = mexhost::callMexFunction(probe_.entry(), nlhs, plhs, 1, prhs);
    // The argument is made outside the call, so the end of the call does not release it.
    mxDestroyArray(arg);
    return r;
  }
  mexhost::CallResult call(const std::string& action) {
    mxArray* out[1];
    mexhost::CallResult r = call(action, out);
    // out starts uninitialized, so this holds only if the host clears the slot. For "fail" it also
    // shows that an output set before the error is not handed back.
    EXPECT_EQ(out[0], nullptr);
    return r;
  }
  mexhost::MexFile probe_{PROBE_MEX};
};

TEST_F(ProbeFile, LoadedFileKeepsItsStateBetweenCalls) {
  EXPECT_EQ(probe_.name(), "mexhost_probe");
  ASSERT_TRUE(call("count").ok);
  ASSERT_TRUE(call("count").ok);
  EXPECT_EQ(mexhost::takeOutput(), "count 1\ncount 2\n");

  // An error stops the function before its counter increment.
  const mexhost::CallResult r = call("fail");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "it failed");
  EXPECT_EQ(mexhost::takeOutput(), "before error\n");
  ASSERT_TRUE(call("count").ok);
  EXPECT_EQ(mexhost::takeOutput(), "count 3\n");
}

TEST_F(ProbeFile, PersistentDataSurvivesTheCallThatMadeIt) {
  ASSERT_TRUE(call("keep").ok);
  EXPECT_EQ(mexhost::liveMemoryBlocks(), blocks_ + 1);
  EXPECT_EQ(mexhost::liveArrays(), arrays_ + 1);
  ASSERT_TRUE(call("check").ok);
  EXPECT_EQ(mexhost::takeOutput(), "kept 42 2.5\n");
  // Without this the kept block and array would fail the counts in TearDown.
  ASSERT_TRUE(call("release").ok);
}

TEST_F(ProbeFile, ReturnedArrayBelongsToTheCaller) {
  mxArray* out[2];
  ASSERT_TRUE(call("return", out, 2).ok);
  ASSERT_NE(out[0], nullptr);
  // The probe stores nlhs in its result, so 2.0 shows that the requested output count reached it.
  EXPECT_EQ(mxGetScalar(out[0]), 2.0);
  mxDestroyArray(out[0]);
}

TEST_F(ProbeFile, ArrayReturnedIntoAnEnclosingCallIsReleasedWithIt) {
  mxArray* out[1];
  EXPECT_TRUE(mexhost::runCall([&] {
                // The inner call hands its result to the outer one, which releases it at its end,
                // so there is no mxDestroyArray here. nlhs is 0, yet slot 0 is still filled.
                ASSERT_TRUE(call("return", out).ok);
                ASSERT_NE(out[0], nullptr);
              }).ok);
}

TEST_F(ProbeFile, WarningGoesToTheWindowAndTheCallGoesOn) {
  ASSERT_TRUE(call("warn").ok);
  EXPECT_EQ(mexhost::takeOutput(), "Warning: watch out\nafter warning\n");
  EXPECT_EQ(mexhost::takeWarnings(), std::vector<std::string>{"watch out"});
}

TEST(MexFile, LoadFailuresNameTheFile) {
  const std::string text = testing::TempDir() + "not_a_mex.mexa64";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load is tried.
  std::ofstream(text) << "text\n";
  const std::string cases[] = {text, testing::TempDir() + "missing.mexa64", MEXHOST_LIB};
  for (const std::string& path : cases) {
    try {
      mexhost::MexFile f(path);
      ADD_FAILURE() << "loaded " << path;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
  std::remove(text.c_str());
}

}  // namespace
