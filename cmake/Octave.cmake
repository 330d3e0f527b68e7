# GNU Octave builds of MEX files: the same sources compiled against Octave's
# own mex.h (the project's simstruc.h and velkor.h stay on the path) and
# written to ${VELKOR_OCTAVE_OUTPUT_DIR} as NAME.mex, with the NAME.m help
# file of the calling folder beside them.
#
#   add_octave_mex(<name> [SFUNCTION] <sources>...)   target <name>_octave
#
# Without Octave (no mkoctfile, or -DVELKOR_OCTAVE=OFF) it does nothing and
# VELKOR_OCTAVE_FOUND is false.
option(VELKOR_OCTAVE "Also build the MEX files for GNU Octave when mkoctfile is found" ON)

set(VELKOR_OCTAVE_FOUND FALSE)
set(VELKOR_OCTAVE_OUTPUT_DIR ${PROJECT_BINARY_DIR}/octave)
if(VELKOR_OCTAVE)
  find_program(VELKOR_MKOCTFILE NAMES mkoctfile)
  find_program(VELKOR_OCTAVE_CLI NAMES octave-cli)
  if(VELKOR_MKOCTFILE)
    foreach(var OCTINCLUDEDIR OCTLIBDIR)
      execute_process(COMMAND ${VELKOR_MKOCTFILE} -p ${var}
                      OUTPUT_VARIABLE _octave_${var} OUTPUT_STRIP_TRAILING_WHITESPACE
                      ERROR_QUIET RESULT_VARIABLE _octave_result)
      if(NOT _octave_result EQUAL 0)
        set(_octave_${var} "")
      endif()
    endforeach()
    find_path(VELKOR_OCTAVE_INCLUDE_DIR mexproto.h HINTS ${_octave_OCTINCLUDEDIR} NO_DEFAULT_PATH)
    find_library(VELKOR_OCTINTERP_LIBRARY octinterp HINTS ${_octave_OCTLIBDIR})
    find_library(VELKOR_LIBOCTAVE_LIBRARY octave HINTS ${_octave_OCTLIBDIR})
    if(VELKOR_OCTAVE_INCLUDE_DIR AND VELKOR_OCTINTERP_LIBRARY AND VELKOR_LIBOCTAVE_LIBRARY)
      set(VELKOR_OCTAVE_FOUND TRUE)
      get_filename_component(_octave_include_parent ${VELKOR_OCTAVE_INCLUDE_DIR} DIRECTORY)
      # mex.h as <mex.h>, the C++ headers as <octave/...>.
      set(VELKOR_OCTAVE_INCLUDE_DIRS ${VELKOR_OCTAVE_INCLUDE_DIR} ${_octave_include_parent})
      message(STATUS "Octave MEX builds: ${VELKOR_OCTAVE_INCLUDE_DIR} -> ${VELKOR_OCTAVE_OUTPUT_DIR}")
    else()
      message(STATUS "Octave MEX builds: off (mkoctfile found, but no Octave headers or libraries)")
    endif()
  else()
    message(STATUS "Octave MEX builds: off (no mkoctfile)")
  endif()
endif()

function(add_octave_mex name)
  if(NOT VELKOR_OCTAVE_FOUND)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 ARG "SFUNCTION" "" "")
  set(target ${name}_octave)
  add_library(${target} MODULE ${ARG_UNPARSED_ARGUMENTS})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}
    PREFIX ""
    SUFFIX ".mex"
    LIBRARY_OUTPUT_DIRECTORY ${VELKOR_OCTAVE_OUTPUT_DIR}
    LINK_DEPENDS ${VELKOR_MEX_EXPORTS})
  target_include_directories(${target} BEFORE PRIVATE ${VELKOR_OCTAVE_INCLUDE_DIRS})
  if(ARG_SFUNCTION)
    target_include_directories(${target} PRIVATE ${VELKOR_SIMULINK_INCLUDE})
    target_compile_definitions(${target} PRIVATE MATLAB_MEX_FILE)
  endif()
  # Octave's mex.h gives mexFunction no default visibility, so symbols stay
  # visible to the compiler and the version script alone picks the export.
  # Linking Octave's libraries (which octave-cli has loaded already) lets
  # --no-undefined catch any call Octave does not provide.
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${VELKOR_MEX_EXPORTS} -Wl,--no-undefined)
  target_link_libraries(${target} PRIVATE ${VELKOR_OCTINTERP_LIBRARY} ${VELKOR_LIBOCTAVE_LIBRARY})
  # The help text, so that "help NAME" finds it beside NAME.mex.
  set(help ${CMAKE_CURRENT_SOURCE_DIR}/${name}.m)
  if(EXISTS ${help})
    configure_file(${help} ${VELKOR_OCTAVE_OUTPUT_DIR}/${name}.m COPYONLY)
  endif()
endfunction()

function(add_octave_sfunction name)
  add_octave_mex(${name} SFUNCTION ${ARGN})
endfunction()
