# Third-party libraries, all from Debian packages (scripts/packages.txt).
# Each is an imported target; only the subsystem that needs one links it.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(LibLZMA REQUIRED)
find_package(CURL REQUIRED)

# Mono with the Boehm collector: headers from mono-2's package description, the
# library itself by name (Debian ships no pkg-config file for the Boehm build).
pkg_check_modules(KESTROM_MONO_HEADERS REQUIRED mono-2)
find_library(KESTROM_MONOBOEHM_LIBRARY monoboehm-2.0 REQUIRED)
add_library(kestrom_mono INTERFACE)
target_include_directories(kestrom_mono SYSTEM INTERFACE ${KESTROM_MONO_HEADERS_INCLUDE_DIRS})
target_compile_options(kestrom_mono INTERFACE ${KESTROM_MONO_HEADERS_CFLAGS_OTHER})
target_link_libraries(kestrom_mono INTERFACE "${KESTROM_MONOBOEHM_LIBRARY}" Threads::Threads m)
pkg_check_modules(KESTROM_EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(KESTROM_GLESV1 REQUIRED IMPORTED_TARGET glesv1_cm)
# GStreamer: full-screen movie playback of the player program.
pkg_check_modules(KESTROM_GSTREAMER REQUIRED IMPORTED_TARGET gstreamer-1.0)
pkg_check_modules(KESTROM_UUID REQUIRED IMPORTED_TARGET uuid)
# Bullet: only the physics kit (and the physics benchmarks' baseline) link it.
pkg_check_modules(KESTROM_BULLET REQUIRED IMPORTED_TARGET bullet)
# FreeType: only the data tool links it, to rasterise the built-in font.
pkg_check_modules(KESTROM_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# The face of the built-in font (fonts-dejavu-core) and its licence text.
find_file(KESTROM_BUILTIN_FONT_FACE DejaVuSans.ttf
    PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH REQUIRED)
get_filename_component(KESTROM_FONT_FACE_DIR "${KESTROM_BUILTIN_FONT_FACE}" DIRECTORY)
find_file(KESTROM_BUILTIN_FONT_LICENSE copyright
    PATHS /usr/share/doc/fonts-dejavu-core NO_DEFAULT_PATH REQUIRED)
# ENet and libsodium (the handshake's HMAC): only the networking kit links them.
pkg_check_modules(KESTROM_ENET REQUIRED IMPORTED_TARGET libenet)
pkg_check_modules(KESTROM_SODIUM REQUIRED IMPORTED_TARGET libsodium)
# nettle: the SHA-1 names of the asset-bundle cache's folders (persist).
pkg_check_modules(KESTROM_NETTLE REQUIRED IMPORTED_TARGET nettle)

# sparsehash is header-only.
find_path(KESTROM_SPARSEHASH_INCLUDE sparsehash/dense_hash_map REQUIRED)
add_library(kestrom_sparsehash INTERFACE)
target_include_directories(kestrom_sparsehash SYSTEM INTERFACE "${KESTROM_SPARSEHASH_INCLUDE}")

find_program(KESTROM_MCS mcs REQUIRED)
find_program(KESTROM_NUNIT_CONSOLE nunit-console REQUIRED)
find_file(KESTROM_NUNIT_FRAMEWORK nunit.framework.dll
    PATHS /usr/lib/cli/nunit.framework-2.6.3 /usr/lib/mono/4.5 NO_DEFAULT_PATH REQUIRED)
