#pragma once
// Reads id-indexed variable-size items from an 'IVA1' blob (the layout of the error-text resources).
#include "Base.h"

class UIDVarArray {
public:
	// Copies at most inMaxSize bytes of the item into outData; returns the count, 0 when the item is not available.
	static u32 GetItem(const void *inBlob, u32 inBlobSize, u32 inID, void *outData, u32 inMaxSize);
};
