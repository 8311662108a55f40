# UI event routing benchmark; included from bench/CMakeLists.txt.
add_executable(orchard_bench_ui "${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp")
target_link_libraries(orchard_bench_ui PRIVATE orchard_platform benchmark::benchmark)
orchard_warnings(orchard_bench_ui)
