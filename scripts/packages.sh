# The scripts' one way to get Debian packages; sourced, not run.
#
#   need_debian_packages [--i386] [--no-recommends] PACKAGE...
#
# Installs the packages not yet installed when run as root (first adding the
# i386 architecture with --i386, for 32-bit packages such as wine32:i386);
# otherwise prints the commands that would and exits 1. apt waits for a
# package lock another apt holds rather than fail.

need_debian_packages() {
  local i386=0 options=() missing=() p
  while [ $# -gt 0 ]; do
    case $1 in
      --i386) i386=1 ;;
      --no-recommends) options+=(--no-install-recommends) ;;
      *) break ;;
    esac
    shift
  done
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if [ $i386 -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
      dpkg --add-architecture i386
    fi
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${options[@]}" "${missing[@]}"
  else
    echo "missing Debian packages; install them with:"
    [ $i386 -eq 1 ] && echo "  sudo dpkg --add-architecture i386 && sudo apt-get update"
    echo "  sudo apt-get install -y ${options[*]} ${missing[*]}"
    exit 1
  fi
}
