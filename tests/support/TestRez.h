#pragma once
// A resource data file over bytes in memory, for the resource tests. The bytes must outlive the object.
#include "Base.h"
#include <vector>

TRez NewMemoryRez(const std::vector<u8> &inFile, bool inEmpty = false);
