// Model files: TOML descriptions of blocks, sources, wires, recorders and the
// MAT files around a run.
#ifndef VELKOR_HOST_SIMHOST_MODEL_FILE_H
#define VELKOR_HOST_SIMHOST_MODEL_FILE_H

#include <memory>
#include <string>
#include <vector>

#include "engine.h"

namespace simhost {

struct Model {
  std::unique_ptr<Engine> engine;  // built and compiled
  long steps = 0;
  std::vector<std::string> loadFiles;  // MAT files to load before start
  std::string saveFile;                // MAT file to save after terminate, or ""
};

// Where a model's S-functions are looked for, in order, each folder once:
// first (the user's), the model's folder, the current folder, then last
// (the host's own: the kit's blocks, or the MEX folders on Octave's path).
std::vector<std::string> sfunctionSearchPath(const std::vector<std::string>& first,
                                             const std::string& modelPath,
                                             const std::vector<std::string>& last);

// Why path cannot be read as a model file ("PATH: is a folder, not a model
// file", "PATH: No such file or directory", ...), or "" when it can.
std::string modelFileProblem(const std::string& path);

// Reads and compiles the model at path; S-functions are searched in
// searchDirs in order (see sfunctionSearchPath). Files the model names are
// relative to its folder. Throws ModelError with "path:line: what" for
// anything malformed, before anything runs.
Model loadModel(const std::string& path, const std::vector<std::string>& searchDirs);

}  // namespace simhost

#endif
