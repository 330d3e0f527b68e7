// The shellgen MEX file as MATLAB calls it: loaded from disk, one call a run.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "mexhost.h"
#include "test_support.h"

namespace {

// The files of the current folder but the MEX file under test.
std::vector<std::string> folderListing() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    // The copy that SetUp places here is left out, so a folder in which nothing was written gives
    // an empty list.
    if (name != "shellgen_under_test.mexa64") names.push_back(name);
  }
  // directory_iterator promises no order, so sorting is what lets two listings be compared with
  // ==.
  std::sort(names.begin(), names.end());
  return names;
}

// Gives each test its own folder and its own loaded MEX file. Calls within one test share that
// loaded file, and so the entity name it remembers, which several tests below depend on.
class ShellgenMex : public InTempDir {
 protected:
  void SetUp() override {
    // The base class goes first because dir_ is needed for the copy.
    InTempDir::SetUp();
    // A private copy, so that every test starts from a freshly loaded file.
    std::filesystem::copy_file(SHELLGEN_MEX_FILE, dir_ / "shellgen_under_test.mexa64");
    mex_ = std::make_unique<mexhost::MexFile>((dir_ / "shellgen_under_test.mexa64").string());
    mexhost::takeOutput();
    mexhost::takeWarnings();
  }
  void TearDown() override {
    // The MEX file is released before the base class tears down the folder that holds it.
    mex_.reset();
    InTempDir::TearDown();
  }

  // Calls shellgen with MATLAB literals, e.g. "2, 'mydesign', 8.0".
  mexhost::CallResult call(const std::string& arguments) {
    // The arrays parsed here pass to the overload below, which destroys them.
    return call(mexhost::parseArguments(arguments));
  }

  // Calls shellgen with arrays the caller made; they are destroyed here.
  mexhost::CallResult call(std::vector<mxArray*> args) {
    // A MEX entry point takes an array of const mxArray pointers, and a vector of non-const ones
    // does not convert to that, so the pointers are copied.
    std::vector<const mxArray*> prhs(args.begin(), args.end());
    // MATLAB lets a MEX function set plhs[0] even when nlhs is 0, hence one slot.
    mxArray* plhs[1];
    mexhost::CallResult result = mexhost::callMexFunction(
        mex_->entry(), 0, plhs, static_cast<int>(prhs.size()), prhs.data());
    // A failing call comes back as a result, so the arguments are freed on that path too. A caller
    // must not use its arrays after this.
    mexhost::destroyArrays(args);
    return result;
  }

  static void copyExample() {
    // The targets are relative names, so the files land in the current folder. copy_file throws if
    // a target exists, so call this once per test.
    for (const char* name : {"mydesign_cw.vhd", "mydesign_cw.xcf"}) {
      std::filesystem::copy_file(std::filesystem::path(EXAMPLES_DIR) / "mydesign" / name, name);
    }
  }

  // The block printed when the three outputs were written. The stem names the outputs and carries
  // _top, while the entity is the plain design name. A skipped output loses its line, so the test
  // for that case spells out its own text.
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

// Follows one design through the whole run: the messages, the VHDL, and both constraint files.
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
  // The wrapper entity takes the _top name, while the design inside it is instantiated under its
  // _cw name.
  EXPECT_NE(vhdl.find("  component mydesign_cw\n"), std::string::npos);
  // The design's gpio members have become a single inout port, which is what the "Found possible"
  // message announced.
  EXPECT_NE(vhdl.find("    gpio : inout std_logic_vector(7 downto 0);\n"), std::string::npos);
  EXPECT_NE(vhdl.find("    led : out std_logic_vector(3 downto 0);\n"), std::string::npos);

