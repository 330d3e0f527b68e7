// The shellgen MEX file as MATLAB calls it: loaded from disk, one call a run.
#include <string>
#include <vector>

#include "mexhost.h"
#include "test_support.h"

namespace {

class ShellgenMex : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    // A private copy, so that every test starts from a freshly loaded file.
    std::filesystem::copy_file(SHELLGEN_MEX_FILE, dir_ / "shellgen_under_test.mexa64");
    mex_ = std::make_unique<mexhost::MexFile>((dir_ / "shellgen_under_test.mexa64").string());
    mexhost::takeOutput();
    mexhost::takeWarnings();
  }
  void TearDown() override {
    mex_.reset();
    InTempDir::TearDown();
  }

  // Calls shellgen with MATLAB literals, e.g. "2, 'mydesign', 8.0".
  mexhost::CallResult call(const std::string& arguments) {
    std::vector<mxArray*> args = mexhost::parseArguments(arguments);
    std::vector<const mxArray*> prhs(args.begin(), args.end());
    mxArray* plhs[1];
    mexhost::CallResult result = mexhost::callMexFunction(
        mex_->entry(), 0, plhs, static_cast<int>(prhs.size()), prhs.data());
    mexhost::destroyArrays(args);
    return result;
  }

  static void copyExample() {
    for (const char* name : {"mydesign_cw.vhd", "mydesign_cw.xcf"}) {
      std::filesystem::copy_file(std::filesystem::path(EXAMPLES_DIR) / "mydesign" / name, name);
    }
  }

  static std::string closingLines(const std::string& stem, const std::string& entity) {
    return "*************************************************\n"
           "VELKOR Wrapper Builder Completed\n"
           "Auto generated VHDL file: " +
           stem +
           ".vhd\n"
           "Auto generated standard bracket <> delimited UCF file: " +
           stem +
           ".ucf\n"
           "Auto generated curly bracket () delimited UCF file: " +
           stem +
           "_curly.ucf\n"
           "SysGen VHDL is in : " +
           entity + ".vhd\n";
  }

  std::unique_ptr<mexhost::MexFile> mex_;
};

TEST_F(ShellgenMex, ExampleDesignRunPrintsTheRunMessagesAndWritesThreeFiles) {
  copyExample();
  ASSERT_TRUE(call("2, 'mydesign', 8.0").ok);
  EXPECT_EQ(mexhost::takeOutput(),
            "Clock period 8.00\n"
            "Entity name : mydesign\n"
            "Found possible tri-state port gpio_i\n"
            "Warning: External User port found: led\n"
            "Generating Wrapper VHDL : mydesign_top.vhd\n"
            "Generating Wrapper UCF : mydesign_top.ucf\n"
            "Generating Wrapper UCF (Synplify style): mydesign_top_curly.ucf\n" +
                closingLines("mydesign_top", "mydesign"));
  EXPECT_EQ(mexhost::takeWarnings(), std::vector<std::string>{"External User port found: led"});

  const std::string vhdl = readFile("mydesign_top.vhd");
  EXPECT_NE(vhdl.find("entity mydesign_top is\n"), std::string::npos);
  EXPECT_NE(vhdl.find("  component mydesign_cw\n"), std::string::npos);
  EXPECT_NE(vhdl.find("    gpio : inout std_logic_vector(7 downto 0);\n"), std::string::npos);
  EXPECT_NE(vhdl.find("    led : out std_logic_vector(3 downto 0);\n"), std::string::npos);

  const std::string ucf = readFile("mydesign_top.ucf");
  EXPECT_NE(ucf.find("NET \"led<3>\" LOC = \"AM31\";\nNET \"led<2>\" LOC = \"AN31\";\n"
                     "NET \"led<1>\" LOC = \"AM30\";\nNET \"led<0>\" LOC = \"AN30\";\n"),
            std::string::npos);
  EXPECT_NE(ucf.find("NET \"gpio<7>\" LOC = \"AK28\";\n"), std::string::npos);
  EXPECT_NE(ucf.find("NET \"gpio<0>\" LOC = \"AL25\";\n"), std::string::npos);
  EXPECT_NE(ucf.find("TIMESPEC \"TS_MCLK\" = PERIOD \"TNM_MCLK\" 8.00 ns HIGH 50%;\n"),
            std::string::npos);
  EXPECT_NE(ucf.find("NET \"ddr1_dq<*>\" IOSTANDARD = SSTL2_II;\n"), std::string::npos);

  std::string curly = ucf;
  for (char& c : curly) c = c == '<' ? '(' : c == '>' ? ')' : c;
  EXPECT_EQ(readFile("mydesign_top_curly.ucf"), curly);
}

