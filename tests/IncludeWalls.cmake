# The walls between the layers, checked on the text of the sources (cmake -P, run by ctest from the
# repository root given as SOURCE_DIR).
#
# The layers in their order, lowest first: base, platform, engine, desktop/data, desktop/sync,
# desktop/exchange, and above them the programs' own folders beside each other: desktop/ui (the
# desktop program), conduit, syncprovider, installer, tools and bench. A layer's files include the headers of their
# own layer and of the layers below it, never those of a layer above or of a program; a program's
# files include those of the layers and never those of another program. Every include in the
# product keeps this order, so no include against it is allowed.
#
# Where a folder reaches less than the order allows, each with its reason:
#   - desktop/ui reaches the engine only through the data layer: no include of engine/, and no
#     engine name (CNox..., NOX_..., Nox..., Zpo..., zpo...) outside comments and texts;
#   - the installer shares no code with the other programs (it meets them only through their
#     files, registry keys and the registration entry points it loads at run time): it includes
#     base/ and platform/ alone and names nothing of the engine;
#   - the Access exchange is the desktop program's own: no other program includes desktop/exchange;
#   - the engine, the data layer, the sync layer and the exchange hold no window: none includes the
#     UI layer platform/mfc;
#   - Qt stays inside platform/mfc: no Qt include (<QWidget>, <QtCore/QString>) in any other folder;
#   - base/ and platform/, below the engine, name nothing of it either, so that a declaration
#     written out by hand is no way round the order;
#   - outside the engine, its own tests (tests/engine) and its fuzz targets (tests/fuzz), only the
#     engine's public headers are included (listed with their reasons in engine/PublicHeaders.cmake),
#     and a public header includes no private one, so nothing private is reached through it;
#   - the engine's storage layer (engine/storage) lies below the rest of the engine: it includes
#     nothing of the engine above it (engine/ itself, engine/sql), and outside the engine, its
#     tests and fuzz targets only the engine's own tools (tools/) include it, through its context
#     alone (engine/storage/ZpoContext.h), to read and write database files record by record;
#   - outside the engine, its tests and fuzz targets, no code names the engine's internals: its
#     namespaces (nox::...) or a function an engine header declares at file scope without the Nox
#     or zpo prefix (read from the headers themselves: a public header may need to declare one for
#     the engine's own use), so that a declaration written out by hand is no way round the wall;
#   - desktop/ui keeps no registry key: it includes neither the registry (platform/win/Registry.h)
#     nor the data layer's own key tools (desktop/data/ProductKey.h), and names no key handle
#     (HKEY) and no registry call (Reg...) outside comments; the product key's state is reached
#     through the data layer's calls, which answer a result.
# The tests stand above every layer and reach any of them, but for the engine's private headers
# and internals, as above.
# Every include or name that breaks a wall is listed with its file and line, and the check fails.
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "IncludeWalls.cmake needs -DSOURCE_DIR=<repository root>")
endif()

set(violations "")
include("${CMAKE_CURRENT_LIST_DIR}/../engine/PublicHeaders.cmake")

# The C and C++ sources under a folder, relative to SOURCE_DIR; none for a folder that is missing.
function(sources_of folder out)
  set(files "")
  if(IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.hpp"
         "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.cc" "${SOURCE_DIR}/${folder}/*.c")
  endif()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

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
    sources_of("${folder}" files)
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

set(include_of "^[ \t]*#[ \t]*include[ \t]*[\"<]")
set(qt_include "${include_of}Q[A-Za-z0-9_]*(/[^>]*)?>")

# The layers, lowest first, and the programs' folders above them. No folder is the beginning of
# another, so a path lies in at most one.
set(layer_order base platform engine desktop/data desktop/sync desktop/exchange)
set(programs desktop/ui conduit syncprovider installer tools bench)
set(product_folders ${layer_order} ${programs})

