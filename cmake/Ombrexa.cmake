# Shared helpers for the folder targets.

set(OMBREXA_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(OMBREXA_WERROR)
  list(APPEND OMBREXA_WARNINGS -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 reports out-of-bounds writes inside libstdc++'s own vector code
    # at -O2 where there are none; they stay warnings.
    list(APPEND OMBREXA_WARNINGS -Wno-error=array-bounds -Wno-error=stringop-overflow)
  endif()
endif()

if(OMBREXA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# ombrexa_add_library(NAME SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...])
# A static, position-independent library for one folder, also reachable as
# Ombrexa::<name without omx_> (omx_base is Ombrexa::base). Headers sit
# beside their sources; the repository root is the include root
# ("base/colour.h"). Sources are listed one by one: cmake/SourceCheck.cmake
# stops the configuration when a source file belongs to no target.
function(ombrexa_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  string(REGEX REPLACE "^omx_" "" _short ${name})
  add_library(Ombrexa::${_short} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_compile_options(${name} PRIVATE ${OMBREXA_WARNINGS})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(ARG_DEPENDS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  endif()
  if(ARG_PRIVATE_DEPENDS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPENDS})
  endif()
endfunction()

# ombrexa_add_test(NAME SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest executable; every test in it carries the given labels
# (unit, gui or odbc).
function(ombrexa_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${OMBREXA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    OMBREXA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    OMBREXA_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    OMBREXA_DATA_DIR="${PROJECT_SOURCE_DIR}/testdata")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# ombrexa_check_listed(FOLDER <dir> PATTERN <glob> LISTED <files...>)
# Stops the configuration when a file matching PATTERN in FOLDER is not in
# LISTED (absolute paths). For inputs that are lists of files rather than
# target sources: the string tables, the golden scripts.
function(ombrexa_check_listed)
  cmake_parse_arguments(ARG "" "FOLDER;PATTERN" "LISTED" ${ARGN})
  file(GLOB _present RELATIVE ${ARG_FOLDER} ${ARG_FOLDER}/${ARG_PATTERN})
  set(_missing "")
  foreach(f IN LISTS _present)
    if(NOT ${ARG_FOLDER}/${f} IN_LIST ARG_LISTED)
      file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${ARG_FOLDER}/${f})
      list(APPEND _missing ${_rel})
    endif()
  endforeach()
  if(_missing)
    file(RELATIVE_PATH _list ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
    list(JOIN _missing "\n  " _text)
    message(FATAL_ERROR "Not listed in ${_list}; add them there:\n  ${_text}")
  endif()
endfunction()
