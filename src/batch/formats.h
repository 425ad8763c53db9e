// The formats of batch input and output and the names that choose them.
#pragma once

#include <optional>
#include <string_view>

namespace zebri::batch {

enum class Format { Csv, Jsonl, Xlsx };

// The format named by a file's extension (.csv, .jsonl, .ndjson, .json, .xlsx, any case).
std::optional<Format> FormatOfName(std::string_view fileName);

// The format named on the command line ("csv", "jsonl", "xlsx").
std::optional<Format> FormatOfWord(std::string_view word);

}  // namespace zebri::batch
