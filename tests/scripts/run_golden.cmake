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
#   # pdf: out.pdf                          after the run, "out.pdf: N pages" (or
#                                           "out.pdf: missing") is appended to
#                                           the output (pdfinfo; repeatable)
#   # pdftext: out.pdf 2                    the text of page 2 of out.pdf is
#                                           appended (pdftotext), the current
#                                           year written as "<year>"
#   # pdfcolours: out.pdf 2                 the colours drawn on page 2 of
#                                           out.pdf are appended as "r,g,b"
#                                           bytes, sorted (pdftocairo -svg)
# The script runs from a fresh copy in WORK_DIR, so "[PubDir]" is that folder
# and whatever the script writes stays out of the source tree.

get_filename_component(name ${SCRIPT} NAME_WE)
get_filename_component(folder ${SCRIPT} DIRECTORY)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${SCRIPT} DESTINATION ${WORK_DIR})

set(args "")
set(expected_status 0)
file(STRINGS ${SCRIPT} header REGEX "^# *(args|status|copy|pdf-pages|pdf|pdftext|pdfcolours):")
set(pdf_checks "")
set(pdf_outputs "")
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
  elseif(line MATCHES "^# *(pdf|pdftext|pdfcolours): *(.*[^ ]) *$")
    list(APPEND pdf_outputs "${CMAKE_MATCH_1}:${CMAKE_MATCH_2}")
  endif()
endforeach()

execute_process(
  COMMAND ${TQHOST} ${args} ${name}.tqs
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)

# What the script printed to PDF files: page counts and page texts.
foreach(check IN LISTS pdf_outputs)
  if(check MATCHES "^pdf:(.*)$")
    set(file ${CMAKE_MATCH_1})
    if(NOT EXISTS ${WORK_DIR}/${file})
      string(APPEND out "${file}: missing\n")
      continue()
    endif()
    find_program(PDFINFO pdfinfo REQUIRED)
    execute_process(COMMAND ${PDFINFO} ${WORK_DIR}/${file}
      OUTPUT_VARIABLE info RESULT_VARIABLE info_status)
    if(NOT info_status EQUAL 0 OR NOT info MATCHES "Pages: *([0-9]+)")
      string(APPEND out "${file}: not a PDF file\n")
      continue()
    endif()
    string(APPEND out "${file}: ${CMAKE_MATCH_1} pages\n")
  elseif(check MATCHES "^pdftext:(.*) ([0-9]+)$")
    set(file ${CMAKE_MATCH_1})
    set(page ${CMAKE_MATCH_2})
    find_program(PDFTOTEXT pdftotext REQUIRED)
    execute_process(COMMAND ${PDFTOTEXT} -f ${page} -l ${page} ${WORK_DIR}/${file} -
      OUTPUT_VARIABLE text RESULT_VARIABLE text_status)
    string(TIMESTAMP year "%Y")
    string(REPLACE "${year}" "<year>" text "${text}")
    string(ASCII 12 form_feed)
    string(REPLACE "${form_feed}" "" text "${text}")
    string(APPEND out "-- ${file}, page ${page}:\n${text}")
  elseif(check MATCHES "^pdfcolours:(.*) ([0-9]+)$")
    set(file ${CMAKE_MATCH_1})
    set(page ${CMAKE_MATCH_2})
    find_program(PDFTOCAIRO pdftocairo REQUIRED)
    execute_process(COMMAND ${PDFTOCAIRO} -svg -f ${page} -l ${page} ${WORK_DIR}/${file} -
      OUTPUT_VARIABLE svg RESULT_VARIABLE svg_status)
    # Each "rgb(r%,g%,b%)" of the drawing, the percentages back to bytes.
    string(REGEX MATCHALL "rgb\\([0-9.]+%,[0-9.]+%,[0-9.]+%\\)" fills "${svg}")
    list(REMOVE_DUPLICATES fills)
    set(colours "")
    foreach(fill IN LISTS fills)
      string(REGEX MATCHALL "[0-9.]+" parts "${fill}")
      set(bytes "")
      foreach(part IN LISTS parts)
        # millionths of a percent, then the nearest byte
        if(NOT part MATCHES "\\.")
          string(APPEND part ".")
        endif()
        string(REGEX MATCH "^([0-9]*)\\.([0-9]*)" whole "${part}")
        set(fraction "${CMAKE_MATCH_2}000000")
        string(SUBSTRING "${fraction}" 0 6 fraction)
        math(EXPR millionths "${CMAKE_MATCH_1}000000 + 1${fraction} - 1000000")
        math(EXPR byte "(${millionths} * 255 + 50000000) / 100000000")
        list(APPEND bytes ${byte})
      endforeach()
      list(JOIN bytes "," colour)
      list(APPEND colours "${colour}")
    endforeach()
    list(REMOVE_DUPLICATES colours)
    list(SORT colours)
    list(JOIN colours " " colours)
    string(APPEND out "-- ${file}, page ${page}, colours: ${colours}\n")
  endif()
endforeach()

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
