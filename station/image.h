// The firmware the station writes: the embedded image, or the file named on the command line, checked as
// each child will check it.
#pragma once
#include <string>

#include "shop/batch/prepare.h"

namespace station {

// The check shop::batch::Prepare asks for, without a box: the window says why itself.
bool CheckImage(const shop::batch::BatchOptions& options, std::string& version);

// 0 with the prepared ports and image, else the exit status and why in problem.
int PrepareStation(const shop::batch::BatchOptions& options, shop::batch::Prepared& prepared, std::string& problem);

}  // namespace station
