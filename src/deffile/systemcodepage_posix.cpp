// The system's converter on glibc's iconv.
#include <iconv.h>

#include <bit>
#include <cerrno>
#include <memory>
#include <string>

#include "deffile/errors.h"
#include "systemcodepage.h"

namespace deffile {

namespace {

// UTF-32 in the machine's own byte order, as iconv names it.
constexpr const char* kUtf32 = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

// One iconv conversion, reset before each use so that no state (glibc's windows-1258 and
// windows-1255 hold a letter back to join it with the combining mark that may follow) carries
// from one piece to the next.
class Iconv {
 public:
  Iconv(const char* to, const char* from, int number) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw Exception("The system has no converter for code page " + std::to_string(number));
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts the whole of [in, in + n) into `out` (room for `room` bytes); the number of bytes
  // written, or -1 when the input is not one whole piece of the source.
  long convert(const char* in, std::size_t n, char* out, std::size_t room) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in);
    char* op = out;
    std::size_t il = n, ol = room;
    if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) {
      lastError_ = errno;
      return -1;
    }
    // Whatever the conversion held back.
    if (iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) {
      lastError_ = errno;
      return -1;
    }
    return static_cast<long>(room - ol);
  }
  // Converts [in, in + n) as far as it goes, up to the first byte that starts no character;
  // returns the number of bytes written, lastTaken() the number read.
  std::size_t convertRun(const char* in, std::size_t n, char* out, std::size_t room) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in);
    char* op = out;
    std::size_t il = n, ol = room;
    iconv(cd_, &ip, &il, &op, &ol);
    taken_ = n - il;
    return room - ol;
  }
  int lastError() const { return lastError_; }
  std::size_t lastTaken() const { return taken_; }

 private:
  iconv_t cd_;
  int lastError_ = 0;
  std::size_t taken_ = 0;
};

// The one character `n` bytes decode to, or kNoCharacter; `incomplete` tells a byte that starts
// a longer sequence.
char32_t decodeOne(Iconv& toUtf32, const char* bytes, std::size_t n, bool* incomplete = nullptr) {
  char32_t out[4];
  const long got = toUtf32.convert(bytes, n, reinterpret_cast<char*>(out), sizeof out);
  if (incomplete) *incomplete = got < 0 && toUtf32.lastError() == EINVAL;
  return got == static_cast<long>(sizeof(char32_t)) ? out[0] : kNoCharacter;
}

// The characters of every pair `lead` starts, into `pairs`. A call per pair would cost ten
// milliseconds a code page: the pairs go to iconv back to back, a run at a time, each run ending
// at a pair that is no character. Trail bytes are 0x40 and up in every double-byte code page.
void decodePairs(Iconv& toUtf32, int lead, std::vector<char32_t>& pairs) {
  constexpr int kFirstTrail = 0x40, kTrails = 256 - kFirstTrail;
  char in[2 * kTrails];
  for (int k = 0; k < kTrails; ++k) {
    in[2 * k] = static_cast<char>(lead);
    in[2 * k + 1] = static_cast<char>(kFirstTrail + k);
  }
  char32_t out[kTrails];
  const auto at = [&](int k) {
    return static_cast<std::size_t>((lead - 0x80) * 256 + kFirstTrail + k);
  };
  int k = 0;
  while (k < kTrails) {
    const std::size_t got =
        toUtf32.convertRun(in + 2 * k, 2 * static_cast<std::size_t>(kTrails - k),
                           reinterpret_cast<char*>(out), sizeof out);
    const std::size_t taken = toUtf32.lastTaken();
    if (taken % 2 != 0 || got != taken / 2 * sizeof(char32_t)) {
      // Not one character a pair: each pair on its own.
      for (; k < kTrails; ++k) pairs[at(k)] = decodeOne(toUtf32, in + 2 * k, 2);
      return;
    }
    for (std::size_t j = 0; j < taken / 2; ++j) pairs[at(k + static_cast<int>(j))] = out[j];
    k += static_cast<int>(taken / 2);
    if (k < kTrails) ++k;  // the pair that stopped the run is none
  }
}

}  // namespace

struct SystemConverter::System {
  System(const std::string& name, int number)
      : toUtf32(kUtf32, name.c_str(), number), fromUtf32(name.c_str(), kUtf32, number) {}
  Iconv toUtf32, fromUtf32;
};

SystemConverter::SystemConverter(int number)
    : system_(std::make_unique<System>("CP" + std::to_string(number), number)) {}

SystemConverter::~SystemConverter() = default;

char32_t SystemConverter::readByte(int b, bool& lead) {
  const char byte = static_cast<char>(b);
  bool incomplete = false;
  const char32_t c = decodeOne(system_->toUtf32, &byte, 1, &incomplete);
  lead = incomplete && b >= 0x80;
  return c;
}

void SystemConverter::readPairs(int lead, std::vector<char32_t>& pairs) {
  decodePairs(system_->toUtf32, lead, pairs);
}

std::string SystemConverter::write(char32_t c) {
  char bytes[8];
  const long n =
      system_->fromUtf32.convert(reinterpret_cast<const char*>(&c), sizeof c, bytes, sizeof bytes);
  return n > 0 ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace deffile
