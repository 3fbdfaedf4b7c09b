# tst_translations: the English file's plurals, the choice of a file for the locale (with a partial
# German file compiled from tests/translations/) and the template that lupdate writes.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/translations/tarviksurge_de.ts PROPERTIES
                            OUTPUT_LOCATION ${CMAKE_CURRENT_BINARY_DIR}/translations)
qt6_add_lrelease(tst_translations TS_FILES ${CMAKE_CURRENT_SOURCE_DIR}/translations/tarviksurge_de.ts
                 OPTIONS -silent QM_FILES_OUTPUT_VARIABLE _test_qm_files NO_GLOBAL_TARGET)
target_compile_definitions(tst_translations PRIVATE
    TARVIK_TEST_TRANSLATIONS="${CMAKE_CURRENT_BINARY_DIR}/translations"
    TARVIK_CMAKE="${CMAKE_COMMAND}"
    TARVIK_LUPDATE="$<TARGET_FILE:Qt6::lupdate>")
