#include "entity_reader.h"

#include <string>

#include "test_support.h"

namespace shellgen {
namespace {

struct ParseCase {
  const char* line;
  int result;
  const char* name;
  int direction;
  int width;
};

class ParsePortLine : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsePortLine, GivesResultAndRecord) {
  const ParseCase& c = GetParam();
  PortRecord record{};
  record.location = "stale";
  ASSERT_EQ(parsePortLine(c.line, &record), c.result) << c.line;
  if (c.result != 0) return;
  EXPECT_STREQ(record.name, c.name);
  EXPECT_EQ(record.direction, c.direction);
  EXPECT_EQ(record.width, c.width);
  EXPECT_EQ(record.low, 0);
  EXPECT_EQ(record.location, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    LineForms, ParsePortLine,
    ::testing::Values(
        ParseCase{"    gateway_in: in std_logic_vector(7 downto 0);\n", 0, "gateway_in", DirIn, 8},
        ParseCase{"    ce: in std_logic := '1'; \n", 0, "ce", DirIn, 0},
        ParseCase{"    clk : in std_logic;\n", 0, "clk ", DirIn, 0},
        ParseCase{"    dout: out std_logic_vector(31 downto 0)\n", 0, "dout", DirOut, 32},
        ParseCase{"    x: in std_logic_vector(7 downto 4);\n", 0, "x", DirIn, 8},
        ParseCase{"    clk: in std_logic; -- clock period = 8.0 ns (125.0 Mhz)\n", 0, "clk", DirIn,
                  0},
        ParseCase{"    y: out std_logic", 0, "y", DirOut, 0},  // last line without line end
        ParseCase{"      \n", -1, nullptr, 0, 0},
        ParseCase{"    no colon here\n", -2, nullptr, 0, 0},
        ParseCase{"    clk:in std_logic;\n", -3, nullptr, 0, 0},
        ParseCase{"    clk:  in std_logic;\n", -3, nullptr, 0, 0},
        ParseCase{"    -- period: 10 ns\n", -3, nullptr, 0, 0},
        ParseCase{"    x:", -3, nullptr, 0, 0},
        ParseCase{"    x: in std_logic_vector(7)\n", -4, nullptr, 0, 0},
        ParseCase{"    x: in std_logic_vector(7", -4, nullptr, 0, 0},
        ParseCase{"    x: in std_logic_vector(N-1 downto 0);\n", -4, nullptr, 0, 0},
        ParseCase{"    x: in std_logic_vector(99999999999 downto 0);\n", -4, nullptr, 0, 0},
        ParseCase{"    bus_io: inout std_logic_vector(3 downto 0);\n", -5, nullptr, 0, 0},
        ParseCase{"    n: in integer;\n", -5, nullptr, 0, 0},
        ParseCase{"    x: in", -5, nullptr, 0, 0}, ParseCase{"    x: out\n", -5, nullptr, 0, 0}));

TEST(ParsePortLineNames, At126CharactersFitsAndAt127IsRefused) {
  PortRecord record{};
  const std::string longest(126, 'n');
  ASSERT_EQ(parsePortLine((longest + ": in std_logic;\n").c_str(), &record), 0);
  EXPECT_EQ(std::string(record.name), longest);
  EXPECT_EQ(parsePortLine((std::string(127, 'n') + ": in std_logic;\n").c_str(), &record), -2);
}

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

class ReadDesignEntity : public InTempDir {};

TEST_F(ReadDesignEntity, ReadsPortLinesBetweenStartAndEndKeys) {
  writeFile("d_cw.vhd",
            "-- entity d_cw is mentioned in a comment first\n"
            "entity d_cw is\n"
            "  port (\n"
            "    ce: in std_logic := '1'; \n"
            "    -- period: 10 ns\n"
            "    bus_io: inout std_logic_vector(3 downto 0);\n"
            "    din: in std_logic_vector(7 downto 0); \n"
            "    dout: out std_logic\n"
            "  );\n"
            "end d_cw;\n"
            "    late: in std_logic;\n");
  designPortUsed[0] = designPortUsed[1] = designPortUsed[2] = 1;
  ASSERT_EQ(readDesignEntity("d_cw"), ReadEntityOk);
  ASSERT_EQ(designPortCount, 3);
  EXPECT_STREQ(designPortTable[0].name, "ce");
  EXPECT_STREQ(designPortTable[1].name, "din");
  EXPECT_EQ(designPortTable[1].width, 8);
  EXPECT_STREQ(designPortTable[2].name, "dout");
  EXPECT_EQ(designPortTable[2].direction, DirOut);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(designPortUsed[i], 0);
}

TEST_F(ReadDesignEntity, StartLineMustBeInColumnOneAndMatchCase) {
  const char* starts[] = {"  entity d_cw is\n", "ENTITY d_cw IS\n"};
  for (const char* start : starts) {
    writeFile("d_cw.vhd", std::string(start) + "  port (\n    a: in std_logic\n  );\nend d_cw;\n");
    designPortCount = 5;
    readDesignEntity("d_cw");
    EXPECT_EQ(designPortCount, 0) << start;
  }
}

TEST_F(ReadDesignEntity, MissingFileGivesEmptyDesign) {
  designPortCount = 5;
  EXPECT_EQ(readDesignEntity("absent_cw"), ReadEntityOk);
  EXPECT_EQ(designPortCount, 0);
}

TEST_F(ReadDesignEntity, WithoutEndKeyReadsToEndOfFile) {
  writeFile("d_cw.vhd", "entity d_cw is\n    a: in std_logic;\n    b: out std_logic");
  readDesignEntity("d_cw");
  ASSERT_EQ(designPortCount, 2);
  EXPECT_STREQ(designPortTable[1].name, "b");
}

TEST_F(ReadDesignEntity, LongLineIsReadIn255CharacterPieces) {
  // The port parses from the first piece; the rest of the line holds a colon
  // but no port, and is dropped.
  const std::string comment = " -- " + std::string(260, 'c') + " note: not a port";
  writeFile("d_cw.vhd",
            "entity d_cw is\n    a: in std_logic;" + comment + "\n    b: in std_logic;\n");
  readDesignEntity("d_cw");
  ASSERT_EQ(designPortCount, 2);
  EXPECT_STREQ(designPortTable[0].name, "a");
  EXPECT_STREQ(designPortTable[1].name, "b");
}

TEST_F(ReadDesignEntity, HoldsAtMost256Ports) {
  auto ports = [](int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += "    p" + std::to_string(i) + ": in std_logic;\n";
    return lines;
  };
  writeFile("d_cw.vhd", entityText("d_cw", ports(256)));
  EXPECT_EQ(readDesignEntity("d_cw"), ReadEntityOk);
  EXPECT_EQ(designPortCount, 256);

  writeFile("d_cw.vhd", entityText("d_cw", ports(257)));
  EXPECT_EQ(readDesignEntity("d_cw"), ReadEntityTooManyPorts);
  EXPECT_EQ(designPortCount, 256);
}

}  // namespace
}  // namespace shellgen
