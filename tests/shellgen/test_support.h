// Shared fixtures of the wrapper builder tests.
#ifndef SHELLGEN_TEST_SUPPORT_H
#define SHELLGEN_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Runs each test in a fresh empty current directory, as MATLAB's current
// folder, and removes it afterwards.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    char pattern[] = "/tmp/shellgen-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

  static void writeFile(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
  }
  static std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static bool exists(const std::string& name) { return std::filesystem::exists(name); }

  std::filesystem::path dir_;

 private:
  std::filesystem::path previous_;
};

// A SysGen-style entity file: "entity <name> is", the port lines, "end <name>;".
inline std::string entityText(const std::string& name, const std::string& portLines) {
  return "library IEEE;\nuse IEEE.std_logic_1164.all;\n\nentity " + name + " is\n  port (\n" +
         portLines + "  );\nend " + name + ";\n";
}

#endif
