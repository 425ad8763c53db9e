// How many cores this process may run on.
#pragma once

namespace zebri {

// The cores of the process's affinity mask (taskset, a container's cpuset), at least 1.
int AvailableCores();

}  // namespace zebri
