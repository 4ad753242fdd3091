# The multiviewer's value types and command client (namespace Vp4z), part of
# the CodecStatus target; included by this folder's CMakeLists.txt.
set(mv_dir ${CMAKE_CURRENT_LIST_DIR})
file(GLOB mv_sources CONFIGURE_DEPENDS ${mv_dir}/Sources/*.cpp)
target_sources(CodecStatus PRIVATE ${mv_sources})
target_include_directories(CodecStatus PUBLIC ${mv_dir}/include)
target_link_libraries(CodecStatus PUBLIC Sockets)

file(GLOB mv_tests CONFIGURE_DEPENDS ${mv_dir}/Tests/*.cpp)
if(mv_tests)
  qrv_test(MultiviewerTests SOURCES ${mv_tests} LIBS CodecStatus SimPeerBoards TIMEOUT 300)
endif()

file(GLOB mv_fuzzers CONFIGURE_DEPENDS ${mv_dir}/Fuzz/*.cpp)
foreach(src IN LISTS mv_fuzzers)
  get_filename_component(name ${src} NAME_WE)
  qrv_fuzz(${name} SOURCES ${src} LIBS CodecStatus)
endforeach()

file(GLOB mv_benches CONFIGURE_DEPENDS ${mv_dir}/Bench/*.cpp)
if(mv_benches)
  qrv_bench(MultiviewerBench SOURCES ${mv_benches} LIBS CodecStatus SimPeerBoards)
endif()
