/*
 * Checks how pin constraints reach the design ports: first the parsing of single statements, then
 * whole imports, then files built from generated recipes. An import test mostly goes through run,
 * which writes both files, reads the entity, selects the ports for a board and imports the
 * constraints, in that order, because pins are placed on ports found before. The outcome is read
 * back from global tables as text: one pin per bit, highest bit first, separated by spaces, with
 * an empty token for a bit without a pin.
 */
#include "location_import.h"

#include <string>
#include <vector>

#include "entity_reader.h"
#include "location_property.h"
#include "mexhost.h"
#include "port_selection.h"
#include "test_support.h"

namespace shellgen {
namespace {

using Warnings = std::vector<std::string>;

// Sorts a statement into a kind and, for a LOC, finds net and value. Quotes may be left out and
// keywords may be in lower case. LOC counts only as a keyword: in TNM_NET = "LOC" it is a value,
// and the pin is the B2 that follows. A LOC with no value, with two pins or given twice is not one
// pin.
TEST(ParseLocLine, ReadsNetAndValueInEveryFormUcfAllows) {
  struct Case {
    const char* line;
    LocLine kind;
    const char* net;
    const char* value;
  } cases[] = {
      {"NET \"din(7)\" LOC = \"A1\";\n", LocLineLoc, "din(7)", "A1"},
      {"NET \"led\" LOC=\"P12\";", LocLineLoc, "led", "P12"},
      {"NET \"led<3>\" LOC = AM31;\n", LocLineLoc, "led<3>", "AM31"},
      {"net \"din(7)\" loc = \"A1\";\n", LocLineLoc, "din(7)", "A1"},
      {"  NET din(7) LOC = A1 ; # comment\n", LocLineLoc, "din(7)", "A1"},
      {"NET \"x\" IOSTANDARD = LVCMOS33 | LOC = \"A1\";\n", LocLineLoc, "x", "A1"},
      {"NET \"x\" TNM_NET = \"LOC\" | LOC = \"B2\";\n", LocLineLoc, "x", "B2"},
      {"NET \"clk\" TNM_NET = \"clk_392b7670\";\n", LocLineOther, nullptr, nullptr},
      {"INST \"x\" LOC = \"DCM_X0Y0\";\n", LocLineOther, nullptr, nullptr},
      {"# NET \"x\" LOC = \"A1\";\n", LocLineOther, nullptr, nullptr},
      {"NETWORK \"x\" LOC = \"A1\";\n", LocLineOther, nullptr, nullptr},
      {"NET \"din(7) LOC = A1;\n", LocLineUnterminated, nullptr, nullptr},
      {"NET \"din(7)\" LOC = \"A1;\n", LocLineUnterminated, nullptr, nullptr},
      {"NET \"x\" LOC = \"A1,A2\";\n", LocLineNotOnePin, nullptr, nullptr},
      {"NET \"x\" LOC = \"\";\n", LocLineNotOnePin, nullptr, nullptr},
      {"NET \"x\" LOC = A1 B2;\n", LocLineNotOnePin, nullptr, nullptr},
      {"NET \"x\" LOC = ;\n", LocLineNotOnePin, nullptr, nullptr},
      {"NET \"x\" LOC \"A1\";\n", LocLineNotOnePin, nullptr, nullptr},
      {"NET \"x\" LOC = \"A1\" | LOC = \"A2\";\n", LocLineNotOnePin, nullptr, nullptr},
      {"NET \"x\" LOC = \"A\tB\";\n", LocLineNotOnePin, nullptr, nullptr},
      {"NET \"x\"\n  LOC =\n  \"A1\";\n", LocLineLoc, "x", "A1"},
      {"NET \"x\" LOC = \"A1\" ;", LocLineLoc, "x", "A1"},
  };
  for (const Case& c : cases) {
    LocFields fields{};
    ASSERT_EQ(parseLocLine(c.line, &fields), c.kind) << c.line;
    // The other kinds have null for net and value, which a std::string cannot be compared with.
    if (c.kind != LocLineLoc) continue;
    // The fields come as a pointer and a length, so the length must bound the copy.
    EXPECT_EQ(std::string(fields.net, fields.netLength), c.net) << c.line;
    EXPECT_EQ(std::string(fields.value, fields.valueLength), c.value) << c.line;
  }
}

class ImportLocations : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    // These flags are globals; clearing them gives each test the same start whatever ran before.
    ssramInUse = ddrInUse = lad32InUse = 0;
  }
  // Drains the messages so that later tests comparing exact lists do not find them.
  void TearDown() override {
    mexhost::takeOutput();
    mexhost::takeWarnings();
    InTempDir::TearDown();
  }

