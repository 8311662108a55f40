# Camera brain cost per frame; included from bench/CMakeLists.txt.
add_executable(orchard_bench_camera "${CMAKE_CURRENT_LIST_DIR}/camera_bench.cpp")
target_include_directories(orchard_bench_camera PRIVATE "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(orchard_bench_camera PRIVATE orchard_platform benchmark::benchmark)
orchard_warnings(orchard_bench_camera)
