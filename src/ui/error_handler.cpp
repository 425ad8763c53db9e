#include "ui/error_handler.h"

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

}  // namespace

std::string AbortContinueLine() {
  return "             <A> ==>  Abbruch             <W> ==>  Weiter                   ";
}

std::string StopLine() {
  return "                            F3 ==> S T O P                                  ";
}

ErrorOutcome HandleRunError(Ui& ui, int code, ErrorPlace place, int stepNumber) {
  Console& con = ui.con;

  // 1. The manual command: back to the start screen, silently.
  if (place == ErrorPlace::ManualCommand) throw Jump{Target::StartScreen};

  // 2. Arithmetic: the step is skipped.
  if (code == errc::DivisionByZero || code == errc::InvalidArgument) return ErrorOutcome::Continue;

  // 3. A missing file ends the program on a cleared screen.
  if (code == errc::FileNotFound) {
    con.beep();
    ClearScreenPlain(con);
    const std::string text = Cp437("Es fehlen Dateien !");
    con.print(10, 10, text);
    con.flush();
    EndProgram(ui, text);
  }

  // 4. Everything else starts on the footer line.
  con.beep();
  con.setColours(ui.colours.status);
  con.locate(kFooterRow, 3, true);

  // 5. Printer messages.
  if (code == errc::OutOfPaper || code == errc::DeviceError) {
    FooterMessage(ui, code == errc::OutOfPaper ? Padded(" Kein Papier im Drucker !  ", 50)
                                               : Padded(" Bitte Gerät/Drucker überprüfen    ", 42));
    con.setColours(ui.colours.normal);
    if (place == ErrorPlace::ResultPrintout) return ErrorOutcome::Abandon;
    if (place == ErrorPlace::TablePrinting) {
      // 6. The printer prompt of the table print run.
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
  }

  // 7. Disk and file messages: retried after the key, except a file that ends too early.
  struct DiskMessage {
    int code;
    const char* text;
    int blanks;
  };
  // clang-format off
  static constexpr DiskMessage kDiskMessages[] = {
      {errc::DriveNotReady, " Laufwerk nicht bereit !  ", 49},
      {errc::DiskMediaError, " Diskettenfehler !        ", 49},
      {errc::WriteProtected, " Diskette ist schreibgeschützt", 46},
      {errc::DiskFull, " Diskette bzw. Festplatte voll", 46},
      {errc::PastEndOfFile, "Die Dateien sind nicht in Ordnung", 45},
  };
  // clang-format on
  con.setColours(ui.colours.status);
  for (const DiskMessage& m : kDiskMessages) {
    if (m.code != code) continue;
    FooterMessage(ui, Padded(m.text, m.blanks));
    con.setColours(ui.colours.normal);
    if (code == errc::PastEndOfFile) EndProgram(ui, Cp437(m.text));
    return ErrorOutcome::Retry;
  }

  // 8. The printer does not answer.
  if (code == errc::DeviceTimeout) {
    FooterMessage(ui, Padded(" Überprüfen Sie bitte die Peripherie ", 39));
    if (place == ErrorPlace::TablePrinting) {
      con.setColours(ui.colours.normal);
      return ErrorOutcome::Abandon;
    }
    if (place == ErrorPlace::ResultPrintout) {
      con.setColours(ui.colours.normal);
      throw Jump{Target::StartScreen};
    }
  }

  // 9. The final page end of a table print run is simply passed over.
  if (place == ErrorPlace::TablePageEnd) {
    con.setColours(ui.colours.normal);
    return ErrorOutcome::Continue;
  }

  // 10. Anything else ends the program at once.
  con.setColours(ui.colours.status);
  const std::string line = "FEHLER NR" + NumberText(code) + " in" + NumberText(stepNumber) + " ";
  con.writeLine(line);
  con.setColours(ui.colours.normal);
  con.flush();
  EndProgram(ui, line);
}

}  // namespace zebri
