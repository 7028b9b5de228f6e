#!/usr/bin/env python3
"""The winget and Scoop manifests that scripts/windows fills, checked here since no network
reaches the stores: against the stores' published schemas (their required fields, patterns,
lengths and choices; winget's multi-file form 1.6.0 of version, installer and default locale
manifests, and Scoop's app manifest), and against the files they describe (the version, the
SHA-256 of the setup and the zip, the program's path inside the zip). The same checks are then
made to fail: on each required field taken away, a hash one digit short, a version that differs
from the others, and a few values the schemas refuse.

    store_manifests_test.py WINDOWS_BUILD_DIR VERSION

Ends with 77 (skipped) where the Windows build has no manifests (scripts/windows makes them).
"""
import copy
import hashlib
import json
import os
import re
import sys
import zipfile

# The schemas' patterns.
IDENTIFIER = re.compile(r'^[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}(\.[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}){1,7}$')
VERSION = re.compile(r'^[^\\/:\*\?"<>\|\x01-\x1f]+$')
LOCALE = re.compile(r"^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$")
_PART = r"(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])"
MANIFEST_VERSION = re.compile(rf"^{_PART}(\.{_PART}){{2}}$")
OS_VERSION = re.compile(rf"^{_PART}(\.{_PART}){{0,3}}$")
URL = re.compile(r"^([Hh][Tt][Tt][Pp][Ss]?)://.+$")
SHA256 = re.compile(r"^[A-Fa-f0-9]{64}$")
SCOOP_VERSION = re.compile(r"^[\w\-.+_]+$")
SCOOP_HASH = re.compile(r"^([a-fA-F0-9]{64}|(sha1|sha256|sha512|md5):([a-fA-F0-9]{32}|[a-fA-F0-9]{40}|"
                        r"[a-fA-F0-9]{64}|[a-fA-F0-9]{128}))$")
ARCHITECTURES = {"x86", "x64", "arm", "arm64", "neutral"}
INSTALLER_TYPES = {"msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn", "pwa",
                   "portable"}
NESTED_TYPES = INSTALLER_TYPES - {"zip", "pwa"}
RETURN_RESPONSES = {"packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse",
                    "missingDependency", "diskFull", "insufficientMemory", "invalidParameter",
                    "noNetwork", "contactSupport", "rebootRequiredToFinish",
                    "rebootRequiredForInstall", "rebootInitiated", "cancelledByUser",
                    "alreadyInstalled", "downgrade", "blockedByPolicy", "systemNotSupported",
                    "custom"}
REQUIRED = {
    "version": ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType",
                "ManifestVersion"],
    "installer": ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType",
                  "ManifestVersion"],
    "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher",
                      "PackageName", "License", "ShortDescription", "ManifestType",
                      "ManifestVersion"],
}
INSTALLER_REQUIRED = ["Architecture", "InstallerUrl", "InstallerSha256"]
ELEVATIONS = {"elevationRequired", "elevationProhibited", "elevatesSelf"}
# Each switch's longest value.
SWITCHES = {"Silent": 512, "SilentWithProgress": 512, "Interactive": 512, "InstallLocation": 512,
            "Log": 512, "Upgrade": 512, "Custom": 2048}
# (minimum, maximum) lengths of the default locale's texts.
LOCALE_LENGTHS = {"Publisher": (2, 256), "PackageName": (2, 256), "License": (3, 512),
                  "ShortDescription": (3, 256), "Description": (3, 10000), "Moniker": (1, 40),
                  "Author": (2, 256), "Copyright": (3, 512)}
SCOOP_KEYS = {"_comment", "##", "architecture", "autoupdate", "bin", "persist", "checkver",
              "cookie", "depends", "description", "env_add_path", "env_set", "extract_dir",
              "extract_to", "hash", "homepage", "innosetup", "installer", "license", "msi",
              "notes", "post_install", "pre_install", "psmodule", "shortcuts", "suggest",
              "uninstaller", "url", "version"}
SCOOP_ARCHITECTURE_KEYS = {"bin", "checkver", "extract_dir", "hash", "installer", "msi",
                           "post_install", "pre_install", "shortcuts", "uninstaller", "url"}


def matches(pattern, value, limit=None):
    return isinstance(value, str) and pattern.match(value) and (limit is None or len(value) <= limit)


def common_faults(kind, manifest):
    faults = [f"{kind}: no {field}" for field in REQUIRED[kind] if field not in manifest]
    if "PackageIdentifier" in manifest and not matches(IDENTIFIER, manifest["PackageIdentifier"], 128):
        faults.append(f"{kind}: PackageIdentifier {manifest['PackageIdentifier']!r}")
    if "PackageVersion" in manifest and not matches(VERSION, str(manifest["PackageVersion"]), 128):
        faults.append(f"{kind}: PackageVersion {manifest['PackageVersion']!r}")
    if "ManifestType" in manifest and manifest["ManifestType"] != kind:
        faults.append(f"{kind}: ManifestType {manifest['ManifestType']!r}")
    if "ManifestVersion" in manifest and not matches(MANIFEST_VERSION, manifest["ManifestVersion"]):
        faults.append(f"{kind}: ManifestVersion {manifest['ManifestVersion']!r}")
    return faults


