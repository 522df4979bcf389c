# Shared helpers for the folder targets.

set(OMBREXA_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)

if(OMBREXA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# ombrexa_add_library(NAME SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...])
# A static, position-independent library for one folder. Headers sit beside
# their sources; the repository root is the include root ("base/colour.h").
function(ombrexa_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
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
