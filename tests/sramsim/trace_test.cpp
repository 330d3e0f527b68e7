// sramsim step by step against a plain model of the bank written from its
// description: no queue, no prefetch, each update reads and then writes the
// image at once. Over random streams, reads after writes at every distance,
// runs of every short length and inputs at the edges of their conversions,
// both outputs of every step, every message and the final image must agree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bank_drive.h"
#include "engine.h"
#include "mexhost.h"

namespace {

constexpr std::size_t kWords = 1048576;
using banktest::Drive;
using banktest::kInf;
using banktest::kNaN;
using banktest::number;
constexpr double kTwo32 = 4294967296.0;
constexpr double kTwo63 = 9223372036854775808.0;

// The low 32 bits of v truncated towards zero, two's complement for negative
// values, worked out from v's binary form |v| = m * 2^e (m an integer of at
// most 53 bits). NaN and infinities give 0, as documented.
uint32_t low32OfTruncation(double v) {
  if (!std::isfinite(v)) return 0;
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(v), &exponent);
  const auto m = static_cast<uint64_t>(std::ldexp(fraction, 53));
  const int e = exponent - 53;
  uint64_t magnitude = 0;
  if (e >= 0) {
    magnitude = e >= 64 ? 0 : m << e;
  } else {
    magnitude = e <= -64 ? 0 : m >> -e;
  }
  const auto low = static_cast<uint32_t>(magnitude);
  return v < 0 ? 0u - low : low;
}

// The bank as described: states 1 to 8, the image, and the messages it prints.
class PlainBank {
 public:
  explicit PlainBank(const std::vector<double>& variable) : image_(kWords, 0) {
    for (std::size_t i = 0; i < variable.size() && i < kWords; ++i) {
      image_[i] = low32OfTruncation(variable[i]);
    }
    messages_ = "Info: SRAMSIM(0) read " + std::to_string(variable.size()) +
                " words from memory variable sram0 in workspace\n";
  }

  double readData() const { return x_[4]; }
  double tag() const { return x_[8]; }

  void update(const Drive& in) {
    const uint32_t byteEnables = low32OfTruncation(in.byteEnables);
    const uint32_t writeData = low32OfTruncation(in.data);
    x_[8] = x_[7];
    x_[7] = x_[6];
    x_[6] = x_[5];
    x_[5] = in.tag;
    x_[4] = x_[3];
    x_[3] = x_[2];
    x_[2] = x_[1];
    const uint32_t address = addressOf(in.address);
    x_[1] = static_cast<double>(image_[address]);
    if (!std::isnan(in.writeEnable) && std::trunc(in.writeEnable) != 0.0) {
      uint32_t word = image_[address];
      for (int lane = 0; lane < 4; ++lane) {
        if (byteEnables & (1u << lane)) {
          const uint32_t mask = 0xFFu << (8 * lane);
          word = (word & ~mask) | (writeData & mask);
        }
      }
      image_[address] = word;
    }
  }

  // The variable after terminate: its first words take the image.
  std::vector<double> writtenBack(std::vector<double> variable) {
    for (std::size_t i = 0; i < variable.size() && i < kWords; ++i) {
      variable[i] = static_cast<double>(image_[i]);
    }
    messages_ += "Info: SRAMSIM(0) wrote " + std::to_string(variable.size()) +
                 " words to memory variable sram0 in workspace\n";
    return variable;
  }

  // The text printed since the last take.
  std::string takeMessages() { return std::exchange(messages_, {}); }

 private:
  // An address outside the bank: the low 20 bits of its word, the first one
  // of a run reported.
  uint32_t addressOf(double a) {
    const double t = std::trunc(a);
    if (t >= 0 && t <= 1048575) return static_cast<uint32_t>(t);
    const uint32_t wrapped = low32OfTruncation(a) & 0xFFFFF;
    if (!warned_) {
      warned_ = true;
      messages_ += "Warning: SRAMSIM(0) address " + number(a) +
                   " is outside 0 to 1048575: the low 20 bits are used (address " +
                   std::to_string(wrapped) + "); further addresses out of range are not reported\n";
    }
    return wrapped;
  }

