# Helpers that keep the per-folder CMake files short: every source folder is a
# static library made of all its .cpp files, every test folder one test
# executable made of all its .cpp files.

# Qt's network module is not among them: the program speaks HTTP and its push
# inbox on the system's sockets (platform/), so that starting it does not load
# the module and what it brings (Kerberos, proxy look-up).
set(TIDE_QT_LIBS Qt6::Core Qt6::Gui Qt6::Widgets)

function(tide_pch_target)
  add_library(tide_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_link_libraries(tide_pch PUBLIC ${TIDE_QT_LIBS})
  target_precompile_headers(tide_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
  set_target_properties(tide_pch PROPERTIES AUTOMOC OFF)
endfunction()

function(tide_use_pch target)
  target_precompile_headers(${target} REUSE_FROM tide_pch)
endfunction()


# Qt's automoc under Ninja only re-runs for headers it already knows; a header
# that a glob newly picks up would stay without its moc code. When a target's
# source list changes, its automoc stamp is dropped so automoc runs again.
function(tide_autogen_on_new_files target)
  get_target_property(srcs ${target} SOURCES)
  string(REPLACE ";" "\n" content "${srcs}")
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_sources.txt)
  set(old "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old)
  endif()
  if(NOT old STREQUAL content)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${list_file} "${content}")
  endif()
endfunction()

# tide_library(NAME [DEPENDS lib...] [LIBS extra...] [EXCLUDE file...])
function(tide_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(NOT srcs)
    # A folder with no code yet still makes a library, so links need not change.
    set(anchor ${CMAKE_CURRENT_BINARY_DIR}/${name}_anchor.cpp)
    file(CONFIGURE OUTPUT ${anchor} CONTENT "void ${name}_anchor() {}\n")
    set(srcs ${anchor})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${TIDE_QT_LIBS} ${ARG_DEPENDS} ${ARG_LIBS})
  tide_use_pch(${name})
  tide_autogen_on_new_files(${name})
endfunction()

# tide_test(FOLDER [RECURSE] [DEPENDS lib...]): all .cpp files of
# tests/FOLDER (and of its sub-folders, with RECURSE) become test_FOLDER,
# registered with ctest test by test; the folder's own headers are found
# from its sub-folders too.
function(tide_test folder)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPENDS" ${ARGN})
  if(ARG_RECURSE)
    set(glob GLOB_RECURSE)
  else()
    set(glob GLOB)
  endif()
  file(${glob} srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  if(NOT srcs)
    return()
  endif()
  set(target test_${folder})
  string(REPLACE "/" "_" target ${target})
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE testsupport testsupport_clone ${ARG_DEPENDS} GTest::gtest GTest::gmock Qt6::Test)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  tide_use_pch(${target})
  tide_autogen_on_new_files(${target})
  add_dependencies(${target} tide_resources)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # The tests' environment. It cannot go through gtest_discover_tests'
  # PROPERTIES: the list is passed on as separate arguments on the way, so
  # only its first entry would reach the tests. A file that ctest reads after
  # the discovered tests sets it on them whole.
  set(environment QT_QPA_PLATFORM=offscreen TIDE_SOURCE_DIR=${CMAKE_SOURCE_DIR} TIDE_BINARY_DIR=${CMAKE_BINARY_DIR})
  set(environment_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
  file(GENERATE OUTPUT ${environment_file} CONTENT
       "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_file})
endfunction()

# tide_header_check(FOLDER...): every header of the folders compiled on its
# own, without the precompiled header, from a generated source that includes
# only that header; a header that leans on what its includers happen to
# include first fails here. The target tide_header_check is not part of the
# normal build: `make test` builds it before the tests. A fresh tree pays one
# compile per header; afterwards ninja compiles again only the headers whose
# files, or the files they include, changed.
function(tide_header_check)
  set(srcs "")
  foreach(dir ${ARGN})
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    foreach(header ${headers})
      set(src ${CMAKE_BINARY_DIR}/header_check/${header}.cpp)
      file(CONFIGURE OUTPUT ${src} CONTENT "#include \"${header}\"\n")
      list(APPEND srcs ${src})
    endforeach()
  endforeach()
  add_library(tide_header_check OBJECT EXCLUDE_FROM_ALL ${srcs})
  # The folders' include paths and libraries; app reaches all of them.
  target_link_libraries(tide_header_check PRIVATE app)
  set_target_properties(tide_header_check PROPERTIES AUTOMOC OFF DISABLE_PRECOMPILE_HEADERS ON)
endfunction()

# tide_picture_decoders(TARGET): what the picture decoder
# (platform/pictures/PictureDecoder.cpp) needs of libjpeg and giflib, which it loads
# the first time a picture of their kind is decoded rather than linking
# them: their headers, and the major versions of the shared objects found
# (TIDE_JPEG_SOVERSION, TIDE_GIF_SOVERSION: libjpeg.so.62, libgif.so.7).
function(tide_picture_decoders target)
  find_package(JPEG REQUIRED)
  find_package(GIF REQUIRED)
  foreach(lib JPEG GIF)
    if(${lib}_LIBRARY_RELEASE)
      set(file ${${lib}_LIBRARY_RELEASE})
    else()
      set(file ${${lib}_LIBRARY})
    endif()
    get_filename_component(real ${file} REALPATH)
    if(NOT real MATCHES "\\.so\\.([0-9]+)")
      message(FATAL_ERROR "No major version in the name of the ${lib} library found: ${real}")
    endif()
    target_compile_definitions(${target} PRIVATE TIDE_${lib}_SOVERSION=${CMAKE_MATCH_1})
  endforeach()
  target_include_directories(${target} PRIVATE ${JPEG_INCLUDE_DIRS} ${GIF_INCLUDE_DIRS})
endfunction()
