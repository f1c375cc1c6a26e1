# cmake --install lays the run tree out under the prefix, as the build has it
# in build/dist, and puts the programs on PREFIX/bin:
#
#   PREFIX/lib/candlewheel/player/   CWPlayer, CWEditor, cwtool, audiodec.so
#   PREFIX/lib/candlewheel/plugins/  the nine plug-ins
#   PREFIX/lib/candlewheel/data/     the production
#   PREFIX/bin/                      CWPlayer, CWEditor, cwtool (links into player/)
#
# The programs find the tree from their own path (the links resolve to it),
# so the prefix may be anywhere. CPack packages the same for Debian.
set(CW_INSTALL_TREE lib/candlewheel)

install(TARGETS CWPlayer CWEditor cwtool RUNTIME DESTINATION ${CW_INSTALL_TREE}/player)
install(TARGETS audiodec LIBRARY DESTINATION ${CW_INSTALL_TREE}/player)
get_property(cw_plugins GLOBAL PROPERTY CW_PLUGIN_TARGETS)
install(TARGETS ${cw_plugins} LIBRARY DESTINATION ${CW_INSTALL_TREE}/plugins)
install(DIRECTORY ${CW_DATA_DIR}/ DESTINATION ${CW_INSTALL_TREE}/data)
install(CODE "set(CW_INSTALL_TREE ${CW_INSTALL_TREE})")
install(CODE [[
    set(bin "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
    file(MAKE_DIRECTORY "${bin}")
    foreach(program CWPlayer CWEditor cwtool)
        message(STATUS "Installing: ${bin}/${program}")
        file(REMOVE "${bin}/${program}")
        file(CREATE_LINK "../${CW_INSTALL_TREE}/player/${program}" "${bin}/${program}" SYMBOLIC)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${bin}/${program}")
    endforeach()
]])

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME candlewheel)
set(CPACK_PACKAGE_VENDOR "Candlewheel")
set(CPACK_PACKAGE_CONTACT "Candlewheel developers <candlewheel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Real-time demo player for the production Mirador 77, with its editor and tools")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The programs' and plug-ins' library dependencies, from the Debian packages
# that provide them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_THREADS 0)
include(CPack)
