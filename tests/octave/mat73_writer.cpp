// Writes a MATLAB -v7.3 (HDF5) MAT file with libmatio, for the Octave tests:
// m73 = [1 2 3; 4 5 6] and h73 = uint32(4000000000).
#include <matio.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mat73_writer FILE.mat\n");
    return 2;
  }
  mat_t* mat = Mat_CreateVer(argv[1], nullptr, MAT_FT_MAT73);
  if (!mat) return 1;
  double m[6] = {1, 4, 2, 5, 3, 6};  // column-major
  std::uint32_t h[1] = {4000000000u};
  std::size_t d23[2] = {2, 3}, d11[2] = {1, 1};
  int failed = 0;
  for (matvar_t* v : {Mat_VarCreate("m73", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, d23, m, 0),
                      Mat_VarCreate("h73", MAT_C_UINT32, MAT_T_UINT32, 2, d11, h, 0)}) {
    failed |= !v || Mat_VarWrite(mat, v, MAT_COMPRESSION_ZLIB) != 0;
    Mat_VarFree(v);
  }
  return Mat_Close(mat) != 0 || failed;
}
