# The multiviewer's value types and command client (namespace Vp4z), part of
# the CodecStatus target; included by this folder's CMakeLists.txt.
set(mv_dir ${CMAKE_CURRENT_LIST_DIR})
file(GLOB mv_sources CONFIGURE_DEPENDS ${mv_dir}/Sources/*.cpp)
target_sources(CodecStatus PRIVATE ${mv_sources})
target_include_directories(CodecStatus PUBLIC ${mv_dir}/include)
target_link_libraries(CodecStatus PUBLIC Sockets CfgIPConfigurationBridge)

file(GLOB mv_tests CONFIGURE_DEPENDS ${mv_dir}/Tests/*.cpp)
if(mv_tests)
  qrv_test(MultiviewerTests SOURCES ${mv_tests} LIBS CodecStatus SimPeerBoards TIMEOUT 300)
endif()

file(GLOB mv_fuzzers CONFIGURE_DEPENDS ${mv_dir}/Fuzz/*.cpp)
# The value types need only the serializer: the fuzz targets build them in.
foreach(src IN LISTS mv_fuzzers)
  get_filename_component(name ${src} NAME_WE)
  qrv_fuzz(${name} SOURCES ${src} ${mv_sources} LIBS Sockets)
  if(TARGET ${name})
    target_include_directories(${name} PRIVATE ${mv_dir}/include)
  endif()
endforeach()

file(GLOB mv_benches CONFIGURE_DEPENDS ${mv_dir}/Bench/*.cpp)
if(mv_benches)
  qrv_bench(MultiviewerBench SOURCES ${mv_benches} LIBS CodecStatus SimPeerBoards)
endif()

# The feed monitoring against the simulated board, the multiviewer stand-in and
# the stand-in configuration service, on the codec status tests' fixtures.
set(feed_fixtures ${CMAKE_SOURCE_DIR}/Libs/HwOsManager/Driver/BrzDrv/Tests)
file(GLOB feed_tests CONFIGURE_DEPENDS ${mv_dir}/FeedTests/*.cpp)
qrv_test(FeedMonitoringTests
  SOURCES ${feed_tests} ${CMAKE_CURRENT_LIST_DIR}/../Tests/Environment.cpp ${feed_fixtures}/TimerPreset.cpp
  LIBS CodecStatus SimBoard SimMicrocodeToolbox ConfigurationServiceSim SimPeerBoards TIMEOUT 300)
if(TARGET FeedMonitoringTests)
  target_include_directories(FeedMonitoringTests PRIVATE ${feed_fixtures} ${CMAKE_CURRENT_LIST_DIR}/../Tests)
endif()
