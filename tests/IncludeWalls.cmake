# The include walls between the layers, checked on the text of the sources (cmake -P, run by
# ctest from the repository root given as SOURCE_DIR):
#   - desktop/ui reaches the engine only through the data layer: no include of engine/;
#   - Qt stays inside platform/mfc: no Qt include (<QWidget>, <QtCore/QString>) in any other
#     product folder;
#   - platform/ and base/ are below the engine: no include of engine/.
# Every include that breaks a wall is listed with its file and line, and the check fails.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "IncludeWalls.cmake needs -DSOURCE_DIR=<repository root>")
endif()

set(violations "")

# check_wall(FOLDERS... EXCEPT folders... PATTERN regex WHY text)
function(check_wall)
  cmake_parse_arguments(arg "" "PATTERN;WHY" "FOLDERS;EXCEPT" ${ARGN})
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
      file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include")
      foreach(line IN LISTS lines)
        if(line MATCHES "${arg_PATTERN}")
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

if(violations)
  list(LENGTH violations count)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "${count} include(s) break a layer wall:\n  ${text}")
endif()
message(STATUS "No include breaks a layer wall")
