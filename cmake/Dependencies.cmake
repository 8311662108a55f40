# Every library comes from Debian packages (scripts/deps installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(fmt 9 CONFIG REQUIRED)
find_package(nlohmann_json 3.11 CONFIG REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(CLI11 2 CONFIG REQUIRED)
if(ORCHARD_TESTS)
  find_package(GTest CONFIG REQUIRED)
endif()
if(ORCHARD_BENCH)
  find_package(benchmark CONFIG REQUIRED)
endif()
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)   # Debian's CMake config for Bullet is broken
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)         # libstb.so holds the implementations
find_package(SDL2 2.26 CONFIG REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)     # SDL2 + OpenGL3 back ends are in libimgui.a
pkg_check_modules(TINYOBJ REQUIRED IMPORTED_TARGET tinyobjloader)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)         # pictures: libpng, not stb_image
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)       # libjpeg-turbo
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)  # the local test and dev server
find_package(OpenSSL REQUIRED)  # its throw-away TLS certificates
