// A full shellgen run on the largest case (board type 5, SSRAM and all four
// DDR banks, about 250 ports, a 4 KB constraint file), against only writing
// the same output bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mexhost.h"

namespace {

void writeText(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

// Reads the whole file in binary mode, so the bytes come back unchanged; a file that cannot be
// opened gives an empty string.
std::string readText(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Width 0 stands for a scalar std_logic; any other width becomes a vector down to bit 0, so 8
// gives "std_logic_vector(7 downto 0)". Each line ends with a semicolon, and writeLargestDesign
// removes the last one.
std::string port(const std::string& name, const char* mode, int width) {
  if (width == 0) return "    " + name + ": " + mode + " std_logic; \n";
  return "    " + name + ": " + mode + " std_logic_vector(" + std::to_string(width - 1) +
         " downto 0); \n";
}

std::string triple(const std::string& stem, int width) {
  return port(stem + "_i", "in", width) + port(stem + "_o", "out", width) +
         port(stem + "_t", "out", width);
}

// The largest design: every memory bank and the local bus of board type 5,
// and external user ports placed by the constraint file.
void writeLargestDesign() {
  std::string ports = port("ce", "in", 0) + port("clk", "in", 0);
  for (const char* name : {"lads_l", "lblast_l", "lclk", "lreset_l", "lwrite", "fholda"}) {
    ports += port(name, "in", 0);
  }
  ports += port("lbe_l", "in", 8) + port("ldack_l", "in", 2) + port("ldreq_l", "out", 2) +
           port("lbterm_l", "out", 0) + port("lready_l", "out", 0) + triple("lad", 64);
  ports += port("ra0", "out", 22) + port("rc0", "out", 11) + triple("rd0", 32);
  // Each bank adds 18 ports under its own prefix, such as b0_dq_i, so the four banks make 72.
  for (int bank = 0; bank < 4; ++bank) {
    const std::string b = std::string("b").append(std::to_string(bank)).append("_");
    ports += triple(b + "dq", 64) + triple(b + "dqs", 8) + port(b + "ad", "out", 13) +
             port(b + "dm", "out", 8) + port(b + "ba", "out", 2) + port(b + "csb", "out", 4) +
             port(b + "cke", "out", 2);
    for (const char* name : {"rasb", "casb", "web"}) ports += port(b + name, "out", 0);
    for (const char* name : {"clk90", "clk180", "clk270", "rst"}) ports += port(b + name, "in", 0);
  }
  ports += port("shdna_l", "out", 0) + port("shdnb_l", "out", 0);
  std::string xcf = "NET \"clk\" TNM_NET = \"clk_grp\";\n";
  // Even numbers are outputs and odd ones inputs. The location runs from AW1 to AW39 and then
  // starts again, so user0 and user39 both get AW1.
  for (int i = 0; i < 150; ++i) {
    const std::string name = "user" + std::to_string(i);
    ports += port(name, i % 2 ? "in" : "out", 0);
    xcf += "NET \"" + name + "\" LOC = \"AW" + std::to_string(i % 39 + 1) + "\";\n";
  }
  ports += port("sstep_clk", "out", 0) + port("sstep_clk_sel", "out", 0);
  // VHDL allows no semicolon after the last port, so this must run once the list is complete.
  ports.erase(ports.rfind(';'), 1);
  writeText("big_cw.vhd", "entity big_cw is\n  port (\n" + ports + "  );\nend big_cw;\n");
  writeText("big_cw.xcf", xcf);
}

class Workspace {
 public:
  Workspace() {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/shellgen-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    previous_ = std::filesystem::current_path();
    // The design and the outputs are opened by relative name, so the directory must change before
    // anything is written.
    std::filesystem::current_path(dir_);
    writeLargestDesign();
  }
  ~Workspace() {
    // Leaves the directory before deleting it, so the process is not left in one that no longer
    // exists.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

void runShellgen(const mexhost::MexFile& mex) {
  std::vector<mxArray*> args = mexhost::parseArguments("5, 'big', 8.0");
  // Holds the same pointers as args, only const; the arrays must live until the call returns and
  // are destroyed once, through args.
  std::vector<const mxArray*> prhs(args.begin(), args.end());
  mxArray* plhs[1];
  const mexhost::CallResult result =
      mexhost::callMexFunction(mex.entry(), 0, plhs, static_cast<int>(prhs.size()), prhs.data());
  mexhost::destroyArrays(args);
  mexhost::takeOutput();
  mexhost::takeWarnings();
  // Stops the program, so a failed run is never timed as a fast one.
  if (!result.ok) std::abort();
}

void BM_FullRun(benchmark::State& state) {
  Workspace workspace;
  mexhost::MexFile mex(SHELLGEN_MEX_FILE);
  for (auto _ : state) runShellgen(mex);
  // The sizes are taken after the loop, when the outputs exist. The .ucf size counts twice, the
  // second time for big_top_curly.ucf.
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size("big_top.vhd") +
                                               2 * std::filesystem::file_size("big_top.ucf")));
}

// Baseline: only writing the three files a run produces.
void BM_WriteOutputOnly(benchmark::State& state) {
  Workspace workspace;
  mexhost::MexFile mex(SHELLGEN_MEX_FILE);
  // One untimed run produces the files whose bytes the loop writes again.
  runShellgen(mex);
  const char* names[] = {"big_top.vhd", "big_top.ucf", "big_top_curly.ucf"};
  std::vector<std::string> texts;
  // Reading happens before timing, which leaves only open, write and close in the loop.
  for (const char* name : names) texts.push_back(readText(name));
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      std::FILE* file = std::fopen(names[i], "w");
      std::fwrite(texts[i].data(), 1, texts[i].size(), file);
      std::fclose(file);
    }
  }
}

BENCHMARK(BM_WriteOutputOnly);
BENCHMARK(BM_FullRun);

}  // namespace

BENCHMARK_MAIN();
