# The include walls between the layers, checked on the text of the sources (cmake -P, run by
# ctest from the repository root given as SOURCE_DIR):
#   - desktop/ui reaches the engine only through the data layer: no include of engine/;
#   - desktop/data is below the dialogs: no include of desktop/ui or of the UI layer platform/mfc;
#   - Qt stays inside platform/mfc: no Qt include (<QWidget>, <QtCore/QString>) in any other
#     product folder;
#   - platform/ and base/ are below the engine: no include of engine/;
#   - the engine is below the desktop program: no include of desktop/ or of platform/mfc;
#   - the conduit and the device sync provider are two programs: neither includes the other;
#   - outside the engine, its own tests (tests/engine) and its fuzz targets (tests/fuzz), only the
#     engine's public headers are included (listed with their reasons in engine/PublicHeaders.cmake),
#     and a public header includes no private one, so nothing private is reached through it;
#   - outside the engine, its tests and fuzz targets, no code names the engine's internals: its
#     namespaces (nox::...) or a function an engine header declares at file scope without the Nox
#     or zpo prefix (read from the headers themselves: a public header may need to declare one for
#     the engine's own use), so that a declaration written out by hand is no way round the wall;
#   - desktop/ui names no engine type (CNox..., NOX_..., Zpo...) outside comments: the data layer
#     hands the dialogs records and sentences, so an include reached through it is no way round.
#   - desktop/ui keeps no registry key: it includes neither the registry (platform/win/Registry.h)
#     nor the data layer's own key tools (desktop/data/ProductKey.h), and names no key handle
#     (HKEY) and no registry call (Reg...) outside comments; the product key's state is reached
#     through the data layer's calls, which answer a result.
# Every include or name that breaks a wall is listed with its file and line, and the check fails.
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "IncludeWalls.cmake needs -DSOURCE_DIR=<repository root>")
endif()

set(violations "")
include("${CMAKE_CURRENT_LIST_DIR}/../engine/PublicHeaders.cmake")

# check_wall(FOLDERS... FILES... EXCEPT folders... PATTERN regex ALLOW includes... WHY text): an
# include that matches PATTERN breaks the wall unless the path it names is one of ALLOW. With CODE,
# every line's code (the line without its string and character literals and its // comment) is
# matched instead of the include lines.
function(check_wall)
  cmake_parse_arguments(arg "CODE" "PATTERN;WHY" "FOLDERS;FILES;EXCEPT;ALLOW" ${ARGN})
  set(all_files "")
  foreach(file IN LISTS arg_FILES)
    if(EXISTS "${SOURCE_DIR}/${file}")
      list(APPEND all_files "${file}")
    endif()
  endforeach()
  foreach(folder IN LISTS arg_FOLDERS)
    if(NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
      continue()
    endif()
    file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.hpp"
         "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.cc" "${SOURCE_DIR}/${folder}/*.c")
    list(APPEND all_files ${files})
  endforeach()
  foreach(file IN LISTS all_files)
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
      # Only the lines that match as they stand can match once literals and comments are gone.
      file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "${arg_PATTERN}")
    else()
      file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include")
    endif()
    foreach(line IN LISTS lines)
      set(code "${line}")
      if(arg_CODE)
        string(REGEX REPLACE "'([^'\\]|\\.)+'" "''" code "${code}")
        string(REGEX REPLACE "\"([^\"\\]|\\.)*\"" "\"\"" code "${code}")
      endif()
      string(REGEX REPLACE "//.*$" "" code "${code}")
      if(code MATCHES "${arg_PATTERN}")
        if(line MATCHES "include[ \t]*[\"<]([^\">]*)[\">]")
          set(named "${CMAKE_MATCH_1}")
          if(named IN_LIST arg_ALLOW)
            continue()
          endif()
        endif()
        string(STRIP "${line}" line)
        string(REPLACE ";" "\\;" line "${line}")  # one violation, whatever the line holds
        list(APPEND violations "${file}: ${line}  (${arg_WHY})")
      endif()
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
set(outside_engine base bench conduit desktop installer platform syncprovider tests tools)
check_wall(FOLDERS ${outside_engine} EXCEPT tests/engine tests/fuzz PATTERN "${engine_include}"
           ALLOW ${TV_ENGINE_PUBLIC_HEADERS} WHY "outside the engine only its public headers are included")
