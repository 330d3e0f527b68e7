#include "location_import.h"

#include <string>

#include "entity_reader.h"
#include "mexhost.h"
#include "port_selection.h"
#include "test_support.h"

namespace shellgen {
namespace {

TEST(IsLocLine, RecognisesOnlyNetLinesWhoseFirstCapitalCEndsLoc) {
  struct Case {
    const char* line;
    int expected;
  } cases[] = {
      {"NET \"din(7)\" LOC = \"A1\";\n", 1},
      {"NET \"led\" LOC=\"P12\";", 1},
      {"  NET \"din(7)\" LOC = \"A1\";\n", 0},
      {"net \"din(7)\" loc = \"A1\";\n", 0},
      {"NET \"x\" IOSTANDARD = LVCMOS33 | LOC = \"A1\";\n", 0},
      {"NET \"clk\" TNM_NET = \"clk_392b7670\";\n", 0},
      {"NET din(7) LOC = A1;\n", 0},
      {"NET \"din(7) LOC = A1;\n", 0},
      {"INST \"x\" LOC = \"DCM_X0Y0\";\n", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(isLocLine(c.line), c.expected) << c.line;
}

class ImportLocations : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    ssramInUse = ddrInUse = lad32InUse = 0;
  }
  void TearDown() override {
    mexhost::takeOutput();
    mexhost::takeWarnings();
    InTempDir::TearDown();
  }

  // Reads the entity, selects the ports on board type 3 (no board port of
  // these names) and imports d_cw.xcf.
  ImportResult run(const std::string& portLines, const std::string& xcf) {
    writeFile("d_cw.vhd", entityText("d_cw", portLines));
    writeFile("d_cw.xcf", xcf);
    readDesignEntity("d_cw");
    selectTopPorts(3, list_);
    return importLocations("d", detail_, sizeof detail_);
  }

  static const char* location(const char* name) {
    for (int i = 0; i < designPortCount; ++i) {
      if (std::string(designPortTable[i].name) == name) return designPortTable[i].location;
    }
    return "(no such port)";
  }

  const PortRecord* list_[kTopPortListSize];
  char detail_[256] = "";
};

const char* kDin = "    din: out std_logic_vector(7 downto 0);\n";

std::string dinLines(bool descending) {
  std::string lines;
  for (int k = 0; k < 8; ++k) {
    const int bit = descending ? 7 - k : k;
    lines += "NET \"din(" + std::to_string(bit) + ")\" LOC = \"A" + std::to_string(k + 1) + "\";\n";
  }
  return lines;
}

TEST_F(ImportLocations, LineOrderGivesThePinOrder) {
  ASSERT_EQ(run(kDin, dinLines(true)), ImportOk);
  EXPECT_STREQ(location("din"), "A1 A2 A3 A4 A5 A6 A7 A8");
  ASSERT_EQ(run(kDin, dinLines(false)), ImportOk);
  EXPECT_STREQ(location("din"), "A1 A2 A3 A4 A5 A6 A7 A8");
}

TEST_F(ImportLocations, ScalarPortTakesItsSingleValue) {
  run("    led: out std_logic;\n", "NET \"led\" LOC = \"P12\";\n");
  EXPECT_STREQ(location("led"), "P12");
}

TEST_F(ImportLocations, OtherLinesDoNotBreakAGroup) {
  run(kDin,
      "NET \"din(1)\" LOC = \"A1\";\n"
      "NET \"din(1)\" IOSTANDARD = LVCMOS33;\n"
      "# comment\n"
      "NET \"din(0)\" LOC = \"A2\";");  // last line without a line end
  EXPECT_STREQ(location("din"), "A1 A2");
}

TEST_F(ImportLocations, PortsSharingAPrefixKeepTheirOwnPins) {
  run("    dinx: out std_logic;\n    din: out std_logic_vector(1 downto 0);\n"
      "    din_valid: out std_logic;\n",
      "NET \"din(1)\" LOC = \"A1\";\nNET \"din(0)\" LOC = \"A2\";\n"
      "NET \"din_valid\" LOC = \"B1\";\n");
  EXPECT_STREQ(location("din"), "A1 A2");
  EXPECT_STREQ(location("din_valid"), "B1");
  EXPECT_STREQ(location("dinx"), "Not Set");
}

TEST_F(ImportLocations, TristateGroupPlacesTheTristatePort) {
  run("    io_o: out std_logic_vector(3 downto 0);\n    io_i: in std_logic_vector(3 downto 0);\n"
      "    io_t: out std_logic_vector(3 downto 0);\n",
      "NET \"io_t(3)\" LOC = \"C1\";\nNET \"io_t(2)\" LOC = \"C2\";\n"
      "NET \"io_t(1)\" LOC = \"C3\";\nNET \"io_t(0)\" LOC = \"C4\";\n");
  ASSERT_EQ(tristateCount, 1);
  EXPECT_STREQ(tristateTable[0].location, "C1 C2 C3 C4");
}

TEST_F(ImportLocations, UnpairedTGroupPlacesTheDesignPortOfThatName) {
  run("    io_t: out std_logic;\n", "NET \"io_t\" LOC = \"C1\";\n");
  EXPECT_EQ(tristateCount, 0);
  EXPECT_STREQ(location("io_t"), "C1");
}

TEST_F(ImportLocations, GroupsWithoutAPortAreDropped) {
  run("    led: out std_logic;\n",
      "NET \"\" LOC = \"Z1\";\nNET \"(3)\" LOC = \"Z2\";\nNET \"nothere\" LOC = \"Z3\";\n");
  EXPECT_STREQ(location("led"), "Not Set");
}

TEST_F(ImportLocations, MissingFileLeavesThePlaceholders) {
  writeFile("d_cw.vhd", entityText("d_cw", kDin));
  readDesignEntity("d_cw");
  selectTopPorts(3, list_);
  EXPECT_EQ(importLocations("d"), ImportOk);
  EXPECT_STREQ(location("din"), "Not Set");
}

TEST_F(ImportLocations, RefusesNamesAndPinsThatDoNotFit) {
  const std::string name79(79, 'n');
  const std::string name80(80, 'n');
  const std::string port79 = "    " + name79 + ": out std_logic;\n";
  EXPECT_EQ(run(port79, "NET \"" + name79 + "\" LOC = \"A1\";\n"), ImportOk);
  EXPECT_STREQ(location(name79.c_str()), "A1");

  EXPECT_EQ(run(port79, "NET \"" + name80 + "(0)\" LOC = \"A1\";\n"), ImportNameTooLong);
  EXPECT_EQ(std::string(detail_), name80);

  EXPECT_EQ(run(kDin, "NET \"din(0)\" LOC = \"ABCDEFGHIJKLMNO\";\n"), ImportOk);
  EXPECT_EQ(run(kDin, "NET \"din(0)\" LOC = \"ABCDEFGHIJKLMNOP\";\n"), ImportPinTooLong);
  EXPECT_EQ(std::string(detail_), "ABCDEFGHIJKLMNOP");
}

TEST_F(ImportLocations, RefusesMoreTextThanThePoolHolds) {
  // 8 bytes of placeholder, then 15 + 1 bytes a line.
  std::string xcf;
  for (int i = 0; i < 256; ++i) xcf += "NET \"din(0)\" LOC = \"ABCDEFGHIJKLMNO\";\n";
  EXPECT_EQ(run(kDin, xcf), ImportPoolFull);
  EXPECT_LE(locationPoolLength, kLocationPoolSize);

  xcf.resize(xcf.size() / 256 * 255);  // 8 + 255 * 16 = 4088 bytes fit
  EXPECT_EQ(run(kDin, xcf), ImportOk);
}

}  // namespace
}  // namespace shellgen
