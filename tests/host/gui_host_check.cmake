# tqhost links no Qt and hands a run with --gui to tqhost-gui beside it:
# the same command line reaches tqhost-gui (which alone answers
# --screenshot, which needs --gui), and without tqhost-gui beside it --gui
# fails with status 3.
#   cmake -DTQHOST=<tqhost> -DWORK=<folder> -P gui_host_check.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/alone")
file(WRITE "${WORK}/echo.tqs" "Echo \"[Greeting] from the page\"\n")

execute_process(
  COMMAND "${TQHOST}" --gui --var Greeting=hello --screenshot "${WORK}/page.png" "${WORK}/echo.tqs"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "hello from the page\n")
  message(FATAL_ERROR "tqhost --gui: status ${status}, output '${out}', errors '${err}'")
endif()
# The page shows from the start, so tqhost-gui writes it.
if(NOT EXISTS "${WORK}/page.png")
  message(FATAL_ERROR "tqhost --gui did not run tqhost-gui: errors '${err}'")
endif()

execute_process(COMMAND "${TQHOST}" "${WORK}/echo.tqs"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "[Greeting] from the page\n" OR NOT err STREQUAL "")
  message(FATAL_ERROR "tqhost: status ${status}, output '${out}', errors '${err}'")
endif()

# A screenshot is of the page: without --gui it is refused before anything
# runs, not silently skipped.
execute_process(COMMAND "${TQHOST}" --screenshot "${WORK}/lost.png" "${WORK}/echo.tqs"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 2 OR NOT err MATCHES "--screenshot needs --gui" OR NOT out STREQUAL ""
    OR EXISTS "${WORK}/lost.png")
  message(FATAL_ERROR "tqhost --screenshot without --gui: status ${status}, output '${out}', errors '${err}'")
endif()

file(COPY "${TQHOST}" DESTINATION "${WORK}/alone")
get_filename_component(name "${TQHOST}" NAME)
execute_process(COMMAND "${WORK}/alone/${name}" --gui "${WORK}/echo.tqs"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 3 OR NOT err MATCHES "--gui needs .*tqhost-gui" OR NOT out STREQUAL "")
  message(FATAL_ERROR "tqhost --gui without tqhost-gui: status ${status}, errors '${err}'")
endif()
file(REMOVE_RECURSE "${WORK}")
