#include "ui/colours.h"

#include <cmath>

namespace zebri {

// The monitor type is a selector: rounded to the nearest whole number, halves to even.
void SetColourScheme(ColourScheme& scheme, double monitorType) {
  const double selector = std::nearbyint(monitorType);
  if (selector == 2) scheme = kColourScheme;
  else if (selector == 1) scheme = kMonochromeScheme;
}

}  // namespace zebri
