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

// Reads and compiles the model at path. S-functions are searched in
// searchDirs, then the model's folder, then the current folder. Files the
// model names are relative to its folder. Throws ModelError with
// "path:line: what" for anything malformed, before anything runs.
Model loadModel(const std::string& path, const std::vector<std::string>& searchDirs);

}  // namespace simhost

#endif
