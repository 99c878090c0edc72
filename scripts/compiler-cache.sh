# Sourced by the build scripts from the repository's root: with ccache present,
# every preset's compilers go through it, keyed by paths relative to the
# repository, so a later build of the same sources (another preset's shared
# files, another clone, the next CI run) reuses what was compiled.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="$PWD"
  export CCACHE_NOHASHDIR=1
fi
