# Run by cpack before it builds the packages from the staged files. Each
# Debian package gets /usr/share/doc/<package>/copyright (the licence) and
# changelog.gz (NEWS.md, gzipped without a time stamp so that every build
# and architecture gives the same bytes). The documentation, installed in
# share/doc/qxCam for the archives, moves to qxcam-doc's own folder, less
# the licence and the changes that those two files already carry.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER ${component} upper)
    set(usr "${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX}")
    set(doc "${usr}/share/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
    set(installed "${usr}/${CPACK_QXCAM_DOCDIR}")
    if(EXISTS "${installed}" AND NOT installed STREQUAL doc)
        file(REMOVE "${installed}/LICENSE" "${installed}/NEWS.md")
        file(COPY "${installed}/" DESTINATION "${doc}")
        file(REMOVE_RECURSE "${installed}")
    endif()
    configure_file(${CPACK_RESOURCE_FILE_LICENSE} ${doc}/copyright COPYONLY)
    if(NOT CPACK_QXCAM_GZIP)
        message(FATAL_ERROR "gzip not found: the packages cannot have their changelog.gz")
    endif()
    execute_process(COMMAND ${CPACK_QXCAM_GZIP} -9n -c ${CPACK_QXCAM_CHANGES}
        OUTPUT_FILE ${doc}/changelog.gz RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "gzip failed on ${CPACK_QXCAM_CHANGES}")
    endif()
endforeach()
