# Runs FUZZER once over every file in INPUTS (none is a pass).
file(GLOB inputs ${INPUTS}/*)
if(inputs)
  execute_process(COMMAND ${FUZZER} ${inputs} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${FUZZER} failed on a kept input")
  endif()
endif()
