# Sourced by the build scripts: compile through ccache when it is installed, so that the several build
# folders CI makes (plain, sanitizers, Windows) and a second run on the same machine reuse what was compiled.
# A launcher already set by the caller wins.
if command -v ccache > /dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
fi
