#!/usr/bin/env bash
# ./setup against stand-ins for apt-get, apt-cache, dpkg-query, id and
# sudo: what it installs, upgrades, refuses and prints, case by case. The
# stand-ins log each call; nothing is installed.
#   SetupTest.sh SOURCE_DIR WORK_DIR
set -uo pipefail
src=$1
work=$2
rm -rf "$work"
mkdir -p "$work/fake" "$work/tools"
for t in bash awk env cat; do ln -s "$(command -v "$t")" "$work/tools/$t"; done

# id -u: FAKE_UID. sudo: present when FAKE_SUDO=1 (see below).
cat > "$work/fake/id" <<'X'
#!/bin/sh
[ "$1" = -u ] && echo "${FAKE_UID:-0}"
X
# dpkg-query -W -f=... PKG: installed packages are the lines "PKG VERSION"
# of $FAKE_DIR/installed.
cat > "$work/fake/dpkg-query" <<'X'
#!/bin/sh
for p; do :; done
v=$(awk -v p="$p" '$1 == p { print $2 }' "$FAKE_DIR/installed")
[ -n "$v" ] || exit 1
echo "install ok installed $v"
X
# apt-cache policy PKG: the candidate from $FAKE_DIR/lists, "(none)" when
# the lists lack it; after an update every package is in them.
cat > "$work/fake/apt-cache" <<'X'
#!/bin/sh
v=$(awk -v p="$2" '$1 == p { print $2 }' "$FAKE_DIR/lists")
[ -n "$v" ] || { [ -e "$FAKE_DIR/updated" ] && v=9.0; }
echo "$2:"
echo "  Candidate: ${v:-(none)}"
# FAKE_LONG=1: a version table after it, as long as a pipe holds and more.
if [ "${FAKE_LONG:-0}" = 1 ]; then
  i=0
  while [ $i -lt 3000 ]; do echo "     1.$i 500        500 http://deb.example/debian bookworm/main amd64 Packages"; i=$((i + 1)); done
fi
X
cat > "$work/fake/apt-get" <<'X'
#!/bin/sh
echo "apt-get $* [DEBIAN_FRONTEND=$DEBIAN_FRONTEND]${SUDO_RAN:+ [sudo]}" >> "$FAKE_DIR/calls"
case " $* " in *" update "*) touch "$FAKE_DIR/updated" ;; esac
exit "${FAKE_APT_STATUS:-0}"
X
cat > "$work/fake/sudo" <<'X'
#!/bin/sh
[ "${FAKE_SUDO:-0}" = 1 ] || exit 1
[ "$1" = -n ] && shift
[ "$1" = true ] && exit 0
SUDO_RAN=1 exec "$@"
X
cat > "$work/fake/dpkg" <<X
#!/bin/sh
exec $(command -v dpkg) "\$@"
X
chmod +x "$work/fake/"*

fails=0
fail() { echo "FAIL: $case_name: $*"; fails=$((fails + 1)); }

# The packages of every group, as the script lists them without npm on
# the PATH.
all=$(PATH="$work/tools" "$src/setup" --list build test bench ci) || { echo "--list failed"; exit 1; }

# One case: the installed state and the lists, then ./setup ARGS... with the
# environment ENV (words NAME=VALUE), expecting STATUS, texts in its output
# and in the apt-get calls (a text starting with ! must not be there).
run_case() {
  local status=$1; shift
  FAKE_DIR="$work/case"
  rm -rf "$FAKE_DIR"
  mkdir -p "$FAKE_DIR"
  : > "$FAKE_DIR/calls"
  for p in $all libexpat1 zlib1g; do echo "$p 1.0" >> "$FAKE_DIR/installed"; done
  cp "$FAKE_DIR/installed" "$FAKE_DIR/lists"
  eval "$setup_state"
  local out rc
  out=$(env -i HOME="$work" FAKE_DIR="$FAKE_DIR" PATH="$work/fake:$work/tools" $case_env \
    "$src/setup" "$@" 2>&1)
  rc=$?
  [[ $rc == "$status" ]] || fail "status $rc, expected $status; output:"$'\n'"$out"
  local calls
  calls=$(cat "$FAKE_DIR/calls")
  for want in "${expect_out[@]}"; do
    if [[ $want == !* ]]; then
      [[ $out != *"${want#!}"* ]] || fail "output holds '${want#!}':"$'\n'"$out"
    else
      [[ $out == *"$want"* ]] || fail "output lacks '$want':"$'\n'"$out"
    fi
  done
  for want in "${expect_calls[@]}"; do
    if [[ $want == !* ]]; then
      [[ $calls != *"${want#!}"* ]] || fail "apt-get calls hold '${want#!}':"$'\n'"$calls"
    else
      [[ $calls == *"$want"* ]] || fail "apt-get calls lack '$want':"$'\n'"$calls"
    fi
  done
}

