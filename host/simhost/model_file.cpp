// Model file reading with toml++.
#include "model_file.h"

#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

#include "csv_table.h"
#include "host_services.h"
#include "recorders.h"

namespace simhost {
namespace {

namespace fs = std::filesystem;

// 'key', built by appending: GCC 12 warns falsely (-Wrestrict) on "'" + string.
std::string quoted(const char* key) {
  return std::string(1, '\'').append(key).append(1, '\'');
}

// Checks TOML nodes and turns them into plain values or mxArrays. Its state is the model's path
// and folder, set once, so its methods can be called in any order. Bad input ends in fail(), which
// throws, so code after a failed check can rely on what was checked.
class Reader {
 public:
  // The folder is taken from path_, not path, because path has already been moved from. A bare
  // name such as "a.toml" leaves dir_ empty.
  explicit Reader(std::string path) : path_(std::move(path)) {
    dir_ = fs::path(path_).parent_path().string();
  }

  [[noreturn]] void fail(const toml::node* at, const std::string& what) const {
    // A null node, or one whose line is 0 because toml++ has no position for it, gives a message
    // with the path alone.
    if (at && at->source().begin.line) {
      throw ModelError(path_ + ":" + std::to_string(at->source().begin.line) + ": " + what);
    }
    throw ModelError(path_ + ": " + what);
  }

  std::string resolve(const std::string& file) const {
    // For the model "models/a.toml", "in.csv" becomes "models/in.csv", while "/tmp/in.csv" stays
    // as it is. With no folder part, names stay relative to the current folder.
    if (file.empty() || file[0] == '/' || dir_.empty()) return file;
    return (fs::path(dir_) / file).string();
  }

  const std::string& dir() const { return dir_; }

  void checkKeys(const toml::table& table, std::initializer_list<const char*> allowed,
                 const std::string& what) const {
    // Stops at the first key that is not allowed. toml++ keeps a table's keys sorted, so with
    // several unknown keys the one reported is first by name, not by place in the file.
    for (const auto& [key, value] : table) {
      bool known = false;
      for (const char* k : allowed) known = known || key.str() == k;
      if (known) continue;
      static const std::set<std::string> topLevel = {"name", "steps", "load", "save", "wires"};
      std::string hint;
      // A line "steps = 10" written after a [[block]] header belongs to that block, so it turns up
      // here as an unknown block key. The keys block, source and record are not in the set because
      // their [[...]] headers start again from the root wherever they stand.
      if (what != "the model" && topLevel.count(std::string(key.str()))) {
        hint = " (write model keys such as '" + std::string(key.str()) +
               "' before the first [[...]] table: TOML puts them in the table above)";
      }
      fail(&value, "unknown key '" + std::string(key.str()) + "' in " + what + hint);
    }
  }

  // A missing optional key gives "", the same as a key set to the empty string, so callers that
  // need a non-empty value test for it themselves. A value that is not a string fails even when
  // the key is optional.
  std::string text(const toml::table& table, const char* key, const std::string& what,
                   bool required = true) const {
    const toml::node* node = table.get(key);
    if (!node) {
      if (required) fail(&table, what + " needs '" + key + "'");
      return {};
    }
    if (!node->is_string()) fail(node, quoted(key) + " must be a string");
    return node->as_string()->get();
  }