  const std::string ucf = readFile("mydesign_top.ucf");
  // A vector is written one NET line per bit, from the highest index down.
  EXPECT_NE(ucf.find("NET \"led<3>\" LOC = \"AM31\";\nNET \"led<2>\" LOC = \"AN31\";\n"
                     "NET \"led<1>\" LOC = \"AM30\";\nNET \"led<0>\" LOC = \"AN30\";\n"),
            std::string::npos);
  EXPECT_NE(ucf.find("NET \"gpio<7>\" LOC = \"AK28\";\n"), std::string::npos);
  EXPECT_NE(ucf.find("NET \"gpio<0>\" LOC = \"AL25\";\n"), std::string::npos);
  EXPECT_NE(ucf.find("TIMESPEC \"TS_MCLK\" = PERIOD \"TNM_MCLK\" 8.00 ns HIGH 50%;\n"),
            std::string::npos);
  EXPECT_NE(ucf.find("NET \"ddr1_dq<*>\" IOSTANDARD = SSTL2_II;\n"), std::string::npos);

  // The second constraint file must be the first with its brackets swapped and nothing else
  // changed, so led<3> becomes led(3). Deriving the expected text checks the whole file.
  std::string curly = ucf;
  for (char& c : curly) c = c == '<' ? '(' : c == '>' ? ')' : c;
  EXPECT_EQ(readFile("mydesign_top_curly.ucf"), curly);
}