  // Reads the entity, selects the ports on the board and imports d_cw.xcf
  // (board type 3 has no board port of the test's names).
  ImportResult run(const std::string& portLines, const std::string& xcf, int board = 3) {
    writeFile("d_cw.vhd", entityText("d_cw", portLines));
    writeFile("d_cw.xcf", xcf);
    // A buffer of its own, so that detail_ is left to the import.
    char detail[256];
    readDesignEntityFile("d_cw", detail, sizeof detail);
    selectTopPorts(board, list_);
    // Drops what reading and selecting reported, so a test that takes warnings after run sees
    // those of this import alone.
    mexhost::takeOutput();
    mexhost::takeWarnings();
    // Takes the name without _cw: d leads to d_cw.xcf, while the entity reader above is given
    // d_cw.
    return importLocationsFile("d", board, detail_, sizeof detail_);
  }

  // Gives a design port's pins as text. An import must have run since the entity was read: reading
  // leaves location null, from which no std::string can be made.
  static std::string location(const char* name) {
    for (int i = 0; i < designPortCount; ++i) {
      if (std::string(designPortTable[i].name) == name) {
        const char* text = designPortTable[i].location;
        // An unplaced port is known by the address of kUnplacedLocation, not by its text.
        return text == kUnplacedLocation ? "(unplaced)" : text;
      }
    }
    return "(no such port)";
  }

  const PortRecord* list_[kTopPortListSize];
  // Outlives run, so that a test can look at the reason for a refusal.
  char detail_[256] = "";
};

const char* kDin = "    din: out std_logic_vector(7 downto 0);\n";

// Gives eight lines with AM1 to AM8 in file order. Descending puts bit 7 on AM1; ascending puts
// bit 0 on AM1 and ends with bit 7 on AM8. The last two arguments choose the brackets around the
// index.
std::string dinLines(bool descending, const char* open = "(", const char* close = ")") {
  std::string lines;
  for (int k = 0; k < 8; ++k) {
    const int bit = descending ? 7 - k : k;
    lines += "NET \"din" + std::string(open) + std::to_string(bit) + close + "\" LOC = \"AM" +
             std::to_string(k + 1) + "\";\n";
  }
  return lines;
}

// The index in the line decides the bit, not the line's position. The text runs from bit 7 down to
// bit 0, so ascending lines give AM8 first.
TEST_F(ImportLocations, EachLinePlacesTheBitItNames) {
  ASSERT_EQ(run(kDin, dinLines(true)), ImportOk);
  EXPECT_EQ(location("din"), "AM1 AM2 AM3 AM4 AM5 AM6 AM7 AM8");
  ASSERT_EQ(run(kDin, dinLines(false)), ImportOk);
  EXPECT_EQ(location("din"), "AM8 AM7 AM6 AM5 AM4 AM3 AM2 AM1");
  ASSERT_EQ(run(kDin, dinLines(false, "<", ">")), ImportOk);
  EXPECT_EQ(location("din"), "AM8 AM7 AM6 AM5 AM4 AM3 AM2 AM1");
  // Sees the third import only, since run drops what came before it.
  EXPECT_TRUE(mexhost::takeWarnings().empty());
}

// Constraint files as editors, scripts and other tools leave them. Design
// ports a, b (std_logic) and led (1 downto 0); pins off the board's balls.
struct FileFormCase {
  const char* label;
  std::string xcf;
  const char* a;  // expected locations; "(unplaced)" for none
  const char* b;
  Warnings warnings;
  // The last two cases pick another board, whose own ports use the ball in question.
  int board = 3;
};

class FileForms : public ImportLocations, public ::testing::WithParamInterface<FileFormCase> {};

// A warning does not mean that the pin is lost: a statement without its semicolon, or one on a
// ball already taken, still places its bit. The cases give led no pins.
TEST_P(FileForms, PlaceEveryStatementsBitOrWarnNamingItsLine) {
  const FileFormCase& c = GetParam();
  ASSERT_EQ(run("    a: out std_logic;\n    b: out std_logic;\n"
                "    led: out std_logic_vector(1 downto 0);\n",
                c.xcf, c.board),
            ImportOk);
  EXPECT_EQ(location("a"), c.a);
  EXPECT_EQ(location("b"), c.b);
  EXPECT_EQ(mexhost::takeWarnings(), c.warnings);
}

