# tst_cli runs the command line as a process of its own on fixture machines, through the host
# program of tests/support that hands it a fixture GPU tree, and the real program where no GPU is
# needed.
add_dependencies(tst_cli cli_fixture_host tarviksurge)
target_compile_definitions(tst_cli PRIVATE TARVIK_CLI_HOST="$<TARGET_FILE:cli_fixture_host>"
                                           TARVIK_VERSION_TEXT="${PROJECT_VERSION}")
