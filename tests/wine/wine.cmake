# SPDX-License-Identifier: MIT
# The Windows tests run under Wine, in one prefix per test run: a CTest fixture creates it and
# starts a persistent server before the first test, and ends both after the last.
set(FLIP_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(FLIP_WINE_ENVIRONMENT WINEPREFIX=${FLIP_WINE_PREFIX} WINEDEBUG=-all)

set(session sh ${CMAKE_CURRENT_LIST_DIR}/session.sh)
add_test(NAME wine.start COMMAND ${session} start ${FLIP_WINE_PREFIX} ${FLIP_WINE} ${FLIP_WINESERVER})
add_test(NAME wine.stop COMMAND ${session} stop ${FLIP_WINE_PREFIX} ${FLIP_WINE} ${FLIP_WINESERVER})
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)

# Runs the test in the Wine session.
function(flip_wine_test name)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine
                       ENVIRONMENT "${FLIP_WINE_ENVIRONMENT}")
endfunction()