TEST_F(ShellgenMex, BoardTypeIsTruncatedTowardZero) {
  struct Case {
    const char* given;
    const char* same;
  } cases[] = {{"6.99", "6"}, {"2.9", "2"}, {"-0.5", "0"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(call(std::string(c.given) + ", 'd'").ok) << c.given;
    const std::string truncated = readFile("d_top.ucf") + readFile("d_top.vhd");
    ASSERT_TRUE(call(std::string(c.same) + ", 'd'").ok);
    EXPECT_EQ(truncated, readFile("d_top.ucf") + readFile("d_top.vhd")) << c.given;
  }
}

TEST_F(ShellgenMex, BadArgumentsEndTheCallBeforeAnythingIsPrintedOrWritten) {
  struct Case {
    std::string arguments;
    std::string error;
  } cases[] = {
      {"7, 'd'", "Unsupported board type"},
      {"-1, 'd'", "Unsupported board type"},
      {"NaN, 'd'", "Unsupported board type"},
      {"1e12, 'd'", "Unsupported board type"},
      {"[], 'd'", "Board type must be a number from 0 to 6"},
      {"'2', 'd'", "Board type must be a number from 0 to 6"},
      {"2, 5", "Entity name must be a character array"},
      {"2, 'd', []", "Clock period must be a number (ns)"},
      {"2, 'd', 'fast'", "Clock period must be a number (ns)"},
      {"2, '../d'", "Entity name '../d' must not contain a path separator or \"..\""},
      {"2, 'sub/d'", "Entity name 'sub/d' must not contain a path separator or \"..\""},
      {"2, 'sub\\d'", "Entity name 'sub\\d' must not contain a path separator or \"..\""},
      {"2, '..'", "Entity name '..' must not contain a path separator or \"..\""},
      {"2, 'c:d'", "Entity name 'c:d' must not contain a path separator or \"..\""},
      {"2, '" + std::string(125, 'n') + "'", "Entity name is longer than 124 characters"},
  };
  for (const Case& c : cases) {
    const mexhost::CallResult result = call(c.arguments);
    EXPECT_FALSE(result.ok) << c.arguments;
    EXPECT_EQ(result.error, c.error) << c.arguments;
    EXPECT_EQ(mexhost::takeOutput(), "") << c.arguments;
  }
  EXPECT_FALSE(exists("d_top.vhd"));
  EXPECT_FALSE(exists("_top.vhd"));
}

TEST_F(ShellgenMex, RefusedNameKeepsThePreviousOne) {
  ASSERT_TRUE(call("0, 'first'").ok);
  ASSERT_FALSE(call("0, '../x'").ok);
  mexhost::takeOutput();
  ASSERT_TRUE(call("0").ok);
  EXPECT_NE(mexhost::takeOutput().find("Entity name : first\n"), std::string::npos);
}

TEST_F(ShellgenMex, EntityNameOf124CharactersIsAccepted) {
  const std::string name(124, 'n');
  ASSERT_TRUE(call("3, '" + name + "'").ok);
  EXPECT_TRUE(exists(name + "_top_curly.ucf"));
}

TEST_F(ShellgenMex, ClockPeriodDefaultsTo10AndUsesTheFirstElement) {
  ASSERT_TRUE(call("1, 'd'").ok);
  EXPECT_EQ(mexhost::takeOutput().rfind("Clock period 10.00\n", 0), 0u);
  EXPECT_NE(readFile("d_top.ucf").find("PERIOD \"TNM_MCLK\" 10.00 ns HIGH 50%;"),
            std::string::npos);

  ASSERT_TRUE(call("1, 'd', [8 16]").ok);
  EXPECT_EQ(mexhost::takeOutput().rfind("Clock period 8.00\n", 0), 0u);
  EXPECT_NE(readFile("d_top.ucf").find("PERIOD \"TNM_MCLK\" 8.00 ns HIGH 50%;"), std::string::npos);
}

TEST_F(ShellgenMex, EntityNameCarriesOverToLaterCalls) {
  ASSERT_TRUE(call("").ok);  // a very first call without a name runs on the empty name
  EXPECT_EQ(mexhost::takeOutput(),
            "Clock period 10.00\n"
            "Entity name : \n"
            "Generating Wrapper VHDL : _top.vhd\n"
            "Generating Wrapper UCF : _top.ucf\n"
            "Generating Wrapper UCF (Synplify style): _top_curly.ucf\n" +
                closingLines("_top", ""));
  EXPECT_TRUE(exists("_top.vhd") && exists("_top.ucf") && exists("_top_curly.ucf"));

  ASSERT_TRUE(call("0, 'mydesign'").ok);
  mexhost::takeOutput();
  ASSERT_TRUE(call("4").ok);
  const std::string output = mexhost::takeOutput();
  EXPECT_NE(output.find("Entity name : mydesign\n"), std::string::npos);
  EXPECT_NE(output.find("SysGen VHDL is in : mydesign.vhd\n"), std::string::npos);
}

TEST_F(ShellgenMex, OutputThatCannotBeOpenedIsSkipped) {
  copyExample();
  std::filesystem::create_directory("mydesign_top.ucf");  // cannot be opened for writing
  ASSERT_TRUE(call("2, 'mydesign', 8.0").ok);
  const std::string output = mexhost::takeOutput();
  EXPECT_NE(output.find("Generating Wrapper UCF : mydesign_top.ucf\n"
                        "Generating Wrapper UCF (Synplify style): mydesign_top_curly.ucf\n" +
                        closingLines("mydesign_top", "mydesign")),
            std::string::npos);
  EXPECT_NE(readFile("mydesign_top.vhd").find("end mixed;\n"), std::string::npos);
  EXPECT_NE(readFile("mydesign_top_curly.ucf").find("NET \"led(3)\" LOC = \"AM31\";"),
            std::string::npos);
}

TEST_F(ShellgenMex, OversizedDesignsEndTheCallWithAClearError) {
  std::string ports;
  for (int i = 0; i < 257; ++i) ports += "    p" + std::to_string(i) + ": in std_logic;\n";
  writeFile("big_cw.vhd", entityText("big_cw", ports));
  mexhost::CallResult result = call("1, 'big'");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "Design entity big_cw has more than 256 ports");

  writeFile("d_cw.vhd", entityText("d_cw", "    din: out std_logic;\n"));
  writeFile("d_cw.xcf", "NET \"din\" LOC = \"" + std::string(16, 'A') + "\";\n");
  result = call("1, 'd'");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error,
            "Constraint file gives a pin name longer than 15 characters: " + std::string(16, 'A'));
  EXPECT_FALSE(exists("d_top.vhd"));
}

}  // namespace
