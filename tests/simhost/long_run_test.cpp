// A long run of a block that prints every step: simrun's peak memory stays
// flat as the step count grows a hundredfold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "scratch_run.h"

namespace fs = std::filesystem;

namespace {

// Peak resident memory in KiB of simrun running the model for `steps`,
// its output thrown away; -1 when it did not exit with 0.
long peakKiB(const fs::path& model, long steps) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Under ASan, freed memory waits in a quarantine that would count as
    // growth.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan ? asan : "") + ":quarantine_size_mb=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    const std::string n = std::to_string(steps);
    execl(SIMRUN, SIMRUN, "-p", PROBE_DIR, "--steps", n.c_str(), model.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return usage.ru_maxrss;
}

TEST(LongRun, PeakMemoryOfABlockPrintingEveryStepStaysFlatFrom1e4To1e6Steps) {
  const fs::path dir = testsupport::scratchFolder("longrun");
  const fs::path model = dir / "m.toml";
  testsupport::writeFile(model,
                         "[[block]]\nname = \"p\"\nsfunction = \"probe_block\"\n"
                         "params = [\"P\", \"\", \"\", 0]\n");
  const long small = peakKiB(model, 10000);
  const long large = peakKiB(model, 1000000);
  fs::remove_all(dir);
  ASSERT_GT(small, 0);
  ASSERT_GT(large, 0);
  EXPECT_LT(large - small, 32 * 1024)
      << "peak RSS " << small << " KiB at 10^4 steps, " << large << " KiB at 10^6";
}

}  // namespace
