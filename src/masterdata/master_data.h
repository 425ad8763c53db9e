// The master data record, its file Stamm.dat, and the printer control strings chosen by it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zebri {

struct HealthFund {
  std::string name;  // CP437, up to 9 characters as entered; may be empty
  double rate = 0;   // contribution rate in percent
};

// Every field comes from Stamm.dat; values outside the entry ranges are used unchanged.
struct MasterData {
  std::array<HealthFund, 5> funds;  // funds[0] is fund number 1
  double churchTaxRate = 0;         // percent of the wage tax
  double flatChurchTaxRate = 0;     // percent, direct insurance comparison
  double chamberLevyRate = 0;       // percent of the gross wage
  double chamberLevyMinGross = 0;   // DM; a gross wage below it pays no levy
  double chamberLevyMax = 0;        // DM; highest levy
  double printerType = 0;           // 1 EPSON, 2 IBM, 3 HP Laserjet
  double monitorType = 0;           // 1 monochrome, 2 colour
};

// Control strings for the printer; each is sent as a printer line of its own.
struct PrinterCodes {
  std::string printerReset;
  std::string printerCondensed;
  std::string printerPitch;
  std::string printerUnderlineOn;
  std::string printerUnderlineOff;
  std::string printerPageEnd;
};

// Sets the codes for printer type 1, 2 or 3 (the type rounded to the nearest whole number,
// halves to even); any other type leaves them as they are.
void SetPrinterCodes(PrinterCodes& codes, double printerType);

// Reads the 17 items of a Stamm.dat text; they may stand on any number of lines, and what
// follows the 17th is ignored; a number too large for a double reads as 0. Throws RunError(62)
// when the data end before the 17th item.
MasterData ParseMasterData(std::string_view bytes);

// The two lines of Stamm.dat, each ended by CR LF. A name cannot carry '"' (written as '\'')
// nor the bytes 26, 13, 10 (written as 255, the blank of names), so the file always reads back.
std::string FormatMasterData(const MasterData& data);

// A value that no entry screen could have stored: a number not finite or with more places before
// the point than its entry field takes (a minus sign counting as one), or a text longer than
// its entry field.
struct MasterDataFault {
  std::string field;  // e.g. "churchTaxRate", "fund 2 rate", "fund 1 name"
  double value;       // a text fault: the text's length
  double below;       // the value must be below this
  double above;       // and above this
  int width = 0;      // a text fault: its field's width; 0 for a number
};

// The first such value of the record, in the order of the file; nullopt when there is none.
std::optional<MasterDataFault> FindMasterDataFault(const MasterData& data);

// "churchTaxRate 1E+308 is not between -10 and 100" and the like (both bounds excluded), or
// "fund 1 name has 12 characters, more than its 9".
std::string DescribeMasterDataFault(const MasterDataFault& fault);

// Reads a master data file in the form of Stamm.dat: a regular file of a sane size, its 17
// items, and values an entry screen could have stored (a number too large for a double is not
// one). Throws NotInOrder (code 62) for a file that is not a regular file, is too large, ends
// before the 17th item or holds such a value;
// RunError with the mapped code for a missing or unreadable file.
MasterData ReadMasterDataFile(const std::string& name);

// Fills the record from Stamm.dat in the current directory (any case of the name) through
// ReadMasterDataFile; the record stays unchanged when it throws.
void LoadMasterData(MasterData& data);

// Writes the record to Stamm.dat, replacing the existing file (whatever the case of its name)
// atomically. Throws RunError with the mapped code.
void SaveMasterData(const MasterData& data);

}  // namespace zebri
