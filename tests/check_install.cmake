# Builds the packages of a build, unpacks them into a fresh root, and builds
# and runs tests/consumer against what was unpacked, once through
# find_package(qxCam) and once through pkg-config:
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -DCONSUMER_DIR=<tests/consumer>
#         -DWORK_DIR=<scratch>
#         -DFORMAT=deb|zip -DVERSION=<project version> -DSAMPLE=<sample path file>
#         -DC_COMPILER=<cc> -DPKG_CONFIG=<pkg-config> [-DGENERATOR=<name>]
#         deb: -DLIBDIR=<lib folder below the prefix> [-DTOOLS=<programs packaged>]
#              [-DMULTIARCH=<the library folder's triplet>] [-DGROFF=<groff>]
#              [-DC_FLAGS=<flags for compiling and linking the consumer>]
#         zip: -DTOOLCHAIN_FILE=<file> -DEMULATOR=<runs a Windows program>
#              [-DMSVC_CC=<clang> -DMSVC_LINK=<lld-link> -DMSVC_TARGET=<triple>]
#         -P check_install.cmake
# deb: the Debian packages (named after the SONAME, dependencies from
# dpkg-shlibdeps, each file where Debian puts it, the licence and the
# changes in every doc folder, the manual pages rendering) and the .tar.gz,
# which holds the same install tree; the installed viewer flies, from
# another folder, with its defaults and with a relative path file, from
# both. zip: the Windows archive, whose example host runs as unpacked, and
# a host linked with lld-link against its MSVC import libraries. C_FLAGS
# carries the sanitizer flags when the libraries are sanitized.
cmake_minimum_required(VERSION 3.20)
foreach(var BUILD_DIR SOURCE_DIR CONSUMER_DIR WORK_DIR FORMAT VERSION SAMPLE C_COMPILER PKG_CONFIG)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "check_install: ${var} is not set")
    endif()
endforeach()

# run_in(<dir> <command...>): runs it in dir, fails the test on a non-zero
# exit; the output (stdout and stderr, carriage returns dropped) lands in
# run_output. run(<command...>) runs it here.
function(run_in dir)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${dir} RESULT_VARIABLE result
        OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REPLACE "\r" "" out "${out}")
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " shown "${ARGN}")
        message(FATAL_ERROR "failed (${result}): ${shown}\n${out}")
    endif()
    set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(run)
    run_in(${WORK_DIR} ${ARGN})
    set(run_output "${run_output}" PARENT_SCOPE)
endfunction()

function(fail text)
    message(FATAL_ERROR "${text}")
endfunction()

# files_below(<var> <dir>): every file and link below dir, relative, sorted.
function(files_below var dir)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*)
    list(SORT files)
    set(${var} ${files} PARENT_SCOPE)
endfunction()

# check_layout(<what> <files> <regex>...): every file matches one of the
# regexes, and every regex matches a file.
function(check_layout what files)
    set(patterns ${ARGN})
    foreach(file IN LISTS files)
        set(matched FALSE)
        foreach(pattern IN LISTS patterns)
            if(file MATCHES "^${pattern}$")
                set(matched TRUE)
                break()
            endif()
        endforeach()
        if(NOT matched)
            fail("${what} holds ${file}, which does not belong there")
        endif()
    endforeach()
    foreach(pattern IN LISTS patterns)
        set(hits ${files})
        list(FILTER hits INCLUDE REGEX "^${pattern}$")
        if(NOT hits)
            fail("${what} has no file matching ${pattern}")
        endif()
    endforeach()
endfunction()

# check_report(<how> <output>): the consumer's run, as a host sees it.
function(check_report how output)
    string(REGEX REPLACE "\n.*" "" first "${output}")
    if(NOT first STREQUAL "qxCam ${VERSION}")
        fail("${how} consumer: the header says \"${first}\", not qxCam ${VERSION}")
    endif()
    if(NOT output MATCHES "Monitor deactivated ok:\nAverage FPS     : 60\\.00\n"
       OR NOT output MATCHES "\nAverage Vertices: 24\n")
        fail("${how} consumer: no report of a run at 60 frames per second:\n${output}")
    endif()
    if(NOT output MATCHES "consumer flew ([0-9]+) frames, the kernel counted ([0-9]+)"
       OR NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2 OR CMAKE_MATCH_1 EQUAL 0)
        fail("${how} consumer: the frames flown and counted differ:\n${output}")
    endif()
    message(STATUS "${how} consumer:\n${output}")
