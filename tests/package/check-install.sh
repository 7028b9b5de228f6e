#!/usr/bin/env bash
# Checks of what the program installs, run by ctest:
#   check-install.sh deb|dpkg|lintian|desktop|metainfo|manual BUILD_DIR VERSION [HARDENED]
# HARDENED (ON, the default) when the build has the distribution's hardening flags; a sanitizer
# build has not, and its package is not checked for them.
# deb:      makes the Debian package, unpacks it, compares a headless run of the unpacked binary
#           with the build tree's, checks its file list and its dependencies;
# dpkg:     installs the package with dpkg in a root of its own, starts it from its desktop
#           entry's command without a display, purges it and finds nothing left;
# lintian:  lintian --pedantic finds nothing but two spelling notes it cannot avoid;
# desktop, metainfo, manual: `cmake --install` into a scratch prefix, then the desktop entry,
#           the AppStream metadata and the manual page pass their validators; the entry's
#           action "Con archivos CSV", run headless with a key script, writes the data files.
# Exit status 77 (a skip for ctest) when the validating tool is not installed.
set -euo pipefail
mode=$1 build=$2 version=$3 hardened=${4:-ON}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

needs() {
  command -v "$1" >/dev/null || { echo "skipped: $1 is not installed (scripts/test installs it)"; exit 77; }
}
fail() { echo "FAIL: $*" >&2; exit 1; }

make_package() {
  needs dpkg-deb
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack -G DEB failed"; }
  deb="$scratch/package/placas_${version}_amd64.deb"
  [[ -f $deb ]] || fail "no $(basename "$deb") was made: $(ls "$scratch/package")"
}

install_prefix() {
  cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
  prefix="$scratch/prefix"
}

# A session that evaluates a load and writes its report, then the screen as it ends.
headless_run() {
  local binary=$1 folder=$2
  mkdir -p "$folder"
  printf '1{Enter}3{Enter}{Enter}{Enter}{Enter}G{Enter}' >"$folder/keys.txt"
  (cd "$folder" && "$binary" --headless --keys keys.txt --screenshot screen.png) ||
    fail "$binary ended with status $?"
}

