# Third-party libraries, all from Debian packages (scripts/packages.txt).
# Each is an imported target; only the subsystem that needs one links it.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# kestrom_pkg_modules(<prefix> <module>...): the imported target
# PkgConfig::<prefix> over the modules' package descriptions, as
# pkg_check_modules(<prefix> REQUIRED IMPORTED_TARGET <module>...) makes it
# (include folders, the other compile flags, the libraries by full path, the
# other link flags), and <prefix>_INCLUDE_DIRS and <prefix>_CFLAGS_OTHER.
# pkg_check_modules runs pkg-config some nineteen times a call (versions,
# variables, static forms no target reads), which a fresh build folder's
# configure pays for every folder that asks: this asks twice for a set of
# modules, once per configure, and every later prefix over the same set is an
# alias of the first one's target.
function(kestrom_pkg_modules prefix)
    string(REPLACE ";" " " modules "${ARGN}")
    string(MAKE_C_IDENTIFIER "kestrom_pkg_${modules}" target)
    if(NOT TARGET ${target})
        message(STATUS "Checking for modules '${modules}'")
        foreach(query cflags libs)
            execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --print-errors --short-errors --${query} ${ARGN}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE problems
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
            if(NOT status EQUAL 0)
                message(FATAL_ERROR "A required package was not found: ${problems}")
            endif()
            separate_arguments(${query} UNIX_COMMAND "${output}")
        endforeach()
        set(include_dirs "")
        set(compile_options "")
        foreach(flag IN LISTS cflags)
            if(flag MATCHES "^-I(.+)")
                list(APPEND include_dirs "${CMAKE_MATCH_1}")
            else()
                list(APPEND compile_options "${flag}")
            endif()
        endforeach()
        set(search_dirs "")
        set(libraries "")
        set(link_options "")
        foreach(flag IN LISTS libs)
            if(flag MATCHES "^-L(.+)")
                list(APPEND search_dirs "${CMAKE_MATCH_1}")
            elseif(flag MATCHES "^-l(.+)")
                kestrom_pkg_library(library "${CMAKE_MATCH_1}" "${search_dirs}")
                list(APPEND libraries "${library}")
            else()
                list(APPEND link_options "${flag}")
            endif()
        endforeach()
        add_library(${target} INTERFACE IMPORTED GLOBAL)
        set_target_properties(${target} PROPERTIES
            INTERFACE_INCLUDE_DIRECTORIES "${include_dirs}"
            INTERFACE_COMPILE_OPTIONS "${compile_options}"
            INTERFACE_LINK_LIBRARIES "${libraries}"
            INTERFACE_LINK_OPTIONS "${link_options}")
    endif()
    add_library(PkgConfig::${prefix} ALIAS ${target})
    get_target_property(include_dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(compile_options ${target} INTERFACE_COMPILE_OPTIONS)
    set(${prefix}_INCLUDE_DIRS "${include_dirs}" PARENT_SCOPE)
    set(${prefix}_CFLAGS_OTHER "${compile_options}" PARENT_SCOPE)
endfunction()

# kestrom_pkg_library(<out> <name> <search folders>): the full path of library
# <name>, looked for first in the package's own -L folders, as
# pkg_check_modules does; the bare name when none is found.
function(kestrom_pkg_library out name search_dirs)
    string(MAKE_C_IDENTIFIER "kestrom_pkg_lib_${name}" found)
    if(search_dirs)
        find_library(${found} NAMES ${name} HINTS ${search_dirs} NO_DEFAULT_PATH)
    endif()
    find_library(${found} NAMES ${name})
    mark_as_advanced(${found})
    if(${found})
        set(${out} "${${found}}" PARENT_SCOPE)
    else()
        set(${out} "${name}" PARENT_SCOPE)
    endif()
endfunction()
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(LibLZMA REQUIRED)
find_package(CURL REQUIRED)

# Mono with the Boehm collector: headers from mono-2's package description, the
# library itself by name (Debian ships no pkg-config file for the Boehm build).
kestrom_pkg_modules(KESTROM_MONO_HEADERS mono-2)
find_library(KESTROM_MONOBOEHM_LIBRARY monoboehm-2.0 REQUIRED)
add_library(kestrom_mono INTERFACE)
target_include_directories(kestrom_mono SYSTEM INTERFACE ${KESTROM_MONO_HEADERS_INCLUDE_DIRS})
target_compile_options(kestrom_mono INTERFACE ${KESTROM_MONO_HEADERS_CFLAGS_OTHER})
target_link_libraries(kestrom_mono INTERFACE "${KESTROM_MONOBOEHM_LIBRARY}" Threads::Threads m)
kestrom_pkg_modules(KESTROM_EGL egl)
kestrom_pkg_modules(KESTROM_GLESV1 glesv1_cm)
# GStreamer: full-screen movie playback of the player program.
kestrom_pkg_modules(KESTROM_GSTREAMER gstreamer-1.0)
kestrom_pkg_modules(KESTROM_UUID uuid)
# Bullet: only the physics kit (and the physics benchmarks' baseline) link it.
kestrom_pkg_modules(KESTROM_BULLET bullet)
# FreeType: only the data tool links it, to rasterise the built-in font.
kestrom_pkg_modules(KESTROM_FREETYPE freetype2)
# The face of the built-in font (fonts-dejavu-core) and its licence text.
find_file(KESTROM_BUILTIN_FONT_FACE DejaVuSans.ttf
    PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH REQUIRED)
get_filename_component(KESTROM_FONT_FACE_DIR "${KESTROM_BUILTIN_FONT_FACE}" DIRECTORY)
find_file(KESTROM_BUILTIN_FONT_LICENSE copyright
    PATHS /usr/share/doc/fonts-dejavu-core NO_DEFAULT_PATH REQUIRED)
# ENet and libsodium (the handshake's HMAC): only the networking kit links them.
kestrom_pkg_modules(KESTROM_ENET libenet)
kestrom_pkg_modules(KESTROM_SODIUM libsodium)
# nettle: the SHA-1 names of the asset-bundle cache's folders (persist).
kestrom_pkg_modules(KESTROM_NETTLE nettle)

# sparsehash is header-only.
find_path(KESTROM_SPARSEHASH_INCLUDE sparsehash/dense_hash_map REQUIRED)
add_library(kestrom_sparsehash INTERFACE)
target_include_directories(kestrom_sparsehash SYSTEM INTERFACE "${KESTROM_SPARSEHASH_INCLUDE}")

find_program(KESTROM_MCS mcs REQUIRED)
find_program(KESTROM_NUNIT_CONSOLE nunit-console REQUIRED)
find_file(KESTROM_NUNIT_FRAMEWORK nunit.framework.dll
    PATHS /usr/lib/cli/nunit.framework-2.6.3 /usr/lib/mono/4.5 NO_DEFAULT_PATH REQUIRED)
