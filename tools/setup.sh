#!/usr/bin/env bash
# Installs every system package the build, the tests, the fuzzers and the benchmarks need.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
APT="$SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300"
PACKAGES=(
  juce-modules-source libzip-dev
  libjack-jackd2-dev jackd2 libasound2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
  xvfb xauth xdotool x11-utils imagemagick
  libgtest-dev libgmock-dev libbenchmark-dev
  cmake ninja-build g++ clang clang-format clang-tidy libclang-rt-14-dev pkg-config
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev
  fonts-dejavu-core locales python3 python3-sympy unzip zlib1g-dev libebur128-dev valgrind
)
# The packages of the arguments that are not installed, one a line.
missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
updated=0
mapfile -t needed < <(missing "${PACKAGES[@]}")
if [ ${#needed[@]} -gt 0 ]; then
  echo "jackd2 jackd/tweak-rt-limits boolean false" | $SUDO debconf-set-selections
  $APT update
  updated=1
  $APT install -y --no-install-recommends "${needed[@]}"
fi

# Ardour 7 and the x42 test-signal generator, for the test in a real DAW; where they cannot be
# installed that test is skipped.
mapfile -t needed < <(missing ardour x42-plugins)
if [ ${#needed[@]} -gt 0 ]; then
  [ "$updated" -eq 1 ] || $APT update || true
  $APT install -y --no-install-recommends "${needed[@]}" ||
    echo "setup: ${needed[*]} could not be installed; the Ardour session test will be skipped"
fi

# A decimal-comma locale, so that the tests can show that number text ignores the process locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
