// The system date.
#pragma once

namespace zebri {

struct Date {
  int day = 1;
  int month = 1;
  int year = 1993;
};

Date SystemDate();

}  // namespace zebri