check_wall(FILES ${TV_ENGINE_PUBLIC_HEADERS} PATTERN "${engine_include}" ALLOW ${TV_ENGINE_PUBLIC_HEADERS}
           WHY "a public engine header includes only public ones, so nothing private is reached through it")
check_wall(FOLDERS desktop/data PATTERN "^[ \t]*#[ \t]*include[ \t]*[\"<](desktop/ui|platform/mfc)/"
           WHY "the data layer is below the dialogs and the UI layer")
check_wall(FOLDERS engine PATTERN "^[ \t]*#[ \t]*include[ \t]*[\"<](desktop|platform/mfc)/"
           WHY "the engine is below the desktop program and the UI layer")
check_wall(FOLDERS conduit PATTERN "^[ \t]*#[ \t]*include[ \t]*[\"<]syncprovider/"
           WHY "the conduit and the device sync provider are separate programs")
check_wall(FOLDERS syncprovider PATTERN "^[ \t]*#[ \t]*include[ \t]*[\"<]conduit/"
           WHY "the conduit and the device sync provider are separate programs")

# The engine's internal functions: those an engine header, public or private, declares at file
# scope (a line that starts with the return type, outside a namespace block) whose name lacks the
# Nox and zpo prefixes. Internals in a namespace are all in nox::, which is checked by itself.
set(internal_functions "")
file(GLOB_RECURSE engine_headers RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/engine/*.h")
foreach(header IN LISTS engine_headers)
  # Only the lines that open or close a block or start a declaration at the margin: a comment's
  # lone "[" would join the lines after it into one list element.
  file(STRINGS "${SOURCE_DIR}/${header}" lines REGEX "^(namespace |}|[[]|[A-Za-z_])")
  set(in_namespace FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^namespace [A-Za-z_:]+ {")
      set(in_namespace TRUE)
    elseif(line MATCHES "^}[ \t]*//[ \t]*namespace")
      set(in_namespace FALSE)
    elseif(NOT in_namespace)
      string(REPLACE "[[nodiscard]] " "" declaration "${line}")
      if(declaration MATCHES "^(inline |static |constexpr )*(const )?[A-Za-z_][A-Za-z0-9_:<>]*[*&]* +[*&]*([A-Za-z_][A-Za-z0-9_]*)\\(")
        set(name "${CMAKE_MATCH_3}")
        if(NOT name MATCHES "^(Nox|zpo|Zpo|NOX_|ZPO_|operator)" AND NOT name IN_LIST internal_functions)
          list(APPEND internal_functions "${name}")
        endif()
      endif()
    endif()
  endforeach()
endforeach()
check_wall(FOLDERS ${outside_engine} EXCEPT tests/engine tests/fuzz CODE PATTERN "(^|[^A-Za-z0-9_])nox::"
           WHY "the engine's namespaces hold its internals")
if(internal_functions)
  list(JOIN internal_functions "|" alternatives)
  check_wall(FOLDERS ${outside_engine} EXCEPT tests/engine tests/fuzz CODE
             PATTERN "(^|[^A-Za-z0-9_.>])(${alternatives})[ \t]*\\("
             WHY "a function without the Nox or zpo prefix is the engine's own")
endif()

check_wall(FOLDERS desktop/ui CODE PATTERN "(^|[^A-Za-z0-9_])(CNox|NOX_|Zpo)"
           WHY "the desktop takes records and sentences from desktop/data, never engine types")

check_wall(FOLDERS desktop/ui PATTERN "^[ \t]*#[ \t]*include[ \t]*[\"<](platform/win/Registry|desktop/data/ProductKey)\\.h[\">]"
           WHY "the dialogs reach the product key through the data layer's calls")
check_wall(FOLDERS desktop/ui CODE PATTERN "(^|[^A-Za-z0-9_])(HKEY|Reg[A-Z][A-Za-z]*[ \t]*\\()"
           WHY "the dialogs keep no registry key: the data layer opens and closes it")

if(violations)
  list(LENGTH violations count)
  list(JOIN violations "\n  " text)
  string(REPLACE "\\;" ";" text "${text}")
  message(FATAL_ERROR "${count} include(s) or name(s) break a layer wall:\n  ${text}")
endif()
message(STATUS "No include breaks a layer wall")