def installer_faults(installer, at):
    faults = [f"{at}: no {field}" for field in INSTALLER_REQUIRED if field not in installer]
    if "Architecture" in installer and installer["Architecture"] not in ARCHITECTURES:
        faults.append(f"{at}: Architecture {installer['Architecture']!r}")
    if "InstallerUrl" in installer and not matches(URL, installer["InstallerUrl"], 2048):
        faults.append(f"{at}: InstallerUrl {installer['InstallerUrl']!r}")
    if "InstallerSha256" in installer and not matches(SHA256, installer["InstallerSha256"]):
        faults.append(f"{at}: InstallerSha256 {installer['InstallerSha256']!r}")
    if installer.get("Scope", "user") not in ("user", "machine"):
        faults.append(f"{at}: Scope {installer['Scope']!r}")
    if installer.get("ElevationRequirement", "elevatesSelf") not in ELEVATIONS:
        faults.append(f"{at}: ElevationRequirement {installer['ElevationRequirement']!r}")
    for switch, value in (installer.get("InstallerSwitches") or {}).items():
        if switch not in SWITCHES or not (isinstance(value, str) and
                                          1 <= len(value) <= SWITCHES[switch]):
            faults.append(f"{at}: InstallerSwitches {switch} {value!r}")
    if "NestedInstallerType" in installer and installer["NestedInstallerType"] not in NESTED_TYPES:
        faults.append(f"{at}: NestedInstallerType {installer['NestedInstallerType']!r}")
    for nested in installer.get("NestedInstallerFiles") or []:
        if not isinstance(nested.get("RelativeFilePath"), str) or not nested["RelativeFilePath"]:
            faults.append(f"{at}: a NestedInstallerFile without RelativeFilePath")
        alias = nested.get("PortableCommandAlias")
        if alias is not None and not (isinstance(alias, str) and 1 <= len(alias) <= 40):
            faults.append(f"{at}: PortableCommandAlias {alias!r}")
    for expected in installer.get("ExpectedReturnCodes") or []:
        code = expected.get("InstallerReturnCode")
        if not isinstance(code, int) or code == 0 or not -2**31 <= code <= 2**32 - 1:
            faults.append(f"{at}: InstallerReturnCode {code!r}")
        if expected.get("ReturnResponse") not in RETURN_RESPONSES:
            faults.append(f"{at}: ReturnResponse {expected.get('ReturnResponse')!r}")
    return faults


def winget_faults(version, installer, locale):
    """What the three manifests of one package version break of winget's schemas, and of their
    agreement with each other."""
    faults = (common_faults("version", version) + common_faults("installer", installer) +
              common_faults("defaultLocale", locale))
    for kind, manifest, field in (("version", version, "DefaultLocale"),
                                  ("defaultLocale", locale, "PackageLocale")):
        if field in manifest and not matches(LOCALE, manifest[field], 20):
            faults.append(f"{kind}: {field} {manifest[field]!r}")
    if version.get("DefaultLocale") != locale.get("PackageLocale"):
        faults.append("the default locale is not the locale manifest's")
    for field in ("PackageIdentifier", "PackageVersion"):
        if len({str(m.get(field)) for m in (version, installer, locale)}) != 1:
            faults.append(f"the three manifests' {field} differ")
    if "MinimumOSVersion" in installer and not matches(OS_VERSION, installer["MinimumOSVersion"]):
        faults.append(f"installer: MinimumOSVersion {installer['MinimumOSVersion']!r}")
    installers = installer.get("Installers")
    if "Installers" in installer and not (isinstance(installers, list) and 1 <= len(installers) <= 1024):
        faults.append("installer: Installers is no list of 1 to 1024")
    for number, entry in enumerate(installers if isinstance(installers, list) else []):
        at = f"installer {number + 1}"
        faults += installer_faults(entry, at)
        kind = entry.get("InstallerType", installer.get("InstallerType"))
        if kind not in INSTALLER_TYPES:
            faults.append(f"{at}: InstallerType {kind!r}")
        if kind == "zip" and not entry.get("NestedInstallerFiles"):
            faults.append(f"{at}: a zip with no NestedInstallerFiles")
    for field, (shortest, longest) in LOCALE_LENGTHS.items():
        value = locale.get(field)
        if field in locale and not (isinstance(value, str) and shortest <= len(value) <= longest):
            faults.append(f"defaultLocale: {field} of {len(str(value))} characters")
    tags = locale.get("Tags") or []
    if len(tags) > 16 or any(not (isinstance(t, str) and 1 <= len(t) <= 40) for t in tags):
        faults.append("defaultLocale: Tags")
    for field in ("PackageUrl", "PublisherUrl", "LicenseUrl"):
        if field in locale and not matches(URL, locale[field], 2048):
            faults.append(f"defaultLocale: {field} {locale[field]!r}")
    return faults


