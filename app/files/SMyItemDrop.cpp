/*
 * Packs a dropped server item into the bytes the view's hit carries, and unpacks it again. The
 * layout is a length byte, the name, a 16-bit path size in the machine's byte order, and then the
 * path. For example, a 4-byte name with a 10-byte path takes 1 + 4 + 2 + 10 = 17 bytes. Reading it
 * back checks every size against the data before copying anything.
 */
#include "SMyItemDrop.h"
#include "UMemory.h"

u32 WriteItemDrop(const u8 *inName, u32 inNameSize, const void *inPath, u32 inPathSize, u8 *outData, u32 inMaxSize)
{
	if (!inPath) inPathSize = 0;
	// The name's length has to fit the one-byte prefix, and the path's size has to fit the u16.
	if (!inName || !inNameSize || inNameSize > 255 || inPathSize > 0xFFFF) return 0;
	u32 size = 1 + inNameSize + 2 + inPathSize;
	if (size > inMaxSize) return 0;
	outData[0] = (u8)inNameSize;
	UMemory::Copy(outData + 1, inName, inNameSize);
	u16 pathSize = (u16)inPathSize;
	UMemory::Copy(outData + 1 + inNameSize, &pathSize, 2);
	if (inPathSize) UMemory::Copy(outData + 3 + inNameSize, inPath, inPathSize);
	return size;
}

bool ReadItemDrop(const u8 *inData, u32 inSize, SMyItemDrop &outDrop)
{
	if (!inData || inSize < 1) return false;
	u32 nameSize = inData[0];
	if (!nameSize || 1 + nameSize + 2 > inSize) return false;
	u16 pathSize;
	UMemory::Copy(&pathSize, inData + 1 + nameSize, 2);
	if (pathSize == 1 || 3u + nameSize + pathSize > inSize) return false;
	UMemory::Copy(outDrop.name, inData, 1 + nameSize);
	// The path points into inData, so it stays valid only as long as inData does.
	outDrop.path = pathSize ? inData + 3 + nameSize : nullptr;
	outDrop.pathSize = pathSize;
	return true;
}
