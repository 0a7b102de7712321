#include "pofile.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "deffile/ascii.h"
#include "deffile/bytefile.h"
#include "deffile/codepage.h"
#include "deffile/tabledata.h"
#include "deffile/utf8.h"
#include "pages.h"

namespace deftool {

using deffile::lowerAscii;

namespace {

// --- Writing -------------------------------------------------------------------------------

using Form = PoTextWriter::Form;

// What each byte becomes inside a PO string: its escape, else the form `form` gives.
template <typename F>
std::array<Form, 256> poForms(F&& form) {
  std::array<Form, 256> t{};
  for (int b = 0; b < 256; ++b) {
    Form& f = t[static_cast<std::size_t>(b)];
    const char* escape = nullptr;
    switch (b) {
      case '"':
        escape = "\\\"";
        break;
      case '\\':
        escape = "\\\\";
        break;
      case '\a':
        escape = "\\a";
        break;
      case '\b':
        escape = "\\b";
        break;
      case '\t':
        escape = "\\t";
        break;
      case '\n':
        escape = "\\n";
        break;
      case '\v':
        escape = "\\v";
        break;
      case '\f':
        escape = "\\f";
        break;
      case '\r':
        escape = "\\r";
        break;
    }
    if (escape)
      f = {{escape[0], escape[1], 0, 0}, 2};
    else
      f.size = static_cast<unsigned char>(form(static_cast<unsigned char>(b), f.bytes));
  }
  return t;
}

// The forms of UTF-8 bytes: ASCII escaped where PO needs it, the rest as they are.
const std::array<Form, 256>& utf8Forms() {
  static const std::array<Form, 256> forms = poForms([](unsigned char b, char* out) {
    out[0] = static_cast<char>(b);
    return 1;
  });
  return forms;
}

// Writes the inside of a PO string holding `in` at `out`: sixteen bytes at a time, copied as
// they are but for those that need more (a control, a double quote or a backslash, and with
// `codePage` a byte from 0x80 on, which becomes its character), each written whole from its
// form in `forms`. Writes up to poTextBound(in.size()) bytes; returns the end.
template <bool codePage>
char* writeEscaped(char* out, std::string_view in, const std::array<Form, 256>& forms) {
  const char* p = in.data();
  std::size_t n = in.size();
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20), quote = _mm_set1_epi8('"'),
                backslash = _mm_set1_epi8('\\'), minusOne = _mm_set1_epi8(-1);
  const auto load = [](const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  // The first `valid` bytes of the block at `b`, from which 32 bytes can be read.
  const auto block = [&](const char* b, std::size_t valid) {
    const __m128i v = load(b);
    // A signed comparison: bytes from 0x80 on are below the space too.
    __m128i low = _mm_cmplt_epi8(v, space);
    if (!codePage) low = _mm_and_si128(low, _mm_cmpgt_epi8(v, minusOne));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(low, _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)))));
    mask &= (1u << valid) - 1;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    // Each special byte: the plain bytes before it are in place (stored from where the last
    // one ended), then its form goes over what follows.
    std::size_t from = 0;
    while (mask != 0) {
      const auto k = static_cast<std::size_t>(__builtin_ctz(mask));
      const Form& f = forms[static_cast<unsigned char>(b[k])];
      out += k - from;
      std::memcpy(out, f.bytes, sizeof f.bytes);
      out += f.size;
      from = k + 1;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), load(b + from));
      mask &= mask - 1;
    }
    out += valid - from;
  };
  for (; n >= 32; p += 16, n -= 16) block(p, 16);
  // The last bytes from a copy with room behind them.
  alignas(16) char tail[64] = {};
  if (n > 0) std::memcpy(tail, p, n);  // an empty text may have no bytes at all
  for (std::size_t at = 0; at < n; at += 16) block(tail + at, std::min<std::size_t>(16, n - at));
#else
  for (; n > 0; ++p, --n) {
    const auto b = static_cast<unsigned char>(*p);
    if ((b >= 0x20 && b != '"' && b != '\\' && b < 0x80) || (!codePage && b >= 0x80)) {
      *out++ = *p;
    } else {
      std::memcpy(out, forms[b].bytes, sizeof forms[b].bytes);
      out += forms[b].size;
    }
  }
#endif
  return out;
}

// --- Reading -------------------------------------------------------------------------------

