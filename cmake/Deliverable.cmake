# One call per deliverable or example design:
#
#   add_deliverable(<name> MEX|SFUNCTION [EXAMPLE]
#                   SOURCES <sources>...
#                   [DEFINES <definitions>...]
#                   [LINKS <libraries>...]
#                   [LINK_OPTIONS <options>...])
#
# makes the MEX file for the project's host (target <name>, NAME.mexa64), its
# GNU Octave build (<name>_octave, when Octave is found) and its MATLAB build
# (<name>_matlab, with VELKOR_MATLAB_ROOT), all from the same sources,
# definitions and libraries, and the install rule of each. A static library
# of the project among LINKS (shellgen_core) is rebuilt for each host from
# its sources; other libraries (velkor) are linked as they are. EXAMPLE marks
# an example design. The names go to the global properties
# VELKOR_DELIVERABLES and VELKOR_EXAMPLE_DESIGNS, and each target carries
# VELKOR_SOURCES (with those of its static libraries), VELKOR_DEFINES,
# VELKOR_LINKS and VELKOR_LINK_OPTIONS for the package rules.
function(add_deliverable name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "MEX;SFUNCTION;EXAMPLE" ""
                        "SOURCES;DEFINES;LINKS;LINK_OPTIONS")
  if(NOT ARG_MEX AND NOT ARG_SFUNCTION)
    message(FATAL_ERROR "add_deliverable(${name}): MEX or SFUNCTION expected")
  endif()
  set(sfunction)
  if(ARG_SFUNCTION)
    set(sfunction SFUNCTION)
  endif()
  _velkor_absolute_sources(sources ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_SOURCES})

  # The project's host.
  if(ARG_SFUNCTION)
    add_sfunction(${name} ${sources})
  else()
    add_mex(${name} ${sources})
  endif()
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  target_link_options(${name} PRIVATE ${ARG_LINK_OPTIONS})
  velkor_install_mex(${name} ${name} mex)

  # GNU Octave.
  if(VELKOR_OCTAVE_FOUND)
    _velkor_host_libraries(OCTAVE links ${ARG_LINKS})
    add_octave_mex(${name} ${sfunction} ${sources})
    target_compile_definitions(${name}_octave PRIVATE ${ARG_DEFINES})
    target_link_libraries(${name}_octave PRIVATE ${links})
    target_link_options(${name}_octave PRIVATE ${ARG_LINK_OPTIONS})
    velkor_install_mex(${name}_octave ${name} octave)
  endif()

  # MATLAB.
  if(VELKOR_MATLAB_FOUND)
    _velkor_host_libraries(MATLAB links ${ARG_LINKS})
    add_matlab_mex(${name} ${sfunction} SOURCES ${sources} LINKS ${links})
    if(TARGET ${name}_matlab)
      target_compile_definitions(${name}_matlab PRIVATE ${ARG_DEFINES})
      target_link_options(${name}_matlab PRIVATE ${ARG_LINK_OPTIONS})
      velkor_install_mex(${name}_matlab ${name} matlab)
    endif()
  endif()

  # What the package rules and the build script check read.
  _velkor_package_sources(all_sources ${sources} LINKS ${ARG_LINKS})
  set_target_properties(${name} PROPERTIES
    VELKOR_SOURCES "${all_sources}"
    VELKOR_DEFINES "${ARG_DEFINES}"
    VELKOR_LINKS "${ARG_LINKS}"
    VELKOR_LINK_OPTIONS "${ARG_LINK_OPTIONS}"
    VELKOR_SFUNCTION "${ARG_SFUNCTION}")
  if(ARG_EXAMPLE)
    set_property(GLOBAL APPEND PROPERTY VELKOR_EXAMPLE_DESIGNS ${name})
  else()
    set_property(GLOBAL APPEND PROPERTY VELKOR_DELIVERABLES ${name})
  endif()
endfunction()

# Sources as absolute paths (relative ones name folder dir).
function(_velkor_absolute_sources out dir)
  set(result)
  foreach(source IN LISTS ARGN)
    if(IS_ABSOLUTE ${source})
      list(APPEND result ${source})
    else()
      list(APPEND result ${dir}/${source})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The sources of a deliverable with those of the project's static libraries
# it links: _velkor_package_sources(<out> <sources> LINKS <libraries>).
function(_velkor_package_sources out)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "LINKS")
  set(result ${ARG_UNPARSED_ARGUMENTS})
  foreach(library IN LISTS ARG_LINKS)
    if(TARGET ${library})
      get_target_property(type ${library} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        get_target_property(lib_sources ${library} SOURCES)
        get_target_property(lib_dir ${library} SOURCE_DIR)
        _velkor_absolute_sources(lib_sources ${lib_dir} ${lib_sources})
        list(APPEND result ${lib_sources})
      endif()
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Folders that belong to the project's own host and must not shadow the
# other host's mex.h (for MATLAB also its simstruc.h).
set(VELKOR_OCTAVE_HOST_EXCLUDES ${PROJECT_SOURCE_DIR}/host/mex ${PROJECT_SOURCE_DIR}/host/mexhost)
set(VELKOR_MATLAB_HOST_EXCLUDES ${VELKOR_OCTAVE_HOST_EXCLUDES} ${PROJECT_SOURCE_DIR}/host/simulink)

# The libraries to link for host (OCTAVE or MATLAB): the project's static
# libraries rebuilt for it as <lib>_octave or <lib>_matlab, the rest as given.
function(_velkor_host_libraries host out)
  string(TOLOWER ${host} suffix)
  set(result)
  foreach(library IN LISTS ARGN)
    if(TARGET ${library})
      get_target_property(type ${library} TYPE)
      get_target_property(imported ${library} IMPORTED)
      if(type STREQUAL "STATIC_LIBRARY" AND NOT imported)
        _velkor_host_static_library(${host} ${library})
        list(APPEND result ${library}_${suffix})
        continue()
      endif()
    endif()
    list(APPEND result ${library})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(_velkor_host_static_library host library)
  string(TOLOWER ${host} suffix)
  set(copy ${library}_${suffix})
  if(TARGET ${copy})
    return()
  endif()
  get_target_property(sources ${library} SOURCES)
  get_target_property(dir ${library} SOURCE_DIR)
  _velkor_absolute_sources(sources ${dir} ${sources})
  add_library(${copy} STATIC ${sources})
  target_include_directories(${copy} BEFORE PUBLIC ${VELKOR_${host}_INCLUDE_DIRS})
  foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(includes ${library} ${property})
    if(includes)
      list(REMOVE_ITEM includes ${VELKOR_${host}_HOST_EXCLUDES})
      target_include_directories(${copy} PUBLIC ${includes})
    endif()
  endforeach()
  foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS CXX_VISIBILITY_PRESET C_VISIBILITY_PRESET)
    get_target_property(value ${library} ${property})
    if(value)
      set_property(TARGET ${copy} PROPERTY ${property} ${value})
    endif()
  endforeach()
endfunction()
