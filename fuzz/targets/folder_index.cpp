// Hostile path data over a built folder tree: the index it names, and back to the path of that index.
#include "CMyFolderTree.h"
#include "CMyPathData.h"
#include "FuzzPlatform.h"
#include "UByteOrder.h"
#include "UMemory.h"
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const SMyFileItem *Self(void *inNode)
{
	return static_cast<const SMyFileItem *>(inNode);
}

// A small tree from the input: per node a parent choice, a folder flag and a short name.
void BuildTree(CFuzzInput &ioInput, CPtrTree<SMyFileItem> &ioTree)
{
	u32 count = ioInput.TakeByte() % 24;
	for (u32 i = 0; i < count && !ioInput.IsEmpty(); i++) {
		u8 head = ioInput.TakeByte();
		u32 size = 0;
		const u8 *name = ioInput.Take(head & 7, size);
		SMyFileInfo info = {};
		info.type = head & 8 ? (u32)kFileType_Folder : 0x54455854u;
		info.name[0] = (u8)size;
		std::memcpy(info.name + 1, name, size);
		u32 parent = ioTree.GetTreeCount() ? (head >> 4) % (ioTree.GetTreeCount() + 1) : 0;
		ioTree.AddItem(parent, NewFileItem(info));
	}
}

// The names of the levels that lie wholly in the data (the level words are not compared).
std::vector<std::vector<u8>> Levels(const u8 *inData, u32 inSize)
{
	std::vector<std::vector<u8>> levels;
	if (!inData || inSize < 2) return levels;
	u32 count = ReadBE16(inData), pos = 2;
	for (u32 i = 0; i < count && pos + 3 <= inSize && pos + 3 + inData[pos + 2] <= inSize; i++) {
		levels.emplace_back(inData + pos + 3, inData + pos + 3 + inData[pos + 2]);
		pos += 3 + inData[pos + 2];
	}
	return levels;
}

void Exercise(CFuzzInput &ioInput)
{
	CPtrTree<SMyFileItem> tree;
	BuildTree(ioInput, tree);
	u32 winSize = 0, pathSize = 0;
	const u8 *winBytes = ioInput.Take(ioInput.TakeByte() % 40, winSize);
	std::vector<u8> win(winBytes, winBytes + winSize);	// their own blocks, so a read past the end shows
	const u8 *pathBytes = ioInput.TakeRest(pathSize);
	std::vector<u8> path(pathBytes, pathBytes + pathSize);
	u32 index = 0;
	bool found = CMyFolderTree::GetFolderIndex(tree, Self, winSize ? win.data() : nullptr, winSize,
		pathSize ? path.data() : nullptr, pathSize, index);
	if (found) {
		if (index > tree.GetTreeCount()) std::abort();
		if (index && !IsFolderTyped(tree.GetItem(index))) std::abort();
		// The way back: the folder's own path, whose levels begin the one asked for.
		u32 size = 0, back = index;
		StPtr made(CMyFolderTree::GetFolderPath(tree, Self, winSize ? win.data() : nullptr, winSize, back, size));
		if (back != index) std::abort();
		if (index) {
			auto made_ = Levels((const u8 *)(TPtr)made, size), asked = Levels(path.data(), pathSize);
			if (made_.empty() || made_.size() > asked.size()) std::abort();
			for (size_t i = 0; i < made_.size(); i++)
				if (made_[i] != asked[i]) std::abort();
		}
	}
	for (u32 i = 0; i <= tree.GetTreeCount() + 1; i++) {
		u32 at = i, size = 0;
		StPtr made(CMyFolderTree::GetFolderPath(tree, Self, winSize ? win.data() : nullptr, winSize, at, size));
	}
	for (u32 i = 1; i <= tree.GetTreeCount(); i++) FreeFileItem(tree.GetItem(i));
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
