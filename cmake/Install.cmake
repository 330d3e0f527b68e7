# Install rules: cmake --install <build> --prefix DIR gives
#
#   DIR/bin/mexrun, DIR/bin/simrun          runners on the project's runtime
#   DIR/lib/libmexhost.so, libvelkor.so     the runtime and the driver stand-in
#   DIR/lib/velkor/mex/NAME.mexa64 + .m     deliverables for the project's host
#   DIR/lib/velkor/octave/NAME.mex + .m     the Octave builds, with simrun.mex
#   DIR/lib/velkor/matlab/NAME.mexa64 + .m  the MATLAB builds (VELKOR_MATLAB_ROOT)
#   DIR/lib/velkor/ghdl/                    the GHDL card plug-in, its bridge library
#                                           and the primitive models (unisim/)
#
# All runpaths are relative to $ORIGIN, so the tree works from wherever it is
# put, without the build folder.
include(GNUInstallDirs)
set(VELKOR_INSTALL_KITDIR ${CMAKE_INSTALL_LIBDIR}/velkor)
set(VELKOR_DELIVERABLES shellgen busmodel64 busmodel32 sramsim boardlink)

# $ORIGIN runpath from the install folder dir to the library folder.
function(_velkor_origin_runpath dir out)
  file(RELATIVE_PATH rel /prefix/${dir} /prefix/${CMAKE_INSTALL_LIBDIR})
  if(rel STREQUAL "")
    set(${out} "$ORIGIN" PARENT_SCOPE)
  else()
    set(${out} "$ORIGIN/${rel}" PARENT_SCOPE)
  endif()
endfunction()

function(_velkor_install_mex target name dir)
  _velkor_origin_runpath(${dir} runpath)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${runpath}")
  install(TARGETS ${target} LIBRARY DESTINATION ${dir})
  get_target_property(source_dir ${target} SOURCE_DIR)
  if(EXISTS ${source_dir}/${name}.m)
    install(FILES ${source_dir}/${name}.m DESTINATION ${dir})
  endif()
endfunction()

function(velkor_install_rules)
  _velkor_origin_runpath(${CMAKE_INSTALL_BINDIR} bin_runpath)
  foreach(tool mexrun simrun)
    set_target_properties(${tool} PROPERTIES INSTALL_RPATH "${bin_runpath}")
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endforeach()
  install(TARGETS mexhost velkor LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

  foreach(name IN LISTS VELKOR_DELIVERABLES)
    _velkor_install_mex(${name} ${name} ${VELKOR_INSTALL_KITDIR}/mex)
    foreach(host octave matlab)
      if(TARGET ${name}_${host})
        _velkor_install_mex(${name}_${host} ${name} ${VELKOR_INSTALL_KITDIR}/${host})
      endif()
    endforeach()
  endforeach()
  if(TARGET simrun_octave)
    _velkor_install_mex(simrun_octave simrun ${VELKOR_INSTALL_KITDIR}/octave)
  endif()
  if(TARGET velkorghdl)
    install(TARGETS velkorghdl velkorghdl_vhpi LIBRARY DESTINATION ${VELKOR_INSTALL_KITDIR}/ghdl)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/hdl/unisim/ DESTINATION ${VELKOR_INSTALL_KITDIR}/ghdl/unisim
            FILES_MATCHING PATTERN "*.vhd")
  endif()
endfunction()
cmake_language(DEFER CALL velkor_install_rules)
