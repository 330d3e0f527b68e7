// The fixed-step engine: model building, compile, and the step loop.
#include "engine.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "host_services.h"
#include "simstruc.h"

namespace simhost {
namespace {

bool isFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

enum class NodeKind { SFunction, Constant, Table };

struct Node {
  std::string name;
  NodeKind kind = NodeKind::SFunction;
  std::string path;  // model/name, handed to the block

  // S-function blocks
  std::string sfunction;
  std::shared_ptr<MexLibrary> mex;
  std::vector<mxArray*> params;
  std::vector<const mxArray*> paramPointers;
  SimStruct S{};
  std::vector<ssPortInfo> inputs;
  std::vector<ssPortInfo> outputs;
  std::vector<double> discStates;
  std::vector<double> rwork;
  std::vector<int_T> iwork;
  std::vector<void*> pwork;
  bool started = false;

  // Sources
  std::vector<double> values;  // constant values, or the table row-major
  std::size_t tablePorts = 0;

  std::vector<double> outputStorage;  // one block of doubles for all outputs
  std::vector<std::size_t> outputOffset;

  std::size_t numOutputs() const {
    return kind == NodeKind::SFunction  ? outputs.size()
           : kind == NodeKind::Constant ? values.size()
                                        : tablePorts;
  }
};

struct Wire {
  PortRef from;
  PortRef to;
};

struct RecorderEntry {
  std::unique_ptr<Recorder> recorder;
  std::vector<PortRef> signals;
  std::vector<const double*> sources;
  std::vector<double> values;
};

int_T setNumInputPorts(SimStruct* S, int_T n) {
  if (n < 0) return 0;
  auto* node = static_cast<Node*>(S->hostData);
  node->inputs.assign(static_cast<std::size_t>(n), ssPortInfo{1, 0, 0, SS_DOUBLE, nullptr});
  S->inputs = node->inputs.data();
  S->numInputPorts = n;
  return 1;
}

int_T setNumOutputPorts(SimStruct* S, int_T n) {
  if (n < 0) return 0;
  auto* node = static_cast<Node*>(S->hostData);
  node->outputs.assign(static_cast<std::size_t>(n), ssPortInfo{1, 0, 0, SS_DOUBLE, nullptr});
  S->outputs = node->outputs.data();
  S->numOutputPorts = n;
  return 1;
}

const ssHostOps kHostOps = {setNumInputPorts, setNumOutputPorts};

}  // namespace

struct Engine::Impl {
  std::string modelName;
  std::vector<std::string> searchDirs;
  std::vector<std::unique_ptr<Node>> nodes;
  std::map<std::string, Node*> byName;
  std::map<std::string, std::shared_ptr<MexLibrary>> libraries;
  std::vector<Wire> wires;
  std::vector<RecorderEntry> recorders;
  std::vector<Node*> blocks;   // the S-function nodes, in model order
  std::vector<double> ground;  // what unwired inputs read
  struct TableDrive {
    const double* values;
    std::size_t rows;
    std::size_t ports;
    double* outputs;
  };
  std::vector<TableDrive> tables;
  bool compiled = false;

  Node& add(const std::string& name, NodeKind kind) {
    if (name.empty()) throw ModelError("a block needs a name");
    if (byName.count(name)) throw ModelError("duplicate block name '" + name + "'");
    auto node = std::make_unique<Node>();
    node->name = name;
    node->kind = kind;
    node->path = modelName + "/" + name;
    Node& ref = *node;
    byName[name] = node.get();
    nodes.push_back(std::move(node));
    compiled = false;
    return ref;
  }

  Node& find(const std::string& name) const {
    auto it = byName.find(name);
    if (it == byName.end()) throw ModelError("no block named '" + name + "'");
    return *it->second;
  }

  const double* outputPointer(const PortRef& ref) const {
    Node& node = find(ref.block);
    if (ref.port < 0 || static_cast<std::size_t>(ref.port) >= node.numOutputs()) {
      throw ModelError("block '" + ref.block + "' has no output port " + std::to_string(ref.port) +
                       " (it has " + std::to_string(node.numOutputs()) + ")");
    }
    return node.outputStorage.data() + node.outputOffset[static_cast<std::size_t>(ref.port)];
  }

