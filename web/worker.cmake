# Writes the page's service worker, sw.js, into a built page: web/sw.js with the
# SHA-256 of every file it keeps and a build name made from those.
#   cmake -DPAGE=build-web -P web/worker.cmake
# The build runs it after each link; rerun it by hand after changing a built file.
if(NOT EXISTS "${PAGE}/index.html")
  message(FATAL_ERROR "PAGE must name a built page's directory")
endif()

# Every file of the page, found rather than listed, so that a file the page
# gains is kept with no change here.
file(GLOB files RELATIVE "${PAGE}" "${PAGE}/*.html" "${PAGE}/*.js" "${PAGE}/*.wasm" "${PAGE}/*.data"
     "${PAGE}/*.webmanifest" "${PAGE}/icons/*.png")
list(REMOVE_ITEM files sw.js)
set(KEPT "")
set(sums "")
foreach(name ${files})
  file(SHA256 "${PAGE}/${name}" sum)
  string(APPEND KEPT "\n  ['${name}', '${sum}'],")
  string(APPEND sums "${name} ${sum}\n")
endforeach()
set(KEPT "[${KEPT}\n]")
string(SHA256 BUILD "${sums}")
string(SUBSTRING "${BUILD}" 0 16 BUILD)
configure_file("${CMAKE_CURRENT_LIST_DIR}/sw.js" "${PAGE}/sw.js" @ONLY)
# Unchanged contents keep the file as it was; its time still says it is current.
file(TOUCH "${PAGE}/sw.js")