drop() { awk -v p="$1" '$1 != p' "$FAKE_DIR/$2" > "$FAKE_DIR/t" && mv "$FAKE_DIR/t" "$FAKE_DIR/$2"; }

case_name="all there and current: nothing done, nothing printed"
setup_state="" case_env="" expect_out=("!setup:") expect_calls=("!apt-get")
run_case 0 build test

case_name="a missing package is installed, without questions"
setup_state='drop jq installed' case_env=""
expect_out=("setup: installing: jq")
expect_calls=("install --no-install-recommends jq" "-y" "DEBIAN_FRONTEND=noninteractive" "!update")
run_case 0 build test

case_name="a missing package of a group not asked for is left alone"
setup_state='drop hyperfine installed' case_env="" expect_out=() expect_calls=("!apt-get")
run_case 0 build test

case_name="a package the lists lack: apt-get update first"
setup_state='drop jq installed; drop jq lists' case_env=""
expect_out=("apt-get update" "installing: jq")
expect_calls=("update [" "install --no-install-recommends jq")
run_case 0 test

case_name="an older libexpat1 than the lists hold is upgraded"
setup_state='drop libexpat1 installed; echo "libexpat1 2.5.0-1+deb12u1" >> "$FAKE_DIR/installed";
  drop libexpat1 lists; echo "libexpat1 2.5.0-1+deb12u6" >> "$FAKE_DIR/lists"'
case_env="" expect_out=("upgrading: libexpat1 2.5.0-1+deb12u1 -> 2.5.0-1+deb12u6")
expect_calls=("install --no-install-recommends libexpat1")
run_case 0 build

case_name="not root and no sudo: the apt-get line, status 2"
setup_state='drop jq installed; drop chromium installed' case_env="FAKE_UID=1000"
expect_out=("apt-get install -y --no-install-recommends jq chromium")
expect_calls=("!apt-get")
run_case 2 build test

case_name="not root, with sudo: through sudo"
setup_state='drop jq installed' case_env="FAKE_UID=1000 FAKE_SUDO=1"
expect_out=("installing: jq") expect_calls=("install --no-install-recommends jq" "[sudo]")
run_case 0 test

case_name="no apt-get: every package of the groups in the line, status 2"
setup_state='rm "$work/fake/apt-get" "$work/fake/dpkg-query"' case_env=""
expect_out=("apt-get install -y --no-install-recommends cmake make g++") expect_calls=()
run_case 2 build
cat > "$work/fake/apt-get" <<'X'
#!/bin/sh
echo "apt-get $* [DEBIAN_FRONTEND=$DEBIAN_FRONTEND]${SUDO_RAN:+ [sudo]}" >> "$FAKE_DIR/calls"
case " $* " in *" update "*) touch "$FAKE_DIR/updated" ;; esac
exit "${FAKE_APT_STATUS:-0}"
X
cat > "$work/fake/dpkg-query" <<'X'
#!/bin/sh
for p; do :; done
v=$(awk -v p="$p" '$1 == p { print $2 }' "$FAKE_DIR/installed")
[ -n "$v" ] || exit 1
echo "install ok installed $v"
X
chmod +x "$work/fake/"*

case_name="apt-get fails: status 1"
setup_state='drop jq installed' case_env="FAKE_APT_STATUS=100"
expect_out=("apt-get install failed") expect_calls=("install --no-install-recommends jq")
run_case 1 test

case_name="--dry-run says what it would do and does nothing"
setup_state='drop jq installed' case_env=""
expect_out=("would install: jq") expect_calls=("!apt-get")
run_case 0 --dry-run test

case_name="a long apt-cache answer is read to its end (no SIGPIPE)"
setup_state='drop jq installed; drop jq lists' case_env="FAKE_LONG=1"
expect_out=("installing: jq") expect_calls=("update [" "install --no-install-recommends jq")
run_case 0 test

case_name="an unknown group is refused"
setup_state='' case_env="" expect_out=("unknown group: tests") expect_calls=("!apt-get")
run_case 2 build tests

case_name="no group is refused"
setup_state='' case_env="" expect_out=("usage: ./setup") expect_calls=("!apt-get")
run_case 2

if ((fails)); then
  echo "$fails failed"
  exit 1
fi
echo "all cases passed"
