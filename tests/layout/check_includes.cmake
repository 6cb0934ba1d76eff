# Which folder may include which: tools/ holds programs that nothing else includes, the core
# (game/) sees only itself and platform/, platform/ only itself, and app/ no back end.
# Within the core, each file may include only its own floor and the floors below it (see below).
# Run as: cmake -DSOURCE_DIR=<checkout> -P check_includes.cmake
set(rules
  "game|tools/ app/ backends/"
  "app|tools/ backends/"
  "platform|tools/ game/ app/ backends/"
  "backends|tools/")
set(broken "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 banned)
  string(REPLACE " " ";" banned "${banned}")
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp"
       "${SOURCE_DIR}/${folder}/*.cc")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" path "${line}")
      foreach(prefix IN LISTS banned)
        string(FIND "${path}" "${prefix}" at)
        if(at EQUAL 0)
          file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
          list(APPEND broken "${shown} includes \"${path}\", but ${folder}/ may not use ${prefix}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

# The core's floors, lowest first. A floor is a file's name without its extension (state.h and
# state.cpp) or a whole folder (level/). Keeping them in one order means a lower floor never
# needs a higher one, so each can be built and tested with only what lies beneath it. A new file
# must be given a floor here before the test passes.
set(game_floors
  model         # the records and the rules' constants
  level/        # a level's bytes decoded and checked
  storage       # where levels and the level reached come from
  state         # the game's state and its context
  history       # undo
  state_bytes   # the state written out and read back
  records       # the player's records
  daily         # the daily levels' dates and bests
  files         # a level read, checked and installed; progress loaded and saved
  rules         # one frame of play
  file_storage  # the files in a folder, and the context's default storage
  solver/
  generator/
  daily_level)  # the daily level made
# The floor of a path below game/: its folder, or its name without the extension.
function(game_floor path out)
  if(path MATCHES "^([^/]+)/")
    set(unit "${CMAKE_MATCH_1}/")
  else()
    string(REGEX REPLACE "\\.[^.]*$" "" unit "${path}")
  endif()
  list(FIND game_floors "${unit}" at)
  set(${out} "${at}" PARENT_SCOPE)
  set(${out}_unit "${unit}" PARENT_SCOPE)
endfunction()
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/game" "${SOURCE_DIR}/game/*.h"
     "${SOURCE_DIR}/game/*.cpp" "${SOURCE_DIR}/game/*.cc")
foreach(source IN LISTS sources)
  game_floor("${source}" floor)
  if(floor EQUAL -1)
    list(APPEND broken "game/${source} is on no floor: add ${floor_unit} to game_floors")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/game/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"game/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"game/([^\"]*)\".*" "\\1" path "${line}")
    game_floor("${path}" used)
    if(used GREATER floor)
      set(why "${used_unit} lies above ${floor_unit} among the core's floors")
      list(APPEND broken "game/${source} includes \"game/${path}\", but ${why}")
    endif()
  endforeach()
endforeach()

if(broken)
  list(JOIN broken "\n" message)
  message(FATAL_ERROR "${message}")
endif()
