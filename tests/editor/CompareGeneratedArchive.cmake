# Runs the image generator (with FLAGS, when given) into a fresh file and compares it byte for
# byte with the archive the build made.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${GENERATOR} ${WORK}/again.rsc ${FLAGS} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${REFERENCE} ${WORK}/again.rsc RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "a second run of the generator wrote other bytes")
endif()
file(REMOVE_RECURSE ${WORK})
