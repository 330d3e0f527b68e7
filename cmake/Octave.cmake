# GNU Octave builds of the MEX files: the same sources compiled against
# Octave's own mex.h (the project's simstruc.h and velkor.h stay on the path)
# and written to ${VELKOR_OCTAVE_OUTPUT_DIR} as NAME.mex, with the NAME.m help
# files beside them.
#
#   add_octave_mex(<name> [LIKE <target>] [<sources>...])
#   add_octave_sfunction(<name> [LIKE <target>] [<sources>...])
#
# LIKE copies the sources, compile definitions, include folders, link options
# and libraries of a MEX target of the project's host; static libraries it
# links (shellgen_core) are rebuilt for Octave from their sources, and the
# project's runtime is left out. The Octave target is <name>_octave. Without
# Octave both functions do nothing. With LIKE they also make the MATLAB build
# when VELKOR_MATLAB_ROOT is set (cmake/Matlab.cmake).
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

# Include folders that belong to the project's own host and must not shadow
# the other host's mex.h (for MATLAB also its simstruc.h).
set(VELKOR_OCTAVE_HOST_EXCLUDES ${PROJECT_SOURCE_DIR}/host/mex ${PROJECT_SOURCE_DIR}/host/mexhost)
set(VELKOR_MATLAB_HOST_EXCLUDES ${VELKOR_OCTAVE_HOST_EXCLUDES} ${PROJECT_SOURCE_DIR}/host/simulink)

# Sources of target as absolute paths (relative ones name its source folder).
function(_velkor_target_sources target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(result)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      list(APPEND result ${source})
    elseif(IS_ABSOLUTE ${source})
      list(APPEND result ${source})
    else()
      list(APPEND result ${dir}/${source})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(_velkor_filter_includes host out)
  set(result ${ARGN})
  if(result)
    list(REMOVE_ITEM result ${VELKOR_${host}_HOST_EXCLUDES})
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Copies what target compiles and links with onto copy, its build for host
# (OCTAVE or MATLAB); static libraries of the project are rebuilt for that
# host as <lib>_octave or <lib>_matlab.
function(_velkor_host_like host copy target)
  string(TOLOWER ${host} suffix)
  foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES LINK_OPTIONS)
    get_target_property(values ${target} ${property})
    if(values)
      set_property(TARGET ${copy} APPEND PROPERTY ${property} ${values})
    endif()
  endforeach()
  get_target_property(includes ${target} INCLUDE_DIRECTORIES)
  if(includes)
    _velkor_filter_includes(${host} includes ${includes})
    target_include_directories(${copy} PRIVATE ${includes})
  endif()
  get_target_property(libraries ${target} LINK_LIBRARIES)
  if(NOT libraries)
    return()
  endif()
  foreach(library IN LISTS libraries)
    if(library STREQUAL "mexhost")
      continue()
    endif()
    if(TARGET ${library})
      get_target_property(type ${library} TYPE)
      get_target_property(imported ${library} IMPORTED)
      if(type STREQUAL "STATIC_LIBRARY" AND NOT imported)
        _velkor_host_static_library(${host} ${library})
        target_link_libraries(${copy} PRIVATE ${library}_${suffix})
        continue()
      endif()
    endif()
    target_link_libraries(${copy} PRIVATE ${library})
  endforeach()
endfunction()

function(_velkor_host_static_library host library)
  string(TOLOWER ${host} suffix)
  set(copy ${library}_${suffix})
  if(TARGET ${copy})
    return()
  endif()
  _velkor_target_sources(${library} sources)
  add_library(${copy} STATIC ${sources})
  target_include_directories(${copy} BEFORE PUBLIC ${VELKOR_${host}_INCLUDE_DIRS})
  get_target_property(public ${library} INTERFACE_INCLUDE_DIRECTORIES)
  if(public)
    _velkor_filter_includes(${host} public ${public})
    target_include_directories(${copy} PUBLIC ${public})
  endif()
  foreach(property CXX_VISIBILITY_PRESET C_VISIBILITY_PRESET)
    get_target_property(value ${library} ${property})
    if(value)
      set_property(TARGET ${copy} PROPERTY ${property} ${value})
    endif()
  endforeach()
  _velkor_host_like(${host} ${copy} ${library})
endfunction()

function(add_octave_mex name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "SFUNCTION" "LIKE" "")
  if(ARG_LIKE AND COMMAND _velkor_matlab_like)
    _velkor_matlab_like(${name} ${ARG_LIKE} ${ARG_SFUNCTION})
  endif()
  if(NOT VELKOR_OCTAVE_FOUND)
    return()
  endif()
  set(sources ${ARG_UNPARSED_ARGUMENTS})
  if(ARG_LIKE)
    _velkor_target_sources(${ARG_LIKE} like_sources)
    list(PREPEND sources ${like_sources})
  endif()
  set(target ${name}_octave)
  add_library(${target} MODULE ${sources})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}
    PREFIX ""
    SUFFIX ".mex"
    LIBRARY_OUTPUT_DIRECTORY ${VELKOR_OCTAVE_OUTPUT_DIR}
    LINK_DEPENDS ${VELKOR_MEX_EXPORTS})
  target_include_directories(${target} BEFORE PRIVATE ${VELKOR_OCTAVE_INCLUDE_DIRS})
  # Octave's mex.h gives mexFunction no default visibility, so symbols stay
  # visible to the compiler and the version script alone picks the export.
  # Linking Octave's libraries (which octave-cli has loaded already) lets
  # --no-undefined catch any call Octave does not provide.
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${VELKOR_MEX_EXPORTS} -Wl,--no-undefined)
  target_link_libraries(${target} PRIVATE ${VELKOR_OCTINTERP_LIBRARY} ${VELKOR_LIBOCTAVE_LIBRARY})
  if(ARG_LIKE)
    _velkor_host_like(OCTAVE ${target} ${ARG_LIKE})
  endif()
  # The help text, so that "help NAME" finds it beside NAME.mex.
  set(help ${CMAKE_CURRENT_SOURCE_DIR}/${name}.m)
  if(EXISTS ${help})
    configure_file(${help} ${VELKOR_OCTAVE_OUTPUT_DIR}/${name}.m COPYONLY)
  endif()
  set_property(GLOBAL APPEND PROPERTY VELKOR_OCTAVE_MEX_TARGETS ${target})
endfunction()

function(add_octave_sfunction name)
  add_octave_mex(${name} SFUNCTION ${ARGN})
  if(NOT VELKOR_OCTAVE_FOUND)
    return()
  endif()
  target_include_directories(${name}_octave PRIVATE ${VELKOR_SIMULINK_INCLUDE})
  target_compile_definitions(${name}_octave PRIVATE MATLAB_MEX_FILE)
endfunction()
