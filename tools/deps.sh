# Sourced by play.sh and test.sh: makes sure the Debian packages a command needs are present.
# As root it installs what is missing; otherwise it prints the line to run and fails.

RUN_PACKAGES="build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev zlib1g-dev"
TEST_PACKAGES="$RUN_PACKAGES libgtest-dev libbenchmark-dev xvfb xauth xdotool imagemagick \
clang libclang-rt-14-dev libx11-dev desktop-file-utils weston xwayland dpkg-dev file lintian appstream"
# The browser game: a host build for the image decoder, Emscripten, and for its tests Chromium,
# Firefox ESR and WebKitGTK's driver and browser, the last two in a window on Xvfb.
WEB_PACKAGES="build-essential cmake ninja-build pkg-config libpng-dev zlib1g-dev emscripten nodejs"
WEB_TEST_PACKAGES="$WEB_PACKAGES chromium firefox-esr webkit2gtk-driver xvfb xdotool"
# The Windows game: mingw-w64 (posix threads), its zlib, Wine to run it, GoogleTest's sources.
WINDOWS_PACKAGES="cmake ninja-build pkg-config g++-mingw-w64-x86-64-posix libz-mingw-w64-dev \
wine64 wine"
WINDOWS_TEST_PACKAGES="$WINDOWS_PACKAGES build-essential libpng-dev zlib1g-dev googletest xvfb \
xauth xdotool x11-utils imagemagick zip unzip"

# npm comes with some Node.js builds and is Debian's own package beside Debian's.
ensure_npm() {
  command -v npm >/dev/null || ensure_packages npm
}

ensure_packages() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}" >&2
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