case $mode in
  deb)
    make_package
    dpkg-deb -x "$deb" "$scratch/root"
    headless_run "$scratch/root/usr/bin/placas" "$scratch/unpacked"
    headless_run "$build/placas" "$scratch/built"
    cmp "$scratch/unpacked/prueba.txt" "$scratch/built/prueba.txt" || fail "the reports differ"
    # The unpacked program finds its Spanish messages where the package puts them.
    LANG=C.UTF-8 LANGUAGE=es "$scratch/root/usr/bin/placas" --help | grep -q '^Uso: placas' ||
      fail "the packaged program does not answer --help in Spanish"
    cmp "$scratch/unpacked/screen.png" "$scratch/built/screen.png" || fail "the screens differ"
    [[ $(wc -c <"$scratch/built/prueba.txt") -gt 10000 ]] || fail "the report is too short"

    files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
    for wanted in ./usr/bin/placas ./usr/share/applications/placas.desktop \
                  ./usr/share/metainfo/org.placas.placas.metainfo.xml \
                  ./usr/share/man/man1/placas.1.gz ./usr/share/doc/placas/copyright \
                  ./usr/share/doc/placas/changelog.gz ./usr/share/doc/placas/README.md \
                  ./usr/share/doc/placas/guia.md ./usr/share/doc/placas/usage.md \
                  ./usr/share/doc/placas/font.md \
                  ./usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256,512x512}/apps/placas.png \
                  ./usr/share/icons/hicolor/scalable/apps/placas.svg \
                  ./usr/share/locale/es/LC_MESSAGES/placas.mo ./usr/share/man/es/man1/placas.1.gz; do
      grep -qxF "$wanted" <<<"$files" || fail "the package lacks $wanted"
    done
    # Nothing else but the icons.
    extra=$(grep -vxF -e ./usr/bin/placas -e ./usr/share/applications/placas.desktop \
              -e ./usr/share/metainfo/org.placas.placas.metainfo.xml \
              -e ./usr/share/locale/es/LC_MESSAGES/placas.mo \
              -e ./usr/share/man/man1/placas.1.gz -e ./usr/share/man/es/man1/placas.1.gz <<<"$files" |
            grep -v -e '^\./usr/share/doc/placas/[A-Za-z.-]*$' \
              -e '^\./usr/share/icons/hicolor/[0-9]*x[0-9]*/apps/placas\.png$' \
              -e '^\./usr/share/icons/hicolor/scalable/apps/placas\.svg$' || true)
    [[ -z $extra ]] || fail "the package holds unexpected files: $extra"

    # Built with the distribution's hardening: read-only relocations bound at start-up, a stack
    # protector and fortified calls.
    program="$scratch/root/usr/bin/placas"
    if [[ $hardened == ON ]] && command -v readelf >/dev/null; then
      readelf -d "$program" | grep -q 'BIND_NOW' || fail "the program is not bound at start-up"
      readelf -lW "$program" | grep -q 'GNU_RELRO' || fail "the program has no read-only relocations"
      symbols=$(readelf --dyn-syms -W "$program")
      grep -q '__stack_chk_fail' <<<"$symbols" || fail "the program has no stack protector"
      grep -qE '__[a-z]+_chk' <<<"$symbols" || fail "the program has no fortified calls"
    fi

    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for library in libc6 libsdl2-2.0-0 libpng16-16 libstdc++6; do
      tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -qxF "$library" ||
        fail "Depends lacks $library: $depends"
    done
    [[ $(dpkg-deb -f "$deb" Package) == placas && $(dpkg-deb -f "$deb" Version) == "$version" &&
       $(dpkg-deb -f "$deb" Architecture) == amd64 ]] || fail "wrong package name, version or architecture"
    ;;
  dpkg)
    # Installed for real by dpkg, in a root of its own (so the machine's own packages are not
    # touched and the dependencies are not asked for), started from its desktop entry without a
    # display, and purged: nothing of it may stay.
    needs dpkg
    make_package
    root="$scratch/system"
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/tmp"
    : >"$root/var/lib/dpkg/status"
    : >"$root/var/lib/dpkg/available"
    before=$(cd "$root" && find . | sort)
    dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" >"$scratch/dpkg.log" 2>&1 ||
      { cat "$scratch/dpkg.log"; fail "dpkg -i failed"; }
    dpkg --root="$root" -s placas 2>/dev/null | grep -qx 'Status: install ok installed' ||
      fail "dpkg does not list placas as installed"
    entry="$root/usr/share/applications/placas.desktop"
    exec_line=$(sed -n '/^\[Desktop Entry\]$/,/^\[Desktop Action/s/^Exec=//p' "$entry" | head -1)
    [[ $exec_line == placas ]] || fail "the entry runs '$exec_line'"
    mkdir -p "$scratch/started"
    printf '1{Enter}G{Enter}' >"$scratch/started/keys.txt"
    (cd "$scratch/started" && "$root/usr/bin/$exec_line" --headless --keys keys.txt) ||
      fail "the installed program ended with status $?"
    [[ -s $scratch/started/prueba.txt ]] || fail "the installed program wrote no report"
    LANG=C.UTF-8 LANGUAGE=es "$root/usr/bin/placas" --help | grep -q '^Uso: placas' ||
      fail "the installed program does not answer --help in Spanish"
    dpkg --root="$root" --force-not-root --log=/dev/null --purge placas >>"$scratch/dpkg.log" 2>&1 ||
      { cat "$scratch/dpkg.log"; fail "dpkg --purge failed"; }
    # What dpkg keeps of its own (its database, as before) aside, the root is as it was.
    after=$(cd "$root" && find . | sort)
    left=$(comm -13 <(echo "$before") <(echo "$after") | grep -v '^\./var/lib/dpkg/' || true)
    [[ -z $left ]] || fail "the purge left: $left"
    ! dpkg --root="$root" -s placas >/dev/null 2>&1 || fail "dpkg still knows placas after the purge"
    ;;
  lintian)
    needs lintian
    make_package
    # Root is warned against; the checks are the same.
    report=$(lintian --pedantic --tag-display-limit 0 -I "$deb" 2>&1 |
             grep -v 'running with root privileges' || true)
    echo "$report"
    # All that may remain: the Spanish word "serie" of the screen's texts, and "wTH", bytes of
    # the compiled-in font, which the spelling check takes for English.
    unexpected=$(grep -vxF -e 'I: placas: spelling-error-in-binary serie series [usr/bin/placas]' \
                   -e 'I: placas: spelling-error-in-binary wTH with [usr/bin/placas]' <<<"$report" |
                 grep -E '^[A-Z]: ' || true)
    [[ $hardened == ON ]] || unexpected=$(grep -v 'I: placas: hardening-' <<<"$unexpected" || true)
    [[ -z $unexpected ]] || fail "lintian --pedantic reports: $unexpected"
    ;;
  desktop)
    needs desktop-file-validate
    install_prefix
    out=$(desktop-file-validate "$prefix/share/applications/placas.desktop" 2>&1) || fail "$out"
    [[ -z $out ]] || fail "$out"
    grep -qx 'Icon=placas' "$prefix/share/applications/placas.desktop" || fail "no Icon=placas"
    grep -qx 'Exec=placas' "$prefix/share/applications/placas.desktop" || fail "no Exec=placas"
    entry="$prefix/share/applications/placas.desktop"
    grep -qx 'Actions=con-csv;con-nota;' "$entry" || fail "no Actions=con-csv;con-nota;"
    # The action's own lines: from its group's header to the next group.
    action=$(sed -n '/^\[Desktop Action con-csv\]$/,/^\[/p' "$entry")
    grep -qx 'Name=Con archivos CSV' <<<"$action" || fail "the action is not named Con archivos CSV"
    exec_line=$(sed -n 's/^Exec=//p' <<<"$action")
    [[ $exec_line == "placas --csv" ]] || fail "the action runs '$exec_line'"
    # Its command with the installed program, headless, on a session that writes a report.
    read -r -a command <<<"$exec_line"
    command[0]="$prefix/bin/${command[0]}"
    mkdir -p "$scratch/action"
    printf '1{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}G{Enter}' >"$scratch/action/keys.txt"
    (cd "$scratch/action" && "${command[@]}" --headless --keys keys.txt) ||
      fail "the action's command ended with status $?"
    for written in prueba.txt prueba.csv prueba-resumen.csv prueba-reacciones.csv prueba-diseno.csv; do
      [[ -s $scratch/action/$written ]] || fail "the action's command wrote no $written"
    done
    head -n 1 "$scratch/action/prueba.csv" | grep -q '^caso,x,y,Mx' ||
      fail "prueba.csv does not start with its header"
    # The note's action: its command writes the report and its calculation note.
    action=$(sed -n '/^\[Desktop Action con-nota\]$/,/^\[/p' "$entry")
    grep -qx 'Name=Con nota de cálculo' <<<"$action" || fail "the action is not named Con nota de cálculo"
    exec_line=$(sed -n 's/^Exec=//p' <<<"$action")
    [[ $exec_line == "placas --nota" ]] || fail "the note's action runs '$exec_line'"
    read -r -a command <<<"$exec_line"
    command[0]="$prefix/bin/${command[0]}"
    mkdir -p "$scratch/note"
    cp "$scratch/action/keys.txt" "$scratch/note/keys.txt"
    (cd "$scratch/note" && "${command[@]}" --headless --keys keys.txt) ||
      fail "the note's action's command ended with status $?"
    grep -q '<title>Nota de cálculo' "$scratch/note/prueba.html" 2>/dev/null ||
      fail "the note's action's command wrote no prueba.html"
    ;;
  metainfo)
    needs appstreamcli
    install_prefix
    appstreamcli validate --no-net "$prefix/share/metainfo/org.placas.placas.metainfo.xml" ||
      fail "the AppStream metadata is not valid"
    grep -q "<release version=\"$version\"" "$prefix/share/metainfo/org.placas.placas.metainfo.xml" ||
      fail "the metadata does not name release $version"
    ;;
  manual)
    install_prefix
    # Every option --help names, each manual page names too (English and Spanish), and each page
    # renders as man shows it.
    options=$("$prefix/bin/placas" --help | grep -oE '^  --[a-z]+' | sed 's/^ *//' | sort -u)
    [[ -n $options ]] || fail "--help names no option"
    for page in "$prefix/share/man/man1/placas.1" "$prefix/share/man/es/man1/placas.1"; do
      [[ -f $page ]] || fail "no manual page $page"
      if command -v mandoc >/dev/null; then
        mandoc -Tlint -W style "$page" || fail "mandoc -Tlint finds faults in $page"
      else
        needs groff
        out=$(groff -ww -z -man "$page" 2>&1) && [[ -z $out ]] || fail "groff -ww: $out"
      fi
      for option in $options; do
        grep -qF -- "${option//-/\\-}" "$page" || fail "$page does not name $option"
      done
      for key in F11 F12 'placas\-N.png'; do
        grep -qF -- "$key" "$page" || fail "$page does not name $key"
      done
      if command -v man >/dev/null; then
        shown=$(MANWIDTH=80 man -l "$page" 2>&1) || fail "man -l $page: $shown"
        grep -q -- '--record' <<<"$shown" || fail "man -l $page does not show --record"
      fi
    done
    for section in OPTIONS KEYS FILES 'EXIT STATUS'; do
      grep -qx ".SH $section" "$prefix/share/man/man1/placas.1" ||
        fail "the manual page has no $section section"
    done
    for section in OPCIONES TECLAS ARCHIVOS 'ESTADO DE SALIDA'; do
      grep -qx ".SH $section" "$prefix/share/man/es/man1/placas.1" ||
        fail "the Spanish manual page has no $section section"
    done
    # man -L es finds the Spanish page among the installed ones.
    if command -v man >/dev/null; then
      spanish=$(MANPATH="$prefix/share/man" MANWIDTH=80 man -L es placas 2>/dev/null | head -3)
      grep -q 'NOMBRE' <<<"$spanish" || fail "man -L es placas does not show the Spanish page"
    fi
    ;;
  *)
    fail "unknown check $mode"
    ;;
esac
echo "ok: $mode"