// Has no line end, so that each case can choose what follows the statement.
const std::string kLocA = "NET \"a\" LOC = \"AM1\";";
const std::string kLocB = "NET \"b\" LOC = \"AM2\";";

INSTANTIATE_TEST_SUITE_P(
    Statements, FileForms,
    ::testing::Values(
        // A value that a 255-byte line buffer would cut, and a LOC beyond it.
        FileFormCase{"value_across_byte_255",
                     "NET \"a\"" + std::string(245, ' ') + "LOC = AM10;\n" + kLocB + "\n",
                     "AM10",
                     "AM2",
                     {}},
        FileFormCase{"loc_after_byte_255",
                     "NET \"a\"" + std::string(300, ' ') + "LOC = \"AM1\";\n" + kLocB + "\n",
                     "AM1",
                     "AM2",
                     {}},
        FileFormCase{"nul_at_line_end",
                     kLocA + std::string(1, '\0') + "\n" + kLocB + "\n",
                     "AM1",
                     "AM2",
                     {}},
        FileFormCase{
            "byte_order_mark", "\xEF\xBB\xBF" + kLocA + "\n" + kLocB + "\n", "AM1", "AM2", {}},
        FileFormCase{"cr_line_ends",
                     kLocA + "\r" + kLocB + "\rNET \"c\" LOC = \"AM3\";\r",
                     "AM1",
                     "AM2",
                     {"d_cw.xcf line 3: the design has no port named c"}},
        FileFormCase{"crlf_line_ends",
                     kLocA + "\r\n" + kLocB + "\r\nNET \"c\" LOC = \"AM3\";\r\n",
                     "AM1",
                     "AM2",
                     {"d_cw.xcf line 3: the design has no port named c"}},
        FileFormCase{"two_statements_on_a_line", kLocA + " " + kLocB + "\n", "AM1", "AM2", {}},
        FileFormCase{"statement_over_two_lines",
                     "NET \"a\"\n  LOC = \"AM1\";\n" + kLocB + "\nNET \"c\"\n LOC = \"AM3\";\n",
                     "AM1",
                     "AM2",
                     {"d_cw.xcf line 4: the design has no port named c"}},
        FileFormCase{"missing_semicolon_before_a_net_line",
                     "NET \"a\" LOC = \"AM1\"\n" + kLocB + "\n",
                     "AM1",
                     "AM2",
                     {"d_cw.xcf line 1: the NET constraint does not end in ';'"}},
        FileFormCase{"missing_semicolon_at_the_end",
                     kLocB + "\nNET \"a\" LOC = \"AM1\"",
                     "AM1",
                     "AM2",
                     {"d_cw.xcf line 2: the NET constraint does not end in ';'"}},
        FileFormCase{"hash_comments",
                     "# NET \"b\" LOC = \"AM3\";\n" + kLocA + " # " + kLocB +
                         "\nNET \"b\" # the led\n  LOC = \"AM2\";\n",
                     "AM1",
                     "AM2",
                     {}},
        FileFormCase{"other_constraints_between",
                     "NET \"clk\" TNM_NET = \"clk_1\";\nTIMESPEC \"TS_clk_1\" = PERIOD "
                     "\"clk_1\" 8.0 ns HIGH 50 %;\n" +
                         kLocA + "\nINST \"x\" LOC = \"SLICE_X0Y0\";\n" + kLocB,
                     "AM1",
                     "AM2",
                     {}},
        // One ball, two users.
        FileFormCase{"two_bits_on_one_ball",
                     kLocA + "\nNET \"b\" LOC = \"am1\";\n",
                     "AM1",
                     "am1",
                     {"d_cw.xcf line 2: b is placed on ball am1, which line 1 gives to a"}},
        FileFormCase{"bit_on_the_ball_of_a_board_port",
                     "NET \"a\" LOC = \"A1\";\n" + kLocB,
                     "A1",
                     "AM2",
                     {"d_cw.xcf line 1: a is placed on ball A1, which the board wires to its "
                      "port lclk"},
                     2},
        FileFormCase{"bit_on_a_ball_of_an_unused_board_vector",
                     kLocA + "\nNET \"b\" LOC = \"AG11\";\n",
                     "AM1",
                     "AG11",
                     {"d_cw.xcf line 2: b is placed on ball AG11, which the board wires to its "
                      "port lbe_l(3)"},
                     0}),
    [](const ::testing::TestParamInfo<FileFormCase>& info) {
      return std::string(info.param.label);
    });

