// Prints the visible top-level windows as Windows itself sees them, one a line, tab separated:
// the title, the outer size, the client size and the class; then, for a dialog of Windows' own
// (a message box, a file dialog), the texts of its static controls, each on a line of its own
// after a tab (line breaks in them as spaces). The tests under Wine read window sizes and the words
// of Windows' own boxes from it, which the X11 tools can't give: under Wine a window has the X
// window manager's frame.
//
// The outer size is the window as it is seen: a window whose border can be dragged has an
// invisible resize border at its sides and bottom, inside its rectangle (as Windows 10 and 11
// draw windows, and as Qt counts a window's frame), which is left out.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.pop_back();
  return out;
}

std::string textOf(HWND window) {
  wchar_t text[4096] = L"";
  ::GetWindowTextW(window, text, 4096);
  return utf8(text);
}

std::string classOf(HWND window) {
  wchar_t name[256] = L"";
  ::GetClassNameW(window, name, 256);
  return utf8(name);
}

// A static control's text on one line: its line breaks as spaces.
BOOL CALLBACK reportStatic(HWND child, LPARAM) {
  std::string text = textOf(child);
  if (classOf(child) != "Static" || !::IsWindowVisible(child) || text.empty()) return TRUE;
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  std::printf("\t%s\n", text.c_str());
  return TRUE;
}

BOOL CALLBACK reportWindow(HWND window, LPARAM) {
  if (!::IsWindowVisible(window)) return TRUE;
  RECT outer, client;
  ::GetWindowRect(window, &outer);
  ::GetClientRect(window, &client);
  long width = outer.right - outer.left, height = outer.bottom - outer.top;
  if (::GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME) {
    const UINT dpi = ::GetDpiForWindow(window);
    const int border = ::GetSystemMetricsForDpi(SM_CXSIZEFRAME, dpi) +
                       ::GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
    width -= 2 * border;
    height -= border;
  }
  const std::string name = classOf(window);
  std::printf("%s\t%ldx%ld\t%ldx%ld\t%s\n", textOf(window).c_str(), width, height, client.right,
              client.bottom, name.c_str());
  if (name == "#32770") ::EnumChildWindows(window, reportStatic, 0);
  return TRUE;
}

}  // namespace

int main() {
  ::EnumWindows(reportWindow, 0);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
