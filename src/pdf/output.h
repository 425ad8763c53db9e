// The files prn2pdf writes: written through OutputFile, and the names of the files of a split.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/output_file.h"

namespace zebri::pdf {

using zebri::CommitAll;
using zebri::OutputFile;
using zebri::SameFile;

// A short form of a title (CP437) for a file name: letters and digits, umlauts spelt out,
// everything else a single '-'; at most 40 characters, cut at a '-' where there is one.
std::string FileNameTitle(std::string_view title);

// The file of printout `number` (from 1) of `count` beside `output`: OUT.pdf becomes
// OUT-01-Title.pdf, the number with at least two digits and as many as the count has.
std::string SplitName(const std::string& output, std::size_t number, std::size_t count,
                      std::string_view title);

}  // namespace zebri::pdf
