# The Windows build's tests run under Wine, in a prefix of their own inside
# the build folder. One persistent Wine server serves the whole run: the
# wine.start fixture creates the prefix (once) and starts it, wine.stop ends it.
set(SIMBALANZA_WINE_STATE ${CMAKE_BINARY_DIR}/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run.sh ${SIMBALANZA_WINE_STATE})

add_test(NAME wine.start COMMAND ${CMAKE_CURRENT_LIST_DIR}/server.sh start ${SIMBALANZA_WINE_STATE})
add_test(NAME wine.stop COMMAND ${CMAKE_CURRENT_LIST_DIR}/server.sh stop ${SIMBALANZA_WINE_STATE})
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 240)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
# One Wine program at a time: with several at once, Wine 8's server has been
# seen to crash here, and every client then hangs.
set(SIMBALANZA_EMULATED_TEST_PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine)
