# cmake -DMAP=<GameLayers.map> -DGAME_DIR=<src/game> -DSTAMP=<file> -P GameLayersCheck.cmake
#
# Fails when a game file includes a header of a module that is neither its
# own nor in its link closure; touches STAMP when every include is allowed.
cmake_minimum_required(VERSION 3.25)

foreach(var MAP GAME_DIR STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "GameLayersCheck: ${var} is not set")
  endif()
endforeach()

file(STRINGS ${MAP} lines REGEX "^(file|closure) ")
set(files)
foreach(line IN LISTS lines)
  string(REPLACE " " ";" words "${line}")
  list(GET words 0 kind)
  list(GET words 1 key)
  list(GET words 2 value)
  if(kind STREQUAL "file")
    set("owner_${key}" ${value})
    list(APPEND files ${key})
  else()
    string(REPLACE "," ";" value "${value}")
    set("closure_${key}" ${value})
  endif()
endforeach()

set(problems)
foreach(file IN LISTS files)
  set(layer "${owner_${file}}")
  set(allowed "${closure_${layer}}")
  file(STRINGS ${GAME_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"game/")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"game/([^\"]+)\".*$" "\\1" header "${include}")
    set(headerLayer "${owner_${header}}")
    if(NOT headerLayer)
      list(APPEND problems "src/game/${file} (${layer}) includes game/${header}, which no game module owns")
    elseif(NOT headerLayer IN_LIST allowed)
      string(REPLACE ";" ", " allowedText "${allowed}")
      list(APPEND problems
           "src/game/${file} (${layer}) includes game/${header} of ${headerLayer}, but ${layer} may include only ${allowedText}")
    endif()
  endforeach()
endforeach()

if(problems)
  list(LENGTH problems count)
  string(REPLACE ";" "\n  " text "${problems}")
  message(FATAL_ERROR
          "Game module check: ${count} include(s) reach a module above the including one:\n  ${text}\n"
          "A call to a higher module goes through the interface registry (UIStuff), an event it subscribes to, or an\n"
          "interface the lower module declares and the higher one implements (docs/ARCHITECTURE.md).")
endif()
file(TOUCH ${STAMP})
