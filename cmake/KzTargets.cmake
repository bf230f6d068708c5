# Helpers shared by the build files.

# Sources directly inside one folder.
function(kz_glob out dir)
  file(GLOB _s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  set(${out} ${_s} PARENT_SCOPE)
endfunction()

function(kz_glob_recurse out dir)
  file(GLOB_RECURSE _s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  set(${out} ${_s} PARENT_SCOPE)
endfunction()

# Every library target that exists, in link order (highest layer first).
function(kz_all_libs out)
  set(_l)
  foreach(t jobrunner_core jobclient_core updater_core studio_core formshared studio_modules studio_types studio_shared platform kitimg kit kzcommon)
    if(TARGET ${t})
      list(APPEND _l ${t})
    endif()
  endforeach()
  set(${out} ${_l} PARENT_SCOPE)
endfunction()

# A program: everything in <dir> but main.cpp becomes <name>_core; main.cpp the executable.
# Further arguments name libraries the program links before the common ones (e.g. formshared).
function(kz_program name dir)
  file(GLOB_RECURSE _s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER _s EXCLUDE REGEX "/${dir}/main\\.cpp$")
  set(_libs)
  foreach(t ${ARGN} studio_modules studio_types studio_shared platform kitimg kit kzcommon)
    if(TARGET ${t})
      list(APPEND _libs ${t})
    endif()
  endforeach()
  if(NOT _s AND NOT EXISTS ${CMAKE_SOURCE_DIR}/${dir}/main.cpp)
    return()
  endif()
  if(_s)
    add_library(${name}_core STATIC ${_s})
    target_include_directories(${name}_core PUBLIC ${CMAKE_SOURCE_DIR}/${dir})
    target_link_libraries(${name}_core PUBLIC ${_libs})
    set(_libs ${name}_core ${_libs})
  endif()
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/main.cpp)
    add_executable(${name} ${CMAKE_SOURCE_DIR}/${dir}/main.cpp)
    target_link_libraries(${name} PRIVATE ${_libs})
  endif()
endfunction()
