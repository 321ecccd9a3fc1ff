# Read by cpack: the cross build's dpkg-shlibdeps (cmake/arm64-shlibdeps.sh) in place of the
# host's, which knows none of the target's libraries. CPack keeps a value set before it
# looks for the program.
if(CPACK_Z80_SHLIBDEPS)
  set(SHLIBDEPS_EXECUTABLE ${CPACK_Z80_SHLIBDEPS})
endif()
