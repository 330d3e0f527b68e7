# add_mex(<name> <sources>...): a MEX file <name>.mexa64 whose only export is
# mexFunction, linked against the mx/mex runtime as MATLAB's libraries would be.
set(VELKOR_MEX_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/mexfunction.map)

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
  target_link_options(${name} PRIVATE -Wl,--version-script=${VELKOR_MEX_EXPORTS} -Wl,--no-undefined)
  target_link_libraries(${name} PRIVATE mexhost)
endfunction()

# add_sfunction(<name> <sources>...): a level-2 S-function block as a MEX file.
# The sources see the S-function interface (simstruc.h, simulink.c) beside mex.h.
set(VELKOR_SIMULINK_INCLUDE ${PROJECT_SOURCE_DIR}/host/simulink)
function(add_sfunction name)
  add_mex(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${VELKOR_SIMULINK_INCLUDE})
  target_compile_definitions(${name} PRIVATE MATLAB_MEX_FILE)
endfunction()

# Builds for the other MEX hosts from the same sources, and the install rules.
include(${CMAKE_CURRENT_LIST_DIR}/Octave.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Matlab.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Install.cmake)
