# Full-body IK solve cost per character; included from bench/CMakeLists.txt.
add_executable(orchard_bench_ik "${CMAKE_CURRENT_LIST_DIR}/ik_bench.cpp")
target_include_directories(orchard_bench_ik PRIVATE "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(orchard_bench_ik PRIVATE orchard_platform benchmark::benchmark)
orchard_warnings(orchard_bench_ik)
