// The fixed-step engine: model building, compile (load, size, wire, sort),
// and a run (start, the step loop, terminate).
#include "engine.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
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
  std::vector<Node*> drivers;  // per input, the S-function block driving it, or null
  std::vector<ssPortInfo> outputs;
  std::vector<double> discStates;
  std::vector<double> rwork;
  std::vector<int_T> iwork;
  std::vector<void*> pwork;
  bool started = false;

  // Sources
  std::vector<double> values;  // constant values, or the table row-major (padded)
  std::size_t tablePorts = 0;
  std::size_t tableRows = 0;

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
  node->drivers.assign(static_cast<std::size_t>(n), nullptr);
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

// One step callback of one block.
struct StepCall {
  void (*fn)(SimStruct*, int_T);
  SimStruct* S;
  Node* node;
};

// What a phase without callbacks calls.
void idle(SimStruct*, int_T) {}
SimStruct idleSimStruct{};
const StepCall kIdleCall{idle, &idleSimStruct, nullptr};

constexpr long kNever = std::numeric_limits<long>::max();
// Table rows of up to this many ports are copied whole, in three 16-byte
// moves; a wider table has an entry per kRowCopy ports.
constexpr std::size_t kRowCopy = 6;

}  // namespace

struct Engine::Impl {
  std::string modelName;
  std::vector<std::string> searchDirs;
  std::vector<std::unique_ptr<Node>> nodes;
  std::map<std::string, Node*> byName;
  std::map<std::string, std::shared_ptr<MexLibrary>> libraries;
  std::vector<Wire> wires;
  std::vector<RecorderEntry> recorders;
  std::vector<Node*> blocks;   // the S-function nodes, in sorted order
  std::vector<double> ground;  // what unwired inputs read
  // A table source copies kRowCopy ports of its row per entry (a wider one
  // has an entry per kRowCopy ports); table data and outputs are padded for
  // the copy. From the step that shows its last row it moves no more: the
  // step loop sets stride to 0 then, between steps.
  struct TableDrive {
    double* outputs;      // the source's output storage (of these ports); null ends the list
    const double* row;    // this step's row (of these ports)
    std::size_t stride;   // to the next row: the table's ports, or 0
    const double* first;  // row 0
    std::size_t ports;    // the table's
    long lastStep;        // the step that shows the last row
  };
  std::vector<TableDrive> tables;
  // Every block's mdlOutputs, and every mdlUpdate, in sorted order, then {};
  // a phase without callbacks holds the idle one, so that neither is empty.
  std::vector<StepCall> outputCalls;
  std::vector<StepCall> updateCalls;
  bool compiled = false;

