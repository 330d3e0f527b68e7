# Install layout: cmake --install <build> --prefix DIR gives
#
#   DIR/bin/mexrun, DIR/bin/simrun          runners on the project's runtime
#   DIR/lib/libmexhost.so, libvelkor.so     the runtime and the driver stand-in
#   DIR/lib/velkor/mex/NAME.mexa64 + .m     deliverables and example designs for
#                                           the project's host
#   DIR/lib/velkor/octave/NAME.mex + .m     the Octave builds, with simrun.mex
#   DIR/lib/velkor/matlab/NAME.mexa64 + .m  the MATLAB builds (VELKOR_MATLAB_ROOT)
#   DIR/lib/velkor/ghdl/                    the GHDL card plug-in, its bridge library
#                                           and the primitive models (unisim/)
#   DIR/share/velkor/examples/              the example models and designs
#
# Each rule sits beside its target (add_deliverable installs the MEX files).
# All runpaths are relative to $ORIGIN, so the tree works from wherever it is
# put, without the build folder.
include(GNUInstallDirs)
set(VELKOR_INSTALL_KITDIR ${CMAKE_INSTALL_LIBDIR}/velkor)
set(VELKOR_INSTALL_EXAMPLEDIR ${CMAKE_INSTALL_DATADIR}/velkor/examples)

# $ORIGIN runpath from the install folder dir to the library folder.
function(velkor_origin_runpath dir out)
  file(RELATIVE_PATH rel /prefix/${dir} /prefix/${CMAKE_INSTALL_LIBDIR})
  if(rel STREQUAL "")
    set(${out} "$ORIGIN" PARENT_SCOPE)
  else()
    set(${out} "$ORIGIN/${rel}" PARENT_SCOPE)
  endif()
endfunction()

# velkor_install_mex(<target> <name> <host>): the MEX file of target into the
# kit folder of host (mex, octave or matlab), with the help file NAME.m of
# the target's source folder.
function(velkor_install_mex target name host)
  set(dir ${VELKOR_INSTALL_KITDIR}/${host})
  velkor_origin_runpath(${dir} runpath)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${runpath}")
  install(TARGETS ${target} LIBRARY DESTINATION ${dir})
  get_target_property(source_dir ${target} SOURCE_DIR)
  if(EXISTS ${source_dir}/${name}.m)
    install(FILES ${source_dir}/${name}.m DESTINATION ${dir})
  endif()
endfunction()

# velkor_install_tool(<target>...): programs into bin, finding the libraries.
function(velkor_install_tool)
  velkor_origin_runpath(${CMAKE_INSTALL_BINDIR} runpath)
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${runpath}")
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endforeach()
endfunction()
