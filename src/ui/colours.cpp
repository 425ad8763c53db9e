#include "ui/colours.h"

namespace zebri {

void SetColourScheme(ColourScheme& scheme, double monitorType) {
  if (monitorType == 2) scheme = kColourScheme;
  else if (monitorType == 1) scheme = kMonochromeScheme;
}

}  // namespace zebri
