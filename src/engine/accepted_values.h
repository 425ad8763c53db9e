// The values a field takes: a range, and optionally a step within it.
#pragma once

#include <cmath>
#include <limits>

namespace zebri {

// Values from min to max in steps of `step` (0: any value in the range).
struct AcceptedValues {
  double min;
  double max;
  double step;
  bool checked = true;  // false: every value that fits the field is taken

  bool takes(double v) const {
    if (!checked) return true;
    if (!(v >= min && v <= max)) return false;
    if (step == 0) return true;
    const double steps = (v - min) / step;
    return steps == std::floor(steps);
  }
};

inline constexpr AcceptedValues kAnyValue{-std::numeric_limits<double>::infinity(),
                                          std::numeric_limits<double>::infinity(), 0, false};

}  // namespace zebri
