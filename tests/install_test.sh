#!/usr/bin/env bash
# The program as a user gets it: installed into a prefix that is not theirs,
# as a portable copy, and as a Debian package.
#   tests/install_test.sh BUILD_DIR
# BUILD_DIR is a finished build; the package is made from it, nothing is
# rebuilt. Runs the programs as `nobody` with a fresh home where we are root
# (root's override would hide a write into the prefix), as ourselves
# elsewhere. Installing the package into /usr happens only where
# QM_THROWAWAY_MACHINE=1 says the machine may be changed (CI).
set -uo pipefail
build="$(cd "$1" && pwd)"
src="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d /tmp/qminstall.XXXXXX)"
chmod 755 "$work"
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT

passed=0
failed=0
ok() { echo "ok: $1"; passed=$((passed + 1)); }
bad() { echo "FAILED: $1"; failed=$((failed + 1)); }
check() {  # check NAME COMMAND...
    local name="$1"
    shift
    if "$@"; then ok "$name"; else bad "$name"; fi
}

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
# A folder of the user's own.
user_dir() {
    mkdir -p "$1"
    [ "$(id -u)" -eq 0 ] && chown -R nobody:nogroup "$1"
    return 0
}

# The main screen's options button, the preset screen, preset 3 and OK.
CHOOSE_PRESET_3="click 60 449
wait 2
click 283 236
wait 2
click 340 169
wait 2
click 269 308
wait 5
"

# run NAME HOME PROGRAM [OPTIONS...]: the program headless with the script
# $work/NAME/script.txt from the folder $work/elsewhere, as the user, with
# nothing of ours on PATH. Output in $work/NAME/output.txt.
run() {
    local name="$1" home="$2" program="$3"
    shift 3
    user_dir "$work/elsewhere"
    user_dir "$work/c"
    (cd "$work/elsewhere" &&
        "${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
            "$program" --headless --script "$work/$name/script.txt" --drive "C=$work/c" "$@" \
            >"$work/$name/output.txt" 2>&1)
}
script() {  # script NAME TEXT
    user_dir "$work/$1"
    printf '%s' "$2" >"$work/$1/script.txt"
}
palette() { [ -f "$1" ] && tail -c 768 "$1" | od -An -tx1 | tr -d ' \n'; }
started() {  # the run ended normally, its programs all found
    local out="$work/$1/output.txt"
    grep -q "Initializing" "$out" && grep -q "Thank You for using" "$out" &&
        ! grep -q "not found" "$out" && [ -f "$work/$1/$2" ] || { cat "$out"; return 1; }
}
mode_is() { [ "$(stat -c %a "$1")" = "$2" ] || { echo "$1 has mode $(stat -c %a "$1")"; return 1; }; }
snapshot() { (cd "$1" && find . -printf '%p %s %m %T@\n' | sort); }
installed_user_checks() {  # installed_user_checks LABEL PROGRAM: a fresh user on an installed program
    local label="$1" program="$2" home="$work/home-$1"
    user_dir "$home"
    script "$label-1" "wait 3
screenshot start.pcx
$CHOOSE_PRESET_3
screenshot chosen.pcx
"
    run "$label-1" "$home" "$program"
    check "$label: starts from another folder, finds its pictures and tools" started "$label-1" start.pcx
    local cfg="$home/.config/qmanager"
    check "$label: seeds ~/.config/qmanager (0700, 0644, 0600)" \
        bash -c "[ -f '$cfg/QMANAGER.CFG' ] && [ -f '$cfg/QMDRIVES.CFG' ] &&
                 [ \$(stat -c %a '$cfg') = 700 ] && [ \$(stat -c %a '$cfg/QMANAGER.CFG') = 644 ] &&
                 [ \$(stat -c %a '$cfg/QMDRIVES.CFG') = 600 ]"
    check "$label: the chosen preset is written to the user's file" grep -q "^cur_preset=3;" "$cfg/QMANAGER.CFG"
    script "$label-2" "wait 3
screenshot again.pcx
"
    run "$label-2" "$home" "$program"
    local start chosen again
    start="$(palette "$work/$label-1/start.pcx")"
    chosen="$(palette "$work/$label-1/chosen.pcx")"
    again="$(palette "$work/$label-2/again.pcx")"
    check "$label: the preset survives a restart" test -n "$again" -a "$again" = "$chosen" -a "$chosen" != "$start"
}

echo "== installed into a prefix"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
chmod -R a-w "$prefix"
before="$(snapshot "$prefix")"
installed_user_checks prefix "$prefix/bin/qmanager"
(cd "$work/elsewhere" && "${as_user[@]}" env -i HOME="$work/home-prefix" PATH=/usr/bin:/bin \
    "$prefix/libexec/qmanager/qmlabel" C:WORK </dev/null >"$work/qmlabel.txt" 2>&1)
check "prefix: a drive tool started by hand keeps the label in the user's drive map" \
    grep -q "^C=.*,label=WORK$" "$work/home-prefix/.config/qmanager/QMDRIVES.CFG"
