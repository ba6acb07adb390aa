# Run at build time with cmake -P: writes the completion script of PROGRAM
# for SHELL into OUTPUT, as vekrec (VEKREC) prints it.
execute_process(COMMAND ${VEKREC} completion ${SHELL} ${PROGRAM}
  OUTPUT_FILE ${OUTPUT}.tmp RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "vekrec completion ${SHELL} ${PROGRAM} failed: ${rc}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
