// CSV and VCD recorders.
#include "recorders.h"

#include <cerrno>
#include <charconv>
#include <cmath>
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
    failed_ = false;
    // Binary: the same bytes on every system (no CR before LF on Windows).
    file_ = std::fopen(path_.c_str(), "wb");
    if (!file_) {
      throw std::runtime_error("cannot create " + path_ + ": " + std::strerror(errno));
    }
  }
  ~OutFile() {
    if (file_) std::fclose(file_);
  }
  void write(const char* data, std::size_t size) {
    if (std::fwrite(data, 1, size, file_) != size) failed_ = true;
  }
  void write(const std::string& text) { write(text.data(), text.size()); }
  void close() {
    FILE* f = file_;
    file_ = nullptr;
    const bool bad = failed_ || std::ferror(f) != 0;
    if (std::fclose(f) != 0 || bad) throw std::runtime_error("error writing " + path_);
  }
  bool open() const { return file_ != nullptr; }

 private:
  std::string path_;
  FILE* file_ = nullptr;
  bool failed_ = false;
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

bool sameValue(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

class VcdRecorder : public Recorder {
 public:
  VcdRecorder(const std::string& path, const std::string& modelName)
      : file_(path), model_(modelName) {}

  void begin(const std::vector<std::string>& names) override {
    file_.create();
    std::string head = "$version simrun $end\n$timescale 1 ns $end\n$scope module " +
                       scopeName(model_) + " $end\n";
    std::string scope;
    codes_.clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::size_t dot = names[i].rfind('.');
      const std::string block = names[i].substr(0, dot);
      if (block != scope) {
        if (!scope.empty()) head += "$upscope $end\n";
        head += "$scope module " + scopeName(block) + " $end\n";
        scope = block;
      }
      codes_.push_back(vcdCode(i));
      head += "$var real 64 " + codes_.back() + " out" + names[i].substr(dot + 1) + " $end\n";
    }
    if (!scope.empty()) head += "$upscope $end\n";
    head += "$upscope $end\n$enddefinitions $end\n";
    file_.write(head);
    last_.assign(names.size(), 0.0);
    first_ = true;
  }

  void sample(long step, const double* values) override {
    if (!file_.open()) return;
    text_.clear();
    bool any = first_;
    for (std::size_t i = 0; i < codes_.size() && !any; ++i) any = !sameValue(values[i], last_[i]);
    if (!any) return;
    text_ += '#';
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, step);
    text_.append(buf, r.ptr);
    text_ += first_ ? "\n$dumpvars\n" : "\n";
    for (std::size_t i = 0; i < codes_.size(); ++i) {
      if (!first_ && sameValue(values[i], last_[i])) continue;
      text_ += 'r';
      if (std::isnan(values[i])) {
        text_ += "nan";
      } else {
        appendNumber(text_, values[i]);
      }
      text_ += ' ';
      text_ += codes_[i];
      text_ += '\n';
      last_[i] = values[i];
    }
    if (first_) text_ += "$end\n";
    first_ = false;
    file_.write(text_);
  }

  void end() override {
    if (file_.open()) file_.close();
  }

 private:
  // Scope names may not hold white space.
  static std::string scopeName(std::string name) {
    for (char& c : name) {
      if (c == ' ' || c == '\t') c = '_';
    }
    return name.empty() ? "model" : name;
  }

  OutFile file_;
  std::string model_;
  std::vector<std::string> codes_;
  std::vector<double> last_;
  std::string text_;
  bool first_ = true;
};

}  // namespace

std::unique_ptr<Recorder> makeCsvRecorder(const std::string& path) {
  return std::make_unique<CsvRecorder>(path);
}

std::unique_ptr<Recorder> makeVcdRecorder(const std::string& path, const std::string& modelName) {
  return std::make_unique<VcdRecorder>(path, modelName);
}

}  // namespace simhost