  // The running simulation.
  RunMonitor* monitor = nullptr;
  std::atomic<long> ownLook{kNever};   // look without a monitor
  std::atomic<long>* look = &ownLook;  // the monitor's, or ownLook
  std::string writeError;              // the first recorder failure of the run
  double time = 0.0;                   // what ssGetT gives every block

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
    node.S.time = &time;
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
    node.drivers.clear();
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
    // A table's row copy may write past its last port.
    node.outputStorage.assign(total + (node.kind == NodeKind::Table ? kRowCopy : 0), 0.0);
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
    if (from.kind == NodeKind::SFunction)
      to.drivers[static_cast<std::size_t>(wire.to.port)] = &from;
  }

  void compile() {
    std::vector<Node*> modelOrder;
    for (auto& node : nodes) {
      if (node->kind == NodeKind::SFunction) {
        compileBlock(*node);
        modelOrder.push_back(node.get());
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
    for (Node* node : modelOrder) {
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
    for (Node* node : modelOrder) {
      for (ssPortInfo& input : node->inputs) {
        if (!input.signal) input.signal = ground.data();
      }
    }
    blocks = sortBlocks(modelOrder);
    layOutSteps();
    tables.clear();
    for (auto& node : nodes) {
      if (node->kind != NodeKind::Table || node->tablePorts == 0 || node->tableRows == 0) continue;
      const std::size_t ports = node->tablePorts;
      for (std::size_t port = 0; port < ports; port += kRowCopy) {
        const double* const first = node->values.data() + port;
        tables.push_back({node->outputStorage.data() + port, first, ports, first, ports,
                          static_cast<long>(node->tableRows) - 1});
      }
    }
    if (!tables.empty()) tables.push_back({});
    for (RecorderEntry& entry : recorders) {
      entry.sources.clear();
      for (const PortRef& ref : entry.signals) entry.sources.push_back(outputPointer(ref));
      entry.values.assign(entry.signals.size(), 0.0);
    }
    compiled = true;
  }

  // Simulink's sorted order: a block after every block that drives one of
  // its direct-feedthrough inputs, and otherwise the earliest in model order
  // first, so that a model without direct feedthrough keeps model order.
  static std::vector<Node*> sortBlocks(const std::vector<Node*>& modelOrder) {
    const std::size_t n = modelOrder.size();
    std::map<const Node*, std::size_t> index;
    for (std::size_t i = 0; i < n; ++i) index[modelOrder[i]] = i;
    std::vector<std::vector<std::size_t>> feeds(n);  // i -> blocks waiting for i
    std::vector<std::size_t> waitsFor(n, 0);
    for (std::size_t j = 0; j < n; ++j) {
      const Node& node = *modelOrder[j];
      for (std::size_t p = 0; p < node.inputs.size(); ++p) {
        if (!node.inputs[p].directFeedThrough || !node.drivers[p]) continue;
        feeds[index[node.drivers[p]]].push_back(j);
        ++waitsFor[j];
      }
    }
    std::set<std::size_t> ready;
    for (std::size_t i = 0; i < n; ++i) {
      if (waitsFor[i] == 0) ready.insert(i);
    }
    std::vector<Node*> sorted;
    while (!ready.empty()) {
      const std::size_t i = *ready.begin();
      ready.erase(ready.begin());
      sorted.push_back(modelOrder[i]);
      for (std::size_t j : feeds[i]) {
        if (--waitsFor[j] == 0) ready.insert(j);
      }
    }
    if (sorted.size() < n) throwAlgebraicLoop(modelOrder, waitsFor);
    return sorted;
  }

  // Walks back from the first unsorted block along direct-feedthrough
  // drivers that are unsorted too, until a block repeats: that is a loop.
  [[noreturn]] static void throwAlgebraicLoop(const std::vector<Node*>& modelOrder,
                                              const std::vector<std::size_t>& waitsFor) {
    std::set<const Node*> unsorted;
    for (std::size_t i = 0; i < modelOrder.size(); ++i) {
      if (waitsFor[i]) unsorted.insert(modelOrder[i]);
    }
    const Node* first = nullptr;
    for (Node* node : modelOrder) {
      if (unsorted.count(node)) {
        first = node;
        break;
      }
    }
    std::vector<const Node*> path{first};
    for (;;) {
      const Node& node = *path.back();
      const Node* driver = nullptr;
      for (std::size_t p = 0; p < node.inputs.size() && !driver; ++p) {
        if (node.inputs[p].directFeedThrough && unsorted.count(node.drivers[p]))
          driver = node.drivers[p];
      }
      const auto seen = std::find(path.begin(), path.end(), driver);
      if (seen != path.end()) {
        // path runs against the wires; the text follows them, from the
        // loop's first block in model order.
        std::vector<const Node*> loop(path.rbegin(), std::make_reverse_iterator(seen));
        const auto first = std::min_element(loop.begin(), loop.end(), [&](auto* a, auto* b) {
          return std::find(modelOrder.begin(), modelOrder.end(), a) <
                 std::find(modelOrder.begin(), modelOrder.end(), b);
        });
        std::rotate(loop.begin(), first, loop.end());
        const Node* named = loop.front();
        std::string text;
        for (const Node* node : loop) text += node->name + " -> ";
        text += named->name;
        throw ModelError("algebraic loop through direct-feedthrough inputs: " + text, named->name);
      }
      path.push_back(driver);
    }
  }

  // The step loop's arrays: one callback and SimStruct per entry, in the
  // sorted order.
  void layOutSteps() {
    outputCalls.clear();
    updateCalls.clear();
    for (Node* node : blocks) {
      outputCalls.push_back({node->S.callbacks.mdlOutputs, &node->S, node});
      if (node->S.callbacks.mdlUpdate)
        updateCalls.push_back({node->S.callbacks.mdlUpdate, &node->S, node});
    }
    if (outputCalls.empty()) outputCalls.push_back(kIdleCall);
    if (updateCalls.empty()) updateCalls.push_back(kIdleCall);
    outputCalls.push_back({});
    updateCalls.push_back({});
  }

  void resetStorage() {
    for (auto& node : nodes) {
      std::fill(node->outputStorage.begin(), node->outputStorage.end(), 0.0);
      std::fill(node->discStates.begin(), node->discStates.end(), 0.0);
      std::fill(node->rwork.begin(), node->rwork.end(), 0.0);
      std::fill(node->iwork.begin(), node->iwork.end(), 0);
      std::fill(node->pwork.begin(), node->pwork.end(), nullptr);
      node->started = false;
      node->S.errorStatus = nullptr;
      if (node->kind == NodeKind::Constant) node->outputStorage = node->values;
    }
    for (TableDrive& t : tables) {  // the end's too: null
      t.row = t.first;
      t.stride = t.ports;
    }
    time = 0.0;
    writeError.clear();
  }

  // Table sources (at least one) copy their row of the step into their
  // outputs.
  [[gnu::always_inline]] static void driveTables(TableDrive* t) {
    do {
      const double* const row = t->row;
      std::memcpy(t->outputs, row, kRowCopy * sizeof(double));
      t->row = row + t->stride;
    } while ((++t)->outputs);
  }

  // Before step: the tables that show their last row from this step on hold
  // it. Returns the next step at which one does so.
  long endTables(long step) {
    long next = kNever;
    for (TableDrive& t : tables) {
      if (!t.outputs || !t.stride) continue;
      if (t.lastStep <= step) {
        t.stride = 0;
      } else {
        next = std::min(next, t.lastStep);
      }
    }
    return next;
  }

  void beginRecorders() {
    std::vector<std::string> names;
    for (RecorderEntry& entry : recorders) {
      names.clear();
      for (const PortRef& ref : entry.signals)
        names.push_back(ref.block + "." + std::to_string(ref.port));
      try {
        entry.recorder->begin(names);
      } catch (const std::runtime_error& e) {
        if (writeError.empty()) writeError = e.what();
      }
    }
  }

  // False when a recorder failed to write, which stops the run after this
  // step.
  bool sampleRecorders(long step) {
    bool ok = true;
    for (RecorderEntry& entry : recorders) {
      for (std::size_t i = 0; i < entry.sources.size(); ++i) entry.values[i] = *entry.sources[i];
      try {
        entry.recorder->sample(step, entry.values.data());
      } catch (const std::runtime_error& e) {
        if (writeError.empty()) writeError = e.what();
        ok = false;
      }
    }
    return ok;
  }

  void endRecorders() {
    for (RecorderEntry& entry : recorders) {
      try {
        entry.recorder->end();
      } catch (const std::runtime_error& e) {
        if (writeError.empty()) writeError = e.what();
      }
    }
  }

  // Between steps: the next step at which to look again, or -1 to end the
  // run before this step (a recorder failed, or the monitor said so).
  long nextLook(long step, long steps, RunResult& result) {
    if (!writeError.empty()) return -1;
    if (!monitor) return kNever;
    const long next = monitor->check(step, steps);
    if (next < 0) result.interrupted = true;
    return next;
  }

  void startAll(RunResult& result) {
    for (Node* node : blocks) {
      std::string message;
      node->started = true;
      if (node->S.callbacks.mdlStart &&
          !invoke(
              *node, [&] { node->S.callbacks.mdlStart(&node->S); }, message) &&
          result.ok) {
        result = {false, false, node->name, "mdlStart", message, 0, {}};
      }
      // A slow start (a card opening) can be interrupted before the next one.
      if (result.ok && monitor && monitor->interruptedNow()) {
        result.interrupted = true;
        return;
      }
    }
    for (Node* node : blocks) {
      std::string message;
      if (node->S.callbacks.mdlInitializeConditions &&
          !invoke(
              *node, [&] { node->S.callbacks.mdlInitializeConditions(&node->S); }, message) &&
          result.ok) {
        result = {false, false, node->name, "mdlInitializeConditions", message, 0, {}};
      }
    }
  }

  // The step loop, kept to what each step needs: a look between steps when
  // due, the table rows, the two arrays of callbacks with an error-status
  // check after each, the recorders. What a callback allocated and did not
  // make persistent is released after each phase (a block can reach it only
  // from its own next callback, which is in the next phase). A MATLAB error
  // thrown by a callback is caught once, around the loop.
  void stepAll(long steps, const StepObserver& afterOutputs, RunResult& result) {
    const bool extras = !recorders.empty() || afterOutputs;
    if (tables.empty()) {
      extras ? stepLoop<false, true>(steps, afterOutputs, result)
             : stepLoop<false, false>(steps, afterOutputs, result);
    } else {
      extras ? stepLoop<true, true>(steps, afterOutputs, result)
             : stepLoop<true, false>(steps, afterOutputs, result);
    }
  }

  // kTables: the model has table sources; kExtras: recorders or an observer
  // follow each step's outputs.
  template <bool kTables, bool kExtras>
  [[gnu::noinline]] void stepLoop(long steps, const StepObserver& afterOutputs, RunResult& result) {
    std::atomic<long>& lookAt = *look;
    TableDrive* const tableList = tables.data();
    const StepCall* const outputList = outputCalls.data();
    const StepCall* const updateList = updateCalls.data();
    long step = 0;
    const StepCall* call = nullptr;  // the running callback, for a thrown error
    try {
      host::CallbackFrames frames;
      Looks looks{0, kTables ? 0 : kNever, std::min(lookAt.load(std::memory_order_relaxed), steps)};
      lookAt.store(looks.set, std::memory_order_relaxed);
      for (;; ++step) {
        if (long due = lookAt.load(std::memory_order_relaxed); step >= due) [[unlikely]] {
          if (!lookBetween(step, due, steps, looks, result)) break;
        }
        if constexpr (kTables) driveTables(tableList);
        time = static_cast<double>(step);
        if (!callPhase(call, outputList)) [[unlikely]]
          return fail(result, *call, "mdlOutputs", step);
        frames.released();
        if constexpr (kExtras) {
          call = nullptr;
          if (!sampleRecorders(step)) lookAt.store(0, std::memory_order_relaxed);
          if (afterOutputs) afterOutputs(step);
        }
        if (!callPhase(call, updateList)) [[unlikely]]
          return fail(result, *call, "mdlUpdate", step);
        frames.released();
        call = nullptr;
      }
    } catch (...) {
      if (!call) throw;  // from the observer or the monitor
      const bool inOutputs = call >= outputList && call < outputList + outputCalls.size();
      return fail(result, *call, inOutputs ? "mdlOutputs" : "mdlUpdate", step,
                  describe(std::current_exception()).c_str());
    }
    result.steps = step;
  }

  // The loop looks between steps when the monitor is due, a table reaches
  // its last row, or the run ends: the run's look holds the earliest, so
  // that one compare per step serves all three. A look below the one set (a
  // signal handler's 0, a recorder's failure) asks for the monitor at once.
  struct Looks {
    long monitorAt;  // the monitor's next look
    long tablesAt;   // the next table end
    long set;        // the look last set
  };

  // Before step, when it reached the look due. False ends the run here.
  [[gnu::noinline]] bool lookBetween(long step, long due, long steps, Looks& looks,
                                     RunResult& result) {
    if (step >= steps) return false;
    if (step >= looks.tablesAt) looks.tablesAt = endTables(step);
    if (step >= looks.monitorAt || due != looks.set) {
      looks.monitorAt = nextLook(step, steps, result);
      if (looks.monitorAt < 0) return false;
    }
    looks.set = std::min({looks.monitorAt, looks.tablesAt, steps});
    // A signal handler's 0 since the load stays, to be heard next step.
    look->compare_exchange_strong(due, looks.set, std::memory_order_relaxed);
    return true;
  }

  // Calls one phase's callbacks (at least one) in order. False, with call at
  // the failing one, when a block set its error status.
  [[gnu::always_inline]] static bool callPhase(const StepCall*& call, const StepCall* first) {
    // The next entry is tested before the pointer moves, so that GCC lays
    // the loop out straight, entered without a jump and left without an add.
    for (call = first;; ++call) {
      call->fn(call->S, 0);
      // Read again: the loop keeps one register less across the call.
      if (call->S->errorStatus) [[unlikely]]
        return false;
      if (!call[1].fn) return true;
    }
  }

  // A block's error in a step; message defaults to its error status.
  [[gnu::cold, gnu::noinline]] static void fail(RunResult& result, const StepCall& call,
                                                const char* callback, long step,
                                                const char* message = nullptr) {
    result.ok = false;
    result.block = call.node->name;
    result.callback = callback;
    result.message = message ? message : call.S->errorStatus;
    result.steps = step;
  }

  void terminateAll(RunResult& result) {
    for (Node* node : blocks) {
      if (!node->started) continue;
      node->started = false;
      std::string message;
      if (!invoke(
              *node, [&] { node->S.callbacks.mdlTerminate(&node->S); }, message) &&
          result.ok) {
        result.ok = false;
        result.block = node->name;
        result.callback = "mdlTerminate";
        result.message = message;
      }
    }
  }

  RunResult run(long steps, const StepObserver& afterOutputs, RunMonitor* runMonitor) {
    if (!compiled) compile();
    resetStorage();
    monitor = runMonitor;
    ownLook.store(kNever);
    look = monitor ? &monitor->look : &ownLook;
    look->store(0);
    RunResult result;
    beginRecorders();
    if (writeError.empty()) startAll(result);
    if (result.ok && !result.interrupted && writeError.empty()) {
      try {
        stepAll(steps, afterOutputs, result);
      } catch (...) {  // the observer's or the monitor's: the blocks still terminate
        if (monitor) monitor->stepsEnded();
        terminateAll(result);
        endRecorders();
        monitor = nullptr;
        throw;
      }
    }
    if (monitor) monitor->stepsEnded();
    terminateAll(result);
    endRecorders();
    result.writeError = writeError;
    monitor = nullptr;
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
  node.tableRows = rowMajor.size() / ports;
  node.values = std::move(rowMajor);
  node.values.resize(node.values.size() + kRowCopy, 0.0);  // a row copy may read past the last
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

RunResult Engine::run(long steps, const StepObserver& afterOutputs, RunMonitor* monitor) {
  return impl_->run(steps, afterOutputs, monitor);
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