endfunction()

# A consumer folder with the sample path where the library's name rule
# looks for it.
function(consumer_dir dir)
    file(MAKE_DIRECTORY ${dir}/base/__worlds)
    configure_file(${SAMPLE} ${dir}/base/__worlds/sample.quorFlyCam COPYONLY)
endfunction()

# fly_installed(<how> <program> <folder> <sample> <args>...): the installed
# viewer, run from <folder> with no library path of ours, flies a whole run
# headless with <args>; the run's stats JSON must name <sample> as the file
# it flew. LeakSanitizer is off for it, as for the viewer's own tests: Mesa
# leaves blocks it cannot attribute. llvmpipe draws with one thread, as the
# run's length is set by the clock and the other tests need the cores.
function(fly_installed how program folder sample)
    set(json ${folder}/${how}.json)
    set(saved_asan "$ENV{ASAN_OPTIONS}")
    set(ENV{ASAN_OPTIONS} "detect_leaks=0")
    set(ENV{LP_NUM_THREADS} 1)
    run_in(${folder} ${program} --headless ${ARGN} --stats-json ${json})
    unset(ENV{LP_NUM_THREADS})
    set(ENV{ASAN_OPTIONS} "${saved_asan}")
    if(NOT run_output MATCHES "Monitor deactivated ok:" OR NOT run_output MATCHES "run complete")
        fail("the installed viewer (${how}) flew no whole run:\n${run_output}")
    endif()
    file(READ ${json} stats)
    string(JSON flown GET "${stats}" runs 0 provenance path file)
    file(REAL_PATH "${flown}" flown)
    file(REAL_PATH "${sample}" sample)
    if(NOT flown STREQUAL sample)
        fail("the installed viewer (${how}) flew ${flown}, not ${sample}")
    endif()
    message(STATUS "installed viewer, ${how}: flew ${flown}")
endfunction()

# check_man_page(<page.1.gz> <word>): the page renders without a warning,
# with its name and <word> (an option of its program) in it.
function(check_man_page page word)
    # -P-cbu: plain text, no bold or underline by overstriking.
    execute_process(COMMAND gzip -dc ${page} COMMAND ${GROFF} -man -Tutf8 -ww -P-cbu
        RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
    get_filename_component(name ${page} NAME)
    string(REGEX REPLACE "\\.1\\.gz$" "" name "${name}")
    if(NOT result EQUAL 0 OR NOT warnings STREQUAL "" OR NOT text MATCHES "NAME\n +${name} [^\n]*- "
       OR NOT text MATCHES "${word}")
        fail("the manual page ${page} does not render as it should (${result}):\n${warnings}\n${text}")
    endif()
endfunction()

string(REPLACE "." "\\." version_re "${VERSION}")
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
set(root ${WORK_DIR}/root)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${root})
set(generator_args "")
if(DEFINED GENERATOR)
    set(generator_args -G ${GENERATOR})
endif()
separate_arguments(extra_flags UNIX_COMMAND "${C_FLAGS}")
set(headers qxCam qxFileIO qxMemLeak qxKernel)
set(libraries qxCam qxFileIO qxMemLeak qxKernel)