  double x_[9] = {};
  std::vector<uint32_t> image_;
  std::string messages_;
  bool warned_ = false;
};

// Messages are tagged with the step whose outputs came first after them, as
// "[k] text", so that a message printed in the wrong update shows; what is
// printed after the last step's outputs (the last update, terminate) is
// untagged.
struct Trace {
  std::vector<double> readData, tags;
  std::string messages;
  std::vector<double> image;
};

void tagMessages(Trace& t, long step, const std::string& text) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "[" + string.
  if (!text.empty()) t.messages.append("[").append(std::to_string(step)).append("] ").append(text);
}

Trace plainTrace(const std::vector<Drive>& steps, const std::vector<double>& variable) {
  PlainBank bank(variable);
  Trace t;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    t.readData.push_back(bank.readData());
    t.tags.push_back(bank.tag());
    tagMessages(t, static_cast<long>(k), bank.takeMessages());
    bank.update(steps[k]);
  }
  t.image = bank.writtenBack(variable);
  t.messages += bank.takeMessages();
  return t;
}

// The block through the engine: sram0 in the workspace, a table driving it.
Trace blockTrace(const std::vector<Drive>& steps, const std::vector<double>& variable) {
  mexhost::clearWorkspace();
  mexhost::takeOutput();
  EXPECT_TRUE(mexhost::putVariable("sram0", mexhost::createRow(variable)));
  simhost::Engine engine("m", {SRAMSIM_DIR});
  engine.addBlock("sram", "sramsim", {mexhost::createScalar(0)});
  std::vector<double> table;
  for (const Drive& d : steps) {
    table.insert(table.end(), {d.data, d.address, d.writeEnable, d.tag, d.byteEnables});
  }
  engine.addTable("stim", 5, table);
  for (int i = 0; i < 5; ++i) engine.connect({"stim", i}, {"sram", i});
  engine.compile();
  Trace t;
  const simhost::RunResult r = engine.run(static_cast<long>(steps.size()), [&](long step) {
    t.readData.push_back(engine.output({"sram", 0}));
    t.tags.push_back(engine.output({"sram", 1}));
    tagMessages(t, step, mexhost::takeOutput());
  });
  EXPECT_TRUE(r.ok) << r.message;
  t.messages += mexhost::takeOutput();
  const mxArray* out = mexhost::getVariable("sram0");
  if (out != nullptr && mxIsDouble(out)) {
    t.image.assign(mxGetPr(out), mxGetPr(out) + mxGetNumberOfElements(out));
  }
  mexhost::clearWorkspace();
  return t;
}

bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Compares everything; reports the first step or word that differs.
void expectSameTrace(const Trace& block, const Trace& plain, const std::vector<Drive>& steps) {
  ASSERT_EQ(block.readData.size(), plain.readData.size());
  for (std::size_t k = 0; k < plain.readData.size(); ++k) {
    const Drive& d = k >= 4 ? steps[k - 4] : Drive{};
    ASSERT_EQ(block.readData[k], plain.readData[k])
        << "read data at step " << k << "; inputs of step k-4: data " << number(d.data)
        << ", address " << number(d.address) << ", write enable " << number(d.writeEnable)
        << ", byte enables " << number(d.byteEnables);
    ASSERT_TRUE(sameBits(block.tags[k], plain.tags[k]))
        << "tag at step " << k << ": " << number(block.tags[k]) << " against "
        << number(plain.tags[k]);
  }
  EXPECT_EQ(block.messages, plain.messages);
  ASSERT_EQ(block.image.size(), plain.image.size());
  for (std::size_t i = 0; i < plain.image.size(); ++i) {
    ASSERT_TRUE(sameBits(block.image[i], plain.image[i]))
        << "word " << i << ": " << number(block.image[i]) << " against " << number(plain.image[i]);
  }
}

