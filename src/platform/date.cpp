/*
 * Reads the clock as a local calendar date.
 */
#include "platform/date.h"

#include <ctime>

namespace zebri {

Date SystemDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_mon counts from 0, tm_year from 1900: 93 gives 1993.
  return Date{local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

}  // namespace zebri
