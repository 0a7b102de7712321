// The bridge between definition files and gettext PO files, for translating a table in the
// tools made for it.
#pragma once

#include <string>
#include <vector>

#include "cli.h"
#include "deffile/codepage.h"

namespace deftool {

struct ExportOptions {
  std::string translation;  // a table already partly translated: its texts become the msgstr
  std::string language;     // the PO header's Language, when not empty
  // The source table the translation was made from: where its text for an entry differs from
  // the source's (or it lacks the entry), the entry is fuzzy, with the old text as its previous
  // msgid ("#| msgid"). Without it, rows are paired by their keys alone.
  std::string translationSource;
};

// The header field that records the code page of the table a PO file came from.
inline constexpr const char* kCodePageField = "X-Karvo-Code-Page";

// Writes the texts of the table at `source` to `out` as a PO file: one entry per table entry
// but the end marker, its context (and a "#:" reference) the entry's key (see keys.h), its
// msgid the text in UTF-8 through `codePage`, its msgstr empty or the text of the same key in
// the translation when that differs from the source, flagged c-format where the text is a
// printf format string (see cformat.h). The header records the code page. `out`
// is replaced as a save replaces a file.
void exportPo(const std::string& source, const std::string& out, const ExportOptions& options,
              const deffile::CodePage& codePage);

struct ImportCounts {
  int translated = 0;
  int fuzzyOrOutdated = 0;  // a translation there, but not used: the source text stays
  int untranslated = 0;
  int notInTable = 0;  // PO entries whose key names no entry to translate
  // The first kNamed of those, as "FILE:LINE (KEY)", KEY their context, else their first
  // reference ("#: REF"), else "no context".
  static constexpr int kNamed = 5;
  std::vector<std::string> skipped;
};

// The code page an import reads the table's texts and writes the translations in: the one
// given (--code-page), else the one the PO file's header records, else the locale's.
struct ImportCodePage {
  int given = 0;  // 0: none
  int locale = 1252;
};

// Writes `out` as the editor's Save as would from the table at `source`, each entry with the
// msgstr of the PO entry of its key when that is not empty, not fuzzy and made for the current
// source text (its msgid); an entry without a context is matched by a "#:" reference that is a
// key. End-marker entries keep their text. Raises (and writes nothing) for a PO file that can't
// be read, for a header naming a code page that is none, for two PO entries of one key, for a
// msgid or msgstr that is not UTF-8, and for translations the table can't take: a character
// the code page lacks or one that a load drops, or printf directives that differ from the
// source's in an entry flagged c-format (or not flagged either way, with a source that is a
// format string). All but the first two are named in one error, read from the whole file.
ImportCounts importPo(const std::string& source, const std::string& poFile, const std::string& out,
                      const ImportCodePage& codePage = {});

// "N translated, M fuzzy or outdated (source kept), K untranslated, J not in the table".
std::string summary(const ImportCounts& counts);

// The commands: export-po SOURCE OUT [--translation T] [--language L] and import-po SOURCE IN
// OUT (which prints its summary on standard error, and on a second line the entries not in
// the table, if any). They return the exit status.
int exportPoCommand(const Arguments& args, const deffile::CodePage& codePage);
int importPoCommand(const Arguments& args, const ImportCodePage& codePage);

}  // namespace deftool
