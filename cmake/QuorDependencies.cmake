# Every dependency comes from Debian's packages (scripts/install-deps.sh installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

find_package(RTTR CONFIG REQUIRED Core HINTS /usr/share/rttr/cmake)
find_package(RapidJSON REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(glm REQUIRED)
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
find_package(GLEW REQUIRED)
find_package(Freetype REQUIRED)
find_package(Bullet REQUIRED)
find_package(OpenAL REQUIRED)
find_package(assimp REQUIRED)
pkg_check_modules(MONO REQUIRED IMPORTED_TARGET mono-2)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
# Tests and benchmarks write their Ogg files with the encoder.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)

# RapidJSON ships only include directories.
add_library(quor_rapidjson INTERFACE)
target_include_directories(quor_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIRS})

# Bullet through CMake's find module: float32 libraries, no target.
add_library(quor_bullet INTERFACE)
target_include_directories(quor_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(quor_bullet INTERFACE ${BULLET_LIBRARIES})

# Debian's libimgui.a holds ImGui, imgui_stdlib, imgui_freetype and the SDL2/OpenGL3 back-ends.
# Its link interface lists what it needs after it (Debian links with --as-needed).
find_library(IMGUI_STATIC NAMES libimgui.a REQUIRED)
find_library(STB_LIB NAMES stb REQUIRED)
find_path(IMGUI_INCLUDE imgui.h PATH_SUFFIXES imgui REQUIRED)
add_library(imgui::imgui STATIC IMPORTED)
set_target_properties(imgui::imgui PROPERTIES
  IMPORTED_LOCATION ${IMGUI_STATIC}
  INTERFACE_INCLUDE_DIRECTORIES "${IMGUI_INCLUDE};/usr/include/stb"
  INTERFACE_LINK_LIBRARIES "${STB_LIB};Freetype::Freetype;SDL2::SDL2;${CMAKE_DL_LIBS}")

add_library(quor_stb INTERFACE)
target_include_directories(quor_stb SYSTEM INTERFACE /usr/include/stb)
target_link_libraries(quor_stb INTERFACE ${STB_LIB})

if(QUOR_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(QUOR_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