// Both cases declare 4096 bits, 16 * 256 and 64 * 64, and must be accepted although so few of them
// have a pin.
TEST_F(ImportLocations, OnlyGivenPinsTakeRoomInThePool) {
  // One pin for each of 16 ports of 256 bits, and for each of 64 ports of 64
  // bits: a few hundred bytes of pins.
  struct Case {
    int ports;
    int width;
  } cases[] = {{16, 256}, {64, 64}};
  for (const Case& c : cases) {
    std::string vhd;
    std::string xcf;
    char text[96];
    for (int k = 0; k < c.ports; ++k) {
      std::snprintf(text, sizeof text, "    w%d: out std_logic_vector(%d downto 0);\n", k,
                    c.width - 1);
      vhd += text;
      std::snprintf(text, sizeof text, "NET \"w%d(0)\" LOC = \"Z%d\";\n", k, k + 1);
      xcf += text;
    }
    ASSERT_EQ(run(vhd, xcf), ImportOk) << c.ports << " ports: " << detail_;
    // The pin is on bit 0, the last token, so width - 1 separators come before it: 255 spaces and
    // then Z1 in the first case.
    const std::string unplaced(c.width - 1, ' ');
    EXPECT_EQ(location("w0"), unplaced + "Z1");
    // The last port is checked too, since room would run out there first. Port k has pin Z(k+1),
    // so w15 has Z16 and w63 has Z64.
    std::snprintf(text, sizeof text, "w%d", c.ports - 1);
    const std::string last = text;
    std::snprintf(text, sizeof text, "Z%d", c.ports);
    EXPECT_EQ(location(last.c_str()), unplaced + text);
  }
}

// Four bits make four tokens and three separators. With only bit 0 placed, three spaces come
// before P1. In x(7 downto 4) bit 6 is the second token, so one space comes before P6 and two
// follow. Dropping empty tokens would move pins to other bits.
TEST_F(ImportLocations, UnplacedBitsAreEmptyTokens) {
  run("    led: out std_logic_vector(3 downto 0);\n", "NET \"led(0)\" LOC = \"P1\";\n");
  EXPECT_EQ(location("led"), "   P1");
  run("    x: out std_logic_vector(7 downto 4);\n", "NET \"x(6)\" LOC = \"P6\";\n");
  EXPECT_EQ(location("x"), " P6  ");
}

// The bits of din need not stand together or in order. The IOSTANDARD line for din(1) has no LOC,
// so the later LOC for that bit is no duplicate.
TEST_F(ImportLocations, GroupsMayBeSplitAndInterleaved) {
  run("    din: out std_logic_vector(1 downto 0);\n    led: out std_logic;\n",
      "NET \"din(0)\" LOC = \"A2\";\n"
      "NET \"led\" LOC = \"B1\";\n"
      "NET \"din(1)\" IOSTANDARD = LVCMOS33;\n"
      "# comment\n"
      "NET \"din(1)\" LOC = \"A1\";");  // last line without a line end
  EXPECT_EQ(location("din"), "A1 A2");
  EXPECT_EQ(location("led"), "B1");
}

// Names are matched whole: dinx, declared first, begins with din and gets none of its pins.
TEST_F(ImportLocations, PortsSharingAPrefixKeepTheirOwnPins) {
  run("    dinx: out std_logic;\n    din: out std_logic_vector(1 downto 0);\n"
      "    din_valid: out std_logic;\n",
      "NET \"din(1)\" LOC = \"A1\";\nNET \"din(0)\" LOC = \"A2\";\n"
      "NET \"din_valid\" LOC = \"B1\";\n");
  EXPECT_EQ(location("din"), "A1 A2");
  EXPECT_EQ(location("din_valid"), "B1");
  EXPECT_EQ(location("dinx"), "(unplaced)");
}

