# MATLAB builds of MEX files, off by default:
#
#   cmake -S . -B build -DVELKOR_MATLAB_ROOT=/usr/local/MATLAB/R2023b
#
#   add_matlab_mex(<name> [SFUNCTION] SOURCES <sources>... [LINKS <libraries>...])
#
# builds target <name>_matlab with CMake's FindMatlab/matlab_add_mex against
# MATLAB's own mex.h, libmx and libmex and, for an S-function, Simulink's
# simstruc.h and entry code (simulink/include), into
# ${PROJECT_BINARY_DIR}/matlab as NAME.mexa64 with the NAME.m help file of
# the calling folder. Without VELKOR_MATLAB_ROOT it does nothing.
set(VELKOR_MATLAB_ROOT "" CACHE PATH
    "MATLAB installation to build the deliverables for (empty: no MATLAB builds)")
set(VELKOR_MATLAB_OUTPUT_DIR ${PROJECT_BINARY_DIR}/matlab)
set(VELKOR_MATLAB_FOUND FALSE)

if(VELKOR_MATLAB_ROOT)
  set(Matlab_ROOT_DIR ${VELKOR_MATLAB_ROOT})
  find_package(Matlab REQUIRED COMPONENTS MX_LIBRARY OPTIONAL_COMPONENTS SIMULINK)
  if(NOT Matlab_SIMULINK_FOUND)
    message(STATUS "MATLAB MEX builds: no Simulink (simulink/include/simstruc.h), "
                   "so no MATLAB builds of the S-functions")
  endif()
  set(VELKOR_MATLAB_FOUND TRUE)
  set(VELKOR_MATLAB_INCLUDE_DIRS ${Matlab_INCLUDE_DIRS})
  message(STATUS "MATLAB MEX builds: ${Matlab_ROOT_DIR} (${Matlab_VERSION_STRING}) -> "
                 "${VELKOR_MATLAB_OUTPUT_DIR}")
  # MATLAB's own version source, which matlab_add_mex compiles into every MEX
  # file, is not held to the kit's warning flags.
  set(VELKOR_MATLAB_VERSION_SOURCE ${Matlab_ROOT_DIR}/extern/version/c_mexapi_version.c)
  # All MATLAB builds: cmake --build <tree> --target matlab_mex
  add_custom_target(matlab_mex)
endif()

function(add_matlab_mex name)
  if(NOT VELKOR_MATLAB_FOUND)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 ARG "SFUNCTION" "" "SOURCES;LINKS")
  if(ARG_SFUNCTION AND NOT Matlab_SIMULINK_FOUND)
    return()
  endif()
  set(target ${name}_matlab)
  # matlab_add_mex links MATLAB's libraries with target_link_libraries'
  # plain signature, so every library of this target goes through LINK_TO
  # (a PRIVATE link here would be refused by CMake). R2017b: the
  # separate-complex API that mex uses by default.
  matlab_add_mex(NAME ${target} MODULE SRC ${ARG_SOURCES} OUTPUT_NAME ${name}
                 LINK_TO ${ARG_LINKS} R2017b)
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${VELKOR_MATLAB_OUTPUT_DIR})
  add_dependencies(matlab_mex ${target})
  if(EXISTS ${VELKOR_MATLAB_VERSION_SOURCE})
    set_source_files_properties(${VELKOR_MATLAB_VERSION_SOURCE} PROPERTIES COMPILE_OPTIONS -w)
  endif()
  # MATLAB's headers before any of the project's.
  target_include_directories(${target} BEFORE PRIVATE ${VELKOR_MATLAB_INCLUDE_DIRS})
  # matlab_add_mex passes MATLAB's export map; the kit's own would clash with
  # it, so only --no-undefined is added, to catch a call MATLAB lacks.
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  set(help ${CMAKE_CURRENT_SOURCE_DIR}/${name}.m)
  if(EXISTS ${help})
    configure_file(${help} ${VELKOR_MATLAB_OUTPUT_DIR}/${name}.m COPYONLY)
  endif()
endfunction()
