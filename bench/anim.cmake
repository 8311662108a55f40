# Animator evaluation benchmark; included from bench/CMakeLists.txt.
add_executable(orchard_bench_anim
  "${CMAKE_CURRENT_LIST_DIR}/anim_bench.cpp" "${CMAKE_CURRENT_LIST_DIR}/alloc_counter.cpp")
target_link_libraries(orchard_bench_anim PRIVATE orchard_platform benchmark::benchmark)
orchard_warnings(orchard_bench_anim)
