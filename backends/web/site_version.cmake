# Writes SITE/sw.js from SW_IN: the cache's name is a hash of the site's files, so every build
# that changes one of them gets a cache of its own.  cmake -DSITE=... -DSW_IN=... -P this
set(files index.html frame.js game_worker.js skerrilan.js skerrilan.wasm skerrilan.data
    manifest.webmanifest icon-192.png icon-512.png
    # the shared level's par and the editor, on the level tools module
    shared_level.js level_worker.js level_tools.js level-tools.js level-tools.wasm editor.html
    editor.js)
set(all "")
set(list "'./'")
foreach(f IN LISTS files)
  if(NOT EXISTS "${SITE}/${f}")
    message(FATAL_ERROR "the site has no ${f}")
  endif()
  file(SHA256 "${SITE}/${f}" hash)
  string(APPEND all "${f} ${hash}\n")
  string(APPEND list ", '${f}'")
endforeach()
string(SHA256 version "${all}")
string(SUBSTRING "${version}" 0 16 SKERRILAN_SITE_VERSION)
set(SKERRILAN_SITE_FILES "${list}")
configure_file("${SW_IN}" "${SITE}/sw.js" @ONLY)