TEST_F(ShellgenMex, ConstraintFileSavedByAnotherEditorGivesTheSameWrapper) {
  copyExample();
  ASSERT_TRUE(call("2, 'mydesign', 8.0").ok);
  const std::string ucf = readFile("mydesign_top.ucf");
  // Both channels are drained so that the warning check at the end sees the second run alone.
  mexhost::takeOutput();
  mexhost::takeWarnings();

  // A Windows editor's copy: byte-order mark, CR LF line ends, and two
  // statements joined on one line.
  std::string saved = "\xEF\xBB\xBF";
  for (char c : readFile("mydesign_cw.xcf")) {
    // Turns each line feed into CR LF and copies the other characters as they are.
    saved += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  const std::size_t joined = saved.find(";\r\nNET \"led(2)\"");
  // Without a match the statements would not be joined and the test would pass without trying that
  // case.
  ASSERT_NE(joined, std::string::npos);
  // The three characters replaced are the semicolon, CR and LF, which puts the next NET statement
  // on the same line.
  saved.replace(joined, 3, "; ");
  writeFile("mydesign_cw.xcf", saved);
  ASSERT_TRUE(call("2, 'mydesign', 8.0").ok);
  // The second run writes to the same file name, so its text is compared with the copy held in
  // memory from the first.
  EXPECT_EQ(readFile("mydesign_top.ucf"), ucf);
  EXPECT_EQ(mexhost::takeWarnings(), std::vector<std::string>{"External User port found: led"});
}

// Truncation takes 6.99 to 6, still a valid board, and -0.5 to 0, whereas -1 is refused in the
// next test. Comparing with the run for the whole number shows which board was really used.
TEST_F(ShellgenMex, BoardTypeIsTruncatedTowardZero) {
  struct Case {
    const char* given;
    const char* same;
  } cases[] = {{"6.99", "6"}, {"2.9", "2"}, {"-0.5", "0"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(call(std::string(c.given) + ", 'd'").ok) << c.given;
    // Both runs write the same files, so the first result has to be read before the second call
    // replaces it.
    const std::string truncated = readFile("d_top.ucf") + readFile("d_top.vhd");
    ASSERT_TRUE(call(std::string(c.same) + ", 'd'").ok);
    EXPECT_EQ(truncated, readFile("d_top.ucf") + readFile("d_top.vhd")) << c.given;
  }
}

TEST_F(ShellgenMex, BadArgumentsEndTheCallBeforeAnythingIsPrintedOrWritten) {
  // The error text is compared whole, so a change of wording in the MEX file has to be made here
  // as well.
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
      {"2, 'd', 8, 1", "Too many input arguments."},
      {"2, 'd', NaN", "Clock period must be a positive finite number (ns)"},
      {"2, 'd', Inf", "Clock period must be a positive finite number (ns)"},
      {"2, 'd', 0", "Clock period must be a positive finite number (ns)"},
      {"2, 'd', -8", "Clock period must be a positive finite number (ns)"},
      {"2, ''", "Entity name '' is not a VHDL identifier"},
      {"2, '1d'", "Entity name '1d' is not a VHDL identifier"},
      {"2, 'my design'", "Entity name 'my design' is not a VHDL identifier"},
      {"2, 'a__b'", "Entity name 'a__b' is not a VHDL identifier"},
      {"2, 'd_'", "Entity name 'd_' is not a VHDL identifier"},
  };
  // The cases run against one loaded file, so an early refusal must not upset the calls after it.
  // Taking the output in each round ties stray text to the case that printed it.
  for (const Case& c : cases) {
    const mexhost::CallResult result = call(c.arguments);
    EXPECT_FALSE(result.ok) << c.arguments;
    EXPECT_EQ(result.error, c.error) << c.arguments;
    EXPECT_EQ(mexhost::takeOutput(), "") << c.arguments;
  }
  // One look at the end is enough: a file left by an earlier case would still be there.
  EXPECT_TRUE(folderListing().empty());
}

TEST_F(ShellgenMex, NamesThatAreNotOneRowOfTextAreRefused) {
  // ['mydesign';'mydesign'] as MATLAB passes it: column by column.
  const mwSize dims[2] = {2, 8};
  mxArray* matrix = mxCreateCharArray(2, dims);
  auto* chars = static_cast<uint16_t*>(mxGetData(matrix));
  // MATLAB stores a matrix by columns, so with two equal rows each letter appears twice running: k
  // = 0 and 1 give 'm', k = 2 and 3 give 'y'.
  for (int k = 0; k < 16; ++k) chars[k] = static_cast<unsigned char>("mydesign"[k / 2]);
  // The arrays are made before the loop and given up to call(), so each may be used once. The NUL
  // name passes its length of 9 explicitly, since a plain C string would end after "myd".
  struct Case {
    const char* label;
    mxArray* name;
    const char* error;
  } cases[] = {
      {"char_matrix", matrix, "Entity name must be one row of characters"},
      {"nul", mexhost::createString(std::string("myd\0esign", 9)),
       "Entity name must not hold a NUL character"},
  };
  for (const Case& c : cases) {
    const mexhost::CallResult result =
        call(std::vector<mxArray*>{mexhost::createScalar(2), c.name});
    EXPECT_FALSE(result.ok) << c.label;
    EXPECT_EQ(result.error, c.error) << c.label;
    EXPECT_EQ(mexhost::takeOutput(), "") << c.label;
  }
  EXPECT_TRUE(folderListing().empty());
}

// The period is written with two decimals, so 0.004 would turn into 0.00 although it is positive.
// 0.005 is the first value to pass: as a double it lies slightly above 0.005 and rounds up to
// 0.01.
TEST_F(ShellgenMex, PeriodThatShowsAsZeroIsRefusedLikeZero) {
  const mexhost::CallResult result = call("2, 'd', 0.004");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error,
            "Clock period 0.004 ns would be written as 0.00 ns; it must be at least 0.005 ns");
  EXPECT_EQ(mexhost::takeOutput(), "");
  ASSERT_TRUE(call("2, 'd', 0.005").ok);
  EXPECT_NE(readFile("d_top.ucf").find("PERIOD \"TNM_MCLK\" 0.01 ns HIGH 50%;"), std::string::npos);
}