// Values at the edges of the conversions: fractions either side of 0 and 1,
// signed zero, powers of two around 32, 53, 63 and 64 bits, large finite
// values whose low 32 bits are not all 0, infinities and NaN.
const std::vector<double>& edgeValues() {
  static const std::vector<double> values = {0.0,
                                             -0.0,
                                             0.25,
                                             -0.25,
                                             0.999,
                                             -0.999,
                                             1.0,
                                             -1.0,
                                             1.5,
                                             -1.5,
                                             2.0,
                                             15.0,
                                             16.0,
                                             255.0,
                                             -256.0,
                                             kTwo32 - 1,
                                             kTwo32,
                                             kTwo32 + 1,
                                             -kTwo32,
                                             -kTwo32 - 1,
                                             kTwo32 * 3 + 0.5,
                                             9007199254740993.0,
                                             -9007199254740991.0,
                                             kTwo63,
                                             -kTwo63,
                                             kTwo63 + 2048.0,
                                             -(kTwo63 + 4096.0),
                                             18446744073709551616.0,
                                             0x1.0000000001p+70,
                                             -0x1.0000000001p+70,
                                             1e300,
                                             -1e300,
                                             4.9e-324,
                                             kInf,
                                             -kInf,
                                             kNaN,
                                             -kNaN};
  return values;
}

double pick(std::mt19937& random, const std::vector<double>& values) {
  return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random)];
}

// A stream of steps and the variable it starts from.
struct Stream {
  std::vector<Drive> steps;
  std::vector<double> variable;
};

std::vector<double> randomWords(std::mt19937& random, std::size_t n) {
  std::vector<double> v(n);
  for (double& x : v) x = static_cast<double>(random());
  return v;
}

Drive randomDrive(std::mt19937& random, uint32_t addresses) {
  Drive d;
  d.data = static_cast<double>(random());
  d.address = static_cast<double>(random() % addresses);
  d.writeEnable = static_cast<double>(random() % 2);
  d.tag = static_cast<double>(random() % 1000) - 500.25;
  d.byteEnables = static_cast<double>(random() % 16);
  return d;
}

// Reads and writes within 16 words: every distance between a write and a
// later read of its word occurs many times.
Stream nearbyWords() {
  std::mt19937 random(1);
  Stream s{{}, randomWords(random, 64)};
  for (int k = 0; k < 20000; ++k) s.steps.push_back(randomDrive(random, 16));
  return s;
}

// The whole bank, with one step in 50 at an address outside it.
Stream wholeBank() {
  std::mt19937 random(2);
  Stream s{{}, randomWords(random, kWords)};
  const std::vector<double> outside = {-1.0,       -0.999, 1048576.0, 1048575.5, 2e6,  -3e6,
                                       kTwo32 + 9, 1e300,  kNaN,      kInf,      -kInf};
  for (int k = 0; k < 20000; ++k) {
    Drive d = randomDrive(random, kWords);
    if (random() % 50 == 0) d.address = pick(random, outside);
    s.steps.push_back(d);
  }
  return s;
}

// Every input drawn from the edge values a third of the time.
Stream edgeInputs() {
  std::mt19937 random(3);
  Stream s{{}, randomWords(random, 32)};
  const std::vector<double>& edges = edgeValues();
  for (int k = 0; k < 20000; ++k) {
    Drive d = randomDrive(random, 8);
    if (random() % 3 == 0) d.data = pick(random, edges);
    if (random() % 3 == 0) d.writeEnable = pick(random, edges);
    if (random() % 3 == 0) d.byteEnables = pick(random, edges);
    if (random() % 3 == 0) d.tag = pick(random, edges);
    if (random() % 16 == 0) d.address = pick(random, edges);
    s.steps.push_back(d);
  }
  return s;
}

// For each distance d from 0 to 8: a full write of word 5, d - 1 steps at
// word 6, then a read of word 5 (d = 0: the write's own step reads it).
// Then writes of single lanes to one word on consecutive steps, read at
// every distance from the first.
Stream readAfterWrite() {
  Stream s{{}, std::vector<double>(8, 0x11223344)};
  uint32_t value = 0xA0000000;
  for (int distance = 0; distance <= 8; ++distance) {
    s.steps.push_back({static_cast<double>(++value), 5, 1, 100.0 + distance, 15});
    for (int k = 1; k < distance; ++k) s.steps.push_back({0, 6, 0, -1, 0});
    if (distance > 0) s.steps.push_back({0, 5, 0, 200.0 + distance, 0});
  }
  for (int lane = 0; lane < 4; ++lane) {
    s.steps.push_back({0xDDCCBBAA, 3, 1, 300.0 + lane, static_cast<double>(1 << lane)});
    s.steps.push_back({0, 3, 0, 400.0 + lane, 0});
  }
  for (int k = 0; k < 8; ++k) s.steps.push_back({0, 3, 0, 500.0 + k, 0});
  return s;
}

