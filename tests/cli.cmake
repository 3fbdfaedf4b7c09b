# tst_cli runs the command line as a process of its own on fixture machines, through this host
# program that hands it a fixture GPU tree; and the real program where no GPU is needed.
add_executable(cli_fixture_host ${CMAKE_CURRENT_SOURCE_DIR}/cli_fixture_host.cpp)
target_link_libraries(cli_fixture_host PRIVATE tarviksurge_cli tarviksurge_warnings)
add_dependencies(tst_cli cli_fixture_host tarviksurge)
target_compile_definitions(tst_cli PRIVATE TARVIK_CLI_HOST="$<TARGET_FILE:cli_fixture_host>")
target_compile_definitions(tst_cli PRIVATE TARVIK_VERSION_TEXT="${PROJECT_VERSION}")
