#pragma once
// The OLE objects behind drags, for the window code and the tests that drive them without a modal drag.
#include "Base.h"
#include "Win.h"
#include <ole2.h>

// One reference each, released by the caller.
IDataObject *_DDNewDataObject(TDrag inDrag);
IDropTarget *_DDNewDropTarget(TWindow inWindow);
