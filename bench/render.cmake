# Render benchmark: a 300-mesh scene at 1280x720 offscreen; scene gathering on the CPU and GL
# submission measured apart. Included from bench/CMakeLists.txt.
add_executable(orchard_bench_render "${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp")
target_link_libraries(orchard_bench_render PRIVATE orchard_game orchard_platform benchmark::benchmark)
orchard_warnings(orchard_bench_render)
