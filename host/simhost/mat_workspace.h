// Moving the base workspace to and from MAT files: level 5 (MATLAB's and GNU
// Octave's -v6 and -v7) with the kit's own reader and writer, MATLAB -v7.3
// (HDF5) through libmatio.
#ifndef VELKOR_HOST_SIMHOST_MAT_WORKSPACE_H
#define VELKOR_HOST_SIMHOST_MAT_WORKSPACE_H

#include <string>
#include <vector>

namespace simhost {

// Loads every variable of the file into the base workspace, keeping its class
// and shape: real or complex numeric matrices of any class, char and logical
// matrices. Returns a notice for each variable it had to skip (cell, struct,
// sparse, more than two dimensions). Throws std::runtime_error, "FILE: ...",
// when the file cannot be opened, is not a MAT file read here, or is broken
// anywhere (then nothing of it is loaded). Memory taken is bounded by what
// the file can hold.
std::vector<std::string> loadMatFile(const std::string& path);

// Saves the whole base workspace, uncompressed level 5. The file is written
// beside its target (PATH.part<pid>) and renamed over it once complete;
// throws std::runtime_error, "PATH: ...: <system reason>", on any failure,
// leaving an existing file as it was and removing the partial one.
void saveMatFile(const std::string& path);

}  // namespace simhost

#endif
