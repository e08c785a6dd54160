# verdanth_test_environment(<variable>)
#
# The environment every test runs in: the offscreen platform, and in a sanitizer build the
# sanitizers' options, so that a finding stops the test with a stack. Child processes (the
# test driver, the program) inherit it.
function(verdanth_test_environment variable)
    set(environment "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false")
    if(VERDANTH_SANITIZE)
        list(APPEND environment "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
                                "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1"
                                "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizer/lsan.supp:print_suppressions=0")
    endif()
    set(${variable} "${environment}" PARENT_SCOPE)
endfunction()

# verdanth_add_test(<name> SOURCES <files...> [LIBRARIES <targets...>])
#
# One QtTest executable, registered with ctest to run on the offscreen platform so that the
# suite needs no display, as in CI.
function(verdanth_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE verdanth_settings verdanth_testsupport Qt6::Test ${ARG_LIBRARIES})
    add_test(NAME ${name} COMMAND ${name})
    verdanth_test_environment(environment)
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${environment}"
        TIMEOUT 300)
endfunction()
