// Master data entry: three screens that edit MasterData field by field, then the question
// whether to save it to Stamm.dat.
#pragma once

#include "masterdata/master_data.h"
#include "ui/navigation.h"
#include "ui/ui.h"

namespace zebri {

// Menu entry 2. Every value goes into `master` as soon as its field is left with a value, so the
// record changes even when the data are not saved. "j" at the save question writes Stamm.dat
// under the error handling (disk messages repeat until the save succeeds); "j" and "n" both
// return Target::StartScreenRedraw. Esc in a field leaves through the editors' Jump.
Target MasterDataEntry(Ui& ui, MasterData& master);

}  // namespace zebri