  // A dialog parameter: string -> char array, number -> double scalar,
  // { matlab = "literal", class = "uint32" } -> the literal, of that class.
  mxArray* parameter(const toml::node& node) const {
    // The one-argument call picks the static text() below, which builds a char array, not the key
    // lookup above. Booleans, dates and plain lists match none of these branches and reach the
    // fail at the end.
    if (const auto* s = node.as_string()) return keep(text(s->get()));
    if (const auto* i = node.as_integer())
      return keep(mxCreateDoubleScalar(static_cast<double>(i->get())));
    if (const auto* f = node.as_floating_point()) return keep(mxCreateDoubleScalar(f->get()));
    if (const auto* t = node.as_table()) {
      checkKeys(*t, {"matlab", "class"}, "a parameter table");
      const toml::node* literal = t->get("matlab");
      if (!literal || !literal->is_string())
        fail(&node, "a parameter table needs matlab = \"<literal>\"");
      mxArray* value = nullptr;
      try {
        // The literal's own error carries no position, so it is thrown again with the line of the
        // matlab value.
        value = host::literal(literal->as_string()->get());
      } catch (const std::invalid_argument& e) {
        fail(literal, e.what());
      }
      if (const toml::node* cls = t->get("class")) {
        if (!cls->is_string()) fail(cls, "'class' must be a string");
        // convert() destroys value itself before it fails, so the destroy below runs only after a
        // success and the array is freed exactly once.
        mxArray* converted = convert(value, cls->as_string()->get(), cls);
        mxDestroyArray(value);
        return keep(converted);
      }
      return keep(value);
    }
    fail(&node, "a parameter must be a string, a number or { matlab = \"...\" }");
  }

  // A char row of the text ('' for an empty one, 0x0 as MATLAB makes it).
  static mxArray* text(const std::string& s) {
    if (s.empty()) {
      const mwSize none[2] = {0, 0};
      return mxCreateCharArray(2, none);
    }
    return mxCreateString(s.c_str());
  }

  // Dialog parameters live as long as the model.
  static mxArray* keep(mxArray* pa) {
    // Once persistent, the array is no longer freed by the MEX memory manager and needs an
    // explicit mxDestroyArray, as readBlocks does when a later parameter fails.
    if (!pa) throw ModelError("out of memory");
    mexMakeArrayPersistent(pa);
    return pa;
  }

  // The numeric literal pa as an array of the named class, with MATLAB's
  // conversion: rounded to nearest, saturated, NaN to 0.
  mxArray* convert(mxArray* pa, const std::string& name, const toml::node* at) const {
    static const std::map<std::string, mxClassID> classes = {
        {"double", mxDOUBLE_CLASS}, {"single", mxSINGLE_CLASS},  {"int8", mxINT8_CLASS},
        {"uint8", mxUINT8_CLASS},   {"int16", mxINT16_CLASS},    {"uint16", mxUINT16_CLASS},
        {"int32", mxINT32_CLASS},   {"uint32", mxUINT32_CLASS},  {"int64", mxINT64_CLASS},
        {"uint64", mxUINT64_CLASS}, {"logical", mxLOGICAL_CLASS}};
    auto it = classes.find(name);
    if (it == classes.end()) {
      // Ownership differs by outcome: both failures here destroy pa before throwing, while on
      // success pa still belongs to the caller, next to the new array.
      mxDestroyArray(pa);
      fail(at, "unknown class '" + name + "'");
    }
    if (!mxIsDouble(pa)) {
      mxDestroyArray(pa);
      fail(at, "only a numeric literal can be given a class");
    }
    const std::size_t m = mxGetM(pa), n = mxGetN(pa), count = m * n;
    mxArray* out = it->second == mxLOGICAL_CLASS ? mxCreateLogicalMatrix(m, n)
                                                 : mxCreateNumericMatrix(m, n, it->second, mxREAL);
    const double* in = mxGetPr(pa);
    // Both arrays are stored column by column with the same m and n, so the same index i names the
    // same element in each.
    for (std::size_t i = 0; i < count; ++i) store(out, it->second, i, in[i]);
    return out;
  }

  template <typename T>
  static T saturate(double v) {
    // NaN has to go first: it compares false with both limits and would reach the cast, which is
    // undefined for it.
    if (std::isnan(v)) return 0;
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    v = std::round(v);
    if (v <= static_cast<double>(std::numeric_limits<T>::min()))
      return std::numeric_limits<T>::min();
    // The limits are tested before the cast because casting an out-of-range double is undefined.
    // For uint8, 300 gives 255 and -3 gives 0. The >= matters for int64: its maximum, 2^63 - 1,
    // becomes 2^63 as a double, and a value of exactly 2^63 must not reach the cast.
    if (v >= static_cast<double>(std::numeric_limits<T>::max()))
      return std::numeric_limits<T>::max();
    return static_cast<T>(v);
  }

