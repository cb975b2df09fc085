# Every third-party library is wrapped once in an imported target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 CONFIG REQUIRED)

find_package(SQLite3 REQUIRED)
if(NOT TARGET SQLite3::SQLite3)
  add_library(SQLite3::SQLite3 INTERFACE IMPORTED)
  target_link_libraries(SQLite3::SQLite3 INTERFACE SQLite::SQLite3)
endif()

pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)

# Bullet (float build): module mode gives absolute paths but no target.
find_package(Bullet REQUIRED)
if(NOT TARGET Bullet::Bullet)
  add_library(Bullet::Bullet INTERFACE IMPORTED)
  target_include_directories(Bullet::Bullet INTERFACE ${BULLET_INCLUDE_DIRS})
  target_link_libraries(Bullet::Bullet INTERFACE ${BULLET_LIBRARIES})
endif()

# Recast/Detour: Debian ships headers and libraries but no CMake or pkg-config file.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIBRARY Recast REQUIRED)
find_library(DETOUR_LIBRARY Detour REQUIRED)
if(NOT TARGET RecastNavigation::Recast)
  add_library(RecastNavigation::Recast UNKNOWN IMPORTED)
  set_target_properties(RecastNavigation::Recast PROPERTIES
    IMPORTED_LOCATION ${RECAST_LIBRARY} INTERFACE_INCLUDE_DIRECTORIES ${RECAST_INCLUDE_DIR})
  add_library(RecastNavigation::Detour UNKNOWN IMPORTED)
  set_target_properties(RecastNavigation::Detour PROPERTIES
    IMPORTED_LOCATION ${DETOUR_LIBRARY} INTERFACE_INCLUDE_DIRECTORIES ${RECAST_INCLUDE_DIR})
endif()

find_package(CURL REQUIRED)

# cpp-httplib (tests only): Debian ships declarations in httplib.h and the code in a library.
find_path(HTTPLIB_INCLUDE_DIR httplib.h)
find_library(HTTPLIB_LIBRARY cpp-httplib)

# Window, drawing, text and images.
find_package(SDL2 CONFIG REQUIRED)
if(NOT TARGET SDL2::SDL2 AND TARGET SDL2::SDL2-shared)
  add_library(SDL2::SDL2 ALIAS SDL2::SDL2-shared)
endif()
find_package(OpenGL REQUIRED)
find_package(Freetype REQUIRED)
find_package(PNG REQUIRED)
