// Support for tests that run the kit's command-line tools: a scratch folder
// per test, files written into it and read back, and a command run there with
// its exit status, stdout and stderr.
#ifndef VELKOR_TESTS_SUPPORT_SCRATCH_RUN_H
#define VELKOR_TESTS_SUPPORT_SCRATCH_RUN_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

struct RunOutput {
  int status;  // exit status, -1 when the command did not exit normally
  std::string out;
  std::string err;
};

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// printf-style formatting for expected texts.
template <class... Args>
std::string format(const char* fmt, Args... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, fmt, args...);
  return buffer;
}

// The rows of a CSV file after its header, each split at commas.
inline std::vector<std::vector<std::string>> csvRows(const fs::path& path) {
  std::vector<std::vector<std::string>> rows;
  const std::vector<std::string> all = lines(readFile(path));
  for (std::size_t i = 1; i < all.size(); ++i) {
    std::vector<std::string> cells;
    std::stringstream s(all[i]);
    for (std::string cell; std::getline(s, cell, ',');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// A new, empty folder "<prefix>_<suite>_<test>_<pid>" under the temporary
// folder, named after the running test.
inline fs::path scratchFolder(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const fs::path dir =
      fs::temp_directory_path() / (prefix + "_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Runs a shell command in dir, its output caught in out.txt and err.txt there.
inline RunOutput runIn(const fs::path& dir, const std::string& command) {
  const std::string cmd = "cd '" + dir.string() + "' && " + command + " >out.txt 2>err.txt";
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir / "out.txt"),
          readFile(dir / "err.txt")};
}

}  // namespace testsupport

#endif
