#pragma once
// The reply of the information request (206): its fields read into one record, each bounded by its own size.
#include "Base.h"
#include "UDateTime.h"

enum : u32 { kFileInfoTypeTextMax = 31, kFileInfoCreatorTextMax = 15, kFileInfoTextMax = 255 };

// Texts are length-prefixed; a field that is missing or of another size than its own reads as empty or zero.
struct SMyFileInfoReply {
	u8 name[kFileInfoTextMax + 1];	// 201
	u8 typeText[kFileInfoTypeTextMax + 1];	// 205, as the server wrote it
	u8 creatorText[kFileInfoCreatorTextMax + 1];	// 206
	u32 size;	// 207: an integer of 1, 2 or 4 bytes
	SDateTimeStamp created;	// 208: exactly 8 bytes
	SDateTimeStamp modified;	// 209
	u8 comment[kFileInfoTextMax + 1];	// 210
	u32 typeCode;	// 213: exactly 4 bytes; 'fldr' for a folder
};

void ReadFileInfoReply(TFieldData inFields, SMyFileInfoReply &outInfo);
