# Tween costs: update per active tween, creation, heap allocations. Included from bench/CMakeLists.txt.
add_executable(orchard_bench_tween "${CMAKE_CURRENT_LIST_DIR}/tween_bench.cpp"
                                   "${CMAKE_CURRENT_LIST_DIR}/alloc_counter.cpp")
target_include_directories(orchard_bench_tween PRIVATE "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(orchard_bench_tween PRIVATE orchard_platform benchmark::benchmark)
orchard_warnings(orchard_bench_tween)
