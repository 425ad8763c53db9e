#include "ui/error_handler.h"

#include <optional>

#include "platform/cp437.h"
#include "text/number_text.h"

namespace zebri {

namespace {

std::string Padded(std::string_view utf8, int blanks) { return Cp437(utf8) + std::string(blanks, ' '); }

// A footer message: written at the cursor (footer line, column 3) followed by its blanks; like every
// text it ends the line, so the key is waited for at the start of row 22.
void FooterMessage(Ui& ui, const std::string& text) {
  ui.con.writeLine(text);
  ui.con.waitKey();
}

[[noreturn]] void EndProgram(Ui& ui, const std::string& message) {
  ui.con.setExitMessage(message);
  ui.exitStatus = 1;
  throw Jump{Target::End};
}

// The printer prompt of a table print run: A gives the run up, W tries the line again.
ErrorOutcome AbortOrContinue(Ui& ui) {
  Console& con = ui.con;
  con.setColours(ui.colours.status);
  con.locate(kFooterRow, 3, true);
  con.writeLine(AbortContinueLine());
  con.setColours(ui.colours.normal);
  for (;;) {
    con.locate(kFooterRow, 78, true);
    const std::uint8_t k = con.waitKey().ch;
    if (k == 'A' || k == 'a') return ErrorOutcome::Abandon;
    if (k == 'W' || k == 'w') {
      con.setColours(ui.colours.status);
      con.locate(kFooterRow, 3, false);
      con.writeLine(StopLine());
      con.setColours(ui.colours.normal);
      return ErrorOutcome::Retry;
    }
  }
}

// Out of paper or a device error. Empty where the place has no rule of its own.
std::optional<ErrorOutcome> PrinterFault(Ui& ui, int code, ErrorPlace place) {
  FooterMessage(ui, code == errc::OutOfPaper ? Padded(" Kein Papier im Drucker !  ", 50)
                                             : Padded(" Bitte Gerät/Drucker überprüfen    ", 42));
  ui.con.setColours(ui.colours.normal);
  if (place == ErrorPlace::ResultPrintout) return ErrorOutcome::Abandon;
  if (place == ErrorPlace::TablePrinting) return AbortOrContinue(ui);
  return std::nullopt;
}

// The printer does not answer. Empty where the place has no rule of its own.
std::optional<ErrorOutcome> PrinterTimeout(Ui& ui, ErrorPlace place) {
  FooterMessage(ui, Padded(" Überprüfen Sie bitte die Peripherie ", 39));
  if (place == ErrorPlace::TablePrinting) {
    ui.con.setColours(ui.colours.normal);
    return ErrorOutcome::Abandon;
  }
  if (place == ErrorPlace::ResultPrintout) {
    ui.con.setColours(ui.colours.normal);
    throw Jump{Target::StartScreen};
  }
  return std::nullopt;
}

struct DiskMessage {
  int code;
  const char* text;
  int blanks;
};

// clang-format off
constexpr DiskMessage kDiskMessages[] = {
    {errc::DriveNotReady,  " Laufwerk nicht bereit !  ",         49},
    {errc::DiskMediaError, " Diskettenfehler !        ",         49},
    {errc::WriteProtected, " Diskette ist schreibgeschützt",     46},
    {errc::DiskFull,       " Diskette bzw. Festplatte voll",     46},
    {errc::PastEndOfFile,  "Die Dateien sind nicht in Ordnung",  45},
};
// clang-format on

const DiskMessage* DiskMessageOf(int code) {
  for (const DiskMessage& m : kDiskMessages)
    if (m.code == code) return &m;
  return nullptr;
}

// Disk and file faults are retried after the key, except a file that ends too early.
ErrorOutcome DiskFault(Ui& ui, const DiskMessage& m) {
  FooterMessage(ui, Padded(m.text, m.blanks));
  ui.con.setColours(ui.colours.normal);
  if (m.code == errc::PastEndOfFile) EndProgram(ui, Cp437(m.text));
  return ErrorOutcome::Retry;
}

// A missing file ends the program on a cleared screen.
[[noreturn]] void MissingFiles(Ui& ui) {
  Console& con = ui.con;
  con.beep();
  ClearScreenPlain(con);
  const std::string text = Cp437("Es fehlen Dateien !");
  con.print(10, 10, text);
  con.flush();
  EndProgram(ui, text);
}

// Any other fault ends the program at once, naming the code and the step.
[[noreturn]] void EndWithErrorNumber(Ui& ui, int code, int stepNumber) {
  Console& con = ui.con;
  con.setColours(ui.colours.status);
  const std::string line = "FEHLER NR" + NumberText(code) + " in" + NumberText(stepNumber) + " ";
  con.writeLine(line);
  con.setColours(ui.colours.normal);
  con.flush();
  EndProgram(ui, line);
}

}  // namespace

std::string AbortContinueLine() {
  return "             <A> ==>  Abbruch             <W> ==>  Weiter                   ";
}

std::string StopLine() {
  return "                            F3 ==> S T O P                                  ";
}

ErrorOutcome HandleRunError(Ui& ui, int code, ErrorPlace place, int stepNumber) {
  Console& con = ui.con;
  // The manual's command goes back to the start screen, silently.
  if (place == ErrorPlace::ManualCommand) throw Jump{Target::StartScreen};
  // An arithmetic fault skips its step.
  if (code == errc::DivisionByZero || code == errc::InvalidArgument) return ErrorOutcome::Continue;
  if (code == errc::FileNotFound) MissingFiles(ui);

  // Everything else is reported on the footer line.
  con.beep();
  con.setColours(ui.colours.status);
  con.locate(kFooterRow, 3, true);
  if (code == errc::OutOfPaper || code == errc::DeviceError)
    if (const auto outcome = PrinterFault(ui, code, place)) return *outcome;
  con.setColours(ui.colours.status);
  if (const DiskMessage* m = DiskMessageOf(code)) return DiskFault(ui, *m);
  if (code == errc::DeviceTimeout)
    if (const auto outcome = PrinterTimeout(ui, place)) return *outcome;
  // The final page end of a table print run is simply passed over.
  if (place == ErrorPlace::TablePageEnd) {
    con.setColours(ui.colours.normal);
    return ErrorOutcome::Continue;
  }
  EndWithErrorNumber(ui, code, stepNumber);
}

}  // namespace zebri
