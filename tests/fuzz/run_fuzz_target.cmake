# Runs one fuzz target as CTest does: from its seeds alone, into a work corpus emptied first, so
# that a run does what the last one did (the seed of the mutations is fixed as well).
# Variables: TARGET (the program), WORK (its work corpus), SEEDS (the seed corpus), OPTIONS (the
# libFuzzer options, separated by blanks).
separate_arguments(options UNIX_COMMAND "${OPTIONS}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${TARGET}" ${options} "${WORK}" "${SEEDS}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TARGET} failed (${rc}); the input it failed on is named above")
endif()
