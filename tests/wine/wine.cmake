# SPDX-License-Identifier: MIT
# The Windows tests run under Wine, in one prefix per test run: a CTest fixture creates it and
# starts a persistent server before the first test, and ends both after the last. Every Wine
# process of the tests starts through the emulator (`setarch -R` and the loader, see the top
# CMakeLists.txt). Wine's messages are off but for one: "err:virtual:virtual_alloc_first_teb
# wine: failed to map the shared user data", which names the cause if a start fails that way
# again. It goes to the process's standard error, where a test shows it.
set(FLIP_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(FLIP_WINE_ENVIRONMENT WINEPREFIX=${FLIP_WINE_PREFIX} WINEDEBUG=-all,err+virtual)

set(session sh ${CMAKE_CURRENT_LIST_DIR}/session.sh)
add_test(NAME wine.start COMMAND ${session} start ${FLIP_WINESERVER} ${CMAKE_CROSSCOMPILING_EMULATOR})
add_test(NAME wine.stop COMMAND ${session} stop ${FLIP_WINESERVER} ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine
                     ENVIRONMENT "${FLIP_WINE_ENVIRONMENT}")
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine
                     ENVIRONMENT "${FLIP_WINE_ENVIRONMENT}")

# Runs the test in the Wine session.
function(flip_wine_test name)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine
                       ENVIRONMENT "${FLIP_WINE_ENVIRONMENT}")
endfunction()
