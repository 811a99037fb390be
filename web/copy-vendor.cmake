# Copies three.js into the page when npm has installed it; says how to get it otherwise.
get_filename_component(dir "${DST}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
if(EXISTS "${SRC}")
  file(COPY_FILE "${SRC}" "${DST}" ONLY_IF_DIFFERENT)
else()
  message(WARNING "three.js is not installed (${SRC}); run scripts/setup.sh, which runs npm ci in web/")
endif()
