# What the installed programs share: the standard folders, directory permissions a package
# expects, and man pages installed compressed with the release's version and date filled in.

include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

find_program(TAVO_GZIP gzip REQUIRED)

# tavo_gzip_file(source output): output is source compressed as Debian wants it (-9, no name or
# time stamp, so the file is the same on every build), made when the build runs.
function(tavo_gzip_file source output)
    add_custom_command(OUTPUT "${output}"
        COMMAND "${TAVO_GZIP}" -9 -n -c "${source}" > "${output}"
        DEPENDS "${source}"
        VERBATIM)
endfunction()

# tavo_install_man_page(page.N.in): fills in @PROJECT_VERSION@ and @TAVO_RELEASE_DATE@, compresses
# the page and installs it in section N.
function(tavo_install_man_page template)
    get_filename_component(page "${template}" NAME_WLE)
    string(REGEX MATCH "[0-9]$" section "${page}")
    set(configured "${CMAKE_CURRENT_BINARY_DIR}/${page}")
    configure_file("${template}" "${configured}" @ONLY)
    tavo_gzip_file("${configured}" "${configured}.gz")
    add_custom_target(tavo_man_${page} ALL DEPENDS "${configured}.gz")
    install(FILES "${configured}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}")
endfunction()

# tavo_install_program(target [name]): installs the target's program in the binary folder, as name
# when given (an artefact's name may hold a space, a command's should not), else under the
# target's name; stripped of symbols and comment notes when the install strips, as CPack does.
function(tavo_install_program target)
    set(name "${ARGV1}")
    if(NOT name)
        set(name "${target}")
    endif()
    install(PROGRAMS "$<TARGET_FILE:${target}>" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME "${name}")
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note
                                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\"
                            COMMAND_ERROR_IS_FATAL ANY)
        endif()")
endfunction()
