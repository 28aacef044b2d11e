# examples/run.sh refuses a RUNS that is not a number of runs before it
# makes anything: status 1, one line naming the value, no run folder.
file(REMOVE_RECURSE "${WORK}")
foreach(runs "0" "-1" "abc" "2x")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "RUNS=${runs}" bash "${SCRIPT}" "${BUILD}" "${WORK}/out"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "RUNS=${runs}: status ${status}, expected 1\n${out}${err}")
  endif()
  set(expected "run.sh: RUNS is the number of runs per configuration, a whole number from 1 to 999999, not '${runs}'\n")
  if(NOT err STREQUAL expected OR NOT out STREQUAL "")
    message(FATAL_ERROR "RUNS=${runs}: expected only the line\n${expected}got\n${out}${err}")
  endif()
  if(EXISTS "${WORK}/out")
    message(FATAL_ERROR "RUNS=${runs}: the output folder was made")
  endif()
endforeach()