# The order: an include of a header in another layer or program is refused unless that is a layer
# below the including file's, or the including file is a program's and the header a layer's.
foreach(from IN LISTS product_folders)
  list(FIND layer_order "${from}" from_rank)
  sources_of("${from}" files)
  foreach(file IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "${include_of}")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "${include_of}([^\">]*)[\">]")
        continue()
      endif()
      set(named "${CMAKE_MATCH_1}")
      set(to "")
      foreach(folder IN LISTS product_folders)
        string(FIND "${named}" "${folder}/" at)
        if(at EQUAL 0)
          set(to "${folder}")
          break()
        endif()
      endforeach()
      if(to STREQUAL "" OR to STREQUAL from)
        continue()
      endif()
      list(FIND layer_order "${to}" to_rank)
      if(to_rank GREATER_EQUAL 0 AND (from_rank EQUAL -1 OR to_rank LESS from_rank))
        continue()
      endif()
      if(from_rank EQUAL -1 AND to_rank EQUAL -1)
        set(why "${from} and ${to} are two programs: neither includes the other")
      else()
        set(why "${from} is below ${to}: a layer includes only the layers below it")
      endif()
      string(STRIP "${line}" line)
      string(REPLACE ";" "\\;" line "${line}")
      list(APPEND violations "${file}: ${line}  (${why})")
    endforeach()
  endforeach()
endforeach()

# Where a folder reaches less than the order allows.
check_wall(FOLDERS desktop/ui PATTERN "${include_of}engine/" WHY "the desktop reaches the engine through desktop/data")
check_wall(FOLDERS installer PATTERN "${include_of}(engine|desktop/data|desktop/sync|desktop/exchange)/"
           WHY "the installer shares no code with the other programs: it includes base/ and platform/ alone")
check_wall(FOLDERS conduit syncprovider tools bench PATTERN "${include_of}desktop/exchange/"
           WHY "the Access exchange is the desktop program's own")
check_wall(FOLDERS engine desktop/data desktop/sync desktop/exchange PATTERN "${include_of}platform/mfc/"
           WHY "the engine, the data, sync and exchange layers hold no window: platform/mfc is the programs'")
check_wall(FOLDERS ${product_folders} EXCEPT platform/mfc PATTERN "${qt_include}" WHY "Qt is used only inside platform/mfc")
set(engine_include "${include_of}engine/")
# The engine above its storage layer: engine/ itself and engine/sql.
set(engine_top_include "${include_of}engine/(sql/|[^/\">]*[\">])")
set(storage_include "${include_of}engine/storage/")
set(outside_engine base bench conduit desktop installer platform syncprovider tests tools)
check_wall(FOLDERS ${outside_engine} EXCEPT tests/engine tests/fuzz PATTERN "${engine_top_include}"
           ALLOW ${TV_ENGINE_PUBLIC_HEADERS} WHY "outside the engine only its public headers are included")
check_wall(FILES ${TV_ENGINE_PUBLIC_HEADERS} PATTERN "${engine_include}" ALLOW ${TV_ENGINE_PUBLIC_HEADERS}
           WHY "a public engine header includes only public ones, so nothing private is reached through it")
check_wall(FOLDERS ${outside_engine} EXCEPT tests/engine tests/fuzz tools PATTERN "${storage_include}"
           WHY "the storage layer lies below the engine's face: only the engine's tools reach it")
check_wall(FOLDERS tools PATTERN "${storage_include}" ALLOW ${TV_ENGINE_STORAGE_CONTEXT}
           WHY "the tools reach the storage layer through its context alone")
check_wall(FOLDERS engine/storage PATTERN "${engine_top_include}"
           WHY "the storage layer includes nothing of the engine above it")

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

check_wall(FOLDERS base platform desktop/ui installer CODE
           PATTERN "(^|[^A-Za-z0-9_])(CNox|NOX_|Nox[A-Z]|ZPO_|Zpo|zpo[A-Z])"
           WHY "a folder kept from the engine names none of its types, constants or functions")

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
