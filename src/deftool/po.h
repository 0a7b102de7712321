// The bridge between definition files and gettext PO files, for translating a table in the
// tools made for it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "deffile/codepage.h"
#include "deftool/cli.h"

namespace deftool {

struct ExportOptions {
  std::string translation;  // a table already partly translated: its texts become the msgstr
  std::string language;     // the PO header's Language, when not empty
  // The source table the translation was made from: where its text for an entry differs from
  // the source's (or it lacks the entry), the entry is fuzzy, with the old text as its previous
  // msgid ("#| msgid"). Without it, rows are paired by their keys alone.
  std::string translationSource;
  // The code page of the translation's texts (0: the one `language` gives, else the source's).
  // Where it is given or differs from the source's, the header records it.
  int translationCodePage = 0;
  // What messages call a file, by its path (none: its path).
  std::function<std::string(const std::string&)> nameOf;
};

// The header fields that record the code page of the table a PO file came from, and that of
// the translation where it is another or was named.
inline constexpr const char* kCodePageField = "X-Karvo-Code-Page";
inline constexpr const char* kTranslationCodePageField = "X-Karvo-Translation-Code-Page";

// The code page a language is written in, by the locale rule ("ru" windows-1251, "ja"
// windows-932, "pt-BR" and "pt_BR" alike); 0 for a value that is no language code.
int languageCodePage(std::string_view language);
// Whether `language` is a language code as gettext writes them: fr, pt_BR, sr@latin, zh-Hant.
bool isLanguageCode(std::string_view language);

// Writes the texts of the table at `source` to `out` as a PO file: one entry per table entry
// but the end marker, its context (and a "#:" reference) the entry's key (see keys.h), its
// msgid the text in UTF-8 through `codePage`, its msgstr empty or the text of the same key in
// the translation (read in its own code page, composed) when that is another text, flagged
// c-format where the text is a printf format string (see cformat.h). The header records the
// code pages. `out` is replaced as a save replaces a file.
void exportPo(const std::string& source, const std::string& out, const ExportOptions& options,
              const deffile::CodePage& codePage);

struct ImportCounts {
  int translated = 0;
  int fuzzyOrOutdated = 0;  // a translation there, but not used: the source text stays
  int untranslated = 0;
  int notInTable = 0;  // PO entries whose key names no entry to translate
  int refused = 0;     // entries with a fault (with --keep-going, their source text stays)
  int faults = 0;      // PO entries and source texts refused, each told
  // The first kNamed of those not in the table, as "FILE:LINE (KEY)", KEY their context, else
  // their first reference ("#: REF"), else "no context".
  static constexpr int kNamed = 5;
  std::vector<std::string> skipped;
  // The code pages the import read the source in and wrote the table in.
  int sourceCodePage = 0, codePage = 0;
};

struct ImportOptions {
  // The code page of the table written and its translations (--code-page; 0: the one the PO
  // file records for the translation, else the one its Language gives, else the source's).
  int codePage = 0;
  // The source table's (--source-code-page; 0: the one the PO file records, else the locale's).
  int sourceCodePage = 0;
  int localeCodePage = 1252;
  // Write the table even where entries are refused: each keeps its source text.
  bool keepGoing = false;
  // Told each fault as it is found, in file order, one line ("FILE:LINE: ...") each.
  std::function<void(const std::string&)> onFault;
  // Told a note for the user (a code page named twice, what a fault's remedy is).
  std::function<void(const std::string&)> onNote;
  // The PO file is read in pieces of about this many bytes, on several threads where it has
  // more than one (0: as the import chooses). Tests make them small.
  std::size_t pieceBytes = 0;
  unsigned threads = 0;  // 0: as many as help
  // What messages call a file, by its path (none: its path).
  std::function<std::string(const std::string&)> nameOf;
};

// Writes `out` as the editor's Save as would from the table at `source`, each entry with the
// msgstr of the PO entry of its key when that is not empty, not fuzzy and made for the current
// source text (its msgid, compared as characters, each table in its own code page); an entry
// whose context names no entry is matched by a "#:" reference that is a key. End-marker entries
// keep their text; an entry without a translation keeps its source text, converted into the
// table's code page. Raises (and writes nothing) for a PO file that can't be read (a syntax
// error, a plural entry, a charset other than UTF-8) and for a header naming a code page that
// is none. Every entry the table can't take is told to options.onFault: a second PO entry for
// one key, a msgid or msgstr that is not UTF-8, a translation with a character the code page
// lacks or one that a load drops, or whose printf directives differ from the source's (in an
// entry flagged c-format, or not flagged either way, with a source that is a format string), a
// source text the code page can't hold that has no translation. Then, unless
// options.keepGoing, it raises and writes nothing; with it, the table is written with each of
// those entries' source text.
ImportCounts importPo(const std::string& source, const std::string& poFile, const std::string& out,
                      const ImportOptions& options = {});

// "N translated, M fuzzy or outdated (source kept), K untranslated, J not in the table" (and
// ", R refused (source kept)" where some were).
std::string summary(const ImportCounts& counts);

}  // namespace deftool
