# 200 concurrent downloads against an idle frame loop; included from bench/CMakeLists.txt.
add_executable(orchard_bench_net "${CMAKE_CURRENT_LIST_DIR}/net_bench.cpp"
  "${CMAKE_SOURCE_DIR}/tests/support/http_server.cpp")
target_include_directories(orchard_bench_net PRIVATE "${CMAKE_SOURCE_DIR}/tests")
target_link_libraries(orchard_bench_net PRIVATE orchard_platform PkgConfig::HTTPLIB OpenSSL::Crypto)
orchard_warnings(orchard_bench_net)
