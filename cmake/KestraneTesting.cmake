# kestrane_add_test(NAME name SOURCES ... LIBS ... [QT])
#   One test program per unit or window. GoogleTest programs link gtest_main;
#   QT programs link Qt Test and run on the offscreen platform. Every test runs
#   with SDL's dummy audio driver so no sound card is needed.
set(KESTRANE_TEST_DATA_DIR ${CMAKE_SOURCE_DIR}/tests/data)
set(KESTRANE_XDG_RUNTIME ${CMAKE_BINARY_DIR}/xdg-runtime)
file(MAKE_DIRECTORY ${KESTRANE_XDG_RUNTIME})
file(CHMOD ${KESTRANE_XDG_RUNTIME} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(kestrane_add_test)
  cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} kestrane_warnings)
  target_compile_definitions(${T_NAME} PRIVATE
    KESTRANE_TEST_DATA="${KESTRANE_TEST_DATA_DIR}"
    KESTRANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(T_QT)
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test)
  else()
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${KESTRANE_XDG_RUNTIME};SDL_AUDIODRIVER=dummy;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1")
  if(T_QT)
    # Qt's libraries keep no frame pointers: only the slow unwinder sees past
    # them to the Qt functions that the leak suppressions name.
    list(APPEND environment "ASAN_OPTIONS=fast_unwind_on_malloc=0")
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 300 ENVIRONMENT "${environment}")
endfunction()
