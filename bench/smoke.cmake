# Runs every benchmark once on a small collection and times nothing: it only has to work.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "failed (${result}): ${ARGN}")
    endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# The generator's output must be a collection the build accepts.
run("${GENERATOR}" --rows 300 --seed 7 "${WORK}/small.sqlite")
run("${CHECKER}" check "${WORK}/small.sqlite" "${WORK}/checked.sqlite")
run("${STARTUP}" --runs 1)
run("${SEARCH}" --once)
run("${SUGGEST}" --once)
run("${READER}" --once)
run("${RSS_BY_MAPPING}" "${BENCH_DIR}")
