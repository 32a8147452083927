#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need,
# but only those that are missing, so a second run costs a few dpkg queries.
set -euo pipefail

packages=(
  cmake g++ make pkg-config tzdata
  qt6-base-dev
  qtkeychain-qt6-dev  # credentials in the desktop keyring (Secret Service or KWallet at run time)
  gnome-keyring  # a real Secret Service for the keyring test on a private bus
  libgtest-dev libgmock-dev libbenchmark-dev
  libical-dev  # the calendar store: iCalendar files in vdir folders
  libicu-dev  # tonight's ideas: which characters are pictographs
  libcanberra-dev sound-theme-freedesktop libx11-dev libxss-dev xvfb xauth x11-xserver-utils xdotool dbus  # desktop: sounds, idle time, Xvfb and D-Bus for its tests
  libxi-dev  # agent watcher: XInput2 raw key presses
  libsqlite3-dev libicu-dev  # relay client: the companion app's database (read only), emoji properties
  desktop-file-utils  # the launcher entry is validated in a test; its link handler cache is updated; the opener test indexes its applications
  libglib2.0-dev  # opening files: GIO finds and starts the desktop's application for a file's type
  xdg-utils  # the "wrenfield:" link handler: xdg-mime at install, xdg-open in a test
  openbox  # a real window manager for the break screen's window test
  zlib1g-dev  # the place search inflates its built-in table a piece at a time
  x11-utils  # xprop: the program run test tells the ordinary windows by their role
  fonts-inter fonts-quicksand fonts-material-design-icons-iconfont fonts-noto-color-emoji  # break screens: system face, rounded face, symbols, emoji
  fonts-urw-base35 fonts-dejavu-core  # the brief reader: serif face (P052, with bold and italic), monospaced code
  libfontconfig-dev  # the kit picks the font files the faces come from
)
# "fuzz": only the fuzzing compiler (make fuzz), not part of a normal build.
if [ "${1:-}" = fuzz ]; then packages=(clang-14 libclang-rt-14-dev); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo_cmd=(sudo); else
    echo "These packages are missing and this user can't install them: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
