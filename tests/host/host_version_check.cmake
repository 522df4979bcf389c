# tqhost refuses a host version the plug-in cannot read, before anything
# runs (status 2), and takes a plain number.
#   cmake -DTQHOST=<tqhost> -DWORK=<folder> -P host_version_check.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/echo.tqs" "Echo \"ran\"\n")

foreach(version "4.0.9" "abc" "" "-1" "5 5")
  execute_process(COMMAND "${TQHOST}" --host-version "${version}" "${WORK}/echo.tqs"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 2 OR NOT out STREQUAL ""
      OR NOT err MATCHES "--host-version wants a number such as 552")
    message(FATAL_ERROR
      "tqhost --host-version '${version}': status ${status}, output '${out}', errors '${err}'")
  endif()
endforeach()

foreach(version "409" "552" "5.5")
  execute_process(COMMAND "${TQHOST}" --host-version "${version}" "${WORK}/echo.tqs"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "ran\n")
    message(FATAL_ERROR
      "tqhost --host-version '${version}': status ${status}, output '${out}', errors '${err}'")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
