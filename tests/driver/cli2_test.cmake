# tessarin2: no refinement options; getopt's own message precedes the 13 usage lines.
file(MAKE_DIRECTORY "${WORK}")
foreach(args "" "-R;m.pdb;p" "p;-e")
  execute_process(COMMAND "${TESSARIN}" ${args} WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 2)
    message(FATAL_ERROR "tessarin2 ${args}: status ${status}, expected 2")
  endif()
  string(FIND "${err}" "Usage: Tessarin [-p numbers] [-m model ]" at)
  if(at LESS 0)
    message(FATAL_ERROR "tessarin2 ${args}: no usage text:\n${err}")
  endif()
endforeach()
