// CSV and VCD recorders.
#include "recorders.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace simhost {
namespace {

// A file written through stdio's buffer; every failure is reported.
class OutFile {
 public:
  explicit OutFile(std::string path) : path_(std::move(path)) {}
  // Creates (or truncates) the file; each run of a model starts a new one.
  void create() {
    if (file_) std::fclose(file_);
    // Binary: the same bytes on every system (no CR before LF on Windows).
    file_ = std::fopen(path_.c_str(), "wb");
    if (!file_) {
      throw std::runtime_error("cannot create " + path_ + ": " + std::strerror(errno));
    }
  }
  ~OutFile() {
    if (file_) std::fclose(file_);
  }
  // Throws at the first write that fails (stdio reports it when its buffer
  // goes to the file); the file is closed then.
  void write(const char* data, std::size_t size) {
    if (std::fwrite(data, 1, size, file_) != size) fail(errno);
  }
  void write(const std::string& text) { write(text.data(), text.size()); }
  void close() {
    FILE* f = file_;
    file_ = nullptr;
    const bool bad = std::ferror(f) != 0;
    const int why = errno;
    if (std::fclose(f) != 0) fail(errno);
    if (bad) fail(why);
  }
  bool open() const { return file_ != nullptr; }

 private:
  [[noreturn]] void fail(int why) {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    throw std::runtime_error("error writing " + path_ + ": " + std::strerror(why ? why : EIO));
  }

  std::string path_;
  FILE* file_ = nullptr;
};

// Appends value in its shortest round-trip form ("5", "0.1", "-inf", "nan").
void appendNumber(std::string& out, double value) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

class CsvRecorder : public Recorder {
 public:
  explicit CsvRecorder(const std::string& path) : file_(path) {}
  void begin(const std::vector<std::string>& names) override {
    file_.create();
    line_ = "step";
    for (const std::string& name : names) line_ += "," + name;
    line_ += "\n";
    file_.write(line_);
    width_ = names.size();
  }
  void sample(long step, const double* values) override {
    if (!file_.open()) return;
    line_.clear();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, step);
    line_.append(buf, r.ptr);
    for (std::size_t i = 0; i < width_; ++i) {
      line_ += ',';
      appendNumber(line_, values[i]);
    }
    line_ += '\n';
    file_.write(line_);
  }
  void end() override {
    if (file_.open()) file_.close();
  }

 private:
  OutFile file_;
  std::string line_;
  std::size_t width_ = 0;
};

// VCD identifier codes: printable characters '!' to '~', base 94.
std::string vcdCode(std::size_t index) {
  std::string code;
  do {
    code += static_cast<char>('!' + index % 94);
    index /= 94;
  } while (index);
  return code;
}

// The VCD value of a vector signal: the value truncated toward zero, modulo
// 2^bits, two's complement for negative values; false for NaN and infinities.
bool vectorWord(double value, int bits, uint64_t& word) {
  if (!std::isfinite(value)) return false;
  constexpr double kTwo64 = 18446744073709551616.0;
  const double magnitude = std::fmod(std::trunc(std::fabs(value)), kTwo64);
  word = static_cast<uint64_t>(magnitude);
  if (value < 0) word = ~word + 1;
  if (bits < 64) word &= (uint64_t{1} << bits) - 1;
  return true;
}

class VcdRecorder : public Recorder {
 public:
  VcdRecorder(const std::string& path, const std::string& modelName, std::vector<int> bits)
      : file_(path), model_(modelName), bits_(std::move(bits)) {}

  void begin(const std::vector<std::string>& names) override {
    file_.create();
    bits_.resize(names.size(), 0);
    codes_.clear();
    for (std::size_t i = 0; i < names.size(); ++i) codes_.push_back(vcdCode(i));
    file_.write(header(names));
    last_.assign(names.size(), Value{});
    first_ = true;
  }

