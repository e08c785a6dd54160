# verdanth_add_test(<name> SOURCES <files...> [LIBRARIES <targets...>])
#
# One QtTest executable, registered with ctest to run on the offscreen platform so that the
# suite needs no display, as in CI.
function(verdanth_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE verdanth_settings verdanth_testsupport Qt6::Test ${ARG_LIBRARIES})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
        TIMEOUT 300)
endfunction()
