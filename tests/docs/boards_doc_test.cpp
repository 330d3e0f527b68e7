// docs/boards.md against the board data files it is generated from: the
// committed file is what catalogue_gen makes of the data today, and, read
// back here with a reader of its own, every board's host and memory rows sit
// at their positions with the direction, width, bits and pins of the data,
// followed by the internal signals in table order.
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <map>
#include <string>
#include <vector>

#include "scratch_run.h"

namespace {

using testsupport::lines;
using testsupport::readFile;
using testsupport::runIn;
using testsupport::scratchFolder;
using testsupport::writeFile;

// Checks the board document in three ways: by generating it again and comparing lines, by making
// the update script fail halfway, and by parsing the tables and comparing them with the TOML data.
// For the last, readDocument turns the text into one DocBoard per board number, and expectRows
// holds its host and memory rows against the data. The paths of the generator, the data and the
// document are macros that come from outside the code.
constexpr int kBoardCount = 7;

std::string boardFile(int board) {
  return std::string(BOARD_DIR) + "/board" + std::to_string(board) + ".toml";
}

TEST(BoardsDoc, CommittedFileIsWhatTheBoardDataGives) {
  const auto dir = scratchFolder("docs");
  std::string command = std::string("'") + CATALOGUE_GEN + "' --markdown boards.md";
  for (int b = 0; b < kBoardCount; ++b) command += " '" + boardFile(b) + "'";
  const auto run = runIn(dir, command);
  ASSERT_EQ(run.status, 0) << run.err;

  const auto made = lines(readFile(dir / "boards.md"));
  const auto committed = lines(readFile(BOARDS_DOC));
  // Removed before the comparison, because a failing ASSERT leaves the test at once and would skip
  // a later clean-up.
  std::filesystem::remove_all(dir);
  // Runs to the longer of the two, so surplus lines at either end are reported against "(end of
  // file)". The first difference stops the test.
  for (std::size_t i = 0; i < std::max(made.size(), committed.size()); ++i) {
    const std::string want = i < made.size() ? made[i] : "(end of file)";
    const std::string have = i < committed.size() ? committed[i] : "(end of file)";
    ASSERT_EQ(have, want) << "docs/boards.md does not match the board data at line " << i + 1
                          << "; run scripts/update-boards-doc.sh";
  }
}

// A full disk while the tables are regenerated leaves the old file whole, and
// nothing beside it.
TEST(BoardsDoc, UpdateOnAFullDiskLeavesTheOldFileAsItWas) {
  const auto dir = scratchFolder("docs");
  const auto target = dir / "boards.md";
  writeFile(target, "old tables\n");
  // The file size limit plays the part of the full disk. Ignoring XFSZ makes a write past the
  // limit return an error instead of killing the process, so the script gets the chance to clean
  // up. The generated tables have to be larger than the limit for this to work.
  const auto run =
      runIn(dir, std::string("trap '' XFSZ; ulimit -f 8; CATALOGUE_GEN='") + CATALOGUE_GEN + "' '" +
                     KIT_DIR + "/scripts/update-boards-doc.sh' '" + target.string() + "'");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("boards.md is left as it was"), std::string::npos) << run.err;
  EXPECT_EQ(readFile(target), "old tables\n");
  std::vector<std::string> others;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != "boards.md" && name != "out.txt" && name != "err.txt") others.push_back(name);
  }
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(others.empty()) << others.front();
  std::filesystem::remove_all(dir);
}

// A row of a host or memory table of the document, its cells as written.
struct DocRow {
  std::string name, direction, width, bits, pins;
};

// What readDocument found under one board heading, keyed so that rows can be looked up by the
// position they state, not by their order in the text.
struct DocBoard {
  std::map<long, DocRow> host, memory;  // by position
  std::string internal;                 // the line listing the internal signals
  int duplicates = 0;                   // rows listed twice
};

// Splits a table line into trimmed cells. It starts at 1 to step over the leading bar, and text
// after the last bar is dropped: "| 0 | `a` | in |" gives "0", "`a`" and "in".
std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 1;
  for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1) {
    std::string cell = line.substr(start, bar - start);
    // For a blank cell the search returns npos and this erases everything; the next line then
    // erases from npos + 1, which is 0, and is harmless.
    cell.erase(0, cell.find_first_not_of(' '));
    cell.erase(cell.find_last_not_of(' ') + 1);
    out.push_back(cell);
  }
  return out;
}

std::string unquote(const std::string& s) {
  return s.size() >= 2 && s.front() == '`' && s.back() == '`' ? s.substr(1, s.size() - 2) : s;
}

