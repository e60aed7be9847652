#pragma once
// A server item dropped on a file view, as the view's hit carries it to the commands: the length-prefixed name, a
// u16 path size in the machine's order, the path data. Portable.
#include "Base.h"

enum : u32 {
	kItemFlavor_Name = 0x4356464E,	// 'CVFN': the name's bytes
	kItemFlavor_Path = 0x43564650,	// 'CVFP': the folder's path data, absent for the root
	kItemFlavor_IsFolder = 0x49534452,	// 'ISDR': one byte, 1 for a folder
	kItemFlavor_Type = 0x5459434F	// 'TYCO': the type code's four bytes
};
enum : u32 { kDropHitType = 4 };

struct SMyItemDrop {
	u8 name[256];	// length-prefixed, never empty
	const u8 *path;	// into the hit's data; null for the root
	u32 pathSize;
};

// The hit's bytes for a name and a path; 0 when they do not fit in inMaxSize (nothing is cut).
u32 WriteItemDrop(const u8 *inName, u32 inNameSize, const void *inPath, u32 inPathSize, u8 *outData, u32 inMaxSize);
// False for data that does not hold a whole record, an empty name, or a path under 2 bytes.
bool ReadItemDrop(const u8 *inData, u32 inSize, SMyItemDrop &outDrop);
