# Runs Kbuild for one module folder; fails on an error and on any warning.
# cmake -DMAKE=make -DKDIR=<headers> -DMDIR=<module build folder> -P kbuild.cmake
execute_process(
  COMMAND ${MAKE} -C ${KDIR} M=${MDIR} modules
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE rc)
set(all "${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Kbuild failed in ${MDIR} (${rc}):\n${all}")
endif()
string(REGEX MATCHALL "[^\n]*[Ww][Aa][Rr][Nn][Ii][Nn][Gg][^\n]*" warnings "${all}")
if(warnings)
  string(REPLACE ";" "\n" warnings "${warnings}")
  message(FATAL_ERROR "Kbuild warnings in ${MDIR}:\n${warnings}\n\nFull output:\n${all}")
endif()