// A missing design file is a warning, not an error, and the hint depends on how the name differs
// from the file found: a misspelling, a _cw that is already part of the name, or a difference in
// case.
TEST_F(ShellgenMex, MistypedDesignIsWarnedAndTheBoardWrapperStillWritten) {
  copyExample();
  // The warning quotes the full path of the folder, which differs from run to run, so the expected
  // text is put together here.
  const std::string folder = std::filesystem::current_path().string();
  struct Case {
    const char* name;
    std::string warning;
  } cases[] = {
      {"mydesgin", "No mydesgin_cw.vhd in " + folder +
                       "; the wrapper has no design ports (the folder holds mydesign_cw.vhd)"},
      {"mydesign_cw",
       "No mydesign_cw_cw.vhd in " + folder +
           "; the wrapper has no design ports (the folder holds mydesign_cw.vhd: give the "
           "name without _cw, 'mydesign')"},
      {"MyDesign", "No MyDesign_cw.vhd in " + folder +
                       "; the wrapper has no design ports (the folder holds mydesign_cw.vhd: "
                       "names are case-sensitive)"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(call(std::string("2, '") + c.name + "', 8.0").ok) << c.name;
    const std::string output = mexhost::takeOutput();
    EXPECT_NE(output.find("Warning: " + c.warning + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("VELKOR Wrapper Builder Completed\n"), std::string::npos);
    EXPECT_EQ(mexhost::takeWarnings(), std::vector<std::string>{c.warning});
    // "end mixed;" closes the architecture, so finding it shows that the VHDL was written through
    // to that point.
    EXPECT_NE(readFile(std::string(c.name) + "_top.vhd").find("end mixed;\n"), std::string::npos);
  }

  // Here the file exists but declares another entity, which has a warning of its own in place of
  // the one for a missing file.
  writeFile("other_cw.vhd", entityText("another_cw", "    a: in std_logic;\n"));
  ASSERT_TRUE(call("2, 'other', 8.0").ok);
  mexhost::takeOutput();
  EXPECT_EQ(mexhost::takeWarnings(),
            std::vector<std::string>{"other_cw.vhd holds no entity other_cw"});
}

TEST_F(ShellgenMex, RefusedNameKeepsThePreviousOne) {
  ASSERT_TRUE(call("0, 'first'").ok);
  ASSERT_FALSE(call("0, '../x'").ok);
  // The first call printed the same "Entity name : first" line, so without this drain the check
  // below could pass on old text.
  mexhost::takeOutput();
  ASSERT_TRUE(call("0").ok);
  EXPECT_NE(mexhost::takeOutput().find("Entity name : first\n"), std::string::npos);
}

// The longest name accepted; 125 characters are refused above. With _top_curly.ucf added, the file
// name comes to 138 characters.
TEST_F(ShellgenMex, EntityNameOf124CharactersIsAccepted) {
  const std::string name(124, 'n');
  ASSERT_TRUE(call("3, '" + name + "'").ok);
  EXPECT_TRUE(exists(name + "_top_curly.ucf"));
}

TEST_F(ShellgenMex, ClockPeriodDefaultsTo10AndUsesTheFirstElement) {
  ASSERT_TRUE(call("1, 'd'").ok);
  // A result of 0 from rfind means the text stands at the very start, so the period has to be the
  // first line printed.
  EXPECT_EQ(mexhost::takeOutput().rfind("Clock period 10.00\n", 0), 0u);
  EXPECT_NE(readFile("d_top.ucf").find("PERIOD \"TNM_MCLK\" 10.00 ns HIGH 50%;"),
            std::string::npos);

  // Of the two elements, 8 is used and 16 is ignored without an error.
  ASSERT_TRUE(call("1, 'd', [8 16]").ok);
  EXPECT_EQ(mexhost::takeOutput().rfind("Clock period 8.00\n", 0), 0u);
  EXPECT_NE(readFile("d_top.ucf").find("PERIOD \"TNM_MCLK\" 8.00 ns HIGH 50%;"), std::string::npos);
}

TEST_F(ShellgenMex, EntityNameCarriesOverToLaterCalls) {
  // Depends on the fresh copy from SetUp: a file already used would remember a name and accept a
  // call without arguments.
  const mexhost::CallResult first = call("");
  EXPECT_FALSE(first.ok);
  EXPECT_EQ(first.error, "No entity name given, and no earlier call gave one");
  EXPECT_EQ(mexhost::takeOutput(), "");
  // An empty name would have produced a file called just _top.vhd.
  EXPECT_FALSE(exists("_top.vhd"));

  ASSERT_TRUE(call("0, 'mydesign'").ok);
  mexhost::takeOutput();
  ASSERT_TRUE(call("4").ok);
  const std::string output = mexhost::takeOutput();
  EXPECT_NE(output.find("Entity name : mydesign\n"), std::string::npos);
  EXPECT_NE(output.find("SysGen VHDL is in : mydesign.vhd\n"), std::string::npos);
}

TEST_F(ShellgenMex, FailedCallKeepsTheRememberedName) {
  ASSERT_TRUE(call("0, 'first'").ok);
  std::string ports;
  // 257 ports are one more than the limit of 256, so this design is refused once its file is read,
  // after the name itself has passed the checks.
  for (int i = 0; i < 257; ++i) ports += "    p" + std::to_string(i) + ": in std_logic;\n";
  writeFile("big_cw.vhd", entityText("big_cw", ports));
  // The three calls fail at different points: on the design's size, on the period and on the
  // argument count. In none of them may the new name replace the remembered one.
  for (const char* failing : {"0, 'big'", "0, 'second', NaN", "0, 'second', 1, 2"}) {
    EXPECT_FALSE(call(failing).ok) << failing;
  }
  mexhost::takeOutput();
  ASSERT_TRUE(call("0").ok);
  EXPECT_NE(mexhost::takeOutput().find("Entity name : first\n"), std::string::npos);
}

// One blocked output does not fail the call. The other two are still written, and the closing
// block leaves out the line of the skipped file.
TEST_F(ShellgenMex, OutputThatCannotBeOpenedIsSkippedWithAWarning) {
  copyExample();
  std::filesystem::create_directory("mydesign_top.ucf");  // cannot be replaced
  ASSERT_TRUE(call("2, 'mydesign', 8.0").ok);
  const std::string output = mexhost::takeOutput();
  EXPECT_NE(output.find("Generating Wrapper UCF : mydesign_top.ucf\n"
                        "Warning: Cannot write mydesign_top.ucf (Is a directory); it is left as "
                        "it was\n"
                        "Generating Wrapper UCF (Synplify style): mydesign_top_curly.ucf\n"
                        "*************************************************\n"
                        "VELKOR Wrapper Builder Completed\n"
                        "Auto generated VHDL file: mydesign_top.vhd\n"
                        "Auto generated curly bracket () delimited UCF file: "
                        "mydesign_top_curly.ucf\n"
                        "SysGen VHDL is in : mydesign.vhd\n"),
            std::string::npos)
      << output;
  EXPECT_NE(readFile("mydesign_top.vhd").find("end mixed;\n"), std::string::npos);
  EXPECT_NE(readFile("mydesign_top_curly.ucf").find("NET \"led(3)\" LOC = \"AM31\";"),
            std::string::npos);
}

TEST_F(ShellgenMex, WriteFailureIsAnErrorAndLeavesTheOldFilesWhole) {
  copyExample();
  ASSERT_TRUE(call("2, 'mydesign', 8.0").ok);
  const std::string good = readFile("mydesign_top.vhd");
  // Taken after the good run, so the comparison at the end also shows that the failed run left no
  // extra file behind.
  const std::vector<std::string> listing = folderListing();
  // Done before the limit is set, because the limit holds for the whole process and would apply to
  // the test's own writes too.
  writeFile("mydesign_cw.vhd", readFile("mydesign_cw.vhd") + "-- changed\n");

  // A file size limit stands in for a full disk.
  struct rlimit previous;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  // Going over the limit raises SIGXFSZ, which by default ends the process. Once ignored, the
  // write fails with "File too large" instead, and the MEX file can report it.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = previous;
  // Lowering the soft limit alone leaves the hard limit in place, so the old value can be restored
  // afterwards.
  limit.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  // Board 1 instead of 2 gives a different wrapper, so had the old file been replaced, the
  // comparison with the good text would show it.
  const mexhost::CallResult result = call("1, 'mydesign', 8.0");
  // Limit and signal are put back before the checks, so that a failing check cannot leave them in
  // force for later tests.
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, SIG_DFL);

  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "Error writing mydesign_top.vhd: File too large");
  EXPECT_EQ(readFile("mydesign_top.vhd"), good);
  EXPECT_EQ(folderListing(), listing);
}

