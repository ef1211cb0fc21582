# SPDX-License-Identifier: MIT
# Fails when an object holds an aligned vector move with a memory operand, which faults on an
# address that is not a multiple of the vector's size:
#
#   cmake -DOBJDUMP=<objdump> -DOBJECTS=<a.o;b.o> -DSTAMP=<file> -P check_vector_moves.cmake
#
# and touches STAMP when none does.
set(found "")
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${object}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -d ${object} failed")
  endif()
  string(REGEX MATCHALL "[^\n]*\t(v?movap[sd]|v?movdqa|v?movnt)[^\n]*\\([^\n]*" moves "${listing}")
  foreach(move IN LISTS moves)
    string(APPEND found "\n  ${object}: ${move}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "aligned vector moves with a memory operand:${found}")
endif()
file(TOUCH ${STAMP})
