// MAT file load and save with libmatio.
#include "mat_workspace.h"

#include <matio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "../platform/replace_file.h"
#include "mex.h"
#include "mexhost.h"

namespace simhost {
namespace {

struct MatClose {
  void operator()(mat_t* mat) const { Mat_Close(mat); }
};
struct VarFree {
  void operator()(matvar_t* var) const { Mat_VarFree(var); }
};
using MatFile = std::unique_ptr<mat_t, MatClose>;
using MatVar = std::unique_ptr<matvar_t, VarFree>;

struct ClassPair {
  matio_classes mat;
  matio_types type;
  mxClassID mx;
};

const ClassPair kClasses[] = {
    {MAT_C_DOUBLE, MAT_T_DOUBLE, mxDOUBLE_CLASS}, {MAT_C_SINGLE, MAT_T_SINGLE, mxSINGLE_CLASS},
    {MAT_C_INT8, MAT_T_INT8, mxINT8_CLASS},       {MAT_C_UINT8, MAT_T_UINT8, mxUINT8_CLASS},
    {MAT_C_INT16, MAT_T_INT16, mxINT16_CLASS},    {MAT_C_UINT16, MAT_T_UINT16, mxUINT16_CLASS},
    {MAT_C_INT32, MAT_T_INT32, mxINT32_CLASS},    {MAT_C_UINT32, MAT_T_UINT32, mxUINT32_CLASS},
    {MAT_C_INT64, MAT_T_INT64, mxINT64_CLASS},    {MAT_C_UINT64, MAT_T_UINT64, mxUINT64_CLASS},
};

const ClassPair* byMat(matio_classes c) {
  for (const ClassPair& p : kClasses) {
    if (p.mat == c) return &p;
  }
  return nullptr;
}

const ClassPair* byMx(mxClassID c) {
  for (const ClassPair& p : kClasses) {
    if (p.mx == c) return &p;
  }
  return nullptr;
}

const char* className(matio_classes c) {
  switch (c) {
    case MAT_C_CELL:
      return "a cell array";
    case MAT_C_STRUCT:
      return "a struct";
    case MAT_C_OBJECT:
      return "an object";
    case MAT_C_SPARSE:
      return "a sparse matrix";
    case MAT_C_FUNCTION:
      return "a function handle";
    default:
      return "of an unsupported class";
  }
}

// Size in bytes of one element of a MAT data type, 0 when not a plain type.
std::size_t typeSize(matio_types t) {
  switch (t) {
    case MAT_T_INT8:
    case MAT_T_UINT8:
    case MAT_T_UTF8:
      return 1;
    case MAT_T_INT16:
    case MAT_T_UINT16:
    case MAT_T_UTF16:
      return 2;
    case MAT_T_INT32:
    case MAT_T_UINT32:
    case MAT_T_SINGLE:
    case MAT_T_UTF32:
      return 4;
    case MAT_T_INT64:
    case MAT_T_UINT64:
    case MAT_T_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

// Reads a variable whose data matio has to convert (char, logical, complex).
mxArray* readWhole(mat_t* mat, const matvar_t* info, const std::string& where) {
  MatVar var(Mat_VarRead(mat, info->name));
  if (!var) throw std::runtime_error(where + ": cannot read the data");
  const std::size_t m = var->dims[0], n = var->dims[1], count = m * n;
  if (var->class_type == MAT_C_CHAR) {
    const std::size_t size = typeSize(var->data_type);
    if (var->data_type == MAT_T_UTF8 && count) {
      throw std::runtime_error(where + ": UTF-8 text is not supported");
    }
    if (count && (size == 0 || size > 2 || !var->data)) {
      throw std::runtime_error(where + ": unsupported character data");
    }
    const mwSize shape[2] = {m, n};
    mxArray* text = mxCreateCharArray(2, shape);
    if (!text) throw std::bad_alloc();
    auto* out = static_cast<uint16_t*>(mxGetData(text));
    for (std::size_t i = 0; i < count; ++i) {
      out[i] = size == 1 ? static_cast<const uint8_t*>(var->data)[i]
                         : static_cast<const uint16_t*>(var->data)[i];
    }
    return text;
  }
  const ClassPair* cls = byMat(var->class_type);
  if (!cls) throw std::runtime_error(where + ": unsupported class");
  if (var->isLogical) {
    mxArray* pa = mxCreateLogicalMatrix(m, n);
    if (!pa) throw std::bad_alloc();
    if (count && (!var->data || typeSize(var->data_type) != 1)) {
      throw std::runtime_error(where + ": unsupported logical data");
    }
    if (count) std::memcpy(mxGetData(pa), var->data, count);
    return pa;
  }
  mxArray* pa = mxCreateNumericMatrix(m, n, cls->mx, mxCOMPLEX);
  if (!pa) throw std::bad_alloc();
  const std::size_t bytes = count * mxGetElementSize(pa);
  if (count) {
    const auto* split = static_cast<const mat_complex_split_t*>(var->data);
    if (!split || !split->Re || !split->Im) throw std::runtime_error(where + ": no complex data");
    std::memcpy(mxGetData(pa), split->Re, bytes);
    std::memcpy(mxGetImagData(pa), split->Im, bytes);
  }
  return pa;
}

}  // namespace

std::vector<std::string> loadMatFile(const std::string& path) {
  MatFile mat(Mat_Open(path.c_str(), MAT_ACC_RDONLY));
  if (!mat) throw std::runtime_error(path + ": cannot open as a MAT file");
  std::vector<std::string> notices;
  for (;;) {
    MatVar info(Mat_VarReadNextInfo(mat.get()));
    if (!info) break;
    const std::string name = info->name ? info->name : "";
    const std::string where = path + ": variable '" + name + "'";
    if (info->rank != 2) {
      notices.push_back(where + " has " + std::to_string(info->rank) +
                        " dimensions and is skipped: only matrices are supported");
      continue;
    }
    const ClassPair* cls = byMat(info->class_type);
    if (!cls && info->class_type != MAT_C_CHAR) {
      notices.push_back(where + " is " + className(info->class_type) +
                        " and is skipped: only numeric, char and logical matrices are supported");
      continue;
    }
    const std::size_t m = info->dims[0], n = info->dims[1];
    mxArray* pa = nullptr;
    if (cls && !info->isComplex && !info->isLogical) {
      pa = mexhost::createUnfilled(cls->mx, m, n, false);
      if (!pa) throw std::runtime_error(where + ": out of memory");
      if (m * n != 0) {
        int start[2] = {0, 0}, stride[2] = {1, 1};
        int edge[2] = {static_cast<int>(m), static_cast<int>(n)};
        if (Mat_VarReadData(mat.get(), info.get(), mxGetData(pa), start, stride, edge) != 0) {
          mxDestroyArray(pa);
          throw std::runtime_error(where + ": cannot read the data");
        }
      }
    } else {
      pa = readWhole(mat.get(), info.get(), where);
    }
    if (!mexhost::putVariable(name, pa)) {
      mxDestroyArray(pa);
      notices.push_back(where + " is skipped: not a valid variable name");
    }
  }
  return notices;
}

void saveMatFile(const std::string& path) {
  const std::string temp = path + ".part" + std::to_string(getpid());
  {
    MatFile mat(Mat_CreateVer(temp.c_str(), nullptr, MAT_FT_MAT5));
    if (!mat) throw std::runtime_error(path + ": cannot create the MAT file");
    auto fail = [&](const std::string& what) {
      mat.reset();
      std::remove(temp.c_str());
      throw std::runtime_error(path + ": " + what);
    };
    for (const std::string& name : mexhost::variableNames()) {
      const mxArray* pa = mexhost::getVariable(name);
      size_t dims[2] = {mxGetM(pa), mxGetN(pa)};
      void* data = mxGetData(pa);
      mat_complex_split_t split{mxGetData(pa), mxGetImagData(pa)};
      matio_classes cls;
      matio_types type;
      int flags = MAT_F_DONT_COPY_DATA;
      const mxClassID id = mxGetClassID(pa);
      if (id == mxCHAR_CLASS) {
        cls = MAT_C_CHAR;
        type = MAT_T_UINT16;
      } else if (id == mxLOGICAL_CLASS) {
        cls = MAT_C_UINT8;
        type = MAT_T_UINT8;
        flags |= MAT_F_LOGICAL;
      } else if (const ClassPair* p = byMx(id)) {
        cls = p->mat;
        type = p->type;
        if (mxIsComplex(pa)) {
          flags |= MAT_F_COMPLEX;
          data = &split;
        }
      } else {
        fail("variable '" + name + "' has a class that cannot be saved");
      }
      MatVar var(Mat_VarCreate(name.c_str(), cls, type, 2, dims, data, flags));
      if (!var) fail("cannot store variable '" + name + "'");
      if (Mat_VarWrite(mat.get(), var.get(), MAT_COMPRESSION_NONE) != 0) {
        fail("error writing variable '" + name + "'");
      }
    }
    if (Mat_Close(mat.release()) != 0) {
      std::remove(temp.c_str());
      throw std::runtime_error(path + ": error writing the MAT file");
    }
  }
  if (const int error = platform::replaceFile(temp.c_str(), path.c_str())) {
    const std::string why = std::strerror(error);
    std::remove(temp.c_str());
    throw std::runtime_error(path + ": cannot replace the file: " + why);
  }
}

}  // namespace simhost
