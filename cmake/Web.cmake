# The WebAssembly player, configured with emscripten's CMake wrapper:
#   emcmake cmake -S . -B build/web-build -DCW_WEB=ON
# Only the core is built: the sequence model, its text form and composition, image loading,
# the plug-in host, the sound host and the playback session, audiodec and the
# nine plug-ins, over the web platform layer (platform/web, which stands in
# for dynlib, clock and wave). tools/scripts/build_web.sh drives it.
if(NOT EMSCRIPTEN)
    message(FATAL_ERROR "CW_WEB=ON needs emscripten's toolchain (emcmake cmake ...)")
endif()

# Where the page and what it loads end up.
set(CW_WEB_DIR ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Output folder of the web player")

# 128-bit SIMD: where the compiler finds it, and the SSE2 paths that say
# they build for WebAssembly (emscripten maps their intrinsics). Float to
# integer conversions without range checks (saturating, as browsers with
# SIMD all have them). Exceptions are caught as natively (the plug-ins'
# guards, a picture or scene too large for memory), at about a tenth of the
# composition's speed.
add_compile_options(-msimd128 -msse2 -mnontrapping-fptoint -fexceptions -flto)
add_link_options(-fexceptions -flto)
# One program, no shared libraries.
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)

# Links header files of another folder into target's include view as
# "PREFIX/<header>" (cw_public_headers does this for a folder's own headers).
function(cw_borrowed_headers target)
    cmake_parse_arguments(ARG "" "PREFIX;FROM" "HEADERS" ${ARGN})
    set(view ${CMAKE_BINARY_DIR}/include_views/${target})
    foreach(header ${ARG_HEADERS})
        set(link ${view}/${ARG_PREFIX}/${header})
        get_filename_component(dir ${link} DIRECTORY)
        file(MAKE_DIRECTORY ${dir})
        file(CREATE_LINK ${ARG_FROM}/${header} ${link} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${view})
endfunction()

# A plug-in linked into the player: a static library whose exports and frame
# records carry the plug-in's name as prefix ("static_render"), so nine of
# them live in one program (plugins/common/plugin_frame.h). The handle table
# is one for all of them: its handles belong to settings records.
function(cw_web_plugin name)
    if(NOT TARGET cw_plugin_handles)
        add_library(cw_plugin_handles STATIC ${CMAKE_SOURCE_DIR}/plugins/common/handle_table.cpp)
        target_include_directories(cw_plugin_handles
            PUBLIC $<TARGET_PROPERTY:cw_plugin_common,INTERFACE_INCLUDE_DIRECTORIES>)
    endif()
    add_library(${name} STATIC ${ARGN} ${CMAKE_SOURCE_DIR}/plugins/common/plugin_frame.cpp)
    target_compile_definitions(${name} PRIVATE CW_PLUGIN_PREFIX=${name})
    # plugins/common's view, as the native plug-ins see it.
    target_link_libraries(${name} PRIVATE cw_plugin_interface cw_surface cw_ui_core
        cw_plugin_handles)
endfunction()

add_subdirectory(include/frame)
add_subdirectory(include/plugin_interface)
add_subdirectory(platform/cpu)
add_subdirectory(platform/surface)
add_subdirectory(platform/ui)
add_subdirectory(platform/run_tree)
add_subdirectory(platform/web)
cw_conversion_warnings()
add_subdirectory(player/images)
add_subdirectory(player/plugin_host)
add_subdirectory(player/sequence)
add_subdirectory(player/sequence/text)
# toml++ is header-only: Debian's headers serve the web build as they are.
set(CW_TOML_VIEW ${CMAKE_BINARY_DIR}/include_views/tomlplusplus)
file(MAKE_DIRECTORY ${CW_TOML_VIEW})
file(CREATE_LINK /usr/include/toml++ ${CW_TOML_VIEW}/toml++ SYMBOLIC)
target_include_directories(cw_sequence_text SYSTEM PRIVATE ${CW_TOML_VIEW})
add_subdirectory(player/sound)
add_subdirectory(player/session)
add_subdirectory(audiodec)
add_subdirectory(plugins)
add_subdirectory(player/web)