  std::shared_ptr<MexLibrary> load(const std::string& sfunction) {
    auto it = libraries.find(sfunction);
    if (it != libraries.end()) return it->second;
    for (const std::string& dir : searchDirs) {
      const std::string file =
          (std::filesystem::path(dir.empty() ? "." : dir) / (sfunction + host::mexSuffix()))
              .string();
      if (!isFile(file)) continue;
      std::shared_ptr<MexLibrary> mex;
      try {
        mex = host::loadMex(file);
      } catch (const std::runtime_error& e) {
        throw ModelError(e.what());
      }
      libraries[sfunction] = mex;
      return mex;
    }
    std::string where;
    for (const std::string& dir : searchDirs) where += (where.empty() ? "" : ", ") + dir;
    throw ModelError("cannot find S-function '" + sfunction + "' (" + sfunction +
                     host::mexSuffix() + " in: " + where + ")");
  }

  // Hands the SimStruct to the block's mexFunction, which stores its callbacks.
  void registerBlock(Node& node) {
    node.S = SimStruct{};
    node.S.magic = SS_SIMSTRUCT_MAGIC;
    node.S.structSize = sizeof(SimStruct);
    node.S.modelName = modelName.c_str();
    node.S.path = node.path.c_str();
    node.S.hostOps = &kHostOps;
    node.S.hostData = &node;
    node.paramPointers.assign(node.params.begin(), node.params.end());
    node.S.sfcnParamsCount = static_cast<int_T>(node.params.size());
    node.S.sfcnParams = node.paramPointers.data();

    std::string error;
    {
      mxArray* pointer = mxCreateNumericMatrix(1, 1, mxUINT64_CLASS, mxREAL);
      mxArray* request = mxCreateString(SS_REGISTER_REQUEST);
      const uint64_t address = reinterpret_cast<uintptr_t>(&node.S);
      std::memcpy(mxGetData(pointer), &address, sizeof address);
      const mxArray* prhs[2] = {request, pointer};
      mxArray* plhs[1] = {nullptr};
      invokeRaw([&] { node.mex->entry()(0, plhs, 2, prhs); }, error);
      mxDestroyArray(pointer);
      mxDestroyArray(request);
    }
    if (!error.empty()) {
      throw ModelError("block '" + node.name + "': S-function '" + node.sfunction +
                       "' failed to register: " + error);
    }
    const ssCallbacks& cb = node.S.callbacks;
    if (!cb.mdlInitializeSizes || !cb.mdlInitializeSampleTimes || !cb.mdlOutputs ||
        !cb.mdlTerminate) {
      throw ModelError("block '" + node.name + "': '" + node.sfunction +
                       "' is not a level-2 S-function");
    }
  }

  // Runs call in a callback frame. Returns false, with the text in message,
  // when it raised a MATLAB error or another exception.
  template <typename Call>
  static bool invokeRaw(Call&& call, std::string& message) {
    try {
      host::CallbackScope scope;
      call();
    } catch (...) {
      message = describe(std::current_exception());
      return false;
    }
    return true;
  }

  static std::string describe(const std::exception_ptr& error) {
    std::string text = host::matlabErrorText(error);
    if (!text.empty()) return text;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      return std::string("unexpected C++ exception: ") + e.what();
    } catch (...) {
    }
    return "unexpected C++ exception";
  }

  // Runs one callback of a block. Returns false, with the text in message,
  // when the block set its error status or raised a MATLAB error.
  template <typename Call>
  static bool invoke(Node& node, Call&& call, std::string& message) {
    node.S.errorStatus = nullptr;
    if (!invokeRaw(call, message)) return false;
    if (node.S.errorStatus) {
      message = node.S.errorStatus;
      return false;
    }
    return true;
  }

  void compileBlock(Node& node) {
    try {
      compileBlockChecked(node);
    } catch (const ModelError& e) {
      throw ModelError(e.what(), node.name);
    }
  }

