#include "CWindowList.h"

void CWindowList::ClearWindowList() {}
