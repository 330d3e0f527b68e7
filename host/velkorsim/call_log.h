// The simulated driver's call log: one line per call with its arguments and
// result, flushed as written so that it survives a crash of the caller.
#ifndef VELKOR_HOST_VELKORSIM_CALL_LOG_H
#define VELKOR_HOST_VELKORSIM_CALL_LOG_H

#include <cstdio>
#include <string>

namespace velkorsim {

class CallLog {
 public:
  CallLog() = default;
  ~CallLog();
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;

  // Starts a new log at path; false when it cannot be created.
  bool open(const std::string& path);
  bool enabled() const { return file_ != nullptr; }
  void line(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace velkorsim

#endif