TEST_F(ShellgenMex, SymlinkedOutputIsReplacedNotWrittenThrough) {
  writeFile("elsewhere.vhd", "keep\n");
  std::filesystem::create_symlink("elsewhere.vhd", "d_top.vhd");
  ASSERT_TRUE(call("1, 'd'").ok);
  EXPECT_EQ(readFile("elsewhere.vhd"), "keep\n");
  EXPECT_FALSE(std::filesystem::is_symlink("d_top.vhd"));
  EXPECT_NE(readFile("d_top.vhd").find("end mixed;\n"), std::string::npos);
}

TEST_F(ShellgenMex, InputsThatExistButCannotBeReadAreRefused) {
  writeFile("d_top.vhd", "good\n");
  struct Case {
    const char* file;
    std::string error;
  } cases[] = {
      {"d_cw.vhd", "d_cw.vhd is not a regular file"},
      {"d_cw.xcf", "d_cw.xcf is not a regular file"},
  };
  for (const Case& c : cases) {
    // Opening a FIFO for reading normally blocks until a writer appears, so a run that simply
    // opened its input would hang here.
    ASSERT_EQ(mkfifo(c.file, 0644), 0);  // the run must not wait for a writer
    const mexhost::CallResult result = call("1, 'd'");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.error);
    // Removed so that the next round meets one bad input only; otherwise d_cw.vhd would still be
    // in the way when d_cw.xcf is tried.
    std::filesystem::remove(c.file);
  }
  // The refusal comes before the outputs are touched, so the earlier wrapper is still there.
  EXPECT_EQ(readFile("d_top.vhd"), "good\n");
}

