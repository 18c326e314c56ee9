# Third-party libraries, all from Debian 12's packages except the two that scripts/setup
# places under deps/: the SQLite3 Multiple Ciphers amalgamation and msgpack-c's headers.
find_package(Threads REQUIRED)
# Boost's own CMake package (Debian ships it): the FindBoost module warns on every configure
# that it does not know this version's dependencies.
find_package(Boost 1.81.0 EXACT REQUIRED CONFIG COMPONENTS system filesystem program_options thread)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
pkg_check_modules(MARIADB REQUIRED IMPORTED_TARGET libmariadb)
pkg_check_modules(HIREDIS REQUIRED IMPORTED_TARGET hiredis)
pkg_check_modules(OPUS REQUIRED IMPORTED_TARGET opus)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
find_package(OpenSSL 3 REQUIRED)

set(TAV_DEPS ${PROJECT_SOURCE_DIR}/deps)

if(NOT EXISTS ${TAV_DEPS}/msgpack/usr/include/msgpack.hpp)
  message(FATAL_ERROR "msgpack-c headers missing: run scripts/setup")
endif()
add_library(tav_msgpack INTERFACE)
target_include_directories(tav_msgpack SYSTEM INTERFACE ${TAV_DEPS}/msgpack/usr/include)

if(NOT EXISTS ${TAV_DEPS}/sqlite3/sqlite3.c)
  message(FATAL_ERROR "SQLite3 Multiple Ciphers amalgamation missing: run scripts/setup")
endif()
# Built optimised and without sanitizers in every configuration: it is not our code, and
# an instrumented -O0 SQLite makes the database tests crawl. -O1 in a debug build: the tests
# run as quick and the one large file compiles in two thirds of the time.
add_library(tav_sqlite3 STATIC ${TAV_DEPS}/sqlite3/sqlite3.c)
target_include_directories(tav_sqlite3 SYSTEM PUBLIC ${TAV_DEPS}/sqlite3)
target_compile_options(tav_sqlite3 PRIVATE $<IF:$<CONFIG:Debug>,-O1,-O2> -w)
target_compile_definitions(tav_sqlite3 PUBLIC
  SQLITE_THREADSAFE=1
  SQLITE_DEFAULT_MEMSTATUS=0
  SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_TEMP_STORE=2
  SQLITE_USE_URI=1)
target_link_libraries(tav_sqlite3 PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
