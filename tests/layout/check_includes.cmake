# Which folder may include which: tools/ holds programs that nothing else includes, the core
# (game/) sees only itself and platform/, platform/ only itself, and app/ no back end.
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
if(broken)
  list(JOIN broken "\n" message)
  message(FATAL_ERROR "${message}")
endif()