  void sample(long step, const double* values) override {
    if (!file_.open()) return;
    text_.clear();
    for (std::size_t i = 0; i < codes_.size(); ++i) {
      const Value now = valueOf(values[i], bits_[i]);
      if (!first_ && now == last_[i]) continue;
      if (text_.empty()) {
        text_ += '#';
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, step);
        text_.append(buf, r.ptr);
        text_ += first_ ? "\n$dumpvars\n" : "\n";
      }
      appendValue(now, bits_[i]);
      text_ += codes_[i];
      text_ += '\n';
      last_[i] = now;
    }
    if (first_) text_ += "$end\n";
    first_ = false;
    if (!text_.empty()) file_.write(text_);
  }

  void end() override {
    if (file_.open()) file_.close();
  }

 private:
  // What a signal shows: a real (compared as such, NaN equal to NaN), or a
  // vector's word, x when unknown.
  struct Value {
    double real = 0;
    uint64_t word = 0;
    bool known = true;
    bool operator==(const Value& o) const {
      return known == o.known && word == o.word &&
             (real == o.real || (std::isnan(real) && std::isnan(o.real)));
    }
  };

  static Value valueOf(double v, int bits) {
    Value out;
    if (bits == 0) {
      out.real = v;
    } else {
      out.known = vectorWord(v, bits, out.word);
    }
    return out;
  }

  void appendValue(const Value& v, int bits) {
    if (bits == 0) {
      text_ += 'r';
      if (std::isnan(v.real)) {
        text_ += "nan";
      } else {
        appendNumber(text_, v.real);
      }
      text_ += ' ';
    } else if (bits == 1) {
      text_ += v.known ? (v.word ? '1' : '0') : 'x';
    } else if (!v.known) {
      text_ += "bx ";
    } else {
      text_ += 'b';
      int top = 63;
      while (top > 0 && !((v.word >> top) & 1)) --top;
      for (int b = top; b >= 0; --b) text_ += ((v.word >> b) & 1) ? '1' : '0';
      text_ += ' ';
    }
  }

  // The declarations: the model's scope holding one scope per block, each
  // block's signals together, blocks in the order of their first signal.
  std::string header(const std::vector<std::string>& names) const {
    std::string head = "$version simrun $end\n$timescale 1 ns $end\n$scope module " +
                       scopeName(model_) + " $end\n";
    std::vector<std::string> blocks;
    for (const std::string& name : names) {
      const std::string block = name.substr(0, name.rfind('.'));
      if (std::find(blocks.begin(), blocks.end(), block) == blocks.end()) blocks.push_back(block);
    }
    for (const std::string& block : blocks) {
      head += "$scope module " + scopeName(block) + " $end\n";
      for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t dot = names[i].rfind('.');
        if (names[i].compare(0, dot, block) != 0 || dot != block.size()) continue;
        const std::string port = "out" + names[i].substr(dot + 1);
        if (bits_[i] == 0) {
          head += "$var real 64 " + codes_[i] + " " + port + " $end\n";
        } else {
          head += "$var wire " + std::to_string(bits_[i]) + " " + codes_[i] + " " + port +
                  (bits_[i] > 1 ? " [" + std::to_string(bits_[i] - 1) + ":0]" : "") + " $end\n";
        }
      }
      head += "$upscope $end\n";
    }
    head += "$upscope $end\n$enddefinitions $end\n";
    return head;
  }

  // Scope names may not hold white space.
  static std::string scopeName(std::string name) {
    for (char& c : name) {
      if (c == ' ' || c == '\t') c = '_';
    }
    return name.empty() ? "model" : name;
  }

  OutFile file_;
  std::string model_;
  std::vector<int> bits_;           // per signal: 0 real, else the vector width
  std::vector<std::string> codes_;  // per signal: its identifier code
  std::vector<Value> last_;         // per signal: the value last written
  std::string text_;                // the step's text, reused
  bool first_ = true;               // the next sample is the first ($dumpvars)
};

}  // namespace

std::unique_ptr<Recorder> makeCsvRecorder(const std::string& path) {
  return std::make_unique<CsvRecorder>(path);
}

std::unique_ptr<Recorder> makeVcdRecorder(const std::string& path, const std::string& modelName,
                                          std::vector<int> bits) {
  return std::make_unique<VcdRecorder>(path, modelName, std::move(bits));
}

}  // namespace simhost
