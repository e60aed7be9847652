// A listing reply (field 200 records) read into the list's and the tree's item stores as the file views keep them,
// and the partial-upload test over it.
#include "CPtrList.h"
#include "CPtrTree.h"
#include "FuzzPlatform.h"
#include "SMyFileItem.h"
#include "UFieldData.h"
#include "UMemory.h"
#include <cstdlib>
#include <cstring>

namespace {

struct STreeSink {
	CPtrTree<SMyFileItem> *tree;
	u32 parent;
};

void AddToList(SMyFileItem *inItem, void *inContext)
{
	static_cast<CPtrList<SMyFileItem> *>(inContext)->AddItem(inItem);
}

void AddToTree(SMyFileItem *inItem, void *inContext)
{
	STreeSink *sink = static_cast<STreeSink *>(inContext);
	if (!sink->tree->AddItem(sink->parent, inItem)) std::abort();
}

s32 Compare(SMyFileItem *inA, SMyFileItem *inB, void *)
{
	return CompareNames(inA, inB);
}

// Every item's name fits its record, and within 255 bytes.
void CheckItem(const SMyFileItem *inItem)
{
	if (!inItem) std::abort();
	volatile u8 last = inItem->name[inItem->name[0]];
	(void)last;
	if (inItem->nameSize != 0) std::abort();
}

void Exercise(CFuzzInput &ioInput)
{
	u8 choice = ioInput.TakeByte();
	u8 localName[256];
	u32 size = 0;
	const u8 *name = ioInput.Take(ioInput.TakeByte(), size);
	localName[0] = (u8)size;
	std::memcpy(localName + 1, name, size);
	const u8 *list = ioInput.TakeRest(size);
	StFieldData fields;
	UFieldData::SetDataHandle(fields, UMemory::NewHandle(list, size), 0);

	CPtrList<SMyFileItem> items;
	u32 added = AddFileItemsFromFields(fields, (choice & 1) != 0, AddToList, &items);
	if (added != items.GetItemCount()) std::abort();
	items.Sort(Compare, nullptr);
	for (u32 i = 1; i <= items.GetItemCount(); i++) {
		CheckItem(items.GetItem(i));
		if (i > 1 && CompareNames(items.GetItem(i - 1), items.GetItem(i)) > 0) std::abort();
		if ((choice & 1) && !IsFolderTyped(items.GetItem(i))) std::abort();
	}

	// The same reply under a folder of a tree, as a tree window adds it, then sorted there.
	CPtrTree<SMyFileItem> tree;
	SMyFileInfo top = {};
	top.type = kFileType_Folder;
	std::memcpy(top.name, "\x03" "top", 4);
	tree.AddItem(0, NewFileItem(top));
	STreeSink sink = {&tree, 1};
	u32 inTree = AddFileItemsFromFields(fields, (choice & 2) != 0, AddToTree, &sink);
	tree.Sort(1, [](SMyFileItem *a, SMyFileItem *b, void *) { return CompareNames(a, b); }, nullptr);
	if (tree.GetChildTreeCount(1) != inTree || tree.GetTreeCount() != inTree + 1) std::abort();
	for (u32 i = 1; i <= tree.GetTreeCount(); i++) CheckItem(tree.GetItem(i));

	HasPartialFile(fields, localName, (choice & 4) != 0);
	for (u32 i = 1; i <= items.GetItemCount(); i++) FreeFileItem(items.GetItem(i));
	for (u32 i = 1; i <= tree.GetTreeCount(); i++) FreeFileItem(tree.GetItem(i));
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
