# Turns a Markdown file into a page of HTML of its own (Python-Markdown's markdown_py, with tables, fenced
# code and headings that links can reach), for the manual that the Windows packages carry.
#   cmake -DMARKDOWN=<markdown_py> -DIN=<file.md> -DOUT=<file.html> -DTITLE=<title>
#         [-DFROM=<README.md> -DASSEMBLED=<file.md>] -P MarkdownPage.cmake
# With FROM, each line <!-- include:NAME --> of IN is replaced by the text FROM holds between
# <!-- manual:NAME --> and <!-- /manual:NAME -->, so that the manual and the README say one thing in one
# place; ASSEMBLED keeps the Markdown so made. A link to a heading the page does not have (a README section the manual leaves out) becomes its
# plain text, since a link nowhere only misleads.
cmake_minimum_required(VERSION 3.20)
file(READ "${IN}" text)
if(DEFINED FROM)
  file(READ "${FROM}" from)
  string(REGEX MATCHALL "<!-- include:[a-z0-9-]+ -->" includes "${text}")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE "<!-- include:([a-z0-9-]+) -->" "\\1" name "${include}")
    set(begin "<!-- manual:${name} -->\n")
    set(end "<!-- /manual:${name} -->")
    string(FIND "${from}" "${begin}" at)
    string(FIND "${from}" "${begin}" last REVERSE)
    if(at EQUAL -1)
      message(FATAL_ERROR "${IN} includes ${name}, which ${FROM} does not mark with ${begin}")
    endif()
    if(NOT at EQUAL last)
      message(FATAL_ERROR "${FROM} marks ${name} twice")
    endif()
    string(LENGTH "${begin}" length)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${from}" ${at} -1 rest)
    string(FIND "${rest}" "${end}" stop)
    string(FIND "${rest}" "<!-- manual:" next)
    if(stop EQUAL -1 OR (NOT next EQUAL -1 AND next LESS stop))
      message(FATAL_ERROR "${FROM}: the block ${name} has no ${end} before the next block")
    endif()
    string(SUBSTRING "${rest}" 0 ${stop} block)
    string(REPLACE "${include}" "${block}" text "${text}")
  endforeach()
  file(WRITE "${ASSEMBLED}" "${text}")
  set(IN "${ASSEMBLED}")
endif()

execute_process(COMMAND "${MARKDOWN}" -x tables -x fenced_code -x toc -o html "${IN}"
                OUTPUT_VARIABLE body RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "markdown_py failed on ${IN}")
endif()

string(REGEX MATCHALL " id=\"[^\"]+\"" ids "${body}")
string(REGEX MATCHALL "<a href=\"#[^\"]*\">[^<]*</a>" anchors "${body}")
foreach(anchor IN LISTS anchors)
  string(REGEX REPLACE "<a href=\"#([^\"]*)\">([^<]*)</a>" "\\1" target "${anchor}")
  string(REGEX REPLACE "<a href=\"#([^\"]*)\">([^<]*)</a>" "\\2" label "${anchor}")
  if(NOT " id=\"${target}\"" IN_LIST ids)
    string(REPLACE "${anchor}" "${label}" body "${body}")
  endif()
endforeach()

file(WRITE "${OUT}" "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>${TITLE}</title>\n"
     "<style>body{font-family:sans-serif;max-width:60em;margin:auto;padding:1em}"
     "pre,code{background:#f4f4f4}table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:.3em}"
     "img{max-width:100%}</style>\n</head>\n<body>\n${body}</body>\n</html>\n")
