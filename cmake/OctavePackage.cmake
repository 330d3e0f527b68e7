# The Octave package: cmake --build build --target octave_package makes
# build/velkor-<version>.tar.gz in Octave's package layout, for
# pkg install velkor-<version>.tar.gz:
#
#   DESCRIPTION, INDEX, COPYING
#   src/Makefile    builds every deliverable, example design and simrun with
#                   mkoctfile at install, and the simulated driver libvelkor.so
#   src/...         their sources, with shellgen's board tables as generated here
#   src/FILES       what pkg copies into the package's architecture folder
#   src/help/       the help files, which the Makefile puts beside the MEX files
#   inst/examples/  the example models
#
# velkor_octave_package() is called once every deliverable is declared; it
# reads what add_deliverable recorded, so there is no second list.
set(VELKOR_PACKAGE_TEMPLATES ${CMAKE_CURRENT_LIST_DIR}/octave-package)

# Package path (relative to src/) of a source file of the project.
function(_velkor_package_path file out)
  file(RELATIVE_PATH rel ${PROJECT_BINARY_DIR} ${file})
  if(rel MATCHES "^\\.\\./")
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${file})
  endif()
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

# The Makefile rule for one MEX file; its sources are appended to copies.
function(_velkor_package_rule name out copies_var)
  get_target_property(sources ${name} VELKOR_SOURCES)
  get_target_property(defines ${name} VELKOR_DEFINES)
  get_target_property(links ${name} VELKOR_LINKS)
  get_target_property(sfunction ${name} VELKOR_SFUNCTION)
  get_target_property(link_options ${name} VELKOR_LINK_OPTIONS)
  set(files)
  set(flags)
  foreach(source IN LISTS sources)
    _velkor_package_path(${source} path)
    list(APPEND files ${path})
    list(APPEND ${copies_var} "${source}|${path}")
  endforeach()
  foreach(define IN LISTS defines)
    list(APPEND flags -D${define})
  endforeach()
  if(sfunction)
    list(APPEND flags -DMATLAB_MEX_FILE -Ihost/simulink)
  endif()
  set(libs)
  if("velkor" IN_LIST links)
    # libvelkor.so beside the block, and LD_LIBRARY_PATH before it. The
    # runpath passes make, the shell and mkoctfile's own shell: '\$$ORIGIN'.
    list(APPEND flags -Ihost/velkor)
    list(APPEND libs -L. -lvelkor "-Wl,-rpath,'\\$$ORIGIN'")
  endif()
  list(APPEND libs ${link_options})
  set(deps ${files})
  if("velkor" IN_LIST links)
    list(APPEND deps libvelkor.so)
  endif()
  list(JOIN deps " " deps)
  list(JOIN files " " files)
  list(JOIN flags " " flags)
  list(JOIN libs " " libs)
  set(${out} "${name}.mex: ${deps}\n\t$(MEX) ${flags} -o $@ ${files} ${libs}\n\n" PARENT_SCOPE)
  set(${copies_var} ${${copies_var}} PARENT_SCOPE)
endfunction()

function(velkor_octave_package)
  get_property(deliverables GLOBAL PROPERTY VELKOR_DELIVERABLES)
  get_property(examples GLOBAL PROPERTY VELKOR_EXAMPLE_DESIGNS)
  set(stage ${PROJECT_BINARY_DIR}/octave-package/velkor-${PROJECT_VERSION})
  set(tarball ${PROJECT_BINARY_DIR}/velkor-${PROJECT_VERSION}.tar.gz)

  # src/Makefile: one rule per MEX file, then simrun and the driver.
  set(copies)
  set(rules)
  set(mex_files)
  set(helps)
  foreach(name IN LISTS deliverables examples)
    _velkor_package_rule(${name} rule copies)
    string(APPEND rules "${rule}")
    list(APPEND mex_files ${name}.mex)
    get_target_property(dir ${name} SOURCE_DIR)
    list(APPEND helps ${dir}/${name}.m)
  endforeach()
  # The same sources as the CMake builds of simrun.mex and libvelkor.so.
  set(engine ${SIMHOST_ENGINE_SOURCES} host/simhost/host_octave.cpp host/simhost/simrun_mex.cpp
      host/simhost/mat_level5.cpp)
  list(TRANSFORM engine REPLACE "^${PROJECT_SOURCE_DIR}/" "")
  list(JOIN engine " " engine)
  get_target_property(driver velkor SOURCES)
  list(TRANSFORM driver PREPEND host/velkorsim/)
  list(JOIN driver " " driver)
  list(JOIN mex_files " " mex_list)
  list(APPEND helps ${PROJECT_SOURCE_DIR}/host/simhost/simrun.m)
  configure_file(${VELKOR_PACKAGE_TEMPLATES}/Makefile.in ${stage}.in/src/Makefile @ONLY)
  string(REPLACE " " "\n" files "${mex_list} simrun.mex libvelkor.so")
  file(WRITE ${stage}.in/src/FILES "${files}\n")
  string(TIMESTAMP VELKOR_PACKAGE_DATE "%Y-%m-%d" UTC)
  foreach(file DESCRIPTION INDEX COPYING)
    configure_file(${VELKOR_PACKAGE_TEMPLATES}/${file}.in ${stage}.in/${file} @ONLY)
  endforeach()

  # The headers and the host sources the Makefile names beside the sources.
  set(folders shellgen busmodel sramsim boardlink examples/designs host/simhost host/simulink
              host/velkor host/velkorsim host/platform)
  set(source_copies)
  foreach(folder IN LISTS folders)
    file(GLOB found LIST_DIRECTORIES false CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
         ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.c
         ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.map)
    foreach(file IN LISTS found)
      list(APPEND source_copies "${PROJECT_SOURCE_DIR}/${file}|${file}")
    endforeach()
  endforeach()
  list(APPEND source_copies "${VELKOR_MEX_EXPORTS}|mexfunction.map")
  list(APPEND copies ${source_copies})
  list(REMOVE_DUPLICATES copies)
  set(copy_commands)
  set(copy_depends)
  foreach(pair IN LISTS copies)
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E copy ${from} ${stage}/src/${to})
    list(APPEND copy_depends ${from})
  endforeach()
  set(help_commands)
  foreach(help IN LISTS helps)
    list(APPEND help_commands COMMAND ${CMAKE_COMMAND} -E copy ${help} ${stage}/src/help/)
  endforeach()
  set(example_commands)
  foreach(example mydesign localbus32 localbus64 sram cosim)
    list(APPEND example_commands COMMAND ${CMAKE_COMMAND} -E copy_directory
         ${PROJECT_SOURCE_DIR}/examples/${example} ${stage}/inst/examples/${example})
  endforeach()

  add_custom_command(
    OUTPUT ${tarball}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${stage}.in ${stage}
    ${copy_commands}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/inst ${stage}/src/help
    ${help_commands}
    ${example_commands}
    COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/octave-package
            ${CMAKE_COMMAND} -E tar czf ${tarball} velkor-${PROJECT_VERSION}
    DEPENDS ${copy_depends} ${helps} ${VELKOR_PACKAGE_TEMPLATES}/Makefile.in
            ${stage}.in/src/Makefile ${stage}.in/DESCRIPTION
    COMMENT "Octave package velkor-${PROJECT_VERSION}.tar.gz"
    VERBATIM)
  add_custom_target(octave_package ALL DEPENDS ${tarball})
  # The board tables are generated in shellgen's folder.
  add_dependencies(octave_package shellgen_core)
  set(VELKOR_OCTAVE_PACKAGE ${tarball} PARENT_SCOPE)
endfunction()
