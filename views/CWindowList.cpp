#include "CWindowList.h"

void CWindowList::ClearWindowList() {}

// Stand-in until the top-level window class exists: its capture-release operation.
void _CWMouseCaptureReleased(void *) {}