  static void store(mxArray* out, mxClassID id, std::size_t i, double v) {
    void* d = mxGetData(out);
    switch (id) {
      case mxDOUBLE_CLASS:
        static_cast<double*>(d)[i] = v;
        break;
      case mxSINGLE_CLASS:
        static_cast<float*>(d)[i] = static_cast<float>(v);
        break;
      case mxINT8_CLASS:
        static_cast<int8_t*>(d)[i] = saturate<int8_t>(v);
        break;
      case mxUINT8_CLASS:
        static_cast<uint8_t*>(d)[i] = saturate<uint8_t>(v);
        break;
      case mxINT16_CLASS:
        static_cast<int16_t*>(d)[i] = saturate<int16_t>(v);
        break;
      case mxUINT16_CLASS:
        static_cast<uint16_t*>(d)[i] = saturate<uint16_t>(v);
        break;
      case mxINT32_CLASS:
        static_cast<int32_t*>(d)[i] = saturate<int32_t>(v);
        break;
      case mxUINT32_CLASS:
        static_cast<uint32_t*>(d)[i] = saturate<uint32_t>(v);
        break;
      case mxINT64_CLASS:
        static_cast<int64_t*>(d)[i] = saturate<int64_t>(v);
        break;
      case mxUINT64_CLASS:
        static_cast<uint64_t*>(d)[i] = saturate<uint64_t>(v);
        break;
      case mxLOGICAL_CLASS:
        // Compared without rounding, so 0.4 becomes 1 here although it would become 0 in an
        // integer class.
        static_cast<uint8_t*>(d)[i] = v != 0.0;
        break;
      default:
        break;
    }
  }

  // Accepts one name or a list and returns the resolved names in file order, repeats included. A
  // missing key gives an empty vector, not an error.
  std::vector<std::string> files(const toml::table& root, const char* key) const {
    std::vector<std::string> out;
    const toml::node* node = root.get(key);
    if (!node) return out;
    if (node->is_string()) {
      out.push_back(resolve(node->as_string()->get()));
    } else if (const auto* list = node->as_array()) {
      for (const toml::node& item : *list) {
        if (!item.is_string()) fail(&item, quoted(key) + " must list file names");
        out.push_back(resolve(item.as_string()->get()));
      }
    } else {
      fail(node, quoted(key) + " must be a file name or a list of them");
    }
    return out;
  }

  // Returns null when the key is missing. Otherwise each element is known to be a table, which is
  // why the callers dereference as_table() without a test.
  const toml::array* tables(const toml::table& root, const char* key) const {
    const toml::node* node = root.get(key);
    if (!node) return nullptr;
    const toml::array* list = node->as_array();
    if (!list || !list->is_array_of_tables()) {
      fail(node, quoted(key) + " must be written [[" + key + "]]");
    }
    return list;
  }

 private:
  std::string path_;
  std::string dir_;
};

// The sections of a model file, read in order into one engine.
class ModelReader {
 public:
  // reader_ is built from path_, so path_ must stay declared before it. root is held by reference,
  // and where_ and wireNodes_ point into it, so the table must outlive this object.
  ModelReader(std::string path, const toml::table& root)
      : path_(std::move(path)), reader_(path_), root_(root) {}

  // Good for one call, since it moves the finished model out. The order matters: blocks and
  // sources fill where_ before wires and recorders look names up in it, the name is settled before
  // the engine and the VCD recorders take it, and compile() comes after everything has been added.
  Model read(const std::vector<std::string>& searchDirs) {
    reader_.checkKeys(root_,
                      {"name", "steps", "load", "save", "block", "source", "wires", "record"},
                      "the model");
    name_ = reader_.text(root_, "name", "the model", false);
    // "models/pump.toml" without a name, or with an empty one, is called "pump".
    if (name_.empty()) name_ = fs::path(path_).stem().string();
    model_.engine = std::make_unique<Engine>(name_, searchDirs);
    readSettings();
    readBlocks();
    readSources();
    readWires();
    readRecorders();
    compile();
    // model_ is a member, so it is not moved implicitly, and its unique_ptr rules out a copy.
    return std::move(model_);
  }

