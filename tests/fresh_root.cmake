# Gives a scenario a fresh copy of the test root folder to run in, so the
# stored files it writes stay in the build tree and no run sees those of the
# last one. The panel's own sounds are written into it, so the warning tone
# really plays. Called with -DSOURCE=folder -DDESTINATION=folder
# -DMAKE_SOUNDS=program.
file(REMOVE_RECURSE "${DESTINATION}")
file(COPY "${SOURCE}/" DESTINATION "${DESTINATION}")
execute_process(COMMAND "${MAKE_SOUNDS}" "${DESTINATION}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not write the sounds into ${DESTINATION}")
endif()
