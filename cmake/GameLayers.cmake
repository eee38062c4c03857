# Modules of the game layer and the check of what they include.
#
# game_layer(<target> [STEMS <stem>...] [FOLDER <folder>] LINKS <target>...)
#   Makes a static library of the game's files under GAME_DIR. STEMS are
#   paths without extension ("core/UIStuff" stands for UIStuff.cpp,
#   UIStuff.h and UIStuff.inl, where they exist); FOLDER takes every file of
#   that folder that no earlier module claimed. LINKS is the link line: the
#   modules this one may call.
#
# game_layers_check()
#   Stops the configure step when a file under GAME_DIR belongs to no module,
#   and adds the build step that fails when a game file includes a header of
#   a module outside its own link closure. The step is part of every full
#   build and runs beside the compiles: no object waits for it, so the
#   game's sources start compiling as early as the platform's.

function(game_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "STEMS;LINKS")
  get_property(claimed GLOBAL PROPERTY GAME_LAYER_CLAIMED)
  set(files)
  foreach(stem IN LISTS arg_STEMS)
    set(found FALSE)
    foreach(ext cpp h inl)
      if(EXISTS ${GAME_DIR}/${stem}.${ext})
        list(APPEND files ${stem}.${ext})
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "game_layer(${name}): no file for ${stem} in ${GAME_DIR}")
    endif()
  endforeach()
  if(arg_FOLDER)
    file(GLOB folderFiles RELATIVE ${GAME_DIR} CONFIGURE_DEPENDS
         ${GAME_DIR}/${arg_FOLDER}/*.cpp ${GAME_DIR}/${arg_FOLDER}/*.h ${GAME_DIR}/${arg_FOLDER}/*.inl)
    list(SORT folderFiles)
    foreach(f IN LISTS folderFiles)
      if(NOT f IN_LIST claimed)
        list(APPEND files ${f})
      endif()
    endforeach()
  endif()

  set(sources)
  foreach(f IN LISTS files)
    set_property(GLOBAL APPEND PROPERTY GAME_LAYER_CLAIMED ${f})
    set_property(GLOBAL APPEND PROPERTY GAME_LAYER_FILES "${f}=${name}")
    if(f MATCHES "\\.cpp$")
      list(APPEND sources ${GAME_DIR}/${f})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY GAME_LAYERS ${name})

  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VAYLE_WARNINGS})
  target_link_libraries(${name} PUBLIC ${arg_LINKS})
endfunction()

# The game modules that `target` reaches through its link line, itself first.
function(_game_layer_closure target out)
  get_property(layers GLOBAL PROPERTY GAME_LAYERS)
  set(closure ${target})
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo current)
    get_target_property(links ${current} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(link IN_LIST layers AND NOT link IN_LIST closure)
        list(APPEND closure ${link})
        list(APPEND todo ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

function(game_layers_check)
  get_property(layers GLOBAL PROPERTY GAME_LAYERS)
  get_property(entries GLOBAL PROPERTY GAME_LAYER_FILES)
  get_property(claimed GLOBAL PROPERTY GAME_LAYER_CLAIMED)
  file(GLOB_RECURSE allFiles RELATIVE ${GAME_DIR} CONFIGURE_DEPENDS
       ${GAME_DIR}/*.cpp ${GAME_DIR}/*.h ${GAME_DIR}/*.inl)
  foreach(f IN LISTS allFiles)
    if(NOT f IN_LIST claimed)
      message(FATAL_ERROR "${GAME_DIR}/${f} belongs to no game module: add it to a game_layer()")
    endif()
  endforeach()
  set(map "# file <path under the game folder> <module>\n# closure <module> <modules it may include>\n")
  set(depends)
  foreach(entry IN LISTS entries)
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 file)
    list(GET pair 1 layer)
    string(APPEND map "file ${file} ${layer}\n")
    list(APPEND depends ${GAME_DIR}/${file})
  endforeach()
  foreach(layer IN LISTS layers)
    _game_layer_closure(${layer} closure)
    string(REPLACE ";" "," closure "${closure}")
    string(APPEND map "closure ${layer} ${closure}\n")
  endforeach()

  set(mapFile ${CMAKE_BINARY_DIR}/GameLayers.map)
  file(WRITE ${mapFile}.new "${map}")
  configure_file(${mapFile}.new ${mapFile} COPYONLY)
  set(stamp ${CMAKE_BINARY_DIR}/GameLayers.checked)
  set(script ${PROJECT_SOURCE_DIR}/cmake/GameLayersCheck.cmake)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DMAP=${mapFile} -DGAME_DIR=${GAME_DIR} -DSTAMP=${stamp} -P ${script}
    DEPENDS ${depends} ${mapFile} ${script}
    COMMENT "Checking the includes of the game modules"
    VERBATIM)
  add_custom_target(game_layers_check ALL DEPENDS ${stamp})
endfunction()