  void compileBlockChecked(Node& node) {
    node.mex = load(node.sfunction);
    registerBlock(node);
    node.inputs.clear();
    node.outputs.clear();
    node.S.inputs = nullptr;
    node.S.outputs = nullptr;
    const std::string where = "block '" + node.name + "' (" + node.sfunction + ")";
    auto compileCall = [&](void (*callback)(SimStruct*)) {
      std::string message;
      if (!invoke(
              node, [&] { callback(&node.S); }, message)) {
        throw ModelError(where + ": " + message);
      }
    };
    if (node.S.callbacks.mdlCheckParameters) compileCall(node.S.callbacks.mdlCheckParameters);
    compileCall(node.S.callbacks.mdlInitializeSizes);
    if (node.S.numSFcnParams != node.S.sfcnParamsCount) {
      throw ModelError("S-function '" + node.sfunction + "' in block '" + node.path + "' expects " +
                       std::to_string(node.S.numSFcnParams) + " parameters, but " +
                       std::to_string(node.S.sfcnParamsCount) + " were given in the dialog");
    }
    compileCall(node.S.callbacks.mdlInitializeSampleTimes);
    if (node.S.numContStates != 0) {
      throw ModelError(where + ": continuous states are not supported by this fixed-step engine");
    }
    if (node.S.numSampleTimes < 1 || node.S.numSampleTimes > SS_MAX_SAMPLE_TIMES) {
      throw ModelError(where + ": declares " + std::to_string(node.S.numSampleTimes) +
                       " sample times");
    }
    for (int i = 0; i < node.S.numSampleTimes; ++i) {
      const double ts = node.S.sampleTimes[i];
      if (ts != INHERITED_SAMPLE_TIME && ts != 1.0) {
        throw ModelError(where + ": sample time " + std::to_string(ts) +
                         " is not supported (only inherited, -1, or the base step 1)");
      }
    }
    if (node.S.numDiscStates < 0 || node.S.numRWork < 0 || node.S.numIWork < 0 ||
        node.S.numPWork < 0) {
      throw ModelError(where + ": negative state or work vector size");
    }
    for (const ssPortInfo& port : node.outputs) {
      if (port.width < 1) throw ModelError(where + ": output ports must have a fixed width");
      if (port.dataType != SS_DOUBLE) throw ModelError(where + ": output ports must be double");
    }
    node.discStates.assign(static_cast<std::size_t>(node.S.numDiscStates), 0.0);
    node.rwork.assign(static_cast<std::size_t>(node.S.numRWork), 0.0);
    node.iwork.assign(static_cast<std::size_t>(node.S.numIWork), 0);
    node.pwork.assign(static_cast<std::size_t>(node.S.numPWork), nullptr);
    node.S.discStates = node.discStates.empty() ? nullptr : node.discStates.data();
    node.S.rwork = node.rwork.empty() ? nullptr : node.rwork.data();
    node.S.iwork = node.iwork.empty() ? nullptr : node.iwork.data();
    node.S.pwork = node.pwork.empty() ? nullptr : node.pwork.data();
  }

  void layOutOutputs(Node& node) {
    node.outputOffset.clear();
    std::size_t total = 0;
    for (std::size_t i = 0; i < node.numOutputs(); ++i) {
      node.outputOffset.push_back(total);
      total +=
          node.kind == NodeKind::SFunction ? static_cast<std::size_t>(node.outputs[i].width) : 1;
    }
    node.outputStorage.assign(total, 0.0);
    if (node.kind == NodeKind::SFunction) {
      for (std::size_t i = 0; i < node.outputs.size(); ++i) {
        node.outputs[i].signal = node.outputStorage.data() + node.outputOffset[i];
      }
    }
  }

  void connectWire(const Wire& wire, std::set<std::pair<Node*, int>>& driven) {
    Node& to = find(wire.to.block);
    if (to.kind != NodeKind::SFunction) {
      throw ModelError("wire " + wire.from.block + "." + std::to_string(wire.from.port) + " -> " +
                       wire.to.block + "." + std::to_string(wire.to.port) + ": '" + to.name +
                       "' is a source and has no inputs");
    }
    if (wire.to.port < 0 || static_cast<std::size_t>(wire.to.port) >= to.inputs.size()) {
      throw ModelError("block '" + to.name + "' has no input port " + std::to_string(wire.to.port) +
                       " (it has " + std::to_string(to.inputs.size()) + ")");
    }
    const double* source = outputPointer(wire.from);
    if (!driven.emplace(&to, wire.to.port).second) {
      throw ModelError("input port " + std::to_string(wire.to.port) + " of block '" + to.name +
                       "' is driven by more than one wire");
    }
    Node& from = find(wire.from.block);
    const int fromWidth = from.kind == NodeKind::SFunction
                              ? from.outputs[static_cast<std::size_t>(wire.from.port)].width
                              : 1;
    ssPortInfo& input = to.inputs[static_cast<std::size_t>(wire.to.port)];
    if (input.width == DYNAMICALLY_SIZED) input.width = fromWidth;
    if (input.width != fromWidth) {
      throw ModelError("wire " + wire.from.block + "." + std::to_string(wire.from.port) + " -> " +
                       wire.to.block + "." + std::to_string(wire.to.port) + ": output width " +
                       std::to_string(fromWidth) + ", input width " + std::to_string(input.width));
    }
    input.signal = const_cast<double*>(source);
  }