// Where a string's closing quote, a backslash, a line end or a 0 byte is in [p, p + n), or n.
std::size_t stringStop(const char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'),
                newline = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i stop =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, newline)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
    const int mask = _mm_movemask_epi8(stop);
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  while (i < n && p[i] != '"' && p[i] != '\\' && p[i] != '\0' && p[i] != '\n') ++i;
  return i;
}

// Where the first line end or 0 byte is in [p, p + n), or n.
std::size_t lineStop(const char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i newline = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int mask =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, newline)));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  while (i < n && p[i] != '\n' && p[i] != '\0') ++i;
  return i;
}

// Blanks between tokens (a line end counts lines as well).
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The characters of keywords.
constexpr std::array<bool, 256> kWordChars = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[static_cast<std::size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                     (c >= '0' && c <= '9') || c == '_' || c == '[' || c == ']';
  return t;
}();

bool isWordChar(char c) {
  return kWordChars[static_cast<unsigned char>(c)];
}

// The charset the header's Content-Type names, as written; empty where it names none.
std::string headerCharset(std::string_view header) {
  while (!header.empty()) {
    const std::size_t nl = header.find('\n');
    const std::string_view field = header.substr(0, nl);
    header.remove_prefix(nl == std::string_view::npos ? header.size() : nl + 1);
    const std::string lower = lowerAscii(field);
    if (lower.rfind("content-type:", 0) != 0) continue;
    const std::size_t at = lower.find("charset=");
    if (at == std::string::npos) return {};
    std::size_t end = at + 8;
    while (end < field.size() && field[end] != ';' && !isSpace(field[end])) ++end;
    return std::string(field.substr(at + 8, end - at - 8));
  }
  return {};
}

// The value of one keyword: its strings joined. A single string without escapes stays a view
// of the file; anything else is built apart.
struct Field {
  const char* keyword = "";
  bool present = false;
  PoLine line = 0;
  int strings = 0;
  bool built = false;
  std::string_view view;
  std::string buffer;

  void start(PoLine at) {
    present = true;
    line = at;
    strings = 0;
    built = false;
    view = {};
    buffer.clear();
  }
  void clear() { present = false; }
  std::string_view value() const { return built ? std::string_view(buffer) : view; }
};

// A PO file, or bytes [next, end) of it, read through a window that moves along it.
struct PoWindow {
  PoWindow(deffile::InputFile& file, std::size_t least, deffile::TextBuffer& bytes,
           std::int64_t from = 0, std::int64_t end = -1)
      : file(file), size(least), bytes(bytes), next(from), end(end) {}

  deffile::InputFile& file;
  std::size_t size;            // how much a move reads at least
  deffile::TextBuffer& bytes;  // the window
  std::int64_t next;           // the file offset behind its last byte
  std::int64_t end;            // where to stop reading, -1 at the file's end
  bool atEnd = false;
};

class PoReader {
 public:
  PoReader(std::string_view text, const std::string& name,
           const std::function<void(const PoMessage&)>& onMessage, bool checkStrings,
           const PoHeaderHandler& onHeader, PoWindow* window = nullptr)
      : text_(text),
        name_(name),
        onMessage_(onMessage),
        onHeader_(onHeader),
        checkStrings_(checkStrings),
        window_(window),
        whole_(window ? 0 : text.size()) {
    context_.keyword = "msgctxt";
    id_.keyword = "msgid";
    str_.keyword = "msgstr";
  }

  // Reads a piece that starts at `base` in the file, after pieces that left these.
  void startAt(std::size_t base, bool headerSeen, bool asciiOnly) {
    base_ = base;
    headerSeen_ = headerSeen;
    asciiOnly_ = asciiOnly;
  }
  PoPieceEnd end() const { return {line_, headerSeen_, asciiOnly_}; }

