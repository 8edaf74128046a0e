# Every include of a game folder names its own folder or one below it (the packing
# solver, packing/, includes nothing of the game and is below them all):
#   cmake -DSOURCE_DIR=<the game's src> -P LayerIncludes.cmake
# The layer checks of the build catch a call that points up; this catches what a
# header alone brings along (an inline function, a type, a constant).
set(layers packing framework data progress stage ads ui guide app)

function(layer_of path out)
  if(path MATCHES "^([a-z]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(failures 0)
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.hpp ${SOURCE_DIR}/*.cpp)
foreach(file ${files})
  layer_of(${file} own)
  list(FIND layers "${own}" own_rank)
  if(own_rank LESS 0)
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    layer_of(${included} theirs)
    list(FIND layers "${theirs}" their_rank)
    if(their_rank GREATER own_rank)
      message(SEND_ERROR "src/${file}: includes ${included}, which is above ${own}/")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
if(failures EQUAL 0)
  message(STATUS "every include points down the layers")
endif()
