# Runs cpudump and compares its output with a reviewed listing; the actual output is kept
# beside the build for review when they differ.
execute_process(COMMAND "${CPUDUMP}" "${DATA_ROOT}" "${MODEL}"
  OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpudump failed (${rc}): ${errors}")
endif()
file(WRITE "${ACTUAL}" "${actual}")
file(READ "${EXPECTED}" expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "The listing differs from ${EXPECTED}; see ${ACTUAL}")
endif()
