#!/usr/bin/env bash
# Checks of what the program installs, run by ctest:
#   check-install.sh deb|hardening|reproducible|date|dpkg|lintian|desktop|metainfo|manual|run
#                    BUILD_DIR VERSION [HARDENED]
# HARDENED (ON, the default) when the build has the distribution's hardening flags; a sanitizer
# build has not, and its package is not checked for them.
# deb:      makes the Debian package, unpacks it, compares a headless run of the unpacked binary
#           with the build tree's, checks its file list and its dependencies;
# hardening: hardening-check finds every protection in the packaged program, stack clash and
#           control-flow protection included;
# reproducible: builds and packs the source twice afresh, in two folders, at two times, under
#           two umasks and time zones: the two packages are the same bytes, dated by the last
#           commit, owned by root, with no time in a gzip header;
# date:     the date a package is given, from a git tree, a tree outside git, a tree inside
#           another repository, and SOURCE_DATE_EPOCH;
# dpkg:     installs the package with dpkg in a root of its own, starts it from its desktop
#           entry's command without a display, purges it and finds nothing left;
# lintian:  lintian --pedantic finds nothing but three spelling notes it cannot avoid;
# desktop, metainfo, manual: `cmake --install` into a scratch prefix, then the desktop entry,
#           the AppStream metadata and the manual page pass their validators; the entry's
#           actions "Con archivos CSV", "Con nota de cálculo", "Con hoja de cálculo" and "En
#           doble precisión", run headless with a key script, write the data files, the note,
#           the workbook and a report of the double evaluation;
# run:      README's sequence in a build folder of its own: `scripts/run --build-only` (the
#           build of scripts/run, which starts nothing), then `cmake --install` into a scratch
#           prefix; every file the install lists is there, the same files as in the package,
#           and the installed program answers in Spanish.
# Exit status 77 (a skip for ctest) when the validating tool is not installed.
set -euo pipefail
mode=$1 build=$2 version=$3 hardened=${4:-ON}
here=$(cd "$(dirname "$0")" && pwd -P)
source=$(cd "$here/../.." && pwd -P)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

needs() {
  command -v "$1" >/dev/null || { echo "skipped: $1 is not installed (scripts/test installs it)"; exit 77; }
}
fail() { echo "FAIL: $*" >&2; exit 1; }

# The files installed below the prefix (the package's usr/), one a line, sorted; the package
# compresses the manual pages and the change log ($1 .gz there, "" for `cmake --install`).
installed_files() {
  local gz=$1 size
  {
    printf '%s\n' bin/placas share/applications/placas.desktop \
      share/metainfo/org.placas.placas.metainfo.xml share/locale/es/LC_MESSAGES/placas.mo \
      "share/man/man1/placas.1$gz" "share/man/es/man1/placas.1$gz" \
      share/doc/placas/copyright "share/doc/placas/changelog$gz" share/doc/placas/README.md \
      share/doc/placas/guia.md share/doc/placas/guia.html share/doc/placas/usage.md share/doc/placas/font.md \
      share/doc/placas/proyecto.md share/doc/placas/ejemplo-proyecto.toml \
      share/icons/hicolor/scalable/apps/placas.svg share/doc-base/placas-guia
    for size in 16 24 32 48 64 128 256 512; do
      echo "share/icons/hicolor/${size}x${size}/apps/placas.png"
    done
  } | sort
}

make_package() {
  needs dpkg-deb
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack -G DEB failed"; }
  deb="$scratch/package/placas_${version}_amd64.deb"
  [[ -f $deb ]] || fail "no $(basename "$deb") was made: $(ls "$scratch/package")"
}

