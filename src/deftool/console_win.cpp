// Text for a Windows console through its wide-character interface. Everything deftool writes
// goes through the C run-time's descriptors 1 and 2 (std::cout and std::cerr through stdio,
// fwrite to stdout). Where one of them is a console, it is pointed at a pipe instead; a
// thread reads the pipe, decodes what arrives as UTF-8 and hands it to WriteConsoleW. The
// console's code page is never changed, so nothing else attached to the console (the shell,
// other programs) sees a difference. At the end of the program everything written has
// reached the console before it ends.
#include "console_win.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <vector>

namespace deftool {

namespace {

// How many bytes of the UTF-8 sequence that starts with `lead` there are; 1 for a byte that
// starts none (it becomes U+FFFD alone).
int sequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// Where the bytes [0, size) stop being whole characters: the start of a sequence cut short at
// the end, which waits for the rest of it.
DWORD wholeCharacters(const char* bytes, DWORD size) {
  for (DWORD back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: the lead is further back
    return static_cast<int>(back) < sequenceLength(byte) ? size - back : size;
  }
  return size;
}

// Reads the pipe until every writer has closed it, and writes what came to the console.
class ConsoleRelay {
 public:
  // The console handle of the first of `fds` (descriptors that are consoles); each of them is
  // pointed at the pipe. Nothing changes where a step fails: the bytes then go as before.
  explicit ConsoleRelay(const std::vector<int>& fds) {
    const auto original = reinterpret_cast<HANDLE>(::_get_osfhandle(fds.front()));
    // The descriptor's own handle is closed when the descriptor is pointed elsewhere.
    if (!::DuplicateHandle(::GetCurrentProcess(), original, ::GetCurrentProcess(), &console_, 0,
                           FALSE, DUPLICATE_SAME_ACCESS))
      return;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&pipe_, &writeEnd, nullptr, 0)) {
      abandon();
      return;
    }
    const int writer =
        ::_open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_WRONLY | _O_BINARY);
    if (writer < 0) {
      ::CloseHandle(writeEnd);
      abandon();
      return;
    }
    thread_ = ::CreateThread(nullptr, 0, &ConsoleRelay::run, this, 0, nullptr);
    if (!thread_) {
      ::_close(writer);
      abandon();
      return;
    }
    for (const int fd : fds)
      if (::_dup2(writer, fd) == 0) relayed_.push_back(fd);
    ::_close(writer);
  }

  // At the program's end (a static object's destructor): what is still buffered is written,
  // the pipe closed, and the thread waited for until it has written the rest.
  ~ConsoleRelay() {
    if (!thread_) return;
    std::fflush(stdout);
    std::fflush(stderr);
    for (const int fd : relayed_) ::_close(fd);
    ::WaitForSingleObject(thread_, INFINITE);
    ::CloseHandle(thread_);
    ::CloseHandle(pipe_);
    ::CloseHandle(console_);
  }

  ConsoleRelay(const ConsoleRelay&) = delete;
  ConsoleRelay& operator=(const ConsoleRelay&) = delete;

 private:
  void abandon() {
    if (pipe_) ::CloseHandle(pipe_);
    ::CloseHandle(console_);
    pipe_ = console_ = nullptr;
  }

  static DWORD WINAPI run(void* self) {
    static_cast<ConsoleRelay*>(self)->relay();
    return 0;
  }

  void relay() {
    constexpr DWORD kChunk = 4096;
    char bytes[kChunk + 3];
    DWORD kept = 0;  // the start of a character cut short by the last read
    for (;;) {
      DWORD got = 0;
      const bool more = ::ReadFile(pipe_, bytes + kept, kChunk, &got, nullptr) && got > 0;
      const DWORD size = kept + got;
      // At the end a character still cut short is written as what it is: not one.
      const DWORD whole = more ? wholeCharacters(bytes, size) : size;
      write(bytes, whole);
      kept = size - whole;
      for (DWORD i = 0; i < kept; ++i) bytes[i] = bytes[whole + i];
      if (!more) return;
    }
  }

  // UTF-8 to the console; a byte that is no part of a character shows as U+FFFD.
  void write(const char* bytes, DWORD size) {
    if (size == 0) return;
    wchars_.resize(size);
    const int count = ::MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(size),
                                            wchars_.data(), static_cast<int>(size));
    for (int done = 0; done < count;) {
      DWORD written = 0;
      if (!::WriteConsoleW(console_, wchars_.data() + done, static_cast<DWORD>(count - done),
                           &written, nullptr) ||
          written == 0)
        return;  // the console is gone: what is left has nowhere to go
      done += static_cast<int>(written);
    }
  }

  HANDLE console_ = nullptr;
  HANDLE pipe_ = nullptr;  // the read end
  HANDLE thread_ = nullptr;
  std::vector<int> relayed_;
  std::vector<wchar_t> wchars_;
};

bool isConsole(int fd) {
  DWORD mode = 0;
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}  // namespace

void relayConsoleText() {
  // Standard output and error are one console when both are (a program has one console): one
  // pipe for both keeps what they write in the order it was written.
  std::vector<int> consoles;
  for (const int fd : {1, 2})
    if (isConsole(fd)) consoles.push_back(fd);
  if (consoles.empty()) return;
  static ConsoleRelay relay(consoles);
}

}  // namespace deftool
