# The installation: `cmake --install <build> --prefix DIR` lays out the folder the programs run from. The
# programs lie in the program folder two levels below the root; the root holds the kit environment file, the
# preferences, the version file `updater` knows it by, the default settings and phantom files and the folders the
# programs work in (install/make_install_files.cpp).
# A second installation into the same folder keeps the user's avsenv, temp/ and phantom.phan.
set(KZ_PROGRAM_DIR bin/pc11_64)

add_executable(make_install_files ${CMAKE_SOURCE_DIR}/install/make_install_files.cpp)
target_link_libraries(make_install_files PRIVATE studio_shared)
# the default settings file new projects take their settings from, beside the build tree's programs (the first
# folder of their kit path list), as the installation has it in its root
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/pref.set COMMAND make_install_files --settings ${CMAKE_BINARY_DIR}/pref.set
                   DEPENDS make_install_files COMMENT "Default settings file")
add_custom_target(kz_pref_set ALL DEPENDS ${CMAKE_BINARY_DIR}/pref.set)

install(TARGETS studio jobrunner jobclient updater RUNTIME DESTINATION ${KZ_PROGRAM_DIR})

# the batch runner's two notices, "wavcomplet.w" and "wavfail.w", made at build time beside the programs
add_executable(make_sounds ${CMAKE_SOURCE_DIR}/install/make_sounds.cpp)
target_link_libraries(make_sounds PRIVATE forms_sound)
set(KZ_SOUNDS ${CMAKE_BINARY_DIR}/wavcomplet.w ${CMAKE_BINARY_DIR}/wavfail.w)
add_custom_command(OUTPUT ${KZ_SOUNDS} COMMAND make_sounds ${CMAKE_BINARY_DIR} DEPENDS make_sounds
                   COMMENT "Sounds of the batch runner")
add_custom_target(kz_sounds ALL DEPENDS ${KZ_SOUNDS})
add_dependencies(jobrunner kz_sounds)
install(FILES ${KZ_SOUNDS} DESTINATION ${KZ_PROGRAM_DIR})
# the tetrahedral mesher job's programs (tools/), under the names its batch file calls
if(KZ_TOOL_TARGETS)
  install(TARGETS ${KZ_TOOL_TARGETS} RUNTIME DESTINATION ${KZ_PROGRAM_DIR})
endif()
# the analysis solver's programs over CalculiX, the batch runner's deck converter and the DICOM interface (tools/)
install(TARGETS ${KZ_SOLVER_TOOL_TARGETS} RUNTIME DESTINATION ${KZ_PROGRAM_DIR})
# the DICOM reader's decoder of compressed pixel data over GDCM (tools/)
if(KZ_DICOM_TOOL_TARGETS)
  install(TARGETS ${KZ_DICOM_TOOL_TARGETS} RUNTIME DESTINATION ${KZ_PROGRAM_DIR})
endif()
# the remote batch server for jobclient (tools/), beside jobclient
install(TARGETS ${KZ_SERVER_TARGETS} RUNTIME DESTINATION ${KZ_PROGRAM_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/install/program_folder.README DESTINATION ${KZ_PROGRAM_DIR} RENAME README)
# the phantom templates of the two known phantom models, rendered at build time from the locator's model table into
# icon/phn/ of the build tree (the first folder of the kit's path list of the programs run from it) and installed
# into icon/phn/ of the root
add_executable(make_phantom_templates ${CMAKE_SOURCE_DIR}/install/make_phantom_templates.cpp
                                      ${CMAKE_SOURCE_DIR}/modules/manipul/phn_ctl/KZlocate_phantom.cpp)
target_include_directories(make_phantom_templates PRIVATE ${CMAKE_SOURCE_DIR}/modules)
target_include_directories(make_phantom_templates SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
target_link_libraries(make_phantom_templates PRIVATE kzcommon ${OpenCV_LIBS})
set(KZ_PHANTOM_TEMPLATES ${CMAKE_BINARY_DIR}/icon/phn/QRM-BDC.x ${CMAKE_BINARY_DIR}/icon/phn/B-MAS200.x)
add_custom_command(OUTPUT ${KZ_PHANTOM_TEMPLATES}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icon/phn
                   COMMAND make_phantom_templates ${CMAKE_BINARY_DIR}/icon/phn
                   DEPENDS make_phantom_templates COMMENT "Phantom templates")
add_custom_target(kz_phantom_templates ALL DEPENDS ${KZ_PHANTOM_TEMPLATES})
add_dependencies(studio kz_phantom_templates kz_pref_set)
install(FILES ${KZ_PHANTOM_TEMPLATES} DESTINATION icon/phn)
install(FILES ${CMAKE_SOURCE_DIR}/install/phantom_templates.README DESTINATION icon/phn RENAME README)
install(CODE "
  set(_root \"\${CMAKE_INSTALL_PREFIX}\")
  get_filename_component(_root \"\${_root}\" ABSOLUTE)
  message(STATUS \"Installation files: \$ENV{DESTDIR}\${_root}\")
  execute_process(COMMAND \"$<TARGET_FILE:make_install_files>\" \"\$ENV{DESTDIR}\${_root}\" \"\${_root}\"
                          \"${PROJECT_VERSION}\"
                  RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR \"make_install_files failed (\${_rc})\")
  endif()
")
