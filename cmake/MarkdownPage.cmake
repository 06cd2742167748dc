# Turns a Markdown file into a page of HTML of its own (Python-Markdown's markdown_py, with tables and
# fenced code), for the manual that the Windows packages carry.
#   cmake -DMARKDOWN=<markdown_py> -DIN=<file.md> -DOUT=<file.html> -DTITLE=<title> -P MarkdownPage.cmake
execute_process(COMMAND "${MARKDOWN}" -x tables -x fenced_code -o html "${IN}"
                OUTPUT_VARIABLE body RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "markdown_py failed on ${IN}")
endif()
file(WRITE "${OUT}" "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>${TITLE}</title>\n"
     "<style>body{font-family:sans-serif;max-width:60em;margin:auto;padding:1em}"
     "pre,code{background:#f4f4f4}table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:.3em}"
     "img{max-width:100%}</style>\n</head>\n<body>\n${body}</body>\n</html>\n")