  void run() {
    std::size_t i = 0;
    line_ = 1;
    move(i);
    // A byte order mark, where the file starts.
    if (base_ == 0 && text_.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    while (i < whole_ || move(i)) {
      const std::size_t n = text_.size();
      const char c = text_[i];
      if (c == '\n') {
        ++line_;
        ++i;
      } else if (isSpace(c)) {
        ++i;
      } else if (c == '#') {
        const std::size_t end = i + lineStop(text_.data() + i, n - i);
        if (end < n && text_[end] == '\0') fail(line_, "a comment holds a 0 byte");
        comment(text_.substr(i + 1, end - i - 1));
        i = end;
      } else if (c == '"') {
        i = readString(i + 1);
      } else if (isWordChar(c)) {
        const std::size_t j = wordEnd(i);
        keyword(text_.substr(i, j - i));
        i = j;
      } else {
        fail(line_, "syntax error");
      }
    }
    if (str_.present) {
      finish();
    } else if (id_.present) {
      fail(id_.line, "missing 'msgstr' section");
    } else if (context_.present) {
      fail(context_.line, "missing 'msgid' section");
    }
  }

 private:
  [[noreturn]] void fail(PoLine line, const std::string& message) {
    throw PoError(name_, line, message);
  }

  // Moves the window on, when reading through one, until the line at text_[i] lies whole in it
  // (no token goes past a line end) or the file ends; false when no byte is left at i. The
  // bytes the entry being read points at stay; `i` follows the bytes it stood on.
  bool move(std::size_t& i) {
    if (!window_) return i < whole_;
    PoWindow& w = *window_;
    while (i >= whole_) {
      if (w.atEnd) {
        whole_ = text_.size();
        return i < whole_;
      }
      std::size_t keep = i;
      forEachView([&](std::string_view& v) {
        keep = std::min(keep, static_cast<std::size_t>(v.data() - text_.data()));
      });
      const char* const old = text_.data();
      const std::size_t kept = text_.size() - keep;
      if (kept > 0) std::memmove(w.bytes.data(), w.bytes.data() + keep, kept);
      // A line longer than the window takes it over whole: the window doubles for it.
      const std::size_t want = std::max(w.size, kept);
      w.bytes.resize(kept + want);
      const std::size_t ask =
          w.end < 0 ? want : std::min<std::size_t>(want, static_cast<std::size_t>(w.end - w.next));
      const std::size_t got = ask == 0 ? 0 : w.file.readAt(w.bytes.data() + kept, ask, w.next);
      w.bytes.resize(kept + got);
      w.next += static_cast<std::int64_t>(got);
      w.atEnd = got < want;
      const char* const now = w.bytes.data();
      forEachView([&](std::string_view& v) {
        v = std::string_view(now + (v.data() - old) - keep, v.size());
      });
      text_ = std::string_view(now, kept + got);
      base_ += keep;
      i -= keep;
      const std::size_t lastLine = text_.rfind('\n');
      whole_ = lastLine == std::string_view::npos ? 0 : lastLine + 1;
      // A line can hold no 0 byte (a hole in a sparse file reads as 0 bytes): the window grows
      // no further than one, where the reading stops.
      if (whole_ == 0)
        if (const void* z = std::memchr(text_.data(), 0, text_.size()))
          whole_ = static_cast<std::size_t>(static_cast<const char*>(z) - text_.data()) + 1;
    }
    return true;
  }

  // Calls `f` on every view into the text that the entry being read still holds.
  template <typename F>
  void forEachView(F&& f) {
    for (Field* field : {&context_, &id_, &str_})
      if (field->present && !field->built && field->strings > 0) f(field->view);
    if (!references_.empty()) f(references_);
  }

  // Where the keyword at text_[i] ends. The three of every entry are told without a scan.
  std::size_t wordEnd(std::size_t i) const {
    const std::size_t n = text_.size();
    const char* const p = text_.data() + i;
    if (n - i > 7 && std::memcmp(p, "msg", 3) == 0) {
      if (std::memcmp(p + 3, "id", 2) == 0 && !isWordChar(p[5])) return i + 5;
      if (std::memcmp(p + 3, "str", 3) == 0 && !isWordChar(p[6])) return i + 6;
      if (std::memcmp(p + 3, "ctxt", 4) == 0 && !isWordChar(p[7])) return i + 7;
    }
    std::size_t j = i + 1;
    while (j < n && isWordChar(text_[j])) ++j;
    return j;
  }

  // Reads the string whose opening quote is just before text_[i]; returns where it ends.
  std::size_t readString(std::size_t i) {
    const std::size_t start = i;
    const std::size_t n = text_.size();
    bool escaped = false;
    for (;;) {
      i += stringStop(text_.data() + i, n - i);
      if (i >= n || text_[i] == '\n') fail(line_, "end-of-line within string");
      if (text_[i] == '"') break;
      if (text_[i] == '\0') fail(line_, "a string holds a 0 byte");
      escaped = true;  // a backslash: the byte behind it is never the end
      if (i + 1 >= n || text_[i + 1] == '\n') fail(line_, "end-of-line within string");
      // Nor a 0 byte, which may be the last the window holds.
      if (text_[i + 1] == '\0') fail(line_, "a string holds a 0 byte");
      i += 2;
    }
    addString(text_.substr(start, i - start), escaped);
    stringEnd_ = base_ + i + 1;
    return i + 1;
  }

  void addString(std::string_view raw, bool escaped) {
    if (!current_) fail(line_, "a string with no keyword before it");
    Field& f = *current_;
    if (f.strings++ == 0 && !escaped) {
      f.view = raw;
      return;
    }
    if (!f.built) {
      f.buffer.assign(f.view);
      f.built = true;
    }
    if (escaped)
      unescape(raw, f.buffer);
    else
      f.buffer.append(raw);
  }

  void unescape(std::string_view raw, std::string& out) {
    std::size_t i = 0;
    while (i < raw.size()) {
      const void* bs = std::memchr(raw.data() + i, '\\', raw.size() - i);
      const std::size_t at =
          bs ? static_cast<std::size_t>(static_cast<const char*>(bs) - raw.data()) : raw.size();
      out.append(raw.data() + i, at - i);
      if (at == raw.size()) return;
      i = at + 1;  // readString made sure a byte follows
      unsigned value;
      const char c = raw[i++];
      switch (c) {
        case 'n':
          value = '\n';
          break;
        case 't':
          value = '\t';
          break;
        case 'b':
          value = '\b';
          break;
        case 'r':
          value = '\r';
          break;
        case 'f':
          value = '\f';
          break;
        case 'v':
          value = '\v';
          break;
        case 'a':
          value = '\a';
          break;
        case '\\':
        case '"':
          value = static_cast<unsigned char>(c);
          break;
        case 'x':
          if (i >= raw.size() || deffile::hexDigitValue(raw[i]) < 0)
            fail(line_, "invalid control sequence");
          // As gettext reads it: every hex digit that follows, kept to the low byte.
          value = 0;
          for (; i < raw.size() && deffile::hexDigitValue(raw[i]) >= 0; ++i)
            value = (value * 16 + static_cast<unsigned>(deffile::hexDigitValue(raw[i]))) & 0xFF;
          break;
        default:
          if (c < '0' || c > '7') fail(line_, "invalid control sequence");
          // Up to three octal digits, kept to the low byte as gettext does.
          value = static_cast<unsigned>(c - '0');
          for (int k = 1; k < 3 && i < raw.size() && raw[i] >= '0' && raw[i] <= '7'; ++k, ++i)
            value = value * 8 + static_cast<unsigned>(raw[i] - '0');
          value &= 0xFF;
      }
      if (value == 0) fail(line_, "a string holds a 0 byte");
      out += static_cast<char>(value);
    }
  }

  // A comment line: `body` is what follows its '#'. Comments come before an entry's keywords,
  // never among them (msgfmt refuses them there), and an obsolete line ("#~") there mixes an
  // obsolete entry with this one.
  void comment(std::string_view body) {
    const bool obsolete = !body.empty() && body[0] == '~';
    if (str_.present) {
      finish();
    } else if (id_.present || context_.present) {
      std::size_t i = 1;
      while (obsolete && i < body.size() && isSpace(body[i])) ++i;
      if (obsolete && i == body.size()) return;  // nothing but blanks: nothing at all
      if (obsolete) fail(line_, "inconsistent use of #~");
      fail(line_, id_.present ? "missing 'msgstr' section" : "missing 'msgid' section");
    }
    if (obsolete) {
      // The comments so far belong to the obsolete entry.
      fuzzy_ = false;
      format_ = PoFormatFlag::kNone;
      references_ = {};
      return;
    }
    if (body.empty()) return;
    if (body[0] == ',') {
      // Flags, separated by commas and spaces.
      std::size_t i = 1;
      while (i < body.size()) {
        while (i < body.size() && (body[i] == ',' || isSpace(body[i]))) ++i;
        std::size_t j = i;
        while (j < body.size() && body[j] != ',' && !isSpace(body[j])) ++j;
        const std::string_view flag = body.substr(i, j - i);
        if (flag == "fuzzy")
          fuzzy_ = true;
        else if (flag == "c-format" || flag == "possible-c-format")
          format_ = PoFormatFlag::kCFormat;
        else if (flag == "no-c-format" || flag == "impossible-c-format")
          format_ = PoFormatFlag::kNoCFormat;
        i = j;
      }
    } else if (body[0] == ':') {
      // The lines from the first "#:" to this one, '#' included.
      const char* const end = body.data() + body.size();
      const char* const from = references_.empty() ? body.data() - 1 : references_.data();
      references_ = std::string_view(from, static_cast<std::size_t>(end - from));
    }
  }

  void keyword(std::string_view word) {
    needString();
    if (word == "msgctxt") {
      if (str_.present) finish();
      if (id_.present) fail(line_, "missing 'msgstr' section");
      if (context_.present) fail(line_, "missing 'msgid' section");
      start(context_);
    } else if (word == "msgid") {
      if (str_.present) finish();
      if (id_.present) fail(line_, "missing 'msgstr' section");
      start(id_);
    } else if (word == "msgid_plural") {
      if (!id_.present || str_.present) fail(line_, "'msgid_plural' without 'msgid'");
      fail(line_, "plural forms (msgid_plural) are not supported: a table entry has one text");
    } else if (word == "msgstr") {
      if (!id_.present) fail(line_, "'msgstr' without 'msgid'");
      if (str_.present) fail(line_, "a second 'msgstr' in one entry");
      start(str_);
    } else if (word.substr(0, 7) == "msgstr[") {
      fail(line_, "plural forms (msgstr[N]) are not supported: a table entry has one text");
    } else {
      fail(line_, "keyword \"" + std::string(word) + "\" unknown");
    }
  }

  void start(Field& f) {
    f.start(line_);
    current_ = &f;
  }

  // The keyword read last must have had its string.
  void needString() {
    if (current_ && current_->strings == 0)
      fail(current_->line, "'" + std::string(current_->keyword) + "' without a string");
  }

  std::string_view checkedValue(const Field& f) {
    const std::string_view v = f.value();
    // Short ASCII strings, as contexts are, need no more than a look.
    unsigned char any = 0;
    if (v.size() <= 16)
      for (char c : v) any |= static_cast<unsigned char>(c);
    if (v.size() > 16 || any >= 0x80) checkPoUtf8(v, name_, f.line, f.keyword);
    return v;
  }

  void finish() {
    needString();
    const bool header = !context_.present && id_.value().empty() && !headerSeen_;
    // The charset first: a file in another says so, not that its strings are not UTF-8.
    if (header) checkCharset(str_.value(), str_.line);
    if (asciiOnly_)
      for (const Field* f : {&context_, &id_, &str_})
        if (f->present) checkAscii(*f);
    message_.hasContext = context_.present;
    message_.context = context_.present ? checkedValue(context_) : std::string_view();
    message_.id = checkStrings_ || header ? checkedValue(id_) : id_.value();
    message_.str = checkStrings_ || header ? checkedValue(str_) : str_.value();
    message_.fuzzy = fuzzy_;
    message_.format = format_;
    message_.line = context_.present ? context_.line : id_.line;
    message_.idLine = id_.line;
    message_.strLine = str_.line;
    message_.end = stringEnd_;
    message_.references = PoReferences(references_);
    if (header) {
      headerSeen_ = true;
      if (onHeader_) onHeader_(message_.str, str_.line);
    } else {
      onMessage_(message_);
    }
    message_.references = {};
    references_ = {};
    fuzzy_ = false;
    format_ = PoFormatFlag::kNone;
    context_.clear();
    id_.clear();
    str_.clear();
    current_ = nullptr;
  }

  void checkCharset(std::string_view header, PoLine line) {
    const std::string charset = headerCharset(header);
    const std::string name = lowerAscii(charset);
    if (charset.empty() || name == "utf-8" || name == "utf8" || name == "ascii" ||
        name == "us-ascii")
      return;
    if (name == "charset") {
      asciiOnly_ = true;
      return;
    }
    // Named as it is, in characters that show whatever it holds.
    std::string shown;
    for (char c : charset) shown += static_cast<unsigned char>(c) - 0x21u < 0x5Eu ? c : '?';
    fail(line, "the file's charset is " + shown +
                   "; only UTF-8 PO files are read (msgconv --to-code=UTF-8 converts one)");
  }

  // Under charset=CHARSET, a string of ASCII alone.
  void checkAscii(const Field& f) {
    for (char c : f.value())
      if (static_cast<unsigned char>(c) >= 0x80)
        fail(f.line, "'" + std::string(f.keyword) +
                         "' holds a character beyond ASCII, but the file's charset is CHARSET, "
                         "a template's placeholder: write the charset it is in into its header "
                         "(and convert it with msgconv --to-code=UTF-8 where that is not UTF-8)");
  }

  std::string_view text_;  // the whole text, or the window on it
  const std::string& name_;
  const std::function<void(const PoMessage&)>& onMessage_;
  const PoHeaderHandler& onHeader_;
  const bool checkStrings_;
  PoWindow* const window_;
  std::size_t whole_;     // text_ up to here holds whole lines only
  std::size_t base_ = 0;  // the offset in the file of text_[0]
  PoLine line_ = 0;
  std::size_t stringEnd_ = 0;  // the offset in the file behind the last string read
  Field context_, id_, str_;
  Field* current_ = nullptr;
  bool fuzzy_ = false;
  PoFormatFlag format_ = PoFormatFlag::kNone;
  std::string_view references_;  // the entry's "#:" lines so far, as PoReferences holds them
  bool headerSeen_ = false;
  bool asciiOnly_ = false;  // the header said charset=CHARSET
  PoMessage message_;
};

}  // namespace

