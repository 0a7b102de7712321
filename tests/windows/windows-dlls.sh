# Sourced by the Windows tests (after tests/smoke/desktop.sh, for fail and say).
# expect_windows_dlls_only PROGRAM.exe: fails unless the program imports Windows' own DLLs only.
expect_windows_dlls_only() {
  local program=$1 dll dlls
  local system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|imm32|winmm|ws2_32|uxtheme|dwmapi|version|shlwapi|d3d9|d3d11|d3d12|dxgi|d2d1|dwrite|msvcrt|userenv|netapi32|setupapi|shcore|wtsapi32|ntdll|crypt32|rpcrt4|mpr|comctl32|authz|bcrypt|secur32|iphlpapi|dnsapi|normaliz|winspool\.drv|api-ms-win-[a-z0-9-]+)(\.dll)?$'
  mapfile -t dlls < <(x86_64-w64-mingw32-objdump -p "$program" | awk '/DLL Name:/ { print tolower($3) }')
  [ ${#dlls[@]} -gt 0 ] || fail "objdump found no imported DLL in $program"
  for dll in "${dlls[@]}"; do
    [[ $dll =~ $system_dlls ]] || fail "$program imports $dll, which Windows does not have"
  done
  say "$(basename "$program") imports only Windows' own DLLs: ${dlls[*]}"
}