 private:
  void readSettings() {
    if (const toml::node* steps = root_.get("steps")) {
      // Only a TOML integer passes: 10.0 is a float and is refused. Without the key, steps stays
      // 0.
      if (!steps->is_integer() || steps->as_integer()->get() < 0) {
        reader_.fail(steps, "'steps' must be a whole number of 0 or more");
      }
      model_.steps = static_cast<long>(steps->as_integer()->get());
    }
    model_.loadFiles = reader_.files(root_, "load");
    const std::vector<std::string> save = reader_.files(root_, "save");
    // An empty list passes both tests and means the same as no save key.
    if (save.size() > 1) reader_.fail(root_.get("save"), "'save' names one file");
    if (!save.empty()) model_.saveFile = save[0];
  }

  std::string nameOf(const toml::table& t, const std::string& what) {
    const std::string n = reader_.text(t, "name", what);
    // The dot separates block from port in references such as "block.port", so a name cannot
    // contain one.
    if (n.empty() || n.find('.') != std::string::npos || n.find(' ') != std::string::npos) {
      reader_.fail(t.get("name"), "a block name must be non-empty, without '.' or spaces");
    }
    // Blocks and sources share this map, so a source cannot reuse a block's name. emplace leaves
    // an existing entry alone and reports false. The stored node later gives compile errors their
    // line.
    if (!where_.emplace(n, &t).second) reader_.fail(&t, "duplicate block name '" + n + "'");
    return n;
  }

  void readBlocks() {
    const toml::array* blocks = reader_.tables(root_, "block");
    if (!blocks) return;
    for (const toml::node& item : *blocks) {
      const toml::table& t = *item.as_table();
      reader_.checkKeys(t, {"name", "sfunction", "params"}, "a block");
      const std::string blockName = nameOf(t, "a block");
      const std::string sfunction = reader_.text(t, "sfunction", "block '" + blockName + "'");
      // A slash would make this a path, but it has to be a bare name to be looked up in the search
      // folders.
      if (sfunction.empty() || sfunction.find('/') != std::string::npos) {
        reader_.fail(t.get("sfunction"), "'sfunction' must be the name of an S-function");
      }
      std::vector<mxArray*> params;
      if (const toml::node* p = t.get("params")) {
        const toml::array* list = p->as_array();
        if (!list) reader_.fail(p, "'params' must be a list: params = [ ... ]");
        // The arrays made so far are persistent and held only by this vector. If the third
        // parameter is malformed, the first two are destroyed here before the error goes on.
        try {
          for (const toml::node& value : *list) params.push_back(reader_.parameter(value));
        } catch (...) {
          for (mxArray* pa : params) mxDestroyArray(pa);
          throw;
        }
      }
      model_.engine->addBlock(blockName, sfunction, std::move(params));
    }
  }

  void readSources() {
    const toml::array* sources = reader_.tables(root_, "source");
    if (!sources) return;
    for (const toml::node& item : *sources) {
      const toml::table& t = *item.as_table();
      reader_.checkKeys(t, {"name", "constant", "table"}, "a source");
      const std::string sourceName = nameOf(t, "a source");
      const toml::node* constant = t.get("constant");
      const toml::node* table = t.get("table");
      // The double negation turns both pointers into bools. They are equal when both keys are
      // given or neither is, and both cases are errors.
      if (!!constant == !!table) reader_.fail(&t, "a source needs either 'constant' or 'table'");
      if (constant) {
        readConstant(sourceName, *constant);
      } else {
        readTable(sourceName, *table);
      }
    }
  }

  void readConstant(const std::string& sourceName, const toml::node& constant) {
    std::vector<double> values;
    const toml::array* list = constant.as_array();
    if (!list || list->empty()) reader_.fail(&constant, "'constant' must list one value per port");
    for (const toml::node& v : *list) {
      const auto number = v.value<double>();
      // Integers and floats both count as numbers, so [1, 2.5] gives 1.0 and 2.5 for two ports.
      // The type test keeps out any other kind of node that value<double>() might convert.
      if (!number || !(v.is_integer() || v.is_floating_point())) {
        reader_.fail(&v, "'constant' values must be numbers");
      }
      values.push_back(*number);
    }
    model_.engine->addConstant(sourceName, std::move(values));
  }