struct StreamCase {
  const char* name;
  Stream (*make)();
};
void PrintTo(const StreamCase& c, std::ostream* os) {
  *os << c.name;
}

class AgainstPlainModel : public ::testing::TestWithParam<StreamCase> {};

TEST_P(AgainstPlainModel, OutputsMessagesAndImageAgreeAtEveryStep) {
  const Stream s = GetParam().make();
  expectSameTrace(blockTrace(s.steps, s.variable), plainTrace(s.steps, s.variable), s.steps);
}

INSTANTIATE_TEST_SUITE_P(Sramsim, AgainstPlainModel,
                         ::testing::Values(StreamCase{"NearbyWords", nearbyWords},
                                           StreamCase{"WholeBank", wholeBank},
                                           StreamCase{"EdgeInputs", edgeInputs},
                                           StreamCase{"ReadAfterWrite", readAfterWrite}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) {
                           return std::string(info.param.name);
                         });

// A run that ends while requests are on their way still leaves every write
// of its steps in the variable.
TEST(AgainstPlainModelShortRuns, EveryRunLengthKeepsEveryWrite) {
  std::mt19937 random(4);
  const std::vector<double> variable = randomWords(random, 8);
  std::vector<Drive> steps;
  for (int k = 0; k < 9; ++k) {
    Drive d = randomDrive(random, 8);
    d.writeEnable = 1;
    d.byteEnables = 15;
    steps.push_back(d);
  }
  for (std::size_t length = 0; length <= steps.size(); ++length) {
    SCOPED_TRACE("run of " + std::to_string(length) + " steps");
    const std::vector<Drive> run(steps.begin(), steps.begin() + static_cast<long>(length));
    expectSameTrace(blockTrace(run, variable), plainTrace(run, variable), run);
  }
}

}  // namespace

namespace {

// A variable of another class that appears during the run (here put in by
// the host after step 2) had nothing loaded from it: every word the bank
// covers is written into it, converted, as for a double variable.
TEST(VariableAppearingDuringTheRun, TakesEveryWordConverted) {
  mexhost::clearWorkspace();
  mexhost::takeOutput();
  simhost::Engine engine("m", {SRAMSIM_DIR});
  engine.addBlock("sram", "sramsim", {mexhost::createScalar(0)});
  // Step 0 writes 171 into word 1, step 1 writes 0x12345678 into word 2.
  engine.addTable("stim", 5, {171, 1, 1, 0, 15, 305419896, 2, 1, 0, 15, 0, 0, 0, 0, 0});
  for (int i = 0; i < 5; ++i) engine.connect({"stim", i}, {"sram", i});
  engine.compile();
  const simhost::RunResult r = engine.run(4, [&](long step) {
    if (step != 2) return;
    mxArray* v = mxCreateNumericMatrix(1, 4, mxINT16_CLASS, mxREAL);
    auto* values = static_cast<int16_t*>(mxGetData(v));
    for (int i = 0; i < 4; ++i) values[i] = static_cast<int16_t>(-5 - i);
    ASSERT_TRUE(mexhost::putVariable("sram0", v));
  });
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(mexhost::takeOutput(),
            "Info: could not find memory variable sram0 in workspace\n"
            "Info: SRAMSIM(0) wrote 4 words to memory variable sram0 in workspace\n"
            "Warning: SRAMSIM(0) 1 words do not fit class int16 of memory variable sram0: they "
            "were saturated or rounded\n");
  const mxArray* out = mexhost::getVariable("sram0");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(mxGetClassID(out), mxINT16_CLASS);
  const auto* values = static_cast<const int16_t*>(mxGetData(out));
  EXPECT_EQ(std::vector<int16_t>(values, values + 4), (std::vector<int16_t>{0, 171, 32767, 0}));
  mexhost::clearWorkspace();
}

}  // namespace