def scoop_url_faults(url, at):
    urls = url if isinstance(url, list) else [url]
    return [f"{at}: url {u!r}" for u in urls
            if not isinstance(u, str) or "$" in u or not re.match(r"^[A-Za-z][A-Za-z0-9+.-]*://\S+$", u)]


def scoop_faults(manifest):
    """What a Scoop app manifest breaks of Scoop's schema, and of what the main buckets ask of
    every app (a description, a home page and a licence)."""
    faults = [f"scoop: no {field}" for field in ("version", "description", "homepage", "license")
              if field not in manifest]
    faults += [f"scoop: unknown field {field}" for field in manifest if field not in SCOOP_KEYS]
    if "version" in manifest and not matches(SCOOP_VERSION, manifest["version"]):
        faults.append(f"scoop: version {manifest['version']!r}")
    places = [("scoop", manifest)]
    for name, architecture in (manifest.get("architecture") or {}).items():
        if name not in ("32bit", "64bit"):
            faults.append(f"scoop: architecture {name!r}")
        faults += [f"scoop {name}: unknown field {f}" for f in architecture
                   if f not in SCOOP_ARCHITECTURE_KEYS]
        places.append((f"scoop {name}", architecture))
    downloads = 0
    for at, place in places:
        if "url" in place:
            downloads += 1
            faults += scoop_url_faults(place["url"], at)
            if "hash" not in place:
                faults.append(f"{at}: a url with no hash")
        if "hash" in place:
            hashes = place["hash"] if isinstance(place["hash"], list) else [place["hash"]]
            faults += [f"{at}: hash {h!r}" for h in hashes if not matches(SCOOP_HASH, h)]
        for shortcut in place.get("shortcuts") or []:
            if not (isinstance(shortcut, list) and 2 <= len(shortcut) <= 4 and
                    all(isinstance(part, str) for part in shortcut)):
                faults.append(f"{at}: shortcut {shortcut!r}")
    if downloads == 0:
        faults.append("scoop: nothing to download (no url)")
    if "homepage" in manifest:
        faults += scoop_url_faults(manifest["homepage"], "scoop homepage")
    return faults