void readPo(std::string_view text, const std::string& name,
            const std::function<void(const PoMessage&)>& onMessage, bool checkStrings,
            const PoHeaderHandler& onHeader) {
  PoReader(text, name, onMessage, checkStrings, onHeader).run();
}

void readPoFile(const std::string& path, const std::function<void(const PoMessage&)>& onMessage,
                bool checkStrings, std::size_t window, const PoHeaderHandler& onHeader) {
  deffile::InputFile file(path);
  deffile::TextBuffer bytes;
  PoWindow w(file, std::max<std::size_t>(window, 1), bytes);
  // One large page holds the window, and what moves it reads: a fault for it all.
  reserveInLargePages(w.bytes, std::max(kLargePage, 2 * w.size));
  PoReader({}, path, onMessage, checkStrings, onHeader, &w).run();
}

PoPieceEnd readPoPiece(deffile::InputFile& file, std::uint64_t begin, std::uint64_t end,
                       const PoPiece& piece, const std::string& name,
                       const std::function<void(const PoMessage&)>& onMessage, bool checkStrings,
                       deffile::TextBuffer& window, const PoHeaderHandler& onHeader) {
  // A small window: each reader of a piece has its own.
  constexpr std::size_t kPieceWindow = 1 << 16;
  window.reserve(2 * kPieceWindow);
  PoWindow w(file, kPieceWindow, window, static_cast<std::int64_t>(begin),
             static_cast<std::int64_t>(end));
  PoReader reader({}, name, onMessage, checkStrings, onHeader, &w);
  reader.startAt(begin, piece.headerSeen, piece.asciiOnly);
  reader.run();
  return reader.end();
}

