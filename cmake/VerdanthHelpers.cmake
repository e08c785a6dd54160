# verdanth_test_environment(<variable>)
#
# The environment every test runs in: the offscreen platform, and in a sanitizer build the
# sanitizers' options, so that a finding stops the test with a stack. Child processes (the
# test driver, the program) inherit it.
function(verdanth_test_environment variable)
    set(environment "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false")
    if(CMAKE_CROSSCOMPILING AND WIN32)
        # Under Wine (tests/support/wine-run), in a prefix of the build's own.
        # The offscreen platform on Windows reads its faces from one folder (tests/CMakeLists.txt
        # fills it), through Wine's Z: drive.
        list(APPEND environment "WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix"
                                "QT_QPA_FONTDIR=Z:${PROJECT_BINARY_DIR}/offscreen-fonts")
    endif()
    if(VERDANTH_SANITIZE)
        list(APPEND environment "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
                                "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1"
                                "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizer/lsan.supp:print_suppressions=0")
    endif()
    set(${variable} "${environment}" PARENT_SCOPE)
endfunction()

# verdanth_register_test(<name> COMMAND <command> [<arguments>...])
#
# Registers a test with ctest in the common environment and with the common timeout. Every
# test of the suite goes through here, so a sanitizer build runs them all alike.
function(verdanth_register_test name)
    cmake_parse_arguments(ARG "" "" "COMMAND" ${ARGN})
    add_test(NAME ${name} COMMAND ${ARG_COMMAND})
    verdanth_test_environment(environment)
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${environment}"
        TIMEOUT 300)
endfunction()

# verdanth_import_test_plugins(<target>)
#
# With a static Qt (Windows), plugins are linked in: a test program gets the offscreen platform
# it runs on, and no image format plugin, as the program itself.
function(verdanth_import_test_plugins target)
    if(WIN32)
        qt_import_plugins(${target}
            INCLUDE Qt6::QOffscreenIntegrationPlugin Qt6::QWindowsIntegrationPlugin
            EXCLUDE_BY_TYPE imageformats)
    endif()
endfunction()

# verdanth_add_test(<name> SOURCES <files...> [LIBRARIES <targets...>])
#
# One QtTest executable, registered with ctest to run on the offscreen platform so that the
# suite needs no display, as in CI.
function(verdanth_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE verdanth_settings verdanth_testsupport Qt6::Test ${ARG_LIBRARIES})
    verdanth_import_test_plugins(${name})
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        # Under Wine the results come back through a file (tests/support/wine-run).
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR};--qtest")
    endif()
    verdanth_register_test(${name} COMMAND ${name})
endfunction()

# verdanth_collection_database(<collection> <out-var>)
#
# Sets <out-var> to the SQLite file to embed for <collection>: the file itself when it is
# an SQLite database, or, for a .mdb file, a file in the build tree that mdb2sqlite
# (tools/mdb2sqlite) makes from it, rebuilt when the .mdb or the tool changes. Anything that
# lists the returned file among its DEPENDS gets the import run first.
function(verdanth_collection_database collection out_var)
    # A relative name is taken from the top of the source tree, as the option's users expect.
    get_filename_component(collection "${collection}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
    get_filename_component(ext "${collection}" LAST_EXT)
    string(TOLOWER "${ext}" ext)
    if(NOT ext STREQUAL ".mdb")
        set(${out_var} "${collection}" PARENT_SCOPE)
        return()
    endif()
    get_filename_component(stem "${collection}" NAME_WE)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${stem}.from-mdb.sqlite")
    add_custom_command(
        OUTPUT "${out}"
        COMMAND mdb2sqlite "${collection}" "${out}"
        DEPENDS $<TARGET_FILE:mdb2sqlite> "${collection}"
        COMMENT "Importing the collection from ${collection}"
        VERBATIM)
    set(${out_var} "${out}" PARENT_SCOPE)
endfunction()
