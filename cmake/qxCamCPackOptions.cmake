# Read by cpack once per generator.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_COMPONENTS_ALL ${CPACK_QXCAM_DEB_COMPONENTS})
    # Each package's description starts with its own synopsis line, which
    # the shared summary would otherwise precede.
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
endif()
