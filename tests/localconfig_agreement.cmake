# Edits of generated localconfig.vdf texts, checked by Debian's python3-vdf as an independent parser.
tarvik_add_test(localconfig_agreement SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/localconfig_agreement.cpp TIMEOUT 300)
