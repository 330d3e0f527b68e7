/*
 * Turns a TOML file into a checked Bitstream. readBitstream makes a Reader for one file, and its
 * read() parses the text, refuses unknown keys, then takes each value through helpers that check
 * it before handing it on. A fault goes through fail(), which throws BitstreamError, so a caller
 * gets a complete Bitstream or none. Names resolve against the TOML file's own folder.
 */
#include "bitstream_file.h"

#include <toml++/toml.h>

#include <cctype>
#include <cmath>
#include <initializer_list>

namespace velkorghdl {
namespace {

namespace fs = std::filesystem;

class Reader {
 public:
  // The folder is made absolute here, so a later change of working directory does not move the
  // paths resolved against it.
  explicit Reader(const fs::path& file) : file_(file), folder_(fs::absolute(file).parent_path()) {}

  [[noreturn]] void fail(const std::string& what) const {
    throw BitstreamError(file_.filename().string() + ": " + what);
  }

  void onlyKeys(const toml::table& t, const std::string& where,
                std::initializer_list<const char*> keys) const {
    // A misspelt optional key such as "timeot" would otherwise leave the default in force without
    // a word.
    for (const auto& [key, value] : t) {
      bool known = false;
      for (const char* k : keys) known = known || key.str() == k;
      if (!known) fail("unknown key '" + std::string(key.str()) + "'" + where);
    }
  }

  std::string text(const toml::node* n, const std::string& key) const {
    // A missing key arrives as null and fails like a wrong type. The type test comes before the
    // dereference, which needs a value to be present.
    if (!n || !n->is_string() || n->value<std::string>()->empty())
      fail(key + " must be a non-empty string");
    return *n->value<std::string>();
  }

  fs::path path(const std::string& p) const {
    const fs::path given(p);
    // Normalising works on the text alone: "../hdl/a.vhd" in /kit/cards becomes /kit/hdl/a.vhd,
    // with no symbolic link followed.
    return (given.is_absolute() ? given : folder_ / given).lexically_normal();
  }

  SourceFile source(const toml::node* n, const std::string& key) const {
    const std::string name = text(n, key);
    const fs::path p = path(name);
    // With an error code, a path that cannot be examined counts as no file instead of throwing a
    // filesystem exception past BitstreamError.
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) fail(key + " " + name + " is not a file");
    return {p, name};
  }

  std::vector<SourceFile> sources(const toml::node* n, const std::string& key) const {
    std::vector<SourceFile> out;
    if (!n) return out;
    const auto* a = n->as_array();
    if (!a) fail(key + " must be an array of file names");
    for (const auto& f : *a) out.push_back(source(&f, key + " entry"));
    return out;
  }

  // A VHDL identifier for a library name.
  std::string libraryName(const toml::node* n) const {
    const std::string name = text(n, "library name");
    // text() has refused an empty name, so name[0] exists. The casts matter because isalpha and
    // its kin are undefined for negative char values.
    bool ok = std::isalpha(static_cast<unsigned char>(name[0])) != 0;
    for (char c : name) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!ok) fail("library name '" + name + "' is not a VHDL identifier");
    // VHDL ignores case in identifiers, so "IEEE" must be refused as well; the name returned keeps
    // its given spelling.
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* taken : {"work", "std", "ieee", "unisim"})
      if (lower == taken) fail("library name '" + name + "' is taken by the card");
    return name;
  }

  Bitstream read() const {
    toml::table root;
    try {
      root = toml::parse_file(file_.string());
    } catch (const toml::parse_error& e) {
      fail(std::string(e.description()) + " at line " + std::to_string(e.source().begin.line));
    }
    onlyKeys(root, "",
             {"board", "wrapper", "design", "sources", "std", "primitives", "vcd", "timeout",
              "library"});
    Bitstream b;
    const auto* board = root.get("board");
    const auto boardValue = board ? board->value<std::int64_t>() : std::nullopt;
    // The integer test refuses 2.0, which the value conversion alone could accept as 2.
    if (!board || !board->is_integer() || *boardValue < 0 || *boardValue > 6)
      fail("board must be a board type from 0 to 6");
    b.board = static_cast<int>(*boardValue);
    b.wrapper = source(root.get("wrapper"), "wrapper");
    b.sources = sources(root.get("sources"), "sources");
    // The top level goes last because GHDL analyses files in the order given, and it depends on
    // the others.
    b.sources.push_back(source(root.get("design"), "design"));
    if (const auto* n = root.get("std")) {
      b.standard = text(n, "std");
      if (b.standard != "93" && b.standard != "08") fail("std must be \"93\" or \"08\"");
    }
    if (const auto* n = root.get("primitives")) {
      b.primitives = path(text(n, "primitives"));
      std::error_code ec;
      if (!fs::is_directory(b.primitives, ec)) fail("primitives is not a folder");
    }
    // Unlike the inputs, this path is not checked for existence: the simulation writes it.
    if (const auto* n = root.get("vcd")) b.vcd = path(text(n, "vcd"));
    if (const auto* n = root.get("timeout")) {
      const auto v = n->value<double>();
      // Writing the test as !(v > 0) also refuses NaN, for which each comparison is false.
      if (!(n->is_integer() || n->is_floating_point()) || !v || !(*v > 0.0) || *v > 3600.0)
        fail("timeout must be a number of seconds above 0, at most 3600");
      b.timeoutSeconds = *v;
    }
    if (const auto* n = root.get("library")) {
      const auto* a = n->as_array();
      if (!a) fail("library must be an array of tables ([[library]])");
      for (const auto& entry : *a) {
        const auto* t = entry.as_table();
        if (!t) fail("library must be an array of tables ([[library]])");
        onlyKeys(*t, " in [[library]]", {"name", "files"});
        VhdlLibrary lib;
        lib.name = libraryName(t->get("name"));
        lib.files = sources(t->get("files"), "library " + lib.name + " files");
        b.libraries.push_back(std::move(lib));
      }
    }
    return b;
  }

 private:
  fs::path file_;
  fs::path folder_;
};

}  // namespace

Bitstream readBitstream(const std::filesystem::path& file) {
  return Reader(file).read();
}

}  // namespace velkorghdl