PoPieceEnd readPoPiece(const PoPiece& piece, const std::string& name,
                       const std::function<void(const PoMessage&)>& onMessage, bool checkStrings,
                       const PoHeaderHandler& onHeader) {
  PoReader reader(piece.text, name, onMessage, checkStrings, onHeader);
  reader.startAt(piece.base, piece.headerSeen, piece.asciiOnly);
  reader.run();
  return reader.end();
}

namespace {

// Where the line that starts at `at` ends (its '\n', or the text's end).
std::size_t lineEnd(std::string_view text, std::size_t at) {
  return at + lineStop(text.data() + at, text.size() - at);
}

// Past the blanks of [at, end).
std::size_t pastBlanks(std::string_view text, std::size_t at, std::size_t end) {
  while (at < end && isSpace(text[at])) ++at;
  return at;
}

// Whether [at, end) holds nothing but whole strings and blanks.
bool onlyStrings(std::string_view text, std::size_t at, std::size_t end) {
  for (at = pastBlanks(text, at, end); at < end; at = pastBlanks(text, at, end)) {
    if (text[at] != '"') return false;
    for (++at;; ++at) {
      if (at >= end || text[at] == '\0') return false;
      if (text[at] == '\\') {
        ++at;
        if (at >= end || text[at] == '\0') return false;
        continue;
      }
      if (text[at] == '"') break;
    }
    ++at;
  }
  return true;
}

// Whether the word `word` is at text[at], followed by a blank, a quote or the line's end.
bool keywordAt(std::string_view text, std::size_t at, std::size_t end, std::string_view word) {
  if (end - at < word.size() || text.compare(at, word.size(), word) != 0) return false;
  const std::size_t behind = at + word.size();
  return behind == end || text[behind] == '"' || isSpace(text[behind]);
}

}  // namespace

