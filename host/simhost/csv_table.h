// Reading a table source: CSV with one row per step and one column per port.
#ifndef VELKOR_HOST_SIMHOST_CSV_TABLE_H
#define VELKOR_HOST_SIMHOST_CSV_TABLE_H

#include <cstddef>
#include <string>
#include <vector>

namespace simhost {

struct CsvTable {
  std::size_t columns = 0;
  std::vector<double> values;  // row-major
};

// Empty lines and lines starting with '#' are skipped; a first row holding a
// field that is not a number is a header. Numbers as strtod reads them
// (decimal, 0x hexadecimal, Inf, NaN). Throws std::runtime_error with
// "path:line: what" for an unreadable file, a bad field or a ragged row.
CsvTable readCsvTable(const std::string& path);

}  // namespace simhost

#endif