  void readTable(const std::string& sourceName, const toml::node& table) {
    if (!table.is_string()) reader_.fail(&table, "'table' must name a CSV file");
    CsvTable csv;
    try {
      // Errors from the CSV reader are reported at the line in the model file that names the
      // table.
      csv = readCsvTable(reader_.resolve(table.as_string()->get()));
    } catch (const std::runtime_error& e) {
      reader_.fail(&table, e.what());
    }
    model_.engine->addTable(sourceName, csv.columns, std::move(csv.values));
  }

  void readWires() {
    const toml::node* wires = root_.get("wires");
    if (!wires) return;
    const toml::array* list = wires->as_array();
    if (!list) reader_.fail(wires, "'wires' must be a list of \"block.port -> block.port\"");
    for (const toml::node& w : *list) {
      if (!w.is_string()) reader_.fail(&w, "a wire is written \"block.port -> block.port\"");
      const std::string text = w.as_string()->get();
      // Splits at the first arrow: "a.1 -> b.2" gives "a.1 " and " b.2", and trim() removes the
      // blanks around each. Spaces around the arrow are therefore optional.
      const std::size_t arrow = text.find("->");
      if (arrow == std::string::npos)
        reader_.fail(&w, "a wire is written \"block.port -> block.port\"");
      PortRef from, to;
      try {
        from = parsePortRef(trim(text.substr(0, arrow)));
        to = parsePortRef(trim(text.substr(arrow + 2)));
      } catch (const ModelError& e) {
        reader_.fail(&w, e.what());
      }
      // Only the block names can be checked here, against where_. An error that compile() finds in
      // a wire is traced back through wireNodes_.
      for (const PortRef* ref : {&from, &to}) {
        if (!where_.count(ref->block)) reader_.fail(&w, "no block named '" + ref->block + "'");
      }
      model_.engine->connect(from, to);
      // Must stay paired with connect(): compile() uses the wire number in an error as an index
      // into this list, so a wire added to one and not the other would shift the reported lines.
      wireNodes_.push_back(&w);
    }
  }

  static std::string trim(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    // Text of blanks alone has no last non-blank character either, so it returns before the length
    // is worked out. For "  a.1 " the start is 2, the last is 4 and the length 3.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
  }

  void readRecorders() {
    const toml::array* records = reader_.tables(root_, "record");
    if (!records) return;
    for (const toml::node& item : *records) {
      const toml::table& t = *item.as_table();
      reader_.checkKeys(t, {"csv", "vcd", "signals"}, "a recorder");
      const toml::node* signals = t.get("signals");
      const toml::array* list = signals ? signals->as_array() : nullptr;
      if (!list || list->empty())
        reader_.fail(&t, "a recorder needs signals = [\"block.port\", ...]");
      std::vector<PortRef> refs;
      std::vector<int> bits;
      // Adds one entry to refs and one to bits for each signal, so the two stay in step. Only the
      // VCD recorder uses the widths.
      for (const toml::node& s : *list) readSignal(s, refs, bits);
      const std::string csv = reader_.text(t, "csv", "a recorder", false);
      const std::string vcd = reader_.text(t, "vcd", "a recorder", false);
      if (csv.empty() && vcd.empty()) reader_.fail(&t, "a recorder needs 'csv' or 'vcd' (or both)");
      // With both keys given, two separate recorders get the same signals. Making one only stores
      // its path; the file is created or truncated in begin(), so an error later in the model file
      // does not wipe earlier results here.
      if (!csv.empty()) model_.engine->addRecorder(makeCsvRecorder(reader_.resolve(csv)), refs);
      if (!vcd.empty()) {
        model_.engine->addRecorder(makeVcdRecorder(reader_.resolve(vcd), name_, bits), refs);
      }
    }
  }

