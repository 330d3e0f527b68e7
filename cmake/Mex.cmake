# MEX files for the project's own host (mexrun, simrun):
#
#   add_mex(<name> <sources>...)        NAME.mexa64, whose only export is mexFunction,
#                                       linked against the mx/mex runtime as MATLAB's
#                                       libraries would be
#   add_sfunction(<name> <sources>...)  the same for a level-2 S-function block: its
#                                       sources also see simstruc.h and simulink.c
#
# Deliverables and example designs use add_deliverable (cmake/Deliverable.cmake),
# which makes these and their Octave and MATLAB builds.
set(VELKOR_MEX_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/mexfunction.map)
set(VELKOR_SIMULINK_INCLUDE ${PROJECT_SOURCE_DIR}/host/simulink)

function(add_mex name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".mexa64"
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${VELKOR_MEX_EXPORTS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/host/mex)
  # The version script keeps mexFunction the only export; --no-undefined
  # catches any call the runtime does not provide.
  target_link_options(${name} PRIVATE -Wl,--version-script=${VELKOR_MEX_EXPORTS} -Wl,--no-undefined)
  target_link_libraries(${name} PRIVATE mexhost)
endfunction()

function(add_sfunction name)
  add_mex(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${VELKOR_SIMULINK_INCLUDE})
  target_compile_definitions(${name} PRIVATE MATLAB_MEX_FILE)
endfunction()
