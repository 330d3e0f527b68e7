# Debian packages the kit needs to build and test. scripts/setup.sh installs
# those missing with apt-get; .ci/run installs them all.
packages=(
  g++ make cmake pkg-config libgtest-dev libbenchmark-dev libtomlplusplus-dev
  libmatio-dev ghdl ghdl-llvm ghdl-gcc clang libclang-rt-14-dev octave
  liboctave-dev verilator zlib1g-dev libhdf5-dev valgrind g++-mingw-w64-x86-64
  wine64 wine libz-mingw-w64-dev clang-format
)
