# The include walls between the layers, checked on the text of the sources (cmake -P, run by
# ctest from the repository root given as SOURCE_DIR):
#   - desktop/ui reaches the engine only through the data layer: no include of engine/;
#   - Qt stays inside platform/mfc: no Qt include (<QWidget>, <QtCore/QString>) in any other
#     product folder;
#   - platform/ and base/ are below the engine: no include of engine/;
#   - outside the engine, its own tests (tests/engine) and its fuzz targets (tests/fuzz), only the
#     engine's public headers are included (listed with their reasons in engine/PublicHeaders.cmake);
#   - desktop/ui names no engine type (CNox..., NOX_..., Zpo...) outside comments: the data layer
#     hands the dialogs records and sentences, so an include reached through it is no way round.
# Every include or name that breaks a wall is listed with its file and line, and the check fails.
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "IncludeWalls.cmake needs -DSOURCE_DIR=<repository root>")
endif()

set(violations "")
include("${CMAKE_CURRENT_LIST_DIR}/../engine/PublicHeaders.cmake")

# check_wall(FOLDERS... EXCEPT folders... PATTERN regex ALLOW includes... WHY text): an include that
# matches PATTERN breaks the wall unless the path it names is one of ALLOW. With CODE, every line's
# code (the line without its // comment) is matched instead of the include lines.
function(check_wall)
  cmake_parse_arguments(arg "CODE" "PATTERN;WHY" "FOLDERS;EXCEPT;ALLOW" ${ARGN})
  foreach(folder IN LISTS arg_FOLDERS)
    if(NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
      continue()
    endif()
    file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.hpp"
         "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.cc" "${SOURCE_DIR}/${folder}/*.c")
    foreach(file IN LISTS files)
      set(excluded FALSE)
      foreach(except IN LISTS arg_EXCEPT)
        string(FIND "${file}" "${except}/" at)
        if(at EQUAL 0)
          set(excluded TRUE)
        endif()
      endforeach()
      if(excluded)
        continue()
      endif()
      if(arg_CODE)
        file(STRINGS "${SOURCE_DIR}/${file}" lines)
      else()
        file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include")
      endif()
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "//.*$" "" code "${line}")
        if(code MATCHES "${arg_PATTERN}")
          if(line MATCHES "include[ \t]*[\"<]([^\">]*)[\">]")
            set(named "${CMAKE_MATCH_1}")
            if(named IN_LIST arg_ALLOW)
              continue()
            endif()
          endif()
          string(STRIP "${line}" line)
          list(APPEND violations "${file}: ${line}  (${arg_WHY})")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

set(engine_include "^[ \t]*#[ \t]*include[ \t]*[\"<]engine/")
set(qt_include "^[ \t]*#[ \t]*include[ \t]*<Q[A-Za-z0-9_]*(/[^>]*)?>")

check_wall(FOLDERS desktop/ui PATTERN "${engine_include}" WHY "the desktop reaches the engine through desktop/data")
check_wall(FOLDERS base engine desktop platform tools conduit syncprovider installer EXCEPT platform/mfc
           PATTERN "${qt_include}" WHY "Qt is used only inside platform/mfc")
check_wall(FOLDERS platform base PATTERN "${engine_include}" WHY "platform/ and base/ are below the engine")
check_wall(FOLDERS base bench conduit desktop installer platform syncprovider tests tools
           EXCEPT tests/engine tests/fuzz PATTERN "${engine_include}" ALLOW ${TV_ENGINE_PUBLIC_HEADERS}
           WHY "outside the engine only its public headers are included")

check_wall(FOLDERS desktop/ui CODE PATTERN "(^|[^A-Za-z0-9_])(CNox|NOX_|Zpo)"
           WHY "the desktop takes records and sentences from desktop/data, never engine types")

if(violations)
  list(LENGTH violations count)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "${count} include(s) or name(s) break a layer wall:\n  ${text}")
endif()
message(STATUS "No include breaks a layer wall")
