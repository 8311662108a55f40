# Video benchmark: decode cost per displayed frame against a memcpy of the frame, and what a playing
# video adds to an offscreen engine frame. Included from bench/CMakeLists.txt.
add_executable(orchard_bench_video "${CMAKE_CURRENT_LIST_DIR}/video_bench.cpp")
target_link_libraries(orchard_bench_video PRIVATE orchard_platform benchmark::benchmark)
orchard_warnings(orchard_bench_video)
