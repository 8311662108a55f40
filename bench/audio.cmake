# Mixer cost benchmark; included from bench/CMakeLists.txt.
add_executable(orchard_bench_audio "${CMAKE_CURRENT_LIST_DIR}/audio_bench.cpp")
target_link_libraries(orchard_bench_audio PRIVATE orchard_platform benchmark::benchmark)
orchard_warnings(orchard_bench_audio)
