// The data of the file views' hits 1104 to 1112 (a dropped server item: name, path size, path), read as the
// commands read it, and the local name made from the name.
#include "FuzzPlatform.h"
#include "SMyFileItem.h"
#include "SMyItemDrop.h"
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const u32 kHitData = 256;

void Exercise(CFuzzInput &ioInput)
{
	u32 size = 0;
	const u8 *bytes = ioInput.TakeRest(size);
	if (size > kHitData) size = kHitData;
	std::vector<u8> data(bytes, bytes + size);	// its own block, so a read past the end shows
	SMyItemDrop drop;
	if (!ReadItemDrop(size ? data.data() : nullptr, size, drop)) return;
	if (!drop.name[0]) std::abort();
	if (drop.path && (drop.path < data.data() || drop.path + drop.pathSize > data.data() + size)) std::abort();
	// Written again, the record is the bytes it came from.
	u8 again[kHitData];
	u32 written = WriteItemDrop(drop.name + 1, drop.name[0], drop.path, drop.pathSize, again, sizeof(again));
	if (!written || written > size || std::memcmp(again, data.data(), written)) std::abort();
	u8 local[256];
	MakeLocalFileName(drop.name, local);
	if (local[0] + 4u > 255) std::abort();
	for (u32 i = 1; i <= local[0]; i++)
		if (std::strchr("\\/:*?\"<>|", local[i]) && local[i]) std::abort();
	if (local[0] && (local[1] == '.' || local[local[0]] == '.' || local[local[0]] == ' ')) std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
