# Runs the bound demo program headless with a script and compares its
# transcript with the expected one.
#   cmake -DPROGRAM=... -DSCRIPT=... -DEXPECTED=... -DSCREEN=WxH -DWORK=dir -P run_demo.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/root")
set(transcript "${WORK}/transcript")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY PM_UI=headless "PM_SCRIPT=${SCRIPT}"
          "PM_TRANSCRIPT=${transcript}" "PM_SCREEN=${SCREEN}" "OS2_ROOT=${WORK}/root"
          OS2_SLEEP_SCALE=0 "${PROGRAM}"
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the program ended with ${rc}")
endif()
file(READ "${EXPECTED}" want)
file(READ "${transcript}" got)
if(NOT want STREQUAL got)
  message(FATAL_ERROR "the transcript differs from ${EXPECTED}:\n--- got\n${got}--- expected\n${want}")
endif()
