# The game as WebAssembly for the browser (scripts/build-web.sh configures it with
# cmake/emscripten-toolchain.cmake). The same sources as the native build; what the
# browser does differently is src/browser (the frame loop's entry, web requests through
# fetch, the store in the browser's storage) and the small headers of src/browser/compat
# that stand in for libraries the browser build has not got.
# QUOKKA_WEB_DEPS names the folder build-web.sh unpacked Bullet and SQLite into.
enable_language(C)
set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
# -O2 as the native build: smaller and quicker to build than -O3, as fast here.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
if(NOT QUOKKA_WEB_DEPS OR NOT EXISTS ${QUOKKA_WEB_DEPS}/bullet/src/btBulletDynamicsCommon.h)
  message(FATAL_ERROR "QUOKKA_WEB_DEPS must hold bullet/ and sqlite/ (scripts/build-web.sh fetches them)")
endif()
add_compile_options(-Wall -Wextra -Wno-deprecated-experimental-coroutine)

# Bullet as Debian builds it for the native game (single precision), the parts the game uses.
set(BULLET ${QUOKKA_WEB_DEPS}/bullet/src)
file(GLOB_RECURSE bullet_srcs ${BULLET}/LinearMath/*.cpp ${BULLET}/BulletCollision/*.cpp
  ${BULLET}/BulletDynamics/*.cpp)
add_library(web_bullet STATIC ${bullet_srcs})
target_include_directories(web_bullet SYSTEM PUBLIC ${BULLET})
target_compile_options(web_bullet PRIVATE -w)
set_target_properties(web_bullet PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 40)

# SQLite's amalgamation, made by build-web.sh from Debian's source. The store runs on
# the main thread only.
add_library(web_sqlite STATIC ${QUOKKA_WEB_DEPS}/sqlite/sqlite3.c)
target_include_directories(web_sqlite SYSTEM PUBLIC ${QUOKKA_WEB_DEPS}/sqlite)
target_compile_definitions(web_sqlite PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_OMIT_DEPRECATED)
target_compile_options(web_sqlite PRIVATE -w)

# The header-only libraries of Debian's -dev packages (fmt in its header-only form), seen
# through a folder of their own so the rest of /usr/include stays out of the browser build.
set(web_headers ${CMAKE_BINARY_DIR}/system-headers)
file(MAKE_DIRECTORY ${web_headers})
foreach(h fmt nlohmann)
  if(NOT EXISTS ${web_headers}/${h})
    file(CREATE_LINK /usr/include/${h} ${web_headers}/${h} SYMBOLIC)
  endif()
endforeach()

# The game's folders, as the native libraries take them; what the browser has not got
# (the command line, the native faces, curl's transport, the simulator) is left out.
set(folders engine/base engine/store engine/scene engine/physics engine/net platform foundation
  records uiframework host gamesdk remote ${QUOKKA_GAME_FOLDERS} scenes session view run)
set(game_srcs)
foreach(dir IN LISTS folders)
  file(GLOB_RECURSE dsrcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
  list(APPEND game_srcs ${dsrcs})
endforeach()
set(native_only run/RunCommand.cpp engine/net/WebRequestCurl.cpp engine/base/ParseNumber.cpp session/SessionArguments.cpp
  session/ResetCommand.cpp session/NetworkTime.cpp)
foreach(f IN LISTS native_only)
  list(REMOVE_ITEM game_srcs ${CMAKE_SOURCE_DIR}/src/${f})
endforeach()
file(GLOB browser_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/browser/*.cpp
  ${CMAKE_SOURCE_DIR}/src/browser/compat/*.cpp ${CMAKE_SOURCE_DIR}/src/browser/compat/nettle/*.cpp)

# The game's objects, linked into the game and into the board benchmark's module.
add_library(web_game OBJECT ${game_srcs} ${browser_srcs})
target_include_directories(web_game PUBLIC ${CMAKE_SOURCE_DIR}/src/browser/compat ${CMAKE_SOURCE_DIR}/src)
target_include_directories(web_game SYSTEM PUBLIC ${web_headers})
target_compile_definitions(web_game PUBLIC QUOKKA_DATA_DIR="/data" FMT_HEADER_ONLY)
target_link_libraries(web_game PUBLIC web_bullet web_sqlite)
add_executable(quokka $<TARGET_OBJECTS:web_game>)
target_link_libraries(quokka PRIVATE web_game)
# The game's files keep their own file-local helpers of one name (a unity build of them does
# not compile); Bullet's are built in batches.
if(QUOKKA_WEB_UNITY)
  set_target_properties(web_game PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
endif()

# The loader runs in the page's game worker (web/wasm/game-worker.js), whose timer drives the
# frames; the threads are workers of their own, from a pool made before the game starts (a
# thread cannot wait for its worker to load). The packaged data is preloaded at /data; the
# worker mounts the browser's storage at /save before the game opens it.
target_link_options(quokka PRIVATE -sMODULARIZE=1 -sEXPORT_NAME=createQuokka -sENVIRONMENT=web,worker
  -sUSE_PTHREADS=1 -sPTHREAD_POOL_SIZE=6 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sEXIT_RUNTIME=0
  "-sEXPORTED_FUNCTIONS=_malloc,_free,_quokka_open,_quokka_step,_quokka_tap,_quokka_publish,_quokka_focus,_quokka_failure,_quokka_close,_quokka_parity_run"
  "-sEXPORTED_RUNTIME_METHODS=FS,IDBFS,UTF8ToString,stringToUTF8,lengthBytesUTF8"
  # The sounds are the page's files too (sfx/): the worker puts those in /data/SFX, so they
  # are loaded once. The simulator's studies stay out.
  --preload-file ${CMAKE_SOURCE_DIR}/data@/data "SHELL:--exclude-file */SFX/*" "SHELL:--exclude-file */sim/*")
set_property(TARGET quokka APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/data/config.json)

# bench/web-wasm.mjs: the board benchmark's frame with balls, in the browser.
add_executable(quokka-bench ${CMAKE_SOURCE_DIR}/bench/support/BoardStage.cpp ${CMAKE_SOURCE_DIR}/bench/wasm/FrameBench.cpp
  $<TARGET_OBJECTS:web_game>)
target_include_directories(quokka-bench PRIVATE ${CMAKE_SOURCE_DIR}/bench)
target_link_libraries(quokka-bench PRIVATE web_game)
target_link_options(quokka-bench PRIVATE -sMODULARIZE=1 -sEXPORT_NAME=createQuokkaBench -sENVIRONMENT=web,worker
  -sUSE_PTHREADS=1 -sPTHREAD_POOL_SIZE=6 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sFORCE_FILESYSTEM=1
  -sEXIT_RUNTIME=0 "-sEXPORTED_FUNCTIONS=_quokka_bench_frame" --preload-file ${CMAKE_SOURCE_DIR}/data@/data)
set_target_properties(quokka-bench PROPERTIES EXCLUDE_FROM_ALL ON)
