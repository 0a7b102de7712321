#!/usr/bin/env python3
"""Checks what Windows reads of a program before it runs it, from the program file itself:
its manifest (resource 1 of type 24) and its version information (type 16), both taken out by
icoutils' wrestool. Prints what it found, one line each, and every fault; exits 1 on a fault.

Usage: check_resources.py PROGRAM.exe NAME VERSION COMPANY COPYRIGHT [--common-controls]
"""
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
SETTINGS_2019 = "http://schemas.microsoft.com/SMI/2019/WindowsSettings"
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
COMMON_CONTROLS = "Microsoft.Windows.Common-Controls"

faults = []


def expect(condition, fault):
    if not condition:
        faults.append(fault)


def resource(program, kind):
    """The raw bytes of the program's resources of this type, the one of each name."""
    listing = subprocess.run(["wrestool", "-l", "-t", str(kind), program], capture_output=True,
                             text=True, check=True).stdout.splitlines()
    expect(len(listing) == 1, f"{len(listing)} resources of type {kind}, not one")
    return subprocess.run(["wrestool", "-x", "--raw", "-t", str(kind), program],
                          capture_output=True, check=True).stdout


def check_manifest(data, name, common_controls):
    root = ET.fromstring(data)  # raises on a manifest that is no XML
    expect(root.tag == f"{{{ASM_V1}}}assembly", f"the manifest's root is {root.tag}")
    identity = root.find(f"{{{ASM_V1}}}assemblyIdentity")
    expect(identity is not None and identity.get("name", "").endswith("." + name),
           "the manifest's assemblyIdentity does not name the program")
    levels = [e.get("level") for e in root.iter(f"{{{ASM_V3}}}requestedExecutionLevel")]
    expect(levels == ["asInvoker"], f"requestedExecutionLevel {levels}, not asInvoker")
    systems = [e.get("Id", "").lower() for e in root.iter(f"{{{COMPATIBILITY}}}supportedOS")]
    expect(WINDOWS_10_AND_11 in systems, f"supportedOS {systems} lacks Windows 10 and 11")
    settings = {}
    for space in (SETTINGS_2005, SETTINGS_2016, SETTINGS_2019):
        for element in root.iter():
            if element.tag.startswith(f"{{{space}}}"):
                settings[element.tag.split("}")[1]] = (element.text or "").strip()
    expect(settings.get("dpiAwareness") == "PerMonitorV2",
           f"dpiAwareness {settings.get('dpiAwareness')!r}, not PerMonitorV2")
    expect(settings.get("dpiAware", "").lower() == "true/pm",
           f"dpiAware {settings.get('dpiAware')!r}, not true/pm (for Windows before 10 1703)")
    expect(settings.get("longPathAware", "").lower() == "true", "not longPathAware")
    # The tables' texts are in the system's code page: a manifest must not choose UTF-8.
    expect("activeCodePage" not in settings,
           f"activeCodePage {settings.get('activeCodePage')!r}: the code page must be the system's")
    controls = [e for e in root.iter(f"{{{ASM_V1}}}assemblyIdentity")
                if e.get("name") == COMMON_CONTROLS]
    if common_controls:
        expect(len(controls) == 1 and controls[0].get("version") == "6.0.0.0"
               and controls[0].get("publicKeyToken") == "6595b64144ccf1df",
               "no dependency on Common Controls 6")
    else:
        expect(not controls, "a dependency on Common Controls, which a console program needs not")
    print(f"manifest: {sorted(settings.items())}, supportedOS {systems}, execution level "
          f"{levels}, common controls {[c.get('version') for c in controls]}")


def version_strings(data):
    """The StringFileInfo strings and the fixed file version of a VS_VERSIONINFO block."""
    def node(offset):
        length, value_length, kind = struct.unpack_from("<HHH", data, offset)
        end = data.index(b"\0\0", offset + 6)
        while (end - offset - 6) % 2:
            end = data.index(b"\0\0", end + 1)
        key = data[offset + 6:end].decode("utf-16-le")
        value = (end + 2 + 3) & ~3
        return length, value_length, kind, key, value

    length, value_length, _, key, value = node(0)
    if key != "VS_VERSION_INFO":
        raise ValueError(f"the version resource starts with {key!r}")
    signature, _, ms, ls = struct.unpack_from("<IIII", data, value)
    if signature != 0xFEEF04BD:
        raise ValueError("the version resource has no fixed file information")
    fixed = f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    strings = {}
    child = (value + value_length + 3) & ~3
    while child < length:
        child_length, _, _, child_key, child_value = node(child)
        if child_key == "StringFileInfo":
            table = child_value
            table_length, _, _, _, entry = node(table)
            while entry < table + table_length:
                entry_length, entry_value_length, _, name, text = node(entry)
                raw = data[text:text + 2 * entry_value_length].decode("utf-16-le")
                strings[name] = raw.rstrip("\0")
                entry = (entry + entry_length + 3) & ~3
        child = (child + child_length + 3) & ~3
    return fixed, strings


def check_version(data, name, version, company, copyright):
    fixed, strings = version_strings(data)
    expect(fixed == f"{version}.0.0", f"the file version is {fixed}, not {version}.0.0")
    wanted = {
        "CompanyName": company,
        "FileVersion": version,
        "LegalCopyright": copyright,
        "OriginalFilename": f"{name}.exe",
        "ProductName": "Karvo Editor",
        "ProductVersion": version,
    }
    for key, value in wanted.items():
        expect(strings.get(key) == value, f"{key} is {strings.get(key)!r}, not {value!r}")
    expect(strings.get("FileDescription", "").strip() != "", "no FileDescription")
    print(f"version {fixed}: " + ", ".join(f"{k}={v!r}" for k, v in sorted(strings.items())))


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 5:
        sys.exit(__doc__)
    program, name, version, company, copyright = args
    common_controls = "--common-controls" in sys.argv
    check_manifest(resource(program, 24), name, common_controls)
    check_version(resource(program, 16), name, version, company, copyright)
    for fault in faults:
        print(f"{program}: {fault}", file=sys.stderr)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