check "prefix: nothing is written under the prefix" test "$before" = "$(snapshot "$prefix")"
check "prefix: --version prints the version" \
    bash -c "'$prefix/bin/qmanager' --version | grep -qx 'qmanager [0-9][0-9.]*'"

echo "== the desktop entry and the icons"
check "desktop entry: desktop-file-validate is clean" \
    bash -c "desktop-file-validate '$prefix/share/applications/qmanager.desktop' && \
             [ -z \"\$(desktop-file-validate '$prefix/share/applications/qmanager.desktop')\" ]"
for s in 16 32 48 64 128 256; do
    check "icon ${s}x$s is a PNG of that size" \
        bash -c "file '$prefix/share/icons/hicolor/${s}x$s/apps/qmanager.png' | grep -q 'PNG image data, $s x $s,'"
done

echo "== a portable copy keeps its settings beside the executable"
portable="$work/portable"
user_dir "$portable"
for f in "$build"/bin/*; do
    case "$(basename "$f")" in qm_tests | bench_*) continue ;; esac
    cp -p "$f" "$portable/"
done
user_dir "$portable"
user_dir "$work/home-portable"
script portable "wait 3
$CHOOSE_PRESET_3
screenshot chosen.pcx
"
run portable "$work/home-portable" "$portable/qmanager"
check "portable: starts" started portable chosen.pcx
check "portable: the preset is written beside the executable" grep -q "^cur_preset=3;" "$portable/QMANAGER.CFG"
check "portable: no settings folder in the home" test ! -e "$work/home-portable/.config"

# The same copy where its user may not write: the settings move to the home.
if [ "$(id -u)" -eq 0 ]; then chown -R root:root "$portable"; else chmod -R a-w "$portable"; fi
user_dir "$work/home-readonly"
before="$(snapshot "$portable")"
script readonly "wait 3
$CHOOSE_PRESET_3
screenshot chosen.pcx
"
run readonly "$work/home-readonly" "$portable/qmanager"
check "read-only portable copy: starts" started readonly chosen.pcx
check "read-only portable copy: the preset goes to the user's settings folder" \
    grep -q "^cur_preset=3;" "$work/home-readonly/.config/qmanager/QMANAGER.CFG"
check "read-only portable copy: nothing is written beside the executable" test "$before" = "$(snapshot "$portable")"

echo "== the Debian package"
rm -f "$build"/package/qmanager_*.deb
if (cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1); then
    deb="$(ls "$build"/package/qmanager_*_amd64.deb)"
    ok "cpack makes $(basename "$deb") ($(stat -c %s "$deb") bytes)"
    lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1
    check "lintian reports no errors" test $? -eq 0
    grep -v "running with root privileges" "$work/lintian.txt"
    dpkg-deb --contents "$deb" | awk '{print $6}' >"$work/contents.txt"
    missing=""
    for f in ./usr/bin/qmanager ./usr/libexec/qmanager/qmzip ./usr/libexec/qmanager/qmlabel \
             ./usr/share/qmanager/qmdata1.dat ./usr/share/qmanager/QMANAGER.CFG \
             ./usr/share/qmanager/QMDRIVES.CFG ./usr/share/applications/qmanager.desktop \
             ./usr/share/icons/hicolor/48x48/apps/qmanager.png ./usr/share/man/man1/qmanager.1.gz \
             ./usr/share/doc/qmanager/copyright ./usr/share/doc/qmanager/changelog.gz; do
        grep -qx "$f" "$work/contents.txt" || missing="$missing $f"
    done
    check "the package holds the installed layout${missing:+ (missing:$missing)}" test -z "$missing"
    depends="$(dpkg-deb -f "$deb" Depends)"
    recommends="$(dpkg-deb -f "$deb" Recommends)"
    echo "Depends: $depends"
    echo "Recommends: $recommends"
    check "Depends names SDL2 and libvterm" bash -c "[[ '$depends' == *libsdl2* && '$depends' == *libvterm* ]]"
    check "Recommends names the packers and editors" \
        bash -c "for p in zip unzip arj unar nano hexedit console-setup-linux; do [[ ', $recommends,' == *\", \$p,\"* ]] || exit 1; done"
    if [ "${QM_THROWAWAY_MACHINE:-}" = 1 ] && [ "$(id -u)" -eq 0 ]; then
        if DEBIAN_FRONTEND=noninteractive apt-get install -y -o DPkg::Lock::Timeout=300 "$deb" >"$work/apt.log" 2>&1; then
            ok "apt-get install ./$(basename "$deb")"
            installed_user_checks deb /usr/bin/qmanager
            DEBIAN_FRONTEND=noninteractive apt-get remove -y -o DPkg::Lock::Timeout=300 qmanager >>"$work/apt.log" 2>&1
            check "apt-get remove qmanager" test ! -e /usr/bin/qmanager
        else
            cat "$work/apt.log"
            bad "apt-get install ./$(basename "$deb")"
        fi
    else
        echo "SKIP: installing the package into /usr needs root on a throwaway machine (QM_THROWAWAY_MACHINE=1, as CI sets)"
    fi
else
    cat "$work/cpack.log"
    bad "cpack -G DEB"
fi

echo "install: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
