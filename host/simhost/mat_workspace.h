// Moving the base workspace to and from MAT files (level 5, as MATLAB and
// GNU Octave read and write them), through libmatio.
#ifndef VELKOR_HOST_SIMHOST_MAT_WORKSPACE_H
#define VELKOR_HOST_SIMHOST_MAT_WORKSPACE_H

#include <string>
#include <vector>

namespace simhost {

// Loads every variable of the file into the base workspace, keeping its class
// and shape: real or complex numeric matrices of any class, char and logical
// matrices. Returns a notice for each variable it had to skip (cell, struct,
// sparse, more than two dimensions). Throws std::runtime_error when the file
// cannot be opened or a variable cannot be read.
std::vector<std::string> loadMatFile(const std::string& path);

// Saves the whole base workspace. The file is written beside its target and
// renamed over it once complete; throws std::runtime_error on any failure,
// leaving an existing file as it was.
void saveMatFile(const std::string& path);

}  // namespace simhost

#endif
