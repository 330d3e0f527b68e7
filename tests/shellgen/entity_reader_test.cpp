/*
 * Runs the VHDL entity reader on files written into a temporary folder and checks what it leaves
 * behind: a result code, the global port table with its count, and the warnings caught by mexhost.
 * Most tests write d_cw.vhd, call readPorts, which reads it and copies the table into comparable
 * values, and then may take the warnings. Table and warnings outlive a test, so the fixture drains
 * old messages first, and loops that compare warnings take them in each round. The last test needs
 * no file: it turns port records back into VHDL text.
 */
#include "entity_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "mexhost.h"
#include "test_support.h"

namespace shellgen {
namespace {

// The fields of a PortRecord that come from the declaration, held by value. The upper bound is not
// stored: it is low + width - 1, so 7 downto 4 is width 4 and low 4.
struct Port {
  std::string name;
  int direction;
  // 0 stands for std_logic; a vector has its number of bits here.
  int width;
  int low;
  bool operator==(const Port&) const = default;
};

// GoogleTest finds this overload by the argument's namespace, so a failed comparison of port lists
// shows the fields instead of raw bytes.
void PrintTo(const Port& port, std::ostream* os) {
  *os << port.name << " dir " << port.direction << " width " << port.width << " low " << port.low;
}

// Reads d_cw.vhd and returns the design port table.
std::vector<Port> readPorts(ReadEntityResult* result = nullptr) {
  char detail[256] = "";
  const ReadEntityResult r = readDesignEntityFile("d_cw", detail, sizeof detail);
  // A caller that passes no result gets no check of it: a refusal would show only as wrong ports.
  if (result != nullptr) *result = r;
  std::vector<Port> ports;
  for (int i = 0; i < designPortCount; ++i) {
    const PortRecord& p = designPortTable[i];
    // The name goes into a std::string because the next read overwrites the table.
    ports.push_back({p.name, p.direction, p.width, p.low});
    // Pins come later, from the import of the constraint file, so a freshly read port must have
    // none, not even one left from an earlier design.
    EXPECT_EQ(p.location, nullptr);
    // Every read must also start its ports unclaimed, even if an earlier design in the same
    // process used the same index.
    EXPECT_EQ(designPortUsed[i], ClaimNone);
  }
  return ports;
}

class ReadDesignEntity : public InTempDir {
 protected:
  // The base comes first so that the files land in the temporary folder. Then messages of earlier
  // tests are dropped, since mexhost keeps them across tests and exact lists are compared.
  void SetUp() override {
    InTempDir::SetUp();
    mexhost::takeOutput();
    mexhost::takeWarnings();
  }
};

// One declaration put between two plain ports, with all it must produce. A line that cannot be
// read has no ports and a warning; a comment has neither.
struct DeclarationCase {
  const char* label;
  const char* line;         // one port clause line; the entity's ports start at line 6
  std::vector<Port> ports;  // what it declares
  const char* warning;      // the warning it gives, if any
};

void PrintTo(const DeclarationCase& c, std::ostream* os) {
  *os << c.label;
}

class Declarations : public ReadDesignEntity,
                     public ::testing::WithParamInterface<DeclarationCase> {};

TEST_P(Declarations, GivePortsOrAWarningWithLineAndText) {
  const DeclarationCase& c = GetParam();
  // A port line before and after: neither is lost to the one in the middle.
  writeFile("d_cw.vhd", entityText("d_cw", std::string("    first: in std_logic;\n") + c.line +
                                               "\n    last: out std_logic\n"));
  std::vector<Port> expected{{"first", DirIn, 0, 0}};
  expected.insert(expected.end(), c.ports.begin(), c.ports.end());
  expected.push_back({"last", DirOut, 0, 0});
  EXPECT_EQ(readPorts(), expected);
  std::vector<std::string> warnings;
  // Without an expected warning the list stays empty, so an unexpected one fails the case as well.
  if (c.warning != nullptr) warnings.emplace_back(c.warning);
  EXPECT_EQ(mexhost::takeWarnings(), warnings);
}

// Widths follow from the bounds: 7 downto 0 gives 7 - 0 + 1 = 8, and 7 downto 4 gives 4 with low
// 4. Keywords match in either case while names keep their spelling, so LED stays in capitals. A
// declaration with several names gives one port per name, in order and with the same type. The
// warnings quote the declaration without its indent, semicolon or comment, as in ascending_range,
// whose note is left out.
INSTANTIATE_TEST_SUITE_P(
    Forms, Declarations,
    ::testing::Values(
        // SysGen's form.
        DeclarationCase{"sysgen_vector",
                        "    gateway_in: in std_logic_vector(7 downto 0);",
                        {{"gateway_in", DirIn, 8, 0}},
                        nullptr},
        DeclarationCase{
            "sysgen_default", "    ce: in std_logic := '1'; ", {{"ce", DirIn, 0, 0}}, nullptr},
        DeclarationCase{"sysgen_comment",
                        "    clk: in std_logic; -- clock period = 8.0 ns (125.0 Mhz)",
                        {{"clk", DirIn, 0, 0}},
                        nullptr},
        // Other legal spellings.
        DeclarationCase{
            "space_before_colon", "    clk : in std_logic;", {{"clk", DirIn, 0, 0}}, nullptr},
        DeclarationCase{"no_space", "    clk:out std_logic;", {{"clk", DirOut, 0, 0}}, nullptr},
        DeclarationCase{"two_spaces", "    clk:  in std_logic;", {{"clk", DirIn, 0, 0}}, nullptr},
        DeclarationCase{"tabs",
                        "\tio\t:\tout\tstd_logic_vector\t(1\tdownto\t0);",
                        {{"io", DirOut, 2, 0}},
                        nullptr},
        DeclarationCase{"space_before_parenthesis",
                        "    x: in std_logic_vector (3 downto 0);",
                        {{"x", DirIn, 4, 0}},
                        nullptr},
        DeclarationCase{"spaces_in_range",
                        "    x: in std_logic_vector( 3  downto  0 ) ;",
                        {{"x", DirIn, 4, 0}},
                        nullptr},
        DeclarationCase{
            "low_bound", "    x: in std_logic_vector(7 downto 4);", {{"x", DirIn, 4, 4}}, nullptr},
        DeclarationCase{"upper_case",
                        "    LED: OUT STD_LOGIC_VECTOR(3 DOWNTO 0);",
                        {{"LED", DirOut, 4, 0}},
                        nullptr},
        DeclarationCase{"inout",
                        "    bus_io: inout std_logic_vector(3 downto 0);",
                        {{"bus_io", DirBidir, 4, 0}},
                        nullptr},
        DeclarationCase{"no_mode_is_in", "    n: std_logic;", {{"n", DirIn, 0, 0}}, nullptr},
        DeclarationCase{"two_names",
                        "    a, b: in std_logic_vector(1 downto 0);",
                        {{"a", DirIn, 2, 0}, {"b", DirIn, 2, 0}},
                        nullptr},
        DeclarationCase{"twelve_names",
                        "    a, b, c, d, e, f, g, h, i, j, k, l : in std_logic;",
                        {{"a", DirIn, 0, 0},
                         {"b", DirIn, 0, 0},
                         {"c", DirIn, 0, 0},
                         {"d", DirIn, 0, 0},
                         {"e", DirIn, 0, 0},
                         {"f", DirIn, 0, 0},
                         {"g", DirIn, 0, 0},
                         {"h", DirIn, 0, 0},
                         {"i", DirIn, 0, 0},
                         {"j", DirIn, 0, 0},
                         {"k", DirIn, 0, 0},
                         {"l", DirIn, 0, 0}},
                        nullptr},
        DeclarationCase{"long_default",
                        "    v: in std_logic_vector(3 downto 0) := (0 => '1', 1 => '0', 2 => "
                        "'1', 3 => '0', others => '0');",
                        {{"v", DirIn, 4, 0}},
                        nullptr},
        DeclarationCase{"split_over_lines",
                        "    s:\n      out\n      std_logic;",
                        {{"s", DirOut, 0, 0}},
                        nullptr},
        // Comments are never part of a declaration.
        DeclarationCase{"commented_out", "    -- spare: out std_logic", {}, nullptr},
        DeclarationCase{"comment_with_colon", "    -- period: 10 ns", {}, nullptr},
        // Legal, but not read: a warning with line and text.
        DeclarationCase{"ascending_range",
                        "    x: in std_logic_vector(0 to 3); -- note",
                        {},
                        "d_cw.vhd line 7: cannot read port declaration \"x: in "
                        "std_logic_vector(0 to 3)\" (only ranges H downto L are read)"},
        DeclarationCase{"expression_bound",
                        "    x: in std_logic_vector(N-1 downto 0);",
                        {},
                        "d_cw.vhd line 7: cannot read port declaration \"x: in "
                        "std_logic_vector(N-1 downto 0)\" (the range must be H downto L with "
                        "decimal bounds)"},
        DeclarationCase{"empty_range",
                        "    x: in std_logic_vector(0 downto 3);",
                        {},
                        "d_cw.vhd line 7: cannot read port declaration \"x: in "
                        "std_logic_vector(0 downto 3)\" (the range is empty)"},
        DeclarationCase{"other_type",
                        "    n: in integer range 0 to 7;",
                        {},
                        "d_cw.vhd line 7: cannot read port declaration \"n: in integer range 0 "
                        "to 7\" (only std_logic and std_logic_vector are read)"},
        DeclarationCase{"names_without_colon",
                        "    p, q in std_logic;",
                        {},
                        "d_cw.vhd line 7: cannot read port declaration \"p, q in std_logic\" "
                        "(not a port declaration)"},
        DeclarationCase{"junk_after_the_type",
                        "    p: in std_logic range 0 to 1 foo bar baz;",
                        {},
                        "d_cw.vhd line 7: cannot read port declaration \"p: in std_logic "
                        "range 0 to 1 foo bar baz\" (unexpected text after the type)"},
        DeclarationCase{"much_text_after_the_type",
                        "    p: in std_logic a b c d e f g h i j k l m n o p;",
                        {},
                        "d_cw.vhd line 7: cannot read port declaration \"p: in std_logic a b c "
                        "d e f g h i j k l m n o p\" (unexpected text after the type)"},
        DeclarationCase{"buffer_mode",
                        "    q: buffer std_logic;",
                        {},
                        "d_cw.vhd line 7: cannot read port declaration \"q: buffer std_logic\" "
                        "(only the modes in, out and inout are read)"}),
    [](const ::testing::TestParamInfo<DeclarationCase>& info) {
      // The label becomes the end of the test's name, where GoogleTest takes only letters, digits
      // and underscores and no duplicates.
      return std::string(info.param.label);
    });

// Only the named entity counts. The ports sysclk and clk belong to a helper, the mention in the
// comment must not start the entity, and the signal late comes after its end.
TEST_F(ReadDesignEntity, FindsTheEntityInSysGensLayout) {
  // Helper entities first, the design's entity indented and in capitals with
  // "port (" on its first port's line, "end entity"; the architecture after
  // it declares signals that are not ports.
  writeFile("d_cw.vhd",
            "library IEEE;\nuse IEEE.std_logic_1164.all;\n"
            "entity xlclockdriver is\n"
            "  generic (period: integer := 2);\n"
            "  port (sysclk: in std_logic; clk: out std_logic);\n"
            "end xlclockdriver;\n"
            "architecture behavior of xlclockdriver is begin end behavior;\n"
            "-- entity d_cw is mentioned in a comment\n"
            "  ENTITY D_CW IS\n"
            "    PORT (ce: in std_logic := '1';\n"
            "      din: in std_logic_vector(7 downto 0)); END ENTITY D_CW;\n"
            "architecture structural of d_cw is\n"
            "  signal late: std_logic;\n"
            "begin\nend structural;\n");
  // VHDL ignores case, so D_CW is d_cw. After din's range the first parenthesis closes the type
  // and the second the port clause.
  EXPECT_EQ(readPorts(), (std::vector<Port>{{"ce", DirIn, 0, 0}, {"din", DirIn, 8, 0}}));
  // The helper's generic gives no warning: generics are reported for the design's entity alone.
  EXPECT_TRUE(mexhost::takeWarnings().empty());
}

// If a form of end were missed, the reader would run on into the architecture and could take the
// signal b or the component's port x for ports of the entity.
TEST_F(ReadDesignEntity, EveryFormOfEndEndsTheEntity) {
  for (const char* end : {"end;", "end d_cw;", "end entity d_cw;", "end entity;"}) {
    writeFile("d_cw.vhd", std::string("entity d_cw is\n  port (a: in std_logic);\n") + end +
                              "\narchitecture rtl of d_cw is\n  signal b: std_logic;\n"
                              "  component c port (x: in std_logic); end component;\n"
                              "begin\nend rtl;\n");
    EXPECT_EQ(readPorts(), (std::vector<Port>{{"a", DirIn, 0, 0}})) << end;
  }
}

// The clause is passed over as a whole: the semicolon between w and n does not end it, and the
// port clause behind it is still read.
TEST_F(ReadDesignEntity, GenericsAreSkippedWithAWarning) {
  writeFile("d_cw.vhd",
            "entity d_cw is\n  generic (w: integer := 8;\n    n: natural := 2);\n"
            "  port (a: in std_logic);\nend d_cw;\n");
  EXPECT_EQ(readPorts(), (std::vector<Port>{{"a", DirIn, 0, 0}}));
  EXPECT_EQ(mexhost::takeWarnings(),
            std::vector<std::string>{"d_cw.vhd line 2: the generics of d_cw are not read; the "
                                     "wrapper instantiates it with their defaults"});
}

// The name must match as a whole: d_cw_x begins with d_cw and still is another entity, so its port
// b stays out of the table.
TEST_F(ReadDesignEntity, NoEntityOfTheNameGivesAnEmptyDesign) {
  writeFile("d_cw.vhd", entityText("other_cw", "    a: in std_logic;\n") +
                            "entity d_cw_x is port (b: in std_logic); end;\n");
  EXPECT_TRUE(readPorts().empty());
}

// Declarations before the port clause, or in place of one, give warnings and no ports. With no
// clause at all the two declarations are reported separately; the second has no semicolon and is
// ended by the line with end.
TEST_F(ReadDesignEntity, TextOutsideThePortClauseIsWarnedWithLineAndText) {
  struct Case {
    const char* label;
    const char* text;
    std::vector<Port> ports;
    std::vector<std::string> warnings;
  } cases[] = {
      {"before_the_port_clause",
       "entity d_cw is\n  spare: in std_logic;\n  port (a: in std_logic);\nend d_cw;\n",
       {{"a", DirIn, 0, 0}},
       {"d_cw.vhd line 2: cannot read port declaration \"spare: in std_logic\" (outside the "
        "entity's port clause)"}},
      {"instead_of_a_port_clause",
       "entity d_cw is\n  a: in std_logic;\n  b: out std_logic\nend d_cw;\n",
       {},
       {"d_cw.vhd line 2: cannot read port declaration \"a: in std_logic\" (outside the "
        "entity's port clause)",
        "d_cw.vhd line 3: cannot read port declaration \"b: out std_logic\" (outside the "
        "entity's port clause)"}},
      {"generics_then_ports",
       "entity d_cw is\n  generic (w: integer := 8);\n  port (a: in std_logic);\nend d_cw;\n",
       {{"a", DirIn, 0, 0}},
       {"d_cw.vhd line 2: the generics of d_cw are not read; the wrapper instantiates it with "
        "their defaults"}},
  };
  for (const Case& c : cases) {
    writeFile("d_cw.vhd", c.text);
    EXPECT_EQ(readPorts(), c.ports) << c.label;
    // Taking the warnings empties the list, so each case is compared with its own messages.
    EXPECT_EQ(mexhost::takeWarnings(), c.warnings) << c.label;
  }
}

// A file that exists but lacks the entity gives the same single warning each time, even when it is
// empty. In VHDL an extended identifier between backslashes differs from the plain name, so it
// does not match either.
TEST_F(ReadDesignEntity, FileWithoutTheEntityIsWarned) {
  struct Case {
    const char* label;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"another_entity", entityText("other_cw", "    a: in std_logic;\n")},
      {"extended_identifier", "entity \\d_cw\\ is\n  port (a: in std_logic);\nend \\d_cw\\;\n"},
      {"longer_name", "entity d_cw_x is port (b: in std_logic); end;\n"},
  };
  for (const Case& c : cases) {
    writeFile("d_cw.vhd", c.text);
    EXPECT_TRUE(readPorts().empty()) << c.label;
    EXPECT_EQ(mexhost::takeWarnings(), std::vector<std::string>{"d_cw.vhd holds no entity d_cw"})
        << c.label;
  }
}

// A missing file is an empty design, not an error, and the hint tells how the wanted name differs
// from a file in the folder: a near spelling, only the case, one _cw too many, or a .vhd without
// _cw. An empty folder gives no hint.
TEST_F(ReadDesignEntity, MissingDesignIsWarnedWithAHint) {
  // The message names the folder, which is temporary and so known only at run time.
  const std::string folder = std::filesystem::current_path().string();
  struct Case {
    const char* label;
    std::vector<std::string> files;  // what the folder holds
    const char* designEntityName;
    std::string hint;
  } cases[] = {
      {"typo", {"counter_cw.vhd"}, "countr_cw", " (the folder holds counter_cw.vhd)"},
      {"wrong_case",
       {"counter_cw.vhd"},
       "Counter_cw",
       " (the folder holds counter_cw.vhd: names are case-sensitive)"},
      {"name_with_its_cw",
       {"counter_cw.vhd"},
       "counter_cw_cw",
       " (the folder holds counter_cw.vhd: give the name without _cw, 'counter')"},
      {"plain_vhdl_file",
       {"counter.vhd"},
       "counter_cw",
       " (the folder holds counter.vhd, but the wrapper is built around SysGen's "
       "counter_cw.vhd)"},
      {"empty_folder", {}, "counter_cw", ""},
  };
  for (const Case& c : cases) {
    for (const std::string& file : c.files) writeFile(file, entityText("counter_cw", ""));
    char detail[256] = "";
    EXPECT_EQ(readDesignEntityFile(c.designEntityName, detail, sizeof detail), ReadEntityOk);
    EXPECT_EQ(designPortCount, 0);
    EXPECT_EQ(mexhost::takeWarnings(),
              std::vector<std::string>{"No " + std::string(c.designEntityName) + ".vhd in " +
                                       folder + "; the wrapper has no design ports" + c.hint})
        << c.label;
    // Otherwise counter_cw.vhd would still be there in plain_vhdl_file and empty_folder, which
    // expect other hints.
    for (const std::string& file : c.files) std::filesystem::remove(file);
  }
}

// The end of the file closes all that is open: the declaration of b without a semicolon, the port
// clause without its parenthesis and the entity without its end.
TEST_F(ReadDesignEntity, WithoutEndReadsToEndOfFile) {
  writeFile("d_cw.vhd", "entity d_cw is\n  port (\n    a: in std_logic;\n    b: out std_logic");
  EXPECT_EQ(readPorts(), (std::vector<Port>{{"a", DirIn, 0, 0}, {"b", DirOut, 0, 0}}));
}

// Both lines are longer than 255 characters. If they were read in pieces, the tail of the comment,
// with its colon, could look like a declaration, and the range of b would be torn from its name.
TEST_F(ReadDesignEntity, LongLinesAreReadWhole) {
  const std::string comment = " -- " + std::string(300, 'c') + " note: not a port";
  writeFile("d_cw.vhd",
            entityText("d_cw", "    a: in std_logic;" + comment + "\n    b: in std_logic_vector(" +
                                   std::string(250, ' ') + "1 downto 0);\n"));
  EXPECT_EQ(readPorts(), (std::vector<Port>{{"a", DirIn, 0, 0}, {"b", DirIn, 2, 0}}));
}

TEST_F(ReadDesignEntity, NamesOf126CharactersFitAndLongerOnesAreWarned) {
  const std::string longest(126, 'n');
  writeFile("d_cw.vhd", entityText("d_cw", "    " + longest + ": in std_logic;\n    " +
                                               std::string(127, 'm') + ": in std_logic;\n"));
  EXPECT_EQ(readPorts(), (std::vector<Port>{{longest, DirIn, 0, 0}}));
  const std::vector<std::string> warnings = mexhost::takeWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  // Looks for parts of the message only, so the test does not fix how the long name is quoted.
  EXPECT_NE(warnings[0].find("line 7: cannot read port declaration"), std::string::npos);
  EXPECT_NE(warnings[0].find("(the name is longer than 126 characters)"), std::string::npos);
}

// A 257th port refuses the whole file through the result code, rather than being left out in
// silence.
TEST_F(ReadDesignEntity, HoldsAtMost256Ports) {
  auto ports = [](int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += "    p" + std::to_string(i) + ": in std_logic;\n";
    return lines;
  };
  ReadEntityResult result;
  writeFile("d_cw.vhd", entityText("d_cw", ports(256)));
  EXPECT_EQ(readPorts(&result).size(), 256u);
  EXPECT_EQ(result, ReadEntityOk);

  writeFile("d_cw.vhd", entityText("d_cw", ports(257)));
  readPorts(&result);
  EXPECT_EQ(result, ReadEntityTooManyPorts);
}

// The limit is on the number of bits, not on the bounds: 2047 downto 1024 is 1024 bits and fits,
// 1024 downto 0 is 1025 and does not. The twenty-digit bound exceeds even a 64-bit integer, so it
// must not wrap round to a width that looks small.
TEST_F(ReadDesignEntity, RefusesVectorsWiderThanTheWrapperPlaces) {
  struct Case {
    const char* range;
    ReadEntityResult result;
  } cases[] = {
      {"1023 downto 0", ReadEntityOk},
      {"2047 downto 1024", ReadEntityOk},
      {"1024 downto 0", ReadEntityTooWide},
      {"2000000000 downto 0", ReadEntityTooWide},
      {"99999999999999999999 downto 0", ReadEntityTooWide},
  };
  for (const Case& c : cases) {
    writeFile("d_cw.vhd",
              entityText("d_cw", std::string("    wide: in std_logic_vector(") + c.range + ");\n"));
    char detail[256] = "";
    EXPECT_EQ(readDesignEntityFile("d_cw", detail, sizeof detail), c.result) << c.range;
    // On this refusal detail carries the name of the port.
    if (c.result == ReadEntityTooWide) {
      EXPECT_STREQ(detail, "wide");
    }
  }
}

// A file that is not there is an empty design, while a directory, a FIFO or a file without read
// permission is refused. The kinds take the same name in turn, so each is removed before the next
// is made.
TEST_F(ReadDesignEntity, MissingFileIsAnEmptyDesignOtherFilesAreRefused) {
  // Stands for a count left from an earlier design; the read must clear it even though there is no
  // file to open.
  designPortCount = 5;
  char detail[256] = "";
  EXPECT_EQ(readDesignEntityFile("d_cw", detail, sizeof detail), ReadEntityOk);
  EXPECT_EQ(designPortCount, 0);

  std::filesystem::create_directory("d_cw.vhd");
  EXPECT_EQ(readDesignEntityFile("d_cw", detail, sizeof detail), ReadEntityNotRegular);
  std::filesystem::remove("d_cw.vhd");
  // Opening a FIFO to read normally blocks until someone opens it to write, so a reader that just
  // opened the path would hang the test here.
  ASSERT_EQ(mkfifo("d_cw.vhd", 0644), 0);  // must not wait for a writer
  EXPECT_EQ(readDesignEntityFile("d_cw", detail, sizeof detail), ReadEntityNotRegular);
  std::filesystem::remove("d_cw.vhd");

  // Root can read a file whatever its mode, so mode 0 would not be refused there.
  if (geteuid() != 0) {
    writeFile("d_cw.vhd", entityText("d_cw", "    a: in std_logic;\n"));
    chmod("d_cw.vhd", 0);
    EXPECT_EQ(readDesignEntityFile("d_cw", detail, sizeof detail), ReadEntityUnreadable);
    EXPECT_STREQ(detail, "Permission denied");
  }
}

// Goes the other way, from record to text. The upper bound is rebuilt as low + width - 1, so width
// 22 and low 2 give 2 + 22 - 1 = 23 downto 2. Width 0 gives plain std_logic. DirBidir and
// DirTristate both become inout, and the location, null or empty, leaves no trace in the text.
TEST(FormatPortDeclaration, RendersModeAndRange) {
  struct Case {
    PortRecord record;
    const char* text;
  } cases[] = {
      {{"gateway_in", DirIn, 8, 0, nullptr}, "gateway_in : in std_logic_vector(7 downto 0)"},
      {{"ddr_clk", DirBidir, 4, 0, ""}, "ddr_clk : inout std_logic_vector(3 downto 0)"},
      {{"la", DirIn, 22, 2, ""}, "la : in std_logic_vector(23 downto 2)"},
      {{"io", DirTristate, 0, 0, nullptr}, "io : inout std_logic"},
      {{"lready_l", DirOut, 0, 0, ""}, "lready_l : out std_logic"},
  };
  for (const Case& c : cases) {
    char text[256];
    formatPortDeclaration(c.record, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
}

}  // namespace
}  // namespace shellgen