  // "block.port", or "block.port:N" for an N-bit vector in the VCD.
  void readSignal(const toml::node& s, std::vector<PortRef>& refs, std::vector<int>& bits) {
    if (!s.is_string()) reader_.fail(&s, "a signal is written \"block.port\"");
    std::string text = s.as_string()->get();
    // Without a suffix the width stays 0, which the VCD recorder writes as a real.
    int width = 0;
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos) {
      const std::string digits = text.substr(colon + 1);
      // Limiting the suffix to one or two digits means stoi cannot throw or overflow. An empty,
      // longer or non-digit suffix becomes -1 and fails the range test below, as do ":0" and
      // ":00".
      width = digits.empty() || digits.size() > 2 ||
                      digits.find_first_not_of("0123456789") != std::string::npos
                  ? -1
                  : std::stoi(digits);
      if (width < 1 || width > kMaxSignalBits) {
        reader_.fail(&s, "'" + text + "': a signal's width is written block.port:N, N from 1 to " +
                             std::to_string(kMaxSignalBits));
      }
      // Leaves just "block.port" for parsePortRef. This comes after the range test because that
      // message quotes the whole text.
      text.erase(colon);
    }
    try {
      refs.push_back(parsePortRef(text));
    } catch (const ModelError& e) {
      reader_.fail(&s, e.what());
    }
    if (!where_.count(refs.back().block)) {
      reader_.fail(&s, "no block named '" + refs.back().block + "'");
    }
    bits.push_back(width);
  }

  // Gives an engine error a line in the model file: that of the named block if it is known, else
  // that of the numbered wire, else the path alone. A negative wire number means no wire. Each
  // fail() throws, so the first match wins.
  void compile() {
    try {
      model_.engine->compile();
    } catch (const ModelError& e) {
      if (!e.block.empty() && where_.count(e.block)) reader_.fail(where_[e.block], e.what());
      if (e.wire >= 0 && static_cast<std::size_t>(e.wire) < wireNodes_.size()) {
        reader_.fail(wireNodes_[static_cast<std::size_t>(e.wire)], e.what());
      }
      reader_.fail(nullptr, e.what());
    }
  }

  std::string path_;
  Reader reader_;
  const toml::table& root_;
  std::string name_;  // the model's name
  Model model_;
  std::map<std::string, const toml::node*> where_;  // block name -> its table
  std::vector<const toml::node*> wireNodes_;        // in connect order
};

}  // namespace

std::vector<std::string> sfunctionSearchPath(const std::vector<std::string>& first,
                                             const std::string& modelPath,
                                             const std::vector<std::string>& last) {
  const std::string folder = fs::path(modelPath).parent_path().string();
  std::vector<std::string> dirs;
  auto add = [&](const std::string& dir) {
    // The first occurrence keeps its place, so an earlier list takes precedence. With first
    // {"lib"}, the model "models/a.toml" and last {"lib", "kit"}, the result is lib, models, .,
    // kit. Folders are compared as text, so "lib" and "lib/" count as two.
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
  };
  for (const std::string& dir : first) add(dir);
  // A model named without a folder gives "." here, and the next add then changes nothing.
  add(folder.empty() ? "." : folder);
  add(".");
  for (const std::string& dir : last) add(dir);
  return dirs;
}

std::string modelFileProblem(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file passes the type tests below.
  if (stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return path + ": is a folder, not a model file";
  // Stops pipes and devices, where opening or reading could block.
  if (!S_ISREG(st.st_mode)) return path + ": not a regular file";
  if (access(path.c_str(), R_OK) != 0) return path + ": " + std::strerror(errno);
  return {};
}

Model loadModel(const std::string& path, const std::vector<std::string>& searchDirs) {
  // Declared outside the try because ModelReader keeps a reference to it and pointers into it
  // until read() returns.
  toml::table root;
  try {
    root = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    const auto line = e.source().begin.line;
    // The line is left out when the parser gives none, so syntax errors look like those from
    // Reader::fail.
    throw ModelError(path + (line ? ":" + std::to_string(line) : std::string()) + ": " +
                     std::string(e.description()));
  }
  return ModelReader(path, root).read(searchDirs);
}

}  // namespace simhost
