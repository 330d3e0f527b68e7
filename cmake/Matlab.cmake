# MATLAB builds of the deliverables (off by default; untested here, as no
# MATLAB is installed on the build machines):
#
#   cmake -S . -B build -DVELKOR_MATLAB_ROOT=/usr/local/MATLAB/R2023b
#
# builds every MEX file that has an add_octave_mex/add_octave_sfunction(LIKE)
# line once more with CMake's FindMatlab/matlab_add_mex, from the same
# sources, against MATLAB's own mex.h and libraries and, for the S-functions,
# Simulink's own simstruc.h and entry code (simulink/include), into
# ${PROJECT_BINARY_DIR}/matlab as NAME.mexa64 with the NAME.m help files.
# The targets are <name>_matlab.
set(VELKOR_MATLAB_ROOT "" CACHE PATH
    "MATLAB installation to build the deliverables for (empty: no MATLAB builds)")
set(VELKOR_MATLAB_OUTPUT_DIR ${PROJECT_BINARY_DIR}/matlab)

if(VELKOR_MATLAB_ROOT)
  set(Matlab_ROOT_DIR ${VELKOR_MATLAB_ROOT})
  find_package(Matlab REQUIRED COMPONENTS MX_LIBRARY)
  set(VELKOR_MATLAB_INCLUDE_DIRS ${Matlab_INCLUDE_DIRS})
  set(VELKOR_MATLAB_SIMULINK_INCLUDE ${Matlab_ROOT_DIR}/simulink/include)
  message(STATUS "MATLAB MEX builds: ${Matlab_ROOT_DIR} -> ${VELKOR_MATLAB_OUTPUT_DIR}")

  # The MATLAB build of MEX target <target> as <name>_matlab.
  function(_velkor_matlab_like name target)
    set(sfunction ${ARGN})
    _velkor_target_sources(${target} sources)
    set(copy ${name}_matlab)
    # R2017b: the separate-complex API that mex uses by default.
    matlab_add_mex(NAME ${copy} MODULE SRC ${sources} OUTPUT_NAME ${name} R2017b)
    set_target_properties(${copy} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${VELKOR_MATLAB_OUTPUT_DIR})
    target_include_directories(${copy} BEFORE PRIVATE ${VELKOR_MATLAB_INCLUDE_DIRS})
    if(sfunction)
      target_include_directories(${copy} PRIVATE ${VELKOR_MATLAB_SIMULINK_INCLUDE})
    endif()
    _velkor_host_like(MATLAB ${copy} ${target})
    get_target_property(dir ${target} SOURCE_DIR)
    if(EXISTS ${dir}/${name}.m)
      configure_file(${dir}/${name}.m ${VELKOR_MATLAB_OUTPUT_DIR}/${name}.m COPYONLY)
    endif()
    set_property(GLOBAL APPEND PROPERTY VELKOR_MATLAB_MEX_TARGETS ${copy})
  endfunction()
endif()