// Pins given to io_t go to the tri-state port formed from io_o, io_i and io_t. They are ordered by
// bit, not by line: bit 3 on C1 comes first.
TEST_F(ImportLocations, TristateGroupPlacesTheTristatePort) {
  run("    io_o: out std_logic_vector(3 downto 0);\n    io_i: in std_logic_vector(3 downto 0);\n"
      "    io_t: out std_logic_vector(3 downto 0);\n",
      "NET \"io_t(0)\" LOC = \"C4\";\nNET \"io_t(3)\" LOC = \"C1\";\n"
      "NET \"io_t(1)\" LOC = \"C3\";\nNET \"io_t(2)\" LOC = \"C2\";\n");
  ASSERT_EQ(tristateCount, 1);
  EXPECT_STREQ(tristateTable[0].location, "C1 C2 C3 C4");
}

// Without its _o and _i partners io_t forms no tri-state port and is placed like any design port.
TEST_F(ImportLocations, UnpairedTPortIsPlacedUnderItsOwnName) {
  run("    io_t: out std_logic;\n", "NET \"io_t\" LOC = \"C1\";\n");
  EXPECT_EQ(tristateCount, 0);
  EXPECT_EQ(location("io_t"), "C1");
}

TEST_F(ImportLocations, LinesThatCannotBeUsedAreWarnedWithTheirLineNumber) {
  run("    din: out std_logic_vector(7 downto 4);\n    led: out std_logic;\n"
      "    lads_l: in std_logic;\n    clk: in std_logic;\n",
      "NET \"din(4)\" LOC = \"AM1\";\n"
      "NET \"din(4)\" LOC = \"A2\";\n"
      "NET \"din(3)\" LOC = \"A3\";\n"
      "NET \"din(8)\" LOC = \"A4\";\n"
      "NET \"din\" LOC = \"A5\";\n"
      "NET \"din(x)\" LOC = \"A6\";\n"
      "NET \"led(0)\" LOC = \"B1\";\n"
      "NET \"led\" LOC = \"B2;\n"
      "NET \"nothere\" LOC = \"Z3\";\n"
      "NET \"\" LOC = \"Z1\";\n"
      "NET \"lads_l\" LOC = \"Z4\";\n"
      "NET \"clk\" LOC = \"Z5\";\n"
      "NET \"led\" LOC = \"B3,B4\";\n",
      0);
  // Bit 4 is the lowest of 7 downto 4, so its pin is the last of four tokens.
  EXPECT_EQ(location("din"), "   AM1");
  EXPECT_EQ(location("led"), "(unplaced)");
  EXPECT_EQ(mexhost::takeWarnings(),
            (Warnings{
                "d_cw.xcf line 2: din(4) is already placed by line 1",
                "d_cw.xcf line 3: bit 3 is outside din(7 downto 4)",
                "d_cw.xcf line 4: bit 8 is outside din(7 downto 4)",
                "d_cw.xcf line 5: din is a vector; the line names no bit of it",
                "d_cw.xcf line 6: cannot read the bit index of din(x)",
                "d_cw.xcf line 7: led is std_logic and has no bit 0",
                "d_cw.xcf line 8: unterminated quote in a NET constraint",
                "d_cw.xcf line 9: the design has no port named nothere",
                "d_cw.xcf line 10: the LOC constraint names no net",
                "d_cw.xcf line 11: lads_l is a board port; the board's pins are used",
                "d_cw.xcf line 12: clk is a signal inside the wrapper and has no pins",
                "d_cw.xcf line 13: the LOC value is not a single pin",
            }));
}

// The pin given to io_o is dropped with a warning; the one given to io_t becomes the pin of the
// whole port.
TEST_F(ImportLocations, MembersOfABuiltTristatePortAreWarned) {
  run("    io_o: out std_logic;\n    io_i: in std_logic;\n    io_t: out std_logic;\n",
      "NET \"io_o\" LOC = \"AM1\";\nNET \"io_t\" LOC = \"AM2\";\n");
  EXPECT_STREQ(tristateTable[0].location, "AM2");
  EXPECT_EQ(mexhost::takeWarnings(),
            Warnings{"d_cw.xcf line 1: io_o is part of a tri-state port, which takes its pins "
                     "from its _t port"});
}

