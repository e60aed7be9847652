#pragma once
// GUIDs: creation, comparison, the big-endian flattened form and the 36-character text form.
#include "Base.h"

struct SGUID {
	u32 time_low;
	u16 time_mid;
	u16 time_hi_and_version;
	u8 clock_seq_hi_and_reserved;
	u8 clock_seq_low;
	u8 node[6];
};

enum { kGUIDFlatSize = 16, kGUIDTextSize = 36 };

class UGUID {
public:
	static void Generate(SGUID &outGUID);
	static bool IsEqual(const SGUID &inA, const SGUID &inB);

	// The three first fields big-endian, then the 8 bytes as they are; Unflatten may work in place.
	static u32 Flatten(const SGUID &inGUID, void *outData);
	static void Unflatten(SGUID &outGUID, const void *inData);

	// Upper-case hexadecimal with hyphens, no braces; writes nothing when inMaxSize is below 36.
	static u32 ToText(const SGUID &inGUID, void *outText, u32 inMaxSize);
	// Leaves the flattened form in outGUID (Unflatten it next); false unless the text is a GUID.
	static bool FromText(SGUID &outGUID, const void *inText, u32 inSize);
};