  void compile() {
    blocks.clear();
    for (auto& node : nodes) {
      if (node->kind == NodeKind::SFunction) {
        compileBlock(*node);
        blocks.push_back(node.get());
      }
      layOutOutputs(*node);
    }
    // Wires: each input has at most one driver of its width.
    std::size_t widest = 1;
    std::set<std::pair<Node*, int>> driven;  // inputs with a driver
    for (std::size_t w = 0; w < wires.size(); ++w) {
      try {
        connectWire(wires[w], driven);
      } catch (const ModelError& e) {
        throw ModelError(e.what(), {}, static_cast<int>(w));
      }
    }
    for (Node* node : blocks) {
      for (ssPortInfo& input : node->inputs) {
        if (input.width == DYNAMICALLY_SIZED) input.width = 1;
        if (input.width < 1) {
          throw ModelError("block '" + node->name + "': input ports must have a width");
        }
        if (static_cast<std::size_t>(input.width) > widest)
          widest = static_cast<std::size_t>(input.width);
      }
    }
    ground.assign(widest, 0.0);
    for (Node* node : blocks) {
      for (ssPortInfo& input : node->inputs) {
        if (!input.signal) input.signal = ground.data();
      }
    }
    tables.clear();
    for (auto& node : nodes) {
      if (node->kind != NodeKind::Table || node->tablePorts == 0) continue;
      const std::size_t rows = node->values.size() / node->tablePorts;
      if (rows)
        tables.push_back({node->values.data(), rows, node->tablePorts, node->outputStorage.data()});
    }
    for (RecorderEntry& entry : recorders) {
      entry.sources.clear();
      for (const PortRef& ref : entry.signals) entry.sources.push_back(outputPointer(ref));
      entry.values.assign(entry.signals.size(), 0.0);
    }
    compiled = true;
  }

  void resetStorage() {
    for (auto& node : nodes) {
      std::fill(node->outputStorage.begin(), node->outputStorage.end(), 0.0);
      std::fill(node->discStates.begin(), node->discStates.end(), 0.0);
      std::fill(node->rwork.begin(), node->rwork.end(), 0.0);
      std::fill(node->iwork.begin(), node->iwork.end(), 0);
      std::fill(node->pwork.begin(), node->pwork.end(), nullptr);
      node->started = false;
      node->S.t = 0.0;
      node->S.errorStatus = nullptr;
      if (node->kind == NodeKind::Constant) node->outputStorage = node->values;
    }
  }

  // Table sources copy their row of the step into their outputs.
  void driveTables(long step) {
    for (const TableDrive& t : tables) {
      const std::size_t row =
          static_cast<std::size_t>(step) < t.rows ? static_cast<std::size_t>(step) : t.rows - 1;
      const double* from = t.values + row * t.ports;
      for (std::size_t i = 0; i < t.ports; ++i) t.outputs[i] = from[i];
    }
  }

  void terminateAll(RunResult& result) {
    for (Node* node : blocks) {
      if (!node->started) continue;
      node->started = false;
      std::string message;
      if (!invoke(
              *node, [&] { node->S.callbacks.mdlTerminate(&node->S); }, message) &&
          result.ok) {
        result = {false, node->name, "mdlTerminate", message, result.steps};
      }
    }
  }

