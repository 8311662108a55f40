# Physics benchmark: rays, sphere sweeps and the transform sync against bare Bullet calls.
# Included from bench/CMakeLists.txt.
add_executable(orchard_bench_physics "${CMAKE_CURRENT_LIST_DIR}/physics_bench.cpp")
# Bare Bullet is the baseline, so this program compiles against Bullet itself.
target_link_libraries(orchard_bench_physics PRIVATE orchard_platform PkgConfig::BULLET
  benchmark::benchmark)
orchard_warnings(orchard_bench_physics)
