# Writes the C++ source that holds the files of the API reference page (GET /docs), so that the program
# serves them itself on every system, with nothing installed beside it:
#     cmake -DPAGE_DIR=web/docs -DLIBRARY_DIR=<swagger-ui-dist> -DOUTPUT=<file.cpp> -P cmake/embed-docs.cmake
# The library's files (Swagger UI's static distribution, fetched by npm from web/docs/package-lock.json)
# and the page's own script and style sheet are named after their contents ("swagger-ui.<hash>.css"), so
# that a browser may keep them for good: a changed file is a new name. The page (web/docs/index.html) gets
# these names, and the library's version, in place of its "@name@" marks. Each file is written as string
# literals of at most 16000 bytes (C++ compilers need only take 65536).

cmake_minimum_required(VERSION 3.20)

set(library_files swagger-ui-bundle.js swagger-ui.css favicon-32x32.png LICENSE NOTICE
                  swagger-ui-bundle.js.LICENSE.txt)
set(own_files zorvel-docs.js zorvel-docs.css)
set(chunk_bytes 16000)

file(READ "${LIBRARY_DIR}/package.json" library_package)
string(JSON library_version GET "${library_package}" version)

# served_name(<path> <out>): "<name before its last extension>.<hash><extension>", ".txt" for a file
# without one.
function(served_name path hash out)
    get_filename_component(name "${path}" NAME)
    string(FIND "${name}" "." dot REVERSE)
    if(dot EQUAL -1)
        set(${out} "${name}.${hash}.txt" PARENT_SCOPE)
    else()
        string(SUBSTRING "${name}" 0 ${dot} stem)
        string(SUBSTRING "${name}" ${dot} -1 extension)
        set(${out} "${stem}.${hash}${extension}" PARENT_SCOPE)
    endif()
endfunction()

# literal(<hex text> <out>): the bytes as C++ string_view literals, one per chunk, each on a line.
function(literals hex out)
    string(REGEX REPLACE "(..)" "\\\\x\\1" escaped "${hex}")
    string(LENGTH "${escaped}" length)
    math(EXPR step "${chunk_bytes} * 4")
    set(text "")
    set(at 0)
    while(at LESS length)
        string(SUBSTRING "${escaped}" ${at} ${step} piece)
        string(APPEND text "    \"${piece}\"sv,\n")
        math(EXPR at "${at} + ${step}")
    endwhile()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(arrays "")
set(table "")
set(page "")
file(READ "${PAGE_DIR}/index.html" page)
string(REPLACE "@swagger-ui-version@" "${library_version}" page "${page}")
set(index 0)
foreach(path IN LISTS library_files own_files)
    if(path IN_LIST library_files)
        set(path "${LIBRARY_DIR}/${path}")
    else()
        set(path "${PAGE_DIR}/${path}")
    endif()
    file(SHA256 "${path}" hash)
    string(SUBSTRING "${hash}" 0 16 hash)
    served_name("${path}" ${hash} served)
    get_filename_component(name "${path}" NAME)
    string(REPLACE "@${name}@" "/docs/${served}" page "${page}")
    file(READ "${path}" hex HEX)
    literals("${hex}" chunks)
    string(APPEND arrays "constexpr std::string_view kFile${index}[] = {\n${chunks}};\n")
    string(APPEND table "    {\"${served}\", kFile${index}, \"${hash}\"},\n")
    math(EXPR index "${index} + 1")
endforeach()
if(page MATCHES "@[^@ ]+@")
    message(FATAL_ERROR "web/docs/index.html names ${CMAKE_MATCH_0}, which is no file of the page")
endif()
string(SHA256 page_hash "${page}")
string(SUBSTRING "${page_hash}" 0 16 page_hash)
string(HEX "${page}" page_hex)
literals("${page_hex}" chunks)
string(APPEND arrays "constexpr std::string_view kPage[] = {\n${chunks}};\n")

file(WRITE "${OUTPUT}.new" "// Written by cmake/embed-docs.cmake from web/docs and Swagger UI ${library_version}: do not edit.
#include \"app/docs_page.h\"

namespace app {
namespace {
using namespace std::string_view_literals;
${arrays}
constexpr DocsFile kFiles[] = {
${table}};
} // namespace

DocsFile docs_page() {
    return {\"\", kPage, \"${page_hash}\"};
}

std::span<const DocsFile> docs_files() {
    return kFiles;
}

std::string_view docs_library_version() {
    return \"${library_version}\";
}

} // namespace app
")
# Rewritten only when changed, so that an unchanged page compiles nothing again.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