// Does the steps of run by hand, because run always writes a constraint file. A design without one
// is accepted, and its ports are marked unplaced.
TEST_F(ImportLocations, MissingFileLeavesThePortsUnplaced) {
  writeFile("d_cw.vhd", entityText("d_cw", kDin));
  char detail[256];
  readDesignEntityFile("d_cw", detail, sizeof detail);
  selectTopPorts(3, list_);
  EXPECT_EQ(importLocationsFile("d", 3, detail, sizeof detail), ImportOk);
  EXPECT_EQ(location("din"), "(unplaced)");
  mexhost::takeOutput();
}

// Unlike a missing file, a directory of that name is refused rather than taken for no constraints.
TEST_F(ImportLocations, ConstraintFileThatIsNotARegularFileIsRefused) {
  writeFile("d_cw.vhd", entityText("d_cw", kDin));
  std::filesystem::create_directory("d_cw.xcf");
  char detail[256];
  EXPECT_EQ(importLocationsFile("d", 3, detail, sizeof detail), ImportNotRegular);
}

// The value ending in O has 15 characters and fits; the one ending in P has 16 and is refused,
// with the pin itself in detail_.
TEST_F(ImportLocations, RefusesPinsThatDoNotFit) {
  EXPECT_EQ(run(kDin, "NET \"din(0)\" LOC = \"ABCDEFGHIJKLMNO\";\n"), ImportOk);
  EXPECT_EQ(run(kDin, "NET \"din(0)\" LOC = \"ABCDEFGHIJKLMNOP\";\n"), ImportPinTooLong);
  EXPECT_EQ(std::string(detail_), "ABCDEFGHIJKLMNOP");

  // A 126-character name is a port name like any other.
  const std::string name(126, 'n');
  EXPECT_EQ(run("    " + name + ": out std_logic;\n", "NET \"" + name + "\" LOC = \"A1\";\n"),
            ImportOk);
  EXPECT_EQ(location(name.c_str()), "A1");
}

// The sum is 256 * 15 + 255 + 1 = 4096. One more bit needs 16 more characters and is refused, with
// the port's name in detail_.
TEST_F(ImportLocations, RefusesMoreTextThanThePoolHolds) {
  // 256 pins of 15 characters, 255 separators and the NUL fill the pool exactly.
  auto lines = [](int bits) {
    std::string xcf;
    for (int bit = 0; bit < bits; ++bit) {
      // Six digits from 100000 up and nine letters make 15 characters, and no two bits share a
      // ball.
      xcf += "NET \"w(" + std::to_string(bit) + ")\" LOC = \"" + std::to_string(100000 + bit) +
             "ABCDEFGHI\";\n";
    }
    return xcf;
  };
  EXPECT_EQ(run("    w: out std_logic_vector(255 downto 0);\n", lines(256)), ImportOk);
  EXPECT_EQ(locationPoolLength, kLocationPoolSize);
  EXPECT_EQ(run("    w: out std_logic_vector(256 downto 0);\n", lines(257)), ImportPoolFull);
  EXPECT_EQ(std::string(detail_), "w");
  // Even a refused import must not have counted past the end of the pool.
  EXPECT_LE(locationPoolLength, kLocationPoolSize);
}

// Generated constraint files in every form the reader accepts, from a fixed
// sequence of recipes: each statement places its bit on its ball or is warned.
TEST(GeneratedConstraintFiles, PlaceEveryBitOnItsBallOrWarnNamingTheLine) {
  // A fixed seed and plain arithmetic give the same recipes on every run, so a failing number can
  // be run again.
  uint32_t state = 12345;
  for (int n = 0; n < 2000; ++n) {
    // Lengths run from 8 to 96 * 3 + 8 = 296 bytes.
    std::vector<uint8_t> recipe(static_cast<std::size_t>(n % 97) * 3 + 8);
    for (uint8_t& byte : recipe) {
      // Unsigned arithmetic wraps at 32 bits by definition, and the generator relies on it. The
      // byte is taken from bits 16 to 23, since the low bits of such a sequence repeat after few
      // steps.
      state = state * 1103515245u + 12345u;
      byte = static_cast<uint8_t>(state >> 16);
    }
    std::string failure;
    // Stops at the first failure and prints the recipe's number with the reason that check gives.
    ASSERT_TRUE(locationproperty::check(recipe.data(), recipe.size(), &failure))
        << "recipe " << n << ": " << failure;
  }
  // A plain TEST has no fixture to drain the messages for the tests after it.
  mexhost::takeOutput();
  mexhost::takeWarnings();
}

}  // namespace
}  // namespace shellgen
