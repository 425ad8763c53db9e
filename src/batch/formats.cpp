// Format names: file extensions and command line words.
#include "batch/formats.h"

namespace zebri::batch {

namespace {

// Maps file names and command line words to a Format, with no value for unknown ones. Extensions
// match in any ASCII case, words exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The suffix must be lower case, since only the name's characters are lowered.
bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  s = s.substr(s.size() - suffix.size());
  for (std::size_t i = 0; i < s.size(); ++i)
    if (Lower(s[i]) != suffix[i]) return false;
  return true;
}

}  // namespace

std::optional<Format> FormatOfName(std::string_view fileName) {
  if (EndsWithNoCase(fileName, ".csv")) return Format::Csv;
  if (EndsWithNoCase(fileName, ".jsonl") || EndsWithNoCase(fileName, ".ndjson") ||
      EndsWithNoCase(fileName, ".json"))
    return Format::Jsonl;
  if (EndsWithNoCase(fileName, ".xlsx")) return Format::Xlsx;
  return std::nullopt;
}

// "CSV" gives no format here, though a file name ending in ".CSV" does.
std::optional<Format> FormatOfWord(std::string_view word) {
  if (word == "csv") return Format::Csv;
  if (word == "jsonl") return Format::Jsonl;
  if (word == "xlsx") return Format::Xlsx;
  return std::nullopt;
}

}  // namespace zebri::batch
