# Windows (MinGW-w64) builds of the same targets that the Linux rules make.
# Included before the other modules; does nothing on other systems.
#
# What differs from Linux, and where it is handled:
# - MEX files are NAME.mexw64 exporting only mexFunction (a .def file instead
#   of the version script); the simulated driver is velkor.dll exporting only
#   its eight functions, the name the vendor's DLL has.
# - The linker options ELF needs (version scripts, -z nodelete, new-style
#   runpaths) are dropped: a block finds the DLLs beside it through
#   LoadLibraryEx (host/platform/dynamic_library.h), and velkor.dll pins
#   itself (host/velkorsim/keep_loaded.cpp).
# - libmexhost.dll exports its own symbols (the mx/mex API and the C++ API of
#   the hosts), not those of the compiler runtime linked into it.
# - toml++ is used header-only; libmatio has no MinGW build in Debian, so
#   MAT files are level 5 only (the kit's own reader and writer).
# - The GHDL card (sockets, fork) and the Octave builds stay Linux-only.
if(NOT WIN32)
  return()
endif()

set(VELKOR_OCTAVE OFF)
# zlib (the level-5 MAT writer's -v7 compression) linked in, not zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

# toml++ from the build machine's headers, header-only, without the rest of
# its include folder (which holds the build machine's C library).
find_path(VELKOR_TOMLPLUSPLUS_INCLUDE toml++/toml.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          NO_DEFAULT_PATH)
if(NOT VELKOR_TOMLPLUSPLUS_INCLUDE)
  message(FATAL_ERROR "toml++ headers not found (Debian package libtomlplusplus-dev)")
endif()
set(_velkor_toml_dir ${PROJECT_BINARY_DIR}/windows/tomlplusplus)
file(MAKE_DIRECTORY ${_velkor_toml_dir})
file(CREATE_LINK ${VELKOR_TOMLPLUSPLUS_INCLUDE}/toml++ ${_velkor_toml_dir}/toml++ SYMBOLIC)
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/tomlplusplus-config.cmake
     "if(NOT TARGET tomlplusplus::tomlplusplus)
  add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED)
  set_target_properties(tomlplusplus::tomlplusplus PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_velkor_toml_dir}
    INTERFACE_COMPILE_DEFINITIONS TOML_HEADER_ONLY=1)
endif()
")

# The board table generator of a native build.
set(VELKOR_NATIVE_CATALOGUE_GEN "" CACHE FILEPATH
    "catalogue_gen of a native build, run on the build machine by cross builds")
if(CMAKE_CROSSCOMPILING)
  if(NOT EXISTS "${VELKOR_NATIVE_CATALOGUE_GEN}")
    message(FATAL_ERROR "A cross build runs the board table generator of a native build: "
                        "pass -DVELKOR_NATIVE_CATALOGUE_GEN=<native build>/shellgen/catalogue_gen")
  endif()
  add_executable(catalogue_gen IMPORTED GLOBAL)
  set_target_properties(catalogue_gen PROPERTIES IMPORTED_LOCATION ${VELKOR_NATIVE_CATALOGUE_GEN})
endif()

set(VELKOR_WINDOWS_MEX_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/mexfunction.def)
set(VELKOR_WINDOWS_DRIVER_EXPORTS ${PROJECT_SOURCE_DIR}/host/velkorsim/velkor.def)

# Every target made under dir and its subfolders.
function(_velkor_windows_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _velkor_windows_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Link options without those only ELF linkers take.
function(_velkor_windows_drop_elf_options target)
  get_target_property(options ${target} LINK_OPTIONS)
  if(NOT options)
    return()
  endif()
  list(FILTER options EXCLUDE REGEX "--version-script|nodelete|--enable-new-dtags")
  set_property(TARGET ${target} PROPERTY LINK_OPTIONS ${options})
endfunction()

# Run once every target exists: turns the Linux MEX files and driver into
# their Windows forms.
function(_velkor_windows_adapt_targets)
  _velkor_windows_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "MODULE_LIBRARY|SHARED_LIBRARY|EXECUTABLE")
      continue()
    endif()
    _velkor_windows_drop_elf_options(${target})
    if(type STREQUAL "SHARED_LIBRARY")
      # A DLL without a .def file exports all its symbols, but not those of
      # the static compiler runtime linked into it: programs linking it would
      # get a second _Unwind_Resume.
      target_link_options(${target} PRIVATE -Wl,--exclude-libs,libgcc.a:libgcc_eh.a:libstdc++.a:libwinpthread.a)
    endif()
    get_target_property(suffix ${target} SUFFIX)
    if(suffix STREQUAL ".mexa64")
      set_target_properties(${target} PROPERTIES SUFFIX ".mexw64" LINK_DEPENDS ${VELKOR_WINDOWS_MEX_EXPORTS})
      target_link_options(${target} PRIVATE ${VELKOR_WINDOWS_MEX_EXPORTS})
    endif()
  endforeach()
  if(TARGET velkor)
    set_target_properties(velkor PROPERTIES PREFIX "" LINK_DEPENDS ${VELKOR_WINDOWS_DRIVER_EXPORTS})
    target_link_options(velkor PRIVATE ${VELKOR_WINDOWS_DRIVER_EXPORTS})
    # In place of -z nodelete.
    target_sources(velkor PRIVATE ${PROJECT_SOURCE_DIR}/host/velkorsim/keep_loaded.cpp)
    # Installed beside the blocks as well: a block's DLLs are looked for in
    # its own folder, not in the program's (bin/) then.
    install(TARGETS velkor RUNTIME DESTINATION ${VELKOR_INSTALL_KITDIR}/mex)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _velkor_windows_adapt_targets)
