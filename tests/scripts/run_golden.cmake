# Runs one golden-file script through tqhost and compares its output.
#   cmake -DTQHOST=... -DSCRIPT=x.tqs -DDATA_DIR=... -DWORK_DIR=... -P run_golden.cmake
#
# Header comments of the script steer the run:
#   # args: --design --host-version 408     extra tqhost arguments
#   # status: 2                             the expected exit status (default 0)
#   # copy: chinook/Chinook_Sqlite.sqlite   a file of testdata/ copied into the
#                                           script's folder first (repeatable)
#   # pdf-pages: listing.pdf 12             a PDF file the script writes and
#                                           its number of pages (repeatable)
# The script runs from a fresh copy in WORK_DIR, so "[PubDir]" is that folder
# and whatever the script writes stays out of the source tree.

get_filename_component(name ${SCRIPT} NAME_WE)
get_filename_component(folder ${SCRIPT} DIRECTORY)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${SCRIPT} DESTINATION ${WORK_DIR})

set(args "")
set(expected_status 0)
file(STRINGS ${SCRIPT} header REGEX "^# *(args|status|copy|pdf-pages):")
foreach(line IN LISTS header)
  if(line MATCHES "^# *args: *(.*)$")
    separate_arguments(more UNIX_COMMAND "${CMAKE_MATCH_1}")
    list(APPEND args ${more})
  elseif(line MATCHES "^# *status: *([0-9]+)")
    set(expected_status ${CMAKE_MATCH_1})
  elseif(line MATCHES "^# *copy: *(.*[^ ]) *$")
    if(NOT EXISTS ${DATA_DIR}/${CMAKE_MATCH_1})
      message(FATAL_ERROR "${name}: no test data ${CMAKE_MATCH_1}")
    endif()
    file(COPY ${DATA_DIR}/${CMAKE_MATCH_1} DESTINATION ${WORK_DIR})
  elseif(line MATCHES "^# *pdf-pages: *([^ ]+) +([0-9]+)")
    list(APPEND pdf_checks "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
  endif()
endforeach()

execute_process(
  COMMAND ${TQHOST} ${args} ${name}.tqs
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)

# Paths in the publication folder differ from machine to machine: the
# folder is written as "<pubdir>".
string(REPLACE "${WORK_DIR}/" "<pubdir>/" out "${out}")
string(REPLACE "${WORK_DIR}/" "<pubdir>/" err "${err}")

set(failed FALSE)
if(NOT status STREQUAL expected_status)
  message(SEND_ERROR "${name}: exit status ${status}, expected ${expected_status}\nstderr:\n${err}")
  set(failed TRUE)
endif()

function(compare what actual file)
  if(NOT EXISTS ${file})
    message(SEND_ERROR "${name}: ${file} is missing; the ${what} was:\n${actual}")
    return()
  endif()
  file(READ ${file} expected)
  if(NOT actual STREQUAL expected)
    file(WRITE ${WORK_DIR}/${name}.actual-${what} "${actual}")
    message(SEND_ERROR "${name}: ${what} differs from ${file}\n"
      "--- expected\n${expected}--- actual (kept in ${WORK_DIR}/${name}.actual-${what})\n${actual}---")
  endif()
endfunction()

compare(out "${out}" ${folder}/${name}.expected)
if(EXISTS ${folder}/${name}.expected-err)
  compare(err "${err}" ${folder}/${name}.expected-err)
endif()

# The pages of a PDF file are its page objects ("/Type /Page", not the
# "/Type /Pages" of the page tree).
foreach(check IN LISTS pdf_checks)
  string(REPLACE "=" ";" parts "${check}")
  list(GET parts 0 pdf)
  list(GET parts 1 pages)
  if(NOT EXISTS ${WORK_DIR}/${pdf})
    message(SEND_ERROR "${name}: ${pdf} was not written")
    continue()
  endif()
  file(STRINGS ${WORK_DIR}/${pdf} page_objects REGEX "/Type */Page([^s]|$)")
  list(LENGTH page_objects count)
  if(NOT count EQUAL pages)
    message(SEND_ERROR "${name}: ${pdf} has ${count} pages, expected ${pages}")
  endif()
endforeach()
