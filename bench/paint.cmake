# Painting benchmark: sphere stamps and the full recount on a 1024 x 1024 part against plain loops
# over the same texels, and the CPU one frame of washing adds. Included from bench/CMakeLists.txt.
add_executable(orchard_bench_paint "${CMAKE_CURRENT_LIST_DIR}/paint_bench.cpp")
target_link_libraries(orchard_bench_paint PRIVATE orchard_game orchard_platform benchmark::benchmark)
orchard_warnings(orchard_bench_paint)
