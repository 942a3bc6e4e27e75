# Run after the program is linked (cmake -P): files.json, the size of every file
# the page fetches as it is, so the page shows progress and knows a cut-short
# file even from a server that compresses; then FILE.br and FILE.gz beside each
# file, at their best settings, for servers that send a copy made beforehand.
# A copy is written under a temporary name and renamed once complete.
set(entries)
foreach(file ${FILES})
  file(SIZE "${SITE}/${file}" size)
  list(APPEND entries "  \"${file}\": ${size}")
endforeach()
list(JOIN entries ",\n" body)
file(WRITE "${SITE}/files.json.part" "{\n${body}\n}\n")
file(RENAME "${SITE}/files.json.part" "${SITE}/files.json")

foreach(file ${FILES} files.json)
  set(path "${SITE}/${file}")
  foreach(kind br gz)
    if(EXISTS "${path}.${kind}" AND NOT "${path}" IS_NEWER_THAN "${path}.${kind}")
      continue()
    endif()
    if(kind STREQUAL "br")
      execute_process(COMMAND ${BROTLI} --force --best --no-copy-stat --output=${path}.br.part ${path}
                      RESULT_VARIABLE failed)
    else()
      execute_process(COMMAND ${GZIP} --best --no-name --stdout ${path}
                      OUTPUT_FILE ${path}.gz.part RESULT_VARIABLE failed)
    endif()
    if(failed)
      message(FATAL_ERROR "${path}: compressing it into .${kind} failed")
    endif()
    file(RENAME "${path}.${kind}.part" "${path}.${kind}")
  endforeach()
endforeach()
