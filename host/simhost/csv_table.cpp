// CSV table reading.
#include "csv_table.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace simhost {
namespace {

// Reads a CSV file line by line into one flat row-major vector of doubles. Each line is trimmed,
// split at commas and parsed in full before the reader decides whether it is a header, a data row
// or an error. The first row that isn't skipped fixes the column count for all later ones, even
// when it is a header.
std::string trim(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    // At the last field comma is npos, and substr cuts the huge length to the end of the line.
    // "1,,2" gives three fields, the middle one empty.
    fields.push_back(trim(line.substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

bool parseNumber(const std::string& field, double& value) {
  if (field.empty()) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtod(field.c_str(), &end);
  // The whole field must be consumed, so "1.5x" is refused.
  return end == field.c_str() + field.size();
}

}  // namespace

CsvTable readCsvTable(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot read the table: " + std::strerror(errno));
  CsvTable table;
  std::string line;
  std::size_t lineNumber = 0;
  bool first = true;
  while (std::getline(in, line)) {
    ++lineNumber;
    const std::string text = trim(line);
    if (text.empty() || text[0] == '#') continue;
    const std::vector<std::string> fields = split(text);
    std::vector<double> row(fields.size());
    // Holds the index of the first bad field; fields.size() means none.
    std::size_t bad = fields.size();
    for (std::size_t i = 0; i < fields.size() && bad == fields.size(); ++i) {
      if (!parseNumber(fields[i], row[i])) bad = i;
    }
    if (first) {
      table.columns = fields.size();
      first = false;
      if (bad != fields.size()) continue;  // a header
    }
    const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
    if (fields.size() != table.columns) {
      throw std::runtime_error(where + "row of " + std::to_string(fields.size()) +
                               " fields, the table has " + std::to_string(table.columns) +
                               " columns");
    }
    if (bad != fields.size()) {
      throw std::runtime_error(where + "field " + std::to_string(bad + 1) + " ('" + fields[bad] +
                               "') is not a number");
    }
    table.values.insert(table.values.end(), row.begin(), row.end());
  }
  if (in.bad()) throw std::runtime_error(path + ": read error");
  // A file with only a header ends here too.
  if (table.values.empty()) throw std::runtime_error(path + ": the table has no rows");
  return table;
}

}  // namespace simhost
