# The project's public addresses, given once here and shown wherever a user looks for them:
# the Debian control file and copyright, the AppStream metainfo, the manual pages and the
# read-mes of both packages. Each is left out while it is empty, which it stays until the
# project has a public home (docs/releasing.md says what the validators then note).
include_guard(GLOBAL)

set(Z80_HOMEPAGE_URL "" CACHE STRING "The project's home page (https://...), or empty")
set(Z80_BUGS_URL "" CACHE STRING "Where users report bugs (https://...), or empty")
set(Z80_SOURCE_URL "" CACHE STRING "Where the source is published (https://...), or empty")

#   z80_public_address_texts()
# Sets, in the caller's scope, the forms the templates take the addresses in; each is empty
# when no address is set:
#   Z80_METAINFO_URLS   <url> elements for the metainfo, each a line of its own
#   Z80_MAN_ADDRESSES   a manual page's REPORTING BUGS and WWW sections
#   Z80_TEXT_ADDRESSES  the read-mes' closing section, "On the web", beginning with the
#                       blank lines that set it apart and with no line end after it
function(z80_public_address_texts)
  set(metainfo "")
  set(lines "")
  # AppStream's url types, in the order the texts list them.
  foreach(entry "HOMEPAGE_URL|homepage|Home page" "BUGS_URL|bugtracker|Bugs" "SOURCE_URL|vcs-browser|Source")
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 variable)
    list(GET entry 1 type)
    list(GET entry 2 label)
    set(url "${Z80_${variable}}")
    if(url STREQUAL "")
      continue()
    endif()
    if(NOT url MATCHES "^https?://[^ <>\"&]+$")
      message(FATAL_ERROR "Z80_${variable} is not an http(s) address: ${url}")
    endif()
    string(APPEND metainfo "  <url type=\"${type}\">${url}</url>\n")
    string(LENGTH "${label}" length)
    math(EXPR pad "11 - ${length}")
    string(REPEAT " " ${pad} spaces)
    list(APPEND lines "  ${label}:${spaces}${url}")
  endforeach()
  set(text "")
  if(lines)
    list(JOIN lines "\n" text)
    set(text "\n\n\nOn the web\n----------\n\n${text}")
  endif()
  set(man "")
  if(NOT Z80_BUGS_URL STREQUAL "")
    string(APPEND man ".SH REPORTING BUGS\nReport bugs at\n.UR ${Z80_BUGS_URL}\n.UE .\n")
  endif()
  if(NOT Z80_HOMEPAGE_URL STREQUAL "" OR NOT Z80_SOURCE_URL STREQUAL "")
    string(APPEND man ".SH WWW\n")
    if(NOT Z80_HOMEPAGE_URL STREQUAL "")
      string(APPEND man "Home page:\n.UR ${Z80_HOMEPAGE_URL}\n.UE\n.br\n")
    endif()
    if(NOT Z80_SOURCE_URL STREQUAL "")
      string(APPEND man "Source:\n.UR ${Z80_SOURCE_URL}\n.UE\n")
    endif()
  endif()
  set(Z80_METAINFO_URLS "${metainfo}" PARENT_SCOPE)
  set(Z80_MAN_ADDRESSES "${man}" PARENT_SCOPE)
  set(Z80_TEXT_ADDRESSES "${text}" PARENT_SCOPE)
endfunction()
