# The browser build's toolchain: Debian's emscripten (scripts/build-web.sh uses it).
# Its own platform file does the work; this adds what every object of the game needs:
# WebAssembly tail calls (the frame tasks' symmetric transfer), threads (the ad network,
# the remote configuration and the statistics writer run beside the game) and C++
# exceptions.
if(NOT EMSCRIPTEN_ROOT)
  set(EMSCRIPTEN_ROOT /usr/share/emscripten)
endif()
include(${EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
set(QUOKKA_WEB_FLAGS "-mtail-call -pthread -fexceptions")
set(CMAKE_C_FLAGS_INIT "${QUOKKA_WEB_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${QUOKKA_WEB_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${QUOKKA_WEB_FLAGS}")
