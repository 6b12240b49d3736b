# The include rules of the source folders, run by CTest:
#   cmake -DROOT=<source folder> -P check_includes.cmake
# A folder includes headers of its own folder and of the layers below it
# only; folders of one layer do not include each other. The core folders
# include no Qt header. Every break is listed and the script fails.

# Layers from the floor up, the folders of a layer separated by spaces.
set(layers
  "rules support"          # the position; settings, files and texts: standard C++ only
  "engine"                 # evaluation, tables, search, computer move, pondering
  "game"                   # the game object: record, modes, clocks, flow, mailbox
  "pdn"                    # the PDN format
  "analysis book dxp"      # what reads or exchanges games: reports, book builder, DXP
  "hub"                    # the Hub protocol and the match runner (plays DXP players too)
  "app"                    # the window
  "cli")                   # the command line (draws the report's pictures with app/)
# What must never see Qt.
set(qt_free rules support engine game pdn analysis book hub dxp/*.h)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P check_includes.cmake")
endif()

# rank_<folder>: the layer's number.
set(rank 0)
set(folders "")
foreach(layer IN LISTS layers)
  separate_arguments(names UNIX_COMMAND "${layer}")
  foreach(name IN LISTS names)
    set(rank_${name} ${rank})
    list(APPEND folders ${name})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

set(breaks "")

# Direction: "X/..." included from folder F needs X == F or rank X < rank F.
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^/\"]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^/\"]+)/.*$" "\\1" target "${line}")
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
      if(target STREQUAL folder OR NOT DEFINED rank_${target})
        continue()
      endif()
      if(NOT rank_${target} LESS rank_${folder})
        list(APPEND breaks "${source} includes ${header}: ${target}/ is not below ${folder}/")
      endif()
    endforeach()
  endforeach()
endforeach()

# Qt: no <Q...> header in the core.
foreach(pattern IN LISTS qt_free)
  if(pattern MATCHES "\\*")
    file(GLOB sources RELATIVE "${ROOT}" "${ROOT}/${pattern}")
  else()
    file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${pattern}/*")
  endif()
  foreach(source IN LISTS sources)
    file(STRINGS "${ROOT}/${source}" includes REGEX "#[ \t]*include[ \t]*<Q")
    foreach(line IN LISTS includes)
      string(STRIP "${line}" line)
      list(APPEND breaks "${source} includes a Qt header: ${line}")
    endforeach()
  endforeach()
endforeach()

if(breaks)
  list(JOIN breaks "\n  " text)
  message(FATAL_ERROR "include rules broken:\n  ${text}")
endif()
list(LENGTH folders count)
message(STATUS "includes of ${count} folders follow the layers; the core includes no Qt")