  RunResult run(long steps, const StepObserver& afterOutputs) {
    if (!compiled) compile();
    resetStorage();
    RunResult result;
    std::vector<std::string> names;
    for (RecorderEntry& entry : recorders) {
      names.clear();
      for (const PortRef& ref : entry.signals)
        names.push_back(ref.block + "." + std::to_string(ref.port));
      entry.recorder->begin(names);
    }

    // Start phase: every block starts; the first error stops the run after it.
    for (Node* node : blocks) {
      std::string message;
      node->started = true;
      if (node->S.callbacks.mdlStart &&
          !invoke(
              *node, [&] { node->S.callbacks.mdlStart(&node->S); }, message) &&
          result.ok) {
        result = {false, node->name, "mdlStart", message, 0};
      }
    }
    for (Node* node : blocks) {
      std::string message;
      if (node->S.callbacks.mdlInitializeConditions &&
          !invoke(
              *node, [&] { node->S.callbacks.mdlInitializeConditions(&node->S); }, message) &&
          result.ok) {
        result = {false, node->name, "mdlInitializeConditions", message, 0};
      }
    }

    std::string message;
    for (long step = 0; result.ok && step < steps; ++step) {
      driveTables(step);
      for (Node* node : blocks) {
        node->S.t = static_cast<double>(step);
        if (!invoke(
                *node, [&] { node->S.callbacks.mdlOutputs(&node->S, 0); }, message)) {
          result = {false, node->name, "mdlOutputs", message, step};
          break;
        }
      }
      if (!result.ok) break;
      for (RecorderEntry& entry : recorders) {
        for (std::size_t i = 0; i < entry.sources.size(); ++i) entry.values[i] = *entry.sources[i];
        entry.recorder->sample(step, entry.values.data());
      }
      if (afterOutputs) afterOutputs(step);
      for (Node* node : blocks) {
        if (!node->S.callbacks.mdlUpdate) continue;
        if (!invoke(
                *node, [&] { node->S.callbacks.mdlUpdate(&node->S, 0); }, message)) {
          result = {false, node->name, "mdlUpdate", message, step};
          break;
        }
      }
      if (result.ok) result.steps = step + 1;
    }

    terminateAll(result);
    for (RecorderEntry& entry : recorders) entry.recorder->end();
    return result;
  }
};

Engine::Engine(std::string modelName, std::vector<std::string> searchDirs)
    : impl_(std::make_unique<Impl>()) {
  impl_->modelName = std::move(modelName);
  impl_->searchDirs = std::move(searchDirs);
}

Engine::~Engine() {
  for (auto& node : impl_->nodes) {
    for (mxArray* pa : node->params) mxDestroyArray(pa);
    node->params.clear();
  }
}

const std::string& Engine::modelName() const {
  return impl_->modelName;
}

void Engine::addBlock(const std::string& name, const std::string& sfunction,
                      std::vector<mxArray*> params) {
  Node* node = nullptr;
  try {
    node = &impl_->add(name, NodeKind::SFunction);
  } catch (...) {
    for (mxArray* pa : params) mxDestroyArray(pa);
    throw;
  }
  node->sfunction = sfunction;
  node->params = std::move(params);
}

void Engine::addConstant(const std::string& name, std::vector<double> values) {
  impl_->add(name, NodeKind::Constant).values = std::move(values);
}

void Engine::addTable(const std::string& name, std::size_t ports, std::vector<double> rowMajor) {
  if (ports == 0 || rowMajor.size() % ports != 0) {
    throw ModelError("table '" + name + "' needs rows of equal length");
  }
  Node& node = impl_->add(name, NodeKind::Table);
  node.tablePorts = ports;
  node.values = std::move(rowMajor);
}

void Engine::connect(const PortRef& from, const PortRef& to) {
  impl_->wires.push_back({from, to});
  impl_->compiled = false;
}

void Engine::addRecorder(std::unique_ptr<Recorder> recorder, std::vector<PortRef> signals) {
  impl_->recorders.push_back({std::move(recorder), std::move(signals), {}, {}});
  impl_->compiled = false;
}

void Engine::compile() {
  impl_->compile();
}

RunResult Engine::run(long steps, const StepObserver& afterOutputs) {
  return impl_->run(steps, afterOutputs);
}

double Engine::output(const PortRef& port) const {
  if (!impl_->compiled) throw ModelError("the model is not compiled");
  return *impl_->outputPointer(port);
}

std::size_t Engine::inputCount(const std::string& block) const {
  return impl_->find(block).inputs.size();
}

std::size_t Engine::outputCount(const std::string& block) const {
  return impl_->find(block).numOutputs();
}

PortRef parsePortRef(const std::string& text) {
  const std::size_t dot = text.rfind('.');
  auto bad = [&] {
    return ModelError("'" + text + "' is not a port: write block.port, ports numbered from 0");
  };
  if (dot == std::string::npos || dot == 0 || dot + 1 == text.size()) throw bad();
  int port = 0;
  for (std::size_t i = dot + 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9' || port > 100000) throw bad();
    port = port * 10 + (text[i] - '0');
  }
  return {text.substr(0, dot), port};
}

}  // namespace simhost