# Whether `binary` answers --help in Spanish. Its whole answer is read before it is looked at:
# grep -q leaves at the first match, and a program still writing would then fail on the closed
# pipe, which pipefail takes for the answer's failure.
answers_in_spanish() {
  local answer
  answer=$(LANG=C.UTF-8 LANGUAGE=es "$1" --help) || return 1
  grep -q '^Uso: placas' <<<"$answer"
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
    answers_in_spanish "$scratch/root/usr/bin/placas" ||
      fail "the packaged program does not answer --help in Spanish"
    cmp "$scratch/unpacked/screen.png" "$scratch/built/screen.png" || fail "the screens differ"
    [[ $(wc -c <"$scratch/built/prueba.txt") -gt 10000 ]] || fail "the report is too short"

    files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
    for wanted in $(installed_files .gz | sed 's|^|./usr/|'); do
      grep -qxF "$wanted" <<<"$files" || fail "the package lacks $wanted"
    done
    # Nothing else but the icons.
    extra=$(grep -vxF -e ./usr/bin/placas -e ./usr/share/applications/placas.desktop \
              -e ./usr/share/metainfo/org.placas.placas.metainfo.xml \
              -e ./usr/share/locale/es/LC_MESSAGES/placas.mo \
              -e ./usr/share/man/man1/placas.1.gz -e ./usr/share/man/es/man1/placas.1.gz \
              -e ./usr/share/doc-base/placas-guia <<<"$files" |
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
  hardening)
    # What Debian's hardening-check reads from the packaged program. Stack clash protection and
    # control-flow protection are asked for where the compiler takes them (CMakeLists.txt).
    [[ $hardened == ON ]] ||
      { echo "skipped: this build has no hardening flags (a sanitizer build, or PLACAS_HARDENING off)"; exit 77; }
    needs hardening-check
    needs objdump
    make_package
    dpkg-deb -x "$deb" "$scratch/root"
    program="$scratch/root/usr/bin/placas"
    cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
    report=$(hardening-check "$program" || true)
    echo "$report"
    for protection in 'Position Independent Executable' 'Stack protected' 'Fortify Source functions' \
                      'Read-only relocations' 'Immediate binding'; do
      grep -q "^ $protection: yes" <<<"$report" || fail "hardening-check: $protection is not yes"
    done
    disassembly=$(LC_ALL=C objdump -d --no-show-raw-insn "$program")
    if [[ $(cached PLACAS_HAS_fstack_clash_protection) == 1 ]]; then
      # hardening-check knows only the probing loop of a frame of unknown size; a frame of a few
      # pages is probed page by page: the stack pointer moved down one page, then the word it
      # points at touched, which nothing but a probe does.
      if ! grep -q '^ Stack clash protection: yes' <<<"$report"; then
        awk '{sub(/^ *[0-9a-f]+:\t/, "")}
             previous ~ /^sub +\$0x1000,%rsp$/ && /^orq +\$0x0,\(%rsp\)$/ {found = 1}
             {previous = $0}
             END {exit !found}' <<<"$disassembly" ||
          fail "the program's stack is not probed page by page (-fstack-clash-protection)"
      fi
    fi
    if [[ $(cached PLACAS_HAS_fcf_protection) == 1 ]]; then
      # The linker marks the program as protected (IBT, SHSTK) only if every object it links is:
      # where the C library's start files are not (Debian 12), the program's own functions must
      # still each begin with the landing instruction.
      cxx=$(cached CMAKE_CXX_COMPILER)
      unmarked=()
      for start in Scrt1.o crti.o crtn.o; do
        file=$("$cxx" -print-file-name="$start")
        readelf -n "$file" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK' || unmarked+=("$file")
      done
      if ((${#unmarked[@]} == 0)); then
        grep -q '^ Control flow integrity: yes' <<<"$report" ||
          fail "hardening-check: the program is not marked for control-flow protection"
      else
        echo "The C library's start files are not marked for control-flow protection" \
             "(${unmarked[*]}): the program's own functions are checked instead."
        # The build tree's program is the packaged one before stripping: the same code, with
        # the symbols that name its functions.
        objcopy -O binary --only-section=.text "$program" "$scratch/packaged.text"
        objcopy -O binary --only-section=.text "$build/placas" "$scratch/built.text"
        cmp -s "$scratch/packaged.text" "$scratch/built.text" ||
          fail "the packaged program's code is not the build tree's"
        # main and every C++ function with external linkage: the program's own code, which any
        # code may reach through a pointer.
        LC_ALL=C nm --defined-only "$build/placas" |
          awk '$2 ~ /^[TW]$/ && ($3 == "main" || $3 ~ /^_Z/) {print $3}' | LC_ALL=C sort -u \
          >"$scratch/global"
        LC_ALL=C objdump -d --no-show-raw-insn "$build/placas" |
          awk '/^[0-9a-f]+ <[^>]*>:$/ {name = substr($2, 2, length($2) - 3)
                                       if ((getline line) > 0) {split(line, field, "\t")
                                                                print name, field[2]}}' |
          LC_ALL=C sort -k1,1 >"$scratch/first"
        LC_ALL=C join "$scratch/first" "$scratch/global" >"$scratch/entries"
        checked=$(wc -l <"$scratch/entries")
        ((checked > 0)) || fail "no function of the program was found to check"
        missing=$(awk '$2 != "endbr64" {print $1}' "$scratch/entries")
        [[ -z $missing ]] ||
          fail "$(wc -l <<<"$missing") functions do not begin with endbr64 (-fcf-protection):" \
               "$(head -5 <<<"$missing" | tr '\n' ' ')"
        echo "$checked functions begin with endbr64"
      fi
    fi
    ;;
  reproducible)
    needs dpkg-deb
    needs python3
    jobs=${PLACAS_PACKAGE_TEST_JOBS:-4}
    # The date the packages must carry (cmake/SourceDateEpoch.cmake): the last commit's, or the
    # change log's newest entry's outside git.
    epoch=""
    if [[ $(git -C "$source" rev-parse --show-toplevel 2>/dev/null) == "$source" ]]; then
      epoch=$(git -C "$source" log -1 --format=%ct 2>/dev/null || true)
    fi
    if [[ -z $epoch ]]; then
      epoch=$(date -u -d "$(sed -n 's/^ -- .*>  //p' "$source/data/changelog" | head -1)" +%s)
    fi
    # Configures, builds and packs the source afresh in a folder as scripts/package does, under
    # the umask and time zone given, with no SOURCE_DATE_EPOCH from outside; cpack packs under
    # umask 022, as scripts/package does.
    pack_afresh() {
      local folder=$1 mask=$2 zone=$3
      (
        umask "$mask"
        export TZ=$zone
        unset SOURCE_DATE_EPOCH
        cmake -S "$source" -B "$folder" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
          -DPLACAS_BENCHMARKS=OFF &&
          cmake --build "$folder" -j"$jobs" &&
          cd "$folder" && umask 022 && cpack -G DEB -B "$folder/package"
      ) >"$folder.log" 2>&1 || { tail -n 30 "$folder.log"; fail "building or packing in $folder failed"; }
      packed="$folder/package/placas_${version}_amd64.deb"
      [[ -f $packed ]] || fail "$folder made no $(basename "$packed")"
    }
    start=$SECONDS
    pack_afresh "$scratch/one" 022 UTC
    one=$packed
    pack_afresh "$scratch/second-build-folder" 077 Pacific/Chatham
    two=$packed
    echo "two builds and packages: $((SECONDS - start)) s"
    python3 "$here/deb_members.py" "$one" "$epoch" || fail "the package's dates, owners or order"
    if ! cmp "$one" "$two"; then
      for member in debian-binary control.tar.gz data.tar.gz; do
        cmp -s <(ar p "$one" "$member") <(ar p "$two" "$member") || echo "$member differs"
      done
      diff <(dpkg-deb -c "$one") <(dpkg-deb -c "$two") || true
      fail "two builds of one source made different packages"
    fi
    # Packed once more under umask 077: the .deb's own three members take their modes from
    # cpack's umask (dpkg reads none), the archives in them are the same bytes.
    (umask 077; cd "$scratch/second-build-folder" && cpack -G DEB -B "$scratch/umask077") \
      >"$scratch/umask077.log" 2>&1 || { cat "$scratch/umask077.log"; fail "cpack under umask 077 failed"; }
    for member in control.tar.gz data.tar.gz; do
      cmp <(ar p "$one" "$member") <(ar p "$scratch/umask077/$(basename "$one")" "$member") ||
        fail "packed under umask 077, the package's $member differs"
    done
    ;;
  date)
    needs git
    # A change log of two entries: the newest, first, dates the package.
    changelog() {
      mkdir -p "$1/data"
      printf '%s\n' 'placas (0.2.0) unstable; urgency=medium' '' '  * Second.' '' \
        ' -- placas developers <placas@example.org>  Sat, 01 Jan 2000 00:00:00 +0000' '' \
        'placas (0.1.0) unstable; urgency=medium' '' '  * First.' '' \
        ' -- placas developers <placas@example.org>  Fri, 01 Jan 1999 00:00:00 +0000' \
        >"$1/data/changelog"
    }
    repository() {  # repository FOLDER [COMMIT_DATE]: a repository there, with a commit if dated
      local git=(env GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null git -C "$1"
                 -c user.name=placas -c user.email=placas@example.org)
      "${git[@]}" init -q
      if [[ -n ${2:-} ]]; then
        "${git[@]}" add -A
        GIT_COMMITTER_DATE="$2" GIT_AUTHOR_DATE="$2" "${git[@]}" commit -q -m tree
      fi
    }
    changelog "$scratch/plain"
    changelog "$scratch/own" && repository "$scratch/own" '@1500000000 +0000'
    changelog "$scratch/uncommitted" && repository "$scratch/uncommitted"
    changelog "$scratch/outer/placas" && repository "$scratch/outer" '@1600000000 +0000'
    mkdir -p "$scratch/bare"
    mkdir -p "$scratch/undated/data" && : >"$scratch/undated/data/changelog"
    printf '%s\n' "include($source/cmake/SourceDateEpoch.cmake)" \
      'placas_source_date_epoch(${TREE} epoch)' 'file(WRITE ${OUT} "${epoch}")' >"$scratch/date.cmake"
    # tree, SOURCE_DATE_EPOCH ("-": none), the date, or "refused"
    cases=(
      "plain - 946684800"
      "plain 1234567890 1234567890"
      "plain yesterday refused"
      "own - 1500000000"
      "own 1234567890 1234567890"
      "uncommitted - 946684800"
      "outer/placas - 946684800"
      "outer - 1600000000"
      "bare - refused"
      "undated - refused"
    )
    for case in "${cases[@]}"; do
      read -r tree given wanted <<<"$case"
      environment=(env -u SOURCE_DATE_EPOCH)
      [[ $given == - ]] || environment+=("SOURCE_DATE_EPOCH=$given")
      rm -f "$scratch/date"
      if "${environment[@]}" cmake -DTREE="$scratch/$tree" -DOUT="$scratch/date" -P "$scratch/date.cmake" \
           >"$scratch/date.log" 2>&1; then
        got=$(cat "$scratch/date")
      else
        got=refused
      fi
      [[ $got == "$wanted" ]] ||
        fail "tree $tree, SOURCE_DATE_EPOCH $given: got $got, not $wanted: $(cat "$scratch/date.log")"
    done
    echo "${#cases[@]} trees dated"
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
    answers_in_spanish "$root/usr/bin/placas" ||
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
    # All that may remain: the Spanish words "serie" of the screen's texts and "Autor" of the
    # design's note, and "wTH", bytes of the compiled-in font, which the spelling check takes for
    # English.
    unexpected=$(grep -vxF -e 'I: placas: spelling-error-in-binary serie series [usr/bin/placas]' \
                   -e 'I: placas: spelling-error-in-binary Autor Author [usr/bin/placas]' \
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
    grep -qx 'Actions=con-csv;con-nota;con-excel;en-doble;' "$entry" ||
      fail "no Actions=con-csv;con-nota;con-excel;en-doble;"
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
    for written in prueba.txt prueba.csv prueba-resumen.csv prueba-reacciones.csv prueba-diseno.csv \
                   prueba-extremos.csv; do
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
    # The workbook's action: its command writes the report and the workbook, and no data file.
    action=$(sed -n '/^\[Desktop Action con-excel\]$/,/^\[/p' "$entry")
    grep -qx 'Name=Con hoja de cálculo' <<<"$action" || fail "the action is not named Con hoja de cálculo"
    exec_line=$(sed -n 's/^Exec=//p' <<<"$action")
    [[ $exec_line == "placas --excel" ]] || fail "the workbook's action runs '$exec_line'"
    read -r -a command <<<"$exec_line"
    command[0]="$prefix/bin/${command[0]}"
    mkdir -p "$scratch/workbook"
    cp "$scratch/action/keys.txt" "$scratch/workbook/keys.txt"
    (cd "$scratch/workbook" && "${command[@]}" --headless --keys keys.txt) ||
      fail "the workbook's action's command ended with status $?"
    [[ $(file -b "$scratch/workbook/prueba.xlsx" 2>/dev/null) == "Microsoft Excel 2007+" ]] ||
      fail "the workbook's action's command wrote no workbook prueba.xlsx"
    [[ ! -e $scratch/workbook/prueba.csv && -s $scratch/workbook/prueba.txt ]] ||
      fail "the workbook's action's command did not write the report alone beside it"
    # The action in double precision: its command writes the report from the double series,
    # which is not the single-precision run's.
    action=$(sed -n '/^\[Desktop Action en-doble\]$/,/^\[/p' "$entry")
    grep -qx 'Name=En doble precisión' <<<"$action" || fail "the action is not named En doble precisión"
    exec_line=$(sed -n 's/^Exec=//p' <<<"$action")
    [[ $exec_line == "placas --doble" ]] || fail "the double action runs '$exec_line'"
    read -r -a command <<<"$exec_line"
    command[0]="$prefix/bin/${command[0]}"
    mkdir -p "$scratch/double"
    printf 'I40{Enter}2{Enter}{Enter}{Enter}{Enter}{Enter}G{Enter}' >"$scratch/double/keys.txt"
    (cd "$scratch/double" && "${command[@]}" --headless --keys keys.txt) ||
      fail "the double action's command ended with status $?"
    cp "$scratch/double/prueba.txt" "$scratch/double/doble.txt" 2>/dev/null ||
      fail "the double action's command wrote no prueba.txt"
    (cd "$scratch/double" && "$prefix/bin/placas" --headless --keys keys.txt) ||
      fail "the single-precision run ended with status $?"
    ! cmp -s "$scratch/double/prueba.txt" "$scratch/double/doble.txt" ||
      fail "the double action's report is the single-precision one"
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
  run)
    # The sequence exactly as README gives it, from a build folder that does not exist yet:
    # nothing built before (the test's own build folder) may stand in for what it builds.
    source=$(cd "$(dirname "$0")/../.." && pwd)
    fresh="$scratch/build"
    unset BUILD_TYPE CMAKE_EXTRA_ARGS
    BUILD_DIR=$fresh "$source/scripts/run" --build-only >"$scratch/run.log" 2>&1 ||
      { tail -n 30 "$scratch/run.log"; fail "scripts/run --build-only failed"; }
    [[ -x $fresh/placas ]] || fail "scripts/run --build-only built no $fresh/placas"
    cmake --install "$fresh" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1 ||
      { cat "$scratch/install.log"; fail "cmake --install after scripts/run failed"; }
    prefix="$scratch/prefix"
    # Every file the install lists is in place, and they are those the package holds.
    while read -r listed; do
      [[ -f $listed ]] || fail "the install lists $listed, which is not there"
    done <"$fresh/install_manifest.txt"
    got=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
    [[ $got == "$(installed_files "")" ]] ||
      fail "the install holds other files than the package's: $(diff <(installed_files "") <(echo "$got") || true)"
    # The installed program finds its catalogue, and runs a session headless.
    answers_in_spanish "$prefix/bin/placas" ||
      fail "the installed program does not answer --help in Spanish"
    headless_run "$prefix/bin/placas" "$scratch/installed"
    [[ -s $scratch/installed/prueba.txt ]] || fail "the installed program wrote no report"
    ;;
  *)
    fail "unknown check $mode"
    ;;
esac
echo "ok: $mode"