std::size_t nextPoEntry(std::string_view text, std::size_t from) {
  std::size_t at = from;
  // The start of a line.
  if (at > 0 && at <= text.size() && text[at - 1] != '\n') {
    at = lineEnd(text, at);
    if (at < text.size()) ++at;
  }
  // A 0 byte, which no PO file holds, ends the search: the reading stops there anyway.
  while (at < text.size()) {
    // A line of msgstr and its strings alone.
    std::size_t end = lineEnd(text, at);
    if (end < text.size() && text[end] == '\0') return std::string_view::npos;
    std::size_t word = pastBlanks(text, at, end);
    if (end == text.size() || !keywordAt(text, word, end, "msgstr") ||
        !onlyStrings(text, word + 6, end)) {
      at = end + 1;
      continue;
    }
    // Then lines of strings or blanks, and then the line that starts the next entry.
    for (at = end + 1; at < text.size(); at = end + 1) {
      end = lineEnd(text, at);
      // A line not yet whole, or one with a 0 byte.
      if (end == text.size() || text[end] == '\0') return std::string_view::npos;
      word = pastBlanks(text, at, end);
      if (!onlyStrings(text, word, end)) break;
    }
    if (at >= text.size()) return std::string_view::npos;
    if (text[word] == '#' || keywordAt(text, word, end, "msgctxt") ||
        keywordAt(text, word, end, "msgid"))
      return at;
  }
  return std::string_view::npos;
}