if(FORMAT STREQUAL "deb")
    if(NOT DEFINED LIBDIR)
        message(FATAL_ERROR "check_install: LIBDIR is not set")
    endif()
    foreach(generator DEB TGZ)
        run(${CMAKE_CPACK_COMMAND} --config ${BUILD_DIR}/CPackConfig.cmake -G ${generator}
            -B ${WORK_DIR}/packages)
    endforeach()
    file(GLOB debs ${WORK_DIR}/packages/*.deb)

    # The runtime package is named after the SONAME: libqxCam.so.1 -> libqxcam1.
    set(lib ${LIBDIR})
    set(runtime "")
    set(names "")
    foreach(deb IN LISTS debs)
        run(dpkg-deb -f ${deb} Package)
        string(STRIP "${run_output}" name)
        list(APPEND names ${name})
        set(deb_${name} ${deb})
        set(unpacked ${WORK_DIR}/unpacked/${name})
        file(MAKE_DIRECTORY ${unpacked})
        run(dpkg-deb -x ${deb} ${unpacked})
        run(dpkg-deb -x ${deb} ${root})
        files_below(files_${name} ${unpacked})
        if(EXISTS ${unpacked}/usr/${lib}/libqxCam.so.${VERSION})
            run(readelf -d ${unpacked}/usr/${lib}/libqxCam.so.${VERSION})
            if(NOT run_output MATCHES "Library soname: \\[libqxCam\\.so\\.([0-9]+)\\]")
                fail("libqxCam.so.${VERSION} has no SONAME")
            endif()
            set(soname_major ${CMAKE_MATCH_1})
            set(runtime ${name})
        endif()
    endforeach()
    if(NOT soname_major STREQUAL major OR NOT runtime STREQUAL "libqxcam${major}")
        fail("the library (SONAME major ${soname_major}) is in package '${runtime}', "
            "not libqxcam${major}")
    endif()
    set(expected_names ${runtime} libqxcam-dev qxcam-doc)
    if(TOOLS)
        list(APPEND expected_names qxcam-tools)
    endif()
    list(SORT names)
    list(SORT expected_names)
    if(NOT names STREQUAL expected_names)
        fail("the packages are ${names}, not ${expected_names}")
    endif()

    # Each file where Debian puts it, and in every package's doc folder the
    # licence and the changes.
    foreach(name IN LISTS names)
        set(${name}_files "usr/share/doc/${name}/copyright" "usr/share/doc/${name}/changelog\\.gz")
    endforeach()
    list(APPEND libqxcam-dev_files "usr/${lib}/cmake/qxCam/qxCamConfig\\.cmake"
        "usr/${lib}/cmake/qxCam/qxCamConfigVersion\\.cmake" "usr/${lib}/cmake/qxCam/qxCamTargets.*\\.cmake")
    foreach(name IN LISTS libraries)
        list(APPEND ${runtime}_files "usr/${lib}/lib${name}\\.so\\.${major}" "usr/${lib}/lib${name}\\.so\\.${version_re}")
        list(APPEND libqxcam-dev_files "usr/${lib}/lib${name}\\.so" "usr/${lib}/pkgconfig/${name}\\.pc")
    endforeach()
    foreach(name IN LISTS headers)
        list(APPEND libqxcam-dev_files "usr/include/qxCam/${name}\\.h")
    endforeach()
    list(APPEND qxcam-doc_files "usr/share/doc/qxcam-doc/README\\.md" "usr/share/doc/qxcam-doc/docs/[a-z-]+\\.md"
        "usr/share/doc/qxcam-doc/docs/images/[a-z_]+\\.png")
    foreach(program IN LISTS TOOLS)
        list(APPEND qxcam-tools_files "usr/bin/${program}" "usr/share/man/man1/${program}\\.1\\.gz")
    endforeach()
    if("qxcam-viewer" IN_LIST TOOLS)
        list(APPEND qxcam-tools_files "usr/share/qxcam/base/__worlds/sample\\.quorFlyCam")
    endif()
    foreach(name IN LISTS names)
        check_layout(${name} "${files_${name}}" ${${name}_files})
        # The changes, the same bytes in every package.
        execute_process(COMMAND gzip -dc ${WORK_DIR}/unpacked/${name}/usr/share/doc/${name}/changelog.gz
            OUTPUT_VARIABLE changes RESULT_VARIABLE result)
        file(READ ${SOURCE_DIR}/NEWS.md news)
        if(NOT result EQUAL 0 OR NOT changes STREQUAL news)
            fail("${name}'s changelog.gz is not NEWS.md")
        endif()
    endforeach()

    # Dependencies: dpkg-shlibdeps found the C++ runtime, the development
    # package asks for its exact runtime, and the runtime package tells
    # packages linking the library which one they need (its shlibs). The
    # viewer needs the GL and EGL libraries that libepoxy opens itself.
    foreach(name IN LISTS names)
        run(dpkg-deb -f ${deb_${name}} Depends)
        string(STRIP "${run_output}" depends_${name})
        run(dpkg-deb -f ${deb_${name}} Multi-Arch)
        string(STRIP "${run_output}" multiarch_${name})
        run(dpkg-deb -f ${deb_${name}} Architecture)
        string(STRIP "${run_output}" arch_${name})
    endforeach()
    if(NOT depends_${runtime} MATCHES "libstdc\\+\\+6")
        fail("${runtime} depends on '${depends_${runtime}}': no dependency from dpkg-shlibdeps")
    endif()
    if(NOT depends_libqxcam-dev MATCHES "${runtime} \\(= ${version_re}\\)")
        fail("libqxcam-dev depends on '${depends_libqxcam-dev}', not on ${runtime} (= ${VERSION})")
    endif()
    if(TOOLS AND NOT (depends_qxcam-tools MATCHES "${runtime} \\(= ${version_re}\\)"
                      AND depends_qxcam-tools MATCHES "libstdc\\+\\+6"))
        fail("qxcam-tools depends on '${depends_qxcam-tools}'")
    endif()
    if("qxcam-viewer" IN_LIST TOOLS AND NOT (depends_qxcam-tools MATCHES "(^|, )libgl1(,|$)"
                                             AND depends_qxcam-tools MATCHES "(^|, )libegl1(,|$)"))
        fail("qxcam-tools depends on '${depends_qxcam-tools}': not on libgl1 and libegl1")
    endif()
    if(NOT depends_qxcam-doc STREQUAL "" OR NOT arch_qxcam-doc STREQUAL "all")
        fail("qxcam-doc is for '${arch_qxcam-doc}' and depends on '${depends_qxcam-doc}'")
    endif()
    run(dpkg-deb -I ${deb_${runtime}} shlibs)
    if(NOT run_output MATCHES "libqxCam ${major} ${runtime} \\(>= ${version_re}\\)")
        fail("${runtime} has no shlibs entry for libqxCam:\n${run_output}")
    endif()
    # Multi-Arch: the libraries side by side for several architectures when
    # they are in the multiarch folder; the programs and the pages for any.
    set(same_arch no) # dpkg's word for a package without the field
    if(DEFINED MULTIARCH AND NOT MULTIARCH STREQUAL "" AND LIBDIR MATCHES "/${MULTIARCH}$")
        set(same_arch same)
    endif()
    set(expected_multiarch_${runtime} "${same_arch}")
    set(expected_multiarch_libqxcam-dev "${same_arch}")
    set(expected_multiarch_qxcam-tools foreign)
    set(expected_multiarch_qxcam-doc foreign)
    foreach(name IN LISTS names)
        if(NOT multiarch_${name} STREQUAL expected_multiarch_${name})
            fail("${name} is Multi-Arch '${multiarch_${name}}', not '${expected_multiarch_${name}}'")
        endif()
    endforeach()

    # The manual pages render.
    foreach(program IN LISTS TOOLS)
        set(page ${WORK_DIR}/unpacked/qxcam-tools/usr/share/man/man1/${program}.1.gz)
        if(GROFF)
            check_man_page(${page} "--version")
        else()
            message(STATUS "groff not found: ${program}.1.gz is not rendered")
        endif()
    endforeach()

    # The .tar.gz is the same install tree, with the licence, the changes
    # (NEWS.md) and the documentation in share/doc/qxCam in place of the
    # packages' doc folders.
    file(GLOB tgz ${WORK_DIR}/packages/*.tar.gz)
    file(MAKE_DIRECTORY ${WORK_DIR}/tgz)
    run_in(${WORK_DIR}/tgz ${CMAKE_COMMAND} -E tar xf ${tgz})
    file(GLOB tgz_top ${WORK_DIR}/tgz/*)
    files_below(tgz_files ${tgz_top})
    set(deb_tree "share/doc/qxCam/LICENSE" "share/doc/qxCam/NEWS.md")
    foreach(name IN LISTS names)
        foreach(file IN LISTS files_${name})
            if(file MATCHES "^usr/share/doc/qxcam-doc/(.*)$")
                set(doc_file "${CMAKE_MATCH_1}")
                if(NOT doc_file MATCHES "^(copyright|changelog\\.gz)$")
                    list(APPEND deb_tree "share/doc/qxCam/${doc_file}")
                endif()
            elseif(NOT file MATCHES "^usr/share/doc/")
                string(REGEX REPLACE "^usr/" "" file "${file}")
                list(APPEND deb_tree ${file})
            endif()
        endforeach()
    endforeach()
    list(SORT deb_tree)
    if(NOT tgz_files STREQUAL deb_tree)
        fail("the .tar.gz holds\n  ${tgz_files}\nbut the packages\n  ${deb_tree}")
    endif()

    # The installed viewer flies with its defaults and with a path file
    # given relative to a folder of its own, from the packages' root and
    # from the unpacked .tar.gz: the sample flight is found from the
    # program's folder, wherever the tree lies. One run with no option at
    # all but --headless flies the sample in real time; the others take
    # fixed steps, so that they take a moment.
    if("qxcam-viewer" IN_LIST TOOLS)
        unset(ENV{LD_LIBRARY_PATH})
        set(elsewhere ${WORK_DIR}/elsewhere)
        file(MAKE_DIRECTORY ${elsewhere})
        configure_file(${SAMPLE} ${elsewhere}/mine.quorFlyCam COPYONLY)
        set(deb_viewer ${root}/usr/bin/qxcam-viewer)
        set(tgz_viewer ${tgz_top}/bin/qxcam-viewer)
        fly_installed(deb_defaults ${deb_viewer} ${elsewhere}
            ${root}/usr/share/qxcam/base/__worlds/sample.quorFlyCam)
        fly_installed(deb_relative ${deb_viewer} ${elsewhere} ${elsewhere}/mine.quorFlyCam
            --spread-frames 12 --path mine.quorFlyCam)
        fly_installed(tgz_defaults ${tgz_viewer} ${elsewhere}
            ${tgz_top}/share/qxcam/base/__worlds/sample.quorFlyCam --spread-frames 12)
        fly_installed(tgz_relative ${tgz_viewer} ${elsewhere} ${elsewhere}/mine.quorFlyCam
            --spread-frames 12 --path ./mine.quorFlyCam)
    endif()

    set(prefix ${root}/usr)
    set(lib_dir ${prefix}/${lib})
    set(pc_dir ${lib_dir}/pkgconfig)
    set(toolchain_args -DCMAKE_C_COMPILER=${C_COMPILER})
    set(runner "")
    set(exe_suffix "")
elseif(FORMAT STREQUAL "zip")
    foreach(var TOOLCHAIN_FILE EMULATOR)
        if(NOT DEFINED ${var})
            message(FATAL_ERROR "check_install: ${var} is not set")
        endif()
    endforeach()
    run(${CMAKE_CPACK_COMMAND} --config ${BUILD_DIR}/CPackConfig.cmake -G ZIP -B ${WORK_DIR}/packages)
    file(GLOB zip ${WORK_DIR}/packages/*.zip)
    run_in(${root} ${CMAKE_COMMAND} -E tar xf ${zip})
    file(GLOB prefix ${root}/*)
    files_below(zip_files ${prefix})
    set(zip_layout "share/doc/qxCam/README\\.md" "share/doc/qxCam/NEWS\\.md" "share/doc/qxCam/LICENSE"
        "share/doc/qxCam/docs/[a-z-]+\\.md" "share/doc/qxCam/docs/images/[a-z_]+\\.png"
        "bin/qxcam-example\\.exe" "bin/base/__worlds/sample\\.quorFlyCam"
        "lib/cmake/qxCam/qxCamConfig\\.cmake" "lib/cmake/qxCam/qxCamConfigVersion\\.cmake"
        "lib/cmake/qxCam/qxCamTargets.*\\.cmake")
    foreach(name IN LISTS libraries)
        list(APPEND zip_layout "bin/${name}\\.dll" "lib/lib${name}\\.dll\\.a" "lib/${name}\\.def"
            "lib/${name}\\.lib" "lib/pkgconfig/${name}\\.pc")
    endforeach()
    foreach(name IN LISTS headers)
        list(APPEND zip_layout "include/qxCam/${name}\\.h")
    endforeach()
    check_layout("the zip" "${zip_files}" ${zip_layout})

    # The example host runs where it was unpacked.
    run_in(${prefix}/bin ${EMULATOR} ${prefix}/bin/qxcam-example.exe)
    if(NOT run_output MATCHES "Monitor deactivated ok:")
        fail("the zip's example host printed no report:\n${run_output}")
    endif()

    # A host linked as an MSVC program is, against the zip's qxCam.lib and
    # qxKernel.lib alone (tests/consumer/msvc_host.c: no C runtime, so no
    # Windows SDK is needed), run beside the zip's DLLs.
    if(DEFINED MSVC_CC AND DEFINED MSVC_LINK)
        set(msvc ${WORK_DIR}/msvc_consumer)
        file(MAKE_DIRECTORY ${msvc})
        run_in(${msvc} ${MSVC_CC} --target=${MSVC_TARGET} -ffreestanding -O1 -Wall -Werror
            -I ${prefix}/include/qxCam -c ${CONSUMER_DIR}/msvc_host.c -o ${msvc}/msvc_host.obj)
        run_in(${msvc} ${MSVC_LINK} /nologo /nodefaultlib /entry:HostMain /subsystem:console
            ${msvc}/msvc_host.obj ${prefix}/lib/qxCam.lib ${prefix}/lib/qxKernel.lib
            /out:${msvc}/msvc_host.exe)
        consumer_dir(${msvc})
        file(GLOB dlls ${prefix}/bin/*.dll)
        file(COPY ${dlls} DESTINATION ${msvc})
        run_in(${msvc} ${EMULATOR} ${msvc}/msvc_host.exe)
        if(NOT run_output MATCHES "Monitor deactivated ok:\nAverage FPS     : 60\\.00\n")
            fail("the host linked against qxCam.lib printed no report:\n${run_output}")
        endif()
        message(STATUS "host linked with ${MSVC_LINK} against qxCam.lib:\n${run_output}")
    else()
        message(STATUS "no clang and lld-link: the MSVC import libraries are not linked against")
    endif()

    set(lib_dir ${prefix}/lib)
    set(pc_dir ${lib_dir}/pkgconfig)
    # A cross build looks for packages below its toolchain's root only, so
    # it is pointed at the unpacked package itself.
    set(toolchain_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE} -DqxCam_DIR=${lib_dir}/cmake/qxCam)
    set(runner ${EMULATOR})
    set(exe_suffix .exe)
else()
    message(FATAL_ERROR "check_install: FORMAT must be deb or zip")
endif()

# find_package(qxCam) of exactly this version, with qxCam::qxCam and
# qxCam::qxKernel, from the unpacked root and nowhere else.
set(cmake_consumer ${WORK_DIR}/cmake_consumer)
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${cmake_consumer} ${generator_args}
    -DCMAKE_PREFIX_PATH=${prefix} ${toolchain_args} -DQXCAM_EXPECTED_VERSION=${VERSION}
    "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${C_FLAGS}")
file(STRINGS ${cmake_consumer}/CMakeCache.txt found_dir REGEX "^qxCam_DIR:")
if(NOT found_dir MATCHES "=${root}/")
    fail("find_package(qxCam) found ${found_dir}, not the unpacked package")
endif()
run(${CMAKE_COMMAND} --build ${cmake_consumer})

# pkg-config: the unpacked .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} ${pc_dir})
unset(ENV{PKG_CONFIG_PATH})
run(${PKG_CONFIG} --modversion qxCam)
string(STRIP "${run_output}" pc_version)
if(NOT pc_version STREQUAL VERSION)
    fail("qxCam.pc says version ${pc_version}, not ${VERSION}")
endif()
run(${PKG_CONFIG} --cflags --libs qxCam qxKernel)
string(STRIP "${run_output}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
set(pc_consumer ${WORK_DIR}/pkgconfig_consumer)
file(MAKE_DIRECTORY ${pc_consumer})
run(${C_COMPILER} -std=c99 ${extra_flags} ${CONSUMER_DIR}/main.c ${pc_flags}
    -o ${pc_consumer}/qxcam_consumer${exe_suffix})

foreach(how cmake pkgconfig)
    if(how STREQUAL "cmake")
        set(dir ${cmake_consumer})
    else()
        set(dir ${pc_consumer})
    endif()
    consumer_dir(${dir})
    if(FORMAT STREQUAL "zip")
        # Windows finds DLLs beside the program.
        file(GLOB dlls ${prefix}/bin/*.dll)
        file(COPY ${dlls} DESTINATION ${dir})
    endif()
    set(ENV{LD_LIBRARY_PATH} ${lib_dir})
    run_in(${dir} ${runner} ${dir}/qxcam_consumer${exe_suffix})
    set(output_${how} "${run_output}")
endforeach()
check_report(find_package "${output_cmake}")
if(NOT output_pkgconfig STREQUAL output_cmake)
    fail("the pkg-config consumer printed\n${output_pkgconfig}\nthe find_package one\n${output_cmake}")
endif()

# The installed tools tell the same version; they find the libraries of
# the package through their own run path.
if(FORMAT STREQUAL "deb" AND "qxcam" IN_LIST TOOLS)
    unset(ENV{LD_LIBRARY_PATH})
    run(${prefix}/bin/qxcam --version)
    string(STRIP "${run_output}" tool_version)
    if(NOT tool_version STREQUAL "qxcam ${VERSION}")
        fail("qxcam --version printed '${tool_version}', not 'qxcam ${VERSION}'")
    endif()
endif()
