# tst_crashsafe kills this child while it writes localconfig.vdf. It links the core alone, as the
# tool's write path does not need more.
add_executable(crashsafe_writer ${CMAKE_CURRENT_SOURCE_DIR}/crashsafe_writer.cpp)
target_link_libraries(crashsafe_writer PRIVATE tarviksurge_core tarviksurge_warnings)
target_compile_definitions(tst_crashsafe PRIVATE TARVIK_CRASHSAFE_WRITER="$<TARGET_FILE:crashsafe_writer>")
add_dependencies(tst_crashsafe crashsafe_writer)
