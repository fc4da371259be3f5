// One catalogue run: the prompt, the catalogue opened for appending, one
// entry for each eligible file of the source directory, the closing line.
#pragma once

#include "driver/run_settings.h"

namespace mirvel {

// Runs the whole catalogue and returns normally only when it is complete;
// every failure stops the program with its code.
void RunCatalogue(const RunSettings& settings);

} // namespace mirvel