std::string_view poHeaderField(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const std::size_t nl = header.find('\n');
    const std::string_view field = header.substr(0, nl);
    header.remove_prefix(nl == std::string_view::npos ? header.size() : nl + 1);
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos || lowerAscii(field.substr(0, colon)) != lowerAscii(name))
      continue;
    std::string_view value = field.substr(colon + 1);
    while (!value.empty() && isSpace(value.front())) value.remove_prefix(1);
    while (!value.empty() && isSpace(value.back())) value.remove_suffix(1);
    return value;
  }
  return {};
}

std::string poUtf8Fault(std::string_view value) {
  const std::size_t bad = deffile::findBadUtf8(value);
  return bad == std::string_view::npos ? std::string()
                                       : "malformed UTF-8 at byte " + std::to_string(bad);
}

void checkPoUtf8(std::string_view value, const std::string& name, PoLine line,
                 const char* keyword) {
  if (const std::string fault = poUtf8Fault(value); !fault.empty())
    throw PoError(name, line, "'" + std::string(keyword) + "' is not valid UTF-8 (" + fault + ")");
}

PoTextWriter::PoTextWriter(const deffile::CodePage& codePage) : codePage_(codePage) {
  if (!codePage.isDoubleByte())
    forms_ = poForms([&](unsigned char b, char* out) {
      const std::string utf8 = codePage.toUtf8(std::string_view(reinterpret_cast<char*>(&b), 1));
      std::memcpy(out, utf8.data(), utf8.size());
      return utf8.size();
    });
}

char* PoTextWriter::write(char* out, std::string_view bytes) const {
  if (!codePage_.isDoubleByte()) return writeEscaped<true>(out, bytes, forms_);
  // A pair's trail byte may be a backslash or a quote: the text goes to UTF-8 whole first.
  utf8_.clear();
  codePage_.appendUtf8(utf8_, bytes);
  return writeEscaped<false>(out, utf8_, utf8Forms());
}

std::size_t PoTextWriter::size(const deffile::CodePage::Character& c) {
  const auto one = [](char32_t character) {
    return character < 0x80 ? std::size_t{utf8Forms()[character].size}
                            : deffile::utf8Length(character);
  };
  return one(c.character) + (c.second != 0 ? one(c.second) : 0);
}

void PoTextWriter::append(std::string& out, std::string_view bytes) const {
  const std::size_t old = out.size();
  out.resize(old + poTextBound(bytes.size()));
  char* end = write(out.data() + old, bytes);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

char* writePoString(char* out, std::string_view utf8) {
  return writeEscaped<false>(out, utf8, utf8Forms());
}

void appendPoString(std::string& out, std::string_view utf8) {
  const std::size_t old = out.size();
  out.resize(old + poTextBound(utf8.size()));
  char* end = writeEscaped<false>(out.data() + old, utf8, utf8Forms());
  out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace deftool
