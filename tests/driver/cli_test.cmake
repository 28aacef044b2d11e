# Runs the tessarin program on command lines it cannot use: usage text on
# standard error (14 lines), nothing on standard output, status 2.
file(MAKE_DIRECTORY "${WORK}")
foreach(args "" "-x;p" "p;-e" "-s;1abc" "-p;1-;p")
  execute_process(COMMAND "${TESSARIN}" ${args} WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 2)
    message(FATAL_ERROR "tessarin ${args}: status ${status}, expected 2")
  endif()
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "tessarin ${args}: unexpected standard output: ${out}")
  endif()
  string(REGEX MATCHALL "\n" newlines "${err}")
  list(LENGTH newlines count)
  if(NOT count EQUAL 14)
    message(FATAL_ERROR "tessarin ${args}: ${count} usage lines, expected 14:\n${err}")
  endif()
  string(FIND "${err}" "Usage: Tessarin [-R refinementPDB" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "tessarin ${args}: usage text does not start the output:\n${err}")
  endif()
endforeach()

# A run that reaches the optimizer but has nothing to fold ends non-zero with one line.
execute_process(COMMAND "${TESSARIN}" -r 5 -f none.conf prot WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "tessarin prot without inputs succeeded:\n${err}")
endif()
