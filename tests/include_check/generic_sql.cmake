# Fails when a source under one of the DIRS (a ;-list of folders) includes a generic SQL
# builder (db/sql_read.h, db/sql_write.h, db/sql_text.h) or the row read by column name
# (db/sql_row.h), in either quote style and by any relative path: above db/table, tables and
# columns are named only through the table units.
#
#     cmake -DDIRS=<dir>[;<dir>...] -P generic_sql.cmake
if(NOT DIRS)
  message(FATAL_ERROR "generic_sql.cmake: DIRS names no folder")
endif()

set(pattern "#[ \t]*include[ \t]*[<\"]([^<>\"]*/)?sql_(read|write|text|row)\\.h[>\"]")
set(found "")
foreach(dir IN LISTS DIRS)
  if(NOT IS_DIRECTORY "${dir}")
    message(FATAL_ERROR "generic_sql.cmake: no folder ${dir}")
  endif()
  file(GLOB_RECURSE sources "${dir}/*.h" "${dir}/*.hpp" "${dir}/*.cpp" "${dir}/*.ipp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "${pattern}")
    foreach(line IN LISTS lines)
      string(APPEND found "\n  ${source}: ${line}")
    endforeach()
  endforeach()
endforeach()

if(found)
  message(FATAL_ERROR "The generic SQL builders or rows are included above db/table:${found}")
endif()