def sha256_of(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def build_faults(manifests, build_dir, version):
    """Where the manifests disagree with the build: the version, the files' SHA-256, the paths
    inside the zip."""
    winget_version, installer, locale, scoop = manifests
    faults = []
    for name, manifest, field in (("version", winget_version, "PackageVersion"),
                                  ("installer", installer, "PackageVersion"),
                                  ("defaultLocale", locale, "PackageVersion"),
                                  ("scoop", scoop, "version")):
        if str(manifest.get(field)) != version:
            faults.append(f"{name}: version {manifest.get(field)!r}, not {version}")
    downloads = [(f"installer {n + 1}", e.get("InstallerUrl"), e.get("InstallerSha256"))
                 for n, e in enumerate(installer.get("Installers") or [])]
    for name, architecture in (scoop.get("architecture") or {}).items():
        downloads.append((f"scoop {name}", architecture.get("url"), architecture.get("hash")))
    if "url" in scoop:
        downloads.append(("scoop", scoop["url"], scoop.get("hash")))
    for at, url, digest in downloads:
        if not isinstance(url, str) or not isinstance(digest, str):
            continue
        built = os.path.join(build_dir, url.rsplit("/", 1)[-1])
        if not os.path.exists(built):
            faults.append(f"{at}: {url} names no file of the build")
        elif digest.lower().removeprefix("sha256:") != sha256_of(built):
            faults.append(f"{at}: the SHA-256 is not that of {os.path.basename(built)}")
    zip_path = os.path.join(build_dir, f"placas-{version}-win64.zip")
    if os.path.exists(zip_path):
        with zipfile.ZipFile(zip_path) as archive:
            names = set(archive.namelist())
        for entry in installer.get("Installers") or []:
            for nested in entry.get("NestedInstallerFiles") or []:
                if nested.get("RelativeFilePath") not in names:
                    faults.append(f"installer: the zip has no {nested.get('RelativeFilePath')}")
        folder = scoop.get("extract_dir", "")
        for program in [scoop.get("bin")] + [s[0] for s in scoop.get("shortcuts") or []]:
            if isinstance(program, str) and f"{folder}/{program}" not in names:
                faults.append(f"scoop: the zip has no {folder}/{program}")
    return faults


def all_faults(manifests, build_dir, version):
    winget_version, installer, locale, scoop = manifests
    return (winget_faults(winget_version, installer, locale) + scoop_faults(scoop) +
            build_faults(manifests, build_dir, version))


def broken_copies(manifests):
    """(what was broken, the four manifests with it broken): each must be found."""
    names = ("version", "installer", "defaultLocale")
    for index, kind in enumerate(names):
        for field in REQUIRED[kind]:
            broken = copy.deepcopy(manifests)
            del broken[index][field]
            yield f"{kind} without {field}", broken
    for field in INSTALLER_REQUIRED:
        broken = copy.deepcopy(manifests)
        del broken[1]["Installers"][0][field]
        yield f"an installer without {field}", broken
    for field in ("version", "description", "homepage", "license"):
        broken = copy.deepcopy(manifests)
        del broken[3][field]
        yield f"scoop without {field}", broken

    def changed(what, change):
        broken = copy.deepcopy(manifests)
        change(broken)
        return what, broken

    yield changed("a setup hash one digit short",
                  lambda m: m[1]["Installers"][0].update(
                      InstallerSha256=m[1]["Installers"][0]["InstallerSha256"][:-1]))
    yield changed("a zip hash one digit long",
                  lambda m: m[1]["Installers"][1].update(
                      InstallerSha256=m[1]["Installers"][1]["InstallerSha256"] + "0"))
    yield changed("a scoop hash one digit short",
                  lambda m: m[3]["architecture"]["64bit"].update(
                      hash=m[3]["architecture"]["64bit"]["hash"][:-1]))
    yield changed("the setup's hash for the zip's",
                  lambda m: m[1]["Installers"][0].update(
                      InstallerSha256=m[1]["Installers"][1]["InstallerSha256"]))
    yield changed("another version in the locale manifest",
                  lambda m: m[2].update(PackageVersion="9.9.9"))
    yield changed("another version in scoop", lambda m: m[3].update(version="9.9.9"))
    yield changed("another identifier in the installer manifest",
                  lambda m: m[1].update(PackageIdentifier="placas.otro"))
    yield changed("an identifier with no dot", lambda m: [x.update(PackageIdentifier="placas")
                                                          for x in m[:3]])
    yield changed("an architecture no store knows",
                  lambda m: m[1]["Installers"][0].update(Architecture="x65"))
    yield changed("a download that is not http", lambda m: m[1]["Installers"][0].update(
        InstallerUrl="ftp://placas.example.org/placas.exe"))
    yield changed("the wrong manifest type", lambda m: m[0].update(ManifestType="installer"))
    yield changed("a manifest version of two parts", lambda m: m[2].update(ManifestVersion="1.6"))
    yield changed("a one-letter publisher", lambda m: m[2].update(Publisher="p"))
    yield changed("an elevation no store knows",
                  lambda m: m[1]["Installers"][2].update(ElevationRequirement="admin"))
    yield changed("an empty switch", lambda m: m[1]["Installers"][2].update(
        InstallerSwitches={"Custom": ""}))
    yield changed("a field scoop does not know", lambda m: m[3].update(nombre="placas"))
    yield changed("a home page that is no address", lambda m: m[3].update(homepage="placas"))
    yield changed("a program the zip does not have", lambda m: m[3].update(bin="otro.exe"))
    yield changed("a nested file the zip does not have",
                  lambda m: m[1]["Installers"][1]["NestedInstallerFiles"][0].update(
                      RelativeFilePath="placas.exe"))


def main(arguments):
    build_dir, version = arguments
    folder = os.path.join(build_dir, "manifests")
    paths = [os.path.join(folder, "winget", name) for name in
             ("placas.placas.yaml", "placas.placas.installer.yaml",
              "placas.placas.locale.es-ES.yaml")] + [os.path.join(folder, "scoop", "placas.json")]
    missing = [p for p in paths if not os.path.exists(p)]
    if missing:
        print(f"skipped: no {missing[0]} (scripts/windows makes it)")
        return 77
    try:
        import yaml
    except ImportError:
        print("skipped: no YAML reader for Python (scripts/setup installs python3-yaml)")
        return 77
    manifests = []
    for path in paths:
        with open(path, encoding="utf-8") as file:
            manifests.append(json.load(file) if path.endswith(".json") else yaml.safe_load(file))
    failed = 0
    faults = all_faults(manifests, build_dir, version)
    for fault in faults:
        print(f"FAULT in the built manifests: {fault}")
    failed += bool(faults)
    checked = 1
    for what, broken in broken_copies(manifests):
        checked += 1
        if not all_faults(broken, build_dir, version):
            print(f"FAULT: {what} was not found")
            failed += 1
    print(f"{checked - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