TEST_F(ShellgenMex, RealFormDesignGetsTheBoardPortsTheWrapperReads) {
  // No local-bus ports, and pins for only one bit, listed out of order.
  writeFile("d_cw.vhd", entityText("d_cw",
                                   "    ce: in std_logic := '1';\n    clk: in std_logic;\n"
                                   "    led : out std_logic_vector(3 downto 0)\n"));
  // One pin for a 4-bit port: bit 0 gets its location, and bits 3 to 1 must still be written, as
  // "Not Set".
  writeFile("d_cw.xcf", "NET \"led(0)\" LOC = \"AN30\";\n");
  ASSERT_TRUE(call("0, 'd'").ok);
  const std::string output = mexhost::takeOutput();
  EXPECT_NE(output.find("Entity name : d\n"
                        "Adding board port lclk, which the wrapper reads\n"
                        "Adding board port la, which the wrapper reads\n"
                        "Adding board port lreset_l, which the wrapper reads\n"
                        "Warning: External User port found: led\n"),
            std::string::npos)
      << output;
  const std::string vhdl = readFile("d_top.vhd");
  // The added board ports come ahead of the external led, and la has the board's range of 23 down
  // to 2. The design's clk and ce do not show up among the ports.
  EXPECT_NE(vhdl.find("  port(\n    lclk : in std_logic;\n    la : in std_logic_vector(23 downto "
                      "2);\n    lreset_l : in std_logic;\n    led : out std_logic_vector(3 "
                      "downto 0);\n"),
            std::string::npos);
  const std::string ucf = readFile("d_top.ucf");
  EXPECT_NE(ucf.find("NET \"lreset_l\" LOC = \""), std::string::npos);
  EXPECT_NE(ucf.find("NET \"led<3>\" LOC = \"Not Set\";\nNET \"led<2>\" LOC = \"Not Set\";\n"
                     "NET \"led<1>\" LOC = \"Not Set\";\nNET \"led<0>\" LOC = \"AN30\";\n"),
            std::string::npos);
}

// Goes one step past three limits: 257 ports against 256, a pin name of 16 characters against 15,
// and a port of 1025 bits against 1024.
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
  // The pin name is found too long before the VHDL is written, although the constraint files are
  // the ones that would hold it.
  EXPECT_FALSE(exists("d_top.vhd"));

  // The range 1024 downto 0 includes both ends, which makes 1025 bits.
  writeFile("w_cw.vhd", entityText("w_cw", "    w: in std_logic_vector(1024 downto 0);\n"));
  result = call("1, 'w'");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "Design port w is wider than 1024 bits, the most the wrapper places");
}

}  // namespace
