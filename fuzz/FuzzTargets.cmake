# The fuzz targets and what each is built from, defined once for both builds
# that make them: `make fuzz` (fuzz/CMakeLists.txt: clang, libFuzzer and the
# sanitizers) and `make test` (tests/CMakeLists.txt: the ordinary compiler,
# with fuzz/SeedReplayMain.cpp in libFuzzer's place, which runs the target
# over its seeds). A list that misses a file the target needs fails the link
# in both.
#
# The targets over the program's libraries share one entry, fuzz/FuzzMain.cpp,
# which picks the target's function by name (TIDE_FUZZ_TARGET), and one list:
# the folders of TIDE_FUZZ_LIBRARY_FOLDERS whole, the files of
# TIDE_FUZZ_LIBRARY_SOURCES, and, linked, the rest of the program
# (TIDE_FUZZ_LIBRARY_LINKS). `make fuzz` compiles the folders again with the
# fuzzer's coverage and the sanitizers; `make test` links their libraries,
# which hold the same files compiled by the same compiler.
set(TIDE_FUZZ_LIBRARY_TARGETS keystore settings userdefaults push lookup reply)
set(TIDE_FUZZ_LIBRARY_FOLDERS service store)
set(TIDE_FUZZ_LIBRARY_SOURCES
    fuzz/FuzzSupport.cpp fuzz/KeyStoreTarget.cpp fuzz/SettingsTarget.cpp fuzz/UserDefaultsTarget.cpp
    fuzz/PushTarget.cpp fuzz/LookupTarget.cpp fuzz/ReplyTarget.cpp
    # Compiled here too, so that the fuzzer sees inside them.
    platform/Settings.cpp platform/disk/UserDefaults.cpp platform/services/PushService.cpp platform/disk/FileUtil.cpp
    platform/disk/Sandbox.cpp platform/disk/CredentialStore.cpp platform/Text.cpp platform/threads/Clock.cpp
    platform/net/HttpClient.cpp common/NSStringAddition.cpp)
# The meta-object code of the one Qt object type above (PushService) comes
# from the platform library, so no moc runs.
set(TIDE_FUZZ_LIBRARY_LINKS platform common SQLite::SQLite3 LibXml2::LibXml2 OpenSSL::Crypto ${TIDE_QT_LIBS})

# The parts that need little but Qt, each fuzzed by a program built from its
# own list alone: its entry fuzz/fuzz_NAME.cpp, its target's header and the
# sources under test (TIDE_FUZZ_<NAME>_SOURCES), linked with
# TIDE_FUZZ_<NAME>_LINKS.
set(TIDE_FUZZ_OWN_TARGETS scenario httpreply picture)
# The scenario-file reader: the parser alone.
set(TIDE_FUZZ_scenario_SOURCES fuzz/fuzz_scenario.cpp fuzz/ScenarioTarget.h platform/scenario/ScenarioScript.cpp)
set(TIDE_FUZZ_scenario_LINKS Qt6::Core)
# The HTTP client's reply reader: the reader alone.
set(TIDE_FUZZ_httpreply_SOURCES fuzz/fuzz_httpreply.cpp fuzz/HttpReplyTarget.h platform/net/HttpReplyReader.cpp)
set(TIDE_FUZZ_httpreply_LINKS Qt6::Core)
# The picture loader's reader and decoders, with libpng linked and libjpeg
# and giflib loaded as the program loads them (tide_picture_decoders), and
# the log category the loading logs to.
find_package(PNG REQUIRED)
set(TIDE_FUZZ_picture_SOURCES
    fuzz/fuzz_picture.cpp fuzz/PictureTarget.h platform/pictures/PictureReader.cpp
    platform/pictures/PictureDecoder.cpp platform/ui/AreaScaler.cpp platform/threads/SystemLibrary.cpp
    platform/LogCategories.cpp)
set(TIDE_FUZZ_picture_LINKS Qt6::Core Qt6::Gui PNG::PNG)
set(TIDE_FUZZ_picture_DECODERS ON)

set(TIDE_FUZZ_TARGETS ${TIDE_FUZZ_LIBRARY_TARGETS} ${TIDE_FUZZ_OWN_TARGETS})

# tide_fuzz_targets(SUFFIX S [RECOMPILE_FOLDERS] [OPTIONS option...]
#                   [LINK_OPTIONS option...] [DRIVER source])
# Makes fuzz_NAME<S> for every target from its list, and the shared list's
# library tide_fuzz_library<S>. OPTIONS compile every file of the lists,
# LINK_OPTIONS link the programs, DRIVER is added to each program (the entry
# that calls LLVMFuzzerTestOneInput); RECOMPILE_FOLDERS compiles the shared
# folders anew rather than linking their libraries. Sets TIDE_FUZZ_PROGRAMS
# to the programs made.
function(tide_fuzz_targets)
  cmake_parse_arguments(arg "RECOMPILE_FOLDERS" "SUFFIX" "OPTIONS;LINK_OPTIONS;DRIVER" ${ARGN})
  set(programs "")

  set(library tide_fuzz_library${arg_SUFFIX})
  list(TRANSFORM TIDE_FUZZ_LIBRARY_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  set(links ${TIDE_FUZZ_LIBRARY_LINKS})
  foreach(folder ${TIDE_FUZZ_LIBRARY_FOLDERS})
    if(arg_RECOMPILE_FOLDERS)
      file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
      list(APPEND sources ${folder_sources})
    else()
      list(PREPEND links ${folder})
    endif()
  endforeach()
  add_library(${library} STATIC ${sources})
  target_include_directories(${library} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${library} PRIVATE ${arg_OPTIONS})
  target_link_libraries(${library} PUBLIC ${links})
  set_target_properties(${library} PROPERTIES AUTOMOC OFF)
  foreach(name ${TIDE_FUZZ_LIBRARY_TARGETS})
    set(program fuzz_${name}${arg_SUFFIX})
    add_executable(${program} ${CMAKE_SOURCE_DIR}/fuzz/FuzzMain.cpp ${arg_DRIVER})
    target_compile_definitions(${program} PRIVATE TIDE_FUZZ_TARGET=${name})
    target_link_libraries(${program} PRIVATE ${library})
    list(APPEND programs ${program})
  endforeach()

  foreach(name ${TIDE_FUZZ_OWN_TARGETS})
    set(program fuzz_${name}${arg_SUFFIX})
    list(TRANSFORM TIDE_FUZZ_${name}_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
    add_executable(${program} ${sources} ${arg_DRIVER})
    target_include_directories(${program} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${program} PRIVATE ${TIDE_FUZZ_${name}_LINKS})
    if(TIDE_FUZZ_${name}_DECODERS)
      tide_picture_decoders(${program})
    endif()
    list(APPEND programs ${program})
  endforeach()

  foreach(program ${programs})
    target_compile_options(${program} PRIVATE ${arg_OPTIONS})
    target_link_options(${program} PRIVATE ${arg_LINK_OPTIONS})
    set_target_properties(${program} PROPERTIES AUTOMOC OFF)
  endforeach()
  set(TIDE_FUZZ_PROGRAMS ${programs} PARENT_SCOPE)
endfunction()
