# Sourced by the scripts. install_packages LABEL PACKAGE...: installs on Debian 12 those of the packages that
# are not installed yet, as root or through sudo, waiting for apt's lock while another install holds it.
install_packages() {
  local label=$1 missing=() p sudo_cmd=""
  shift
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
  echo "$label: installing ${missing[*]}"
  $sudo_cmd apt-get -o DPkg::Lock::Timeout=900 update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get -o DPkg::Lock::Timeout=900 install -y -q \
    --no-install-recommends "${missing[@]}"
}