// Reads line by line, remembering the current board and table. Both pointers lead into the map,
// whose elements do not move when boards are added. A board heading must come before its "### "
// headings, since those point into the current board.
std::map<int, DocBoard> readDocument() {
  std::map<int, DocBoard> boards;
  DocBoard* board = nullptr;
  std::map<long, DocRow>* table = nullptr;
  bool inInternal = false;
  for (const std::string& line : lines(readFile(BOARDS_DOC))) {
    if (line.rfind("## Board type ", 0) == 0) {
      // 14 is the length of "## Board type "; stoi stops at the first character after the number.
      board = &boards[std::stoi(line.substr(14))];
      table = nullptr;
      inInternal = false;
    } else if (line.rfind("### ", 0) == 0) {
      table = line == "### Host ports"     ? &board->host
              : line == "### Memory banks" ? &board->memory
                                           : nullptr;
      inInternal = line == "### Wrapper-internal signals";
    } else if (table != nullptr && line.size() > 2 && line.rfind("| ", 0) == 0 &&
               std::isdigit(static_cast<unsigned char>(line[2]))) {
      // Only lines with a digit after "| " get here, which leaves out column titles and
      // separators. A row with too few cells is skipped and later shows up as a wrong row count.
      const auto c = cells(line);
      if (c.size() < 6) continue;
      DocRow row{unquote(c[1]), c[2], c[3], c[4], unquote(c[5])};
      // emplace keeps the first row of a position and refuses a second, which is counted because
      // the map alone would hide it.
      if (!table->emplace(std::stol(c[0]), row).second) ++board->duplicates;
    } else if (inInternal && !line.empty() && line[0] == '`') {
      board->internal = line;
    }
  }
  return boards;
}

class BoardSection : public ::testing::TestWithParam<int> {};

// Compares one table of the data with its rows in the document. A table absent from the data
// counts as empty, so the document must then list no rows either.
void expectRows(const toml::table& data, const char* table, const std::map<long, DocRow>& doc,
                bool unplaced) {
  const toml::array* rows = data[table].as_array();
  const std::size_t count = rows == nullptr ? 0 : rows->size();
  EXPECT_EQ(doc.size(), count) << table << " rows listed";
  for (std::size_t i = 0; i < count; ++i) {
    const toml::table& row = *rows->get(i)->as_table();
    SCOPED_TRACE(std::string(table) + " row " + std::to_string(i));
    auto found = doc.find(static_cast<long>(i));
    ASSERT_NE(found, doc.end());
    const DocRow& d = found->second;
    // A width of 0 or none marks a scalar, shown with width 1. Otherwise the range runs from low +
    // width - 1 down to low: low 2 and width 8 give "9 downto 2".
    const long long width = row["width"].value_or(0LL);
    const long long low = row["low"].value_or(0LL);
    const std::string dir = row["dir"].value_or(std::string());
    EXPECT_EQ(d.name, row["name"].value_or(std::string()));
    EXPECT_EQ(d.direction, dir == "tri" ? "tri-state" : dir);
    EXPECT_EQ(d.width, std::to_string(width == 0 ? 1 : width));
    EXPECT_EQ(d.bits, width == 0
                          ? std::string("scalar")
                          : std::to_string(low + width - 1) + " downto " + std::to_string(low));
    std::string pins;
    if (const toml::array* list = row["pins"].as_array()) {
      for (const auto& p : *list) {
        if (!pins.empty()) pins += ' ';
        pins += *p.value<std::string>();  // appended: GCC 12 misreads "x" + string (-Wrestrict)
      }
    }
    EXPECT_EQ(d.pins, unplaced ? std::string("none in the data") : pins);
  }
}

TEST_P(BoardSection, ListsEveryRowWithItsDataAndTheInternalSignals) {
  const int b = GetParam();
  const toml::table data = toml::parse_file(boardFile(b));
  auto boards = readDocument();
  // Checked before the lookup below, as operator[] would quietly add an empty board for a missing
  // section.
  ASSERT_EQ(boards.count(b), 1u) << "no section for board type " << b;
  const DocBoard& doc = boards[b];
  EXPECT_EQ(doc.duplicates, 0);

  // The data's unplaced list names whole tables; for those the pins cell must read "none in the
  // data".
  bool memoryUnplaced = false, hostUnplaced = false;
  if (const toml::array* unplaced = data["unplaced"].as_array()) {
    for (const auto& t : *unplaced) {
      memoryUnplaced = memoryUnplaced || t.value_or(std::string()) == "memory";
      hostUnplaced = hostUnplaced || t.value_or(std::string()) == "host";
    }
  }
  expectRows(data, "host", doc.host, hostUnplaced);
  expectRows(data, "memory", doc.memory, memoryUnplaced);

  std::string internal;
  if (const toml::array* list = data["internal"].as_array()) {
    for (const auto& n : *list) {
      internal.append(internal.empty() ? "`" : ", `").append(*n.value<std::string>()).append("`");
    }
  }
  EXPECT_EQ(doc.internal, internal);
}

// Range leaves out its upper end, so this runs boards 0 to 6.
INSTANTIATE_TEST_SUITE_P(Boards, BoardSection, ::testing::Range(0, kBoardCount),
                         [](const auto& info) { return "board" + std::to_string(info.param); });

}  // namespace
