# Shared helpers for the build.

# A plug-in library: NAME.so in the run tree's plugins folder, exports only.
function(cw_plugin name)
    if(CW_WEB)
        cw_web_plugin(${name} ${ARGN})
        return()
    endif()
    add_library(${name} SHARED ${ARGN})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${name}
        LIBRARY_OUTPUT_DIRECTORY ${CW_PLUGIN_DIR})
    target_link_libraries(${name} PRIVATE cw_plugin_common)
    set_property(GLOBAL APPEND PROPERTY CW_PLUGIN_TARGETS ${name})
    # Sanitizer runtimes come from the program, so only plain builds can
    # insist that a library resolves everything itself.
    if(NOT CW_SANITIZE)
        target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
endfunction()

# A GoogleTest program registered with ctest. Extra arguments are sources;
# link libraries with target_link_libraries afterwards.
function(cw_test name)
    add_executable(${name} ${ARGN})
    # Tests may reach a subsystem's private headers.
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;CW_SHARED_DIR=${CW_SHARED_DIR}")
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt,
# in name order, so each area owns its own build file.
function(cw_add_subfolders)
    cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
        ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt AND NOT child IN_LIST ARG_EXCLUDE)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# A libFuzzer target built from one source file.
function(cw_fuzz_target name source)
    add_executable(${name} ${source})
    # Fuzz targets may reach a reader's private headers.
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# A libFuzzer target that hands a plug-in its stored settings from the input
# (fuzz/plugin_settings), with a short smoke run; extra arguments are seed
# folders for it.
function(cw_plugin_settings_fuzz plugin)
    set(target ${plugin}_settings_fuzz)
    cw_fuzz_target(${target} ${CMAKE_SOURCE_DIR}/fuzz/plugin_settings/plugin_settings_fuzz.cpp)
    target_link_libraries(${target} PRIVATE cwplayer_lib)
    target_compile_definitions(${target} PRIVATE PLUGIN_DIR="${CW_PLUGIN_DIR}/"
        PLUGIN_FILE="${plugin}.so")
    add_dependencies(${target} ${plugin})
    add_test(NAME ${target}_smoke COMMAND ${target} -runs=2000 -seed=1 ${ARGN})
endfunction()

# cw_public_headers(TARGET [PREFIX path] HEADERS h...)
# Makes the listed headers of the current folder TARGET's public headers: its
# own sources and whatever links it reach them as "PREFIX/<header>" (PREFIX is
# the folder's path from the source root unless given), and nothing else of the
# folder. A target's private headers are included by their bare name from
# beside its sources, so an include across a boundary that CMake does not
# declare fails to build.
function(cw_public_headers target)
    cmake_parse_arguments(ARG "" "PREFIX" "HEADERS" ${ARGN})
    if(NOT ARG_PREFIX)
        file(RELATIVE_PATH ARG_PREFIX ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    set(view ${CMAKE_BINARY_DIR}/include_views/${target})
    file(REMOVE_RECURSE ${view})
    foreach(header ${ARG_HEADERS})
        set(link ${view}/${ARG_PREFIX}/${header})
        get_filename_component(dir ${link} DIRECTORY)
        file(MAKE_DIRECTORY ${dir})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${link} SYMBOLIC)
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${view})
    else()
        target_include_directories(${target} PUBLIC ${view})
    endif()
endfunction()

# -Wconversion for the folders whose code is clean of it under GCC (clang's
# variant also warns on sign changes, which the code does not avoid).
macro(cw_conversion_warnings)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wconversion)
    endif()
endmacro()

# Registers the tests of a cw_test program once more with CW_PLAIN_KERNELS
# set (names ending in ".plain"): every kernel then takes its plain path.
function(cw_test_plain_kernels name)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_SUFFIX ".plain"
        PROPERTIES ENVIRONMENT
            "SDL_AUDIODRIVER=dummy;CW_SHARED_DIR=${CW_SHARED_DIR};CW_PLAIN_KERNELS=1")
endfunction()
