// A bundle listing reply (370) in either format read into the list's and the tree's item stores as the bundle
// views keep them, sorted by name.
#include "CPtrList.h"
#include "CPtrTree.h"
#include "FuzzPlatform.h"
#include "SNewsCatItm.h"
#include "UFieldData.h"
#include "UMemory.h"
#include <cstdlib>

namespace {

struct STreeSink {
	CPtrTree<SNewsCatItm> *tree;
	u32 parent;
};

void AddToList(SNewsCatItm *inItem, void *inContext)
{
	static_cast<CPtrList<SNewsCatItm> *>(inContext)->AddItem(inItem);
}

void AddToTree(SNewsCatItm *inItem, void *inContext)
{
	STreeSink *sink = static_cast<STreeSink *>(inContext);
	if (!sink->tree->AddItem(sink->parent, inItem)) std::abort();
}

// A type the reading makes, a name within 255 bytes that fits its block, and the newer fields only where they
// belong.
void CheckItem(const SNewsCatItm *inItem)
{
	if (!inItem) std::abort();
	volatile u8 last = inItem->name[inItem->name[0]];
	(void)last;
	if (inItem->unread) std::abort();	// no history: nothing is unread
	if (inItem->type != kNewsType_Category && (inItem->addSN || inItem->delSN)) std::abort();
	if (inItem->type != kNewsType_Bundle && inItem->type != kNewsType_Category && inItem->count) std::abort();
}

void Exercise(CFuzzInput &ioInput)
{
	u32 size = 0;
	const u8 *list = ioInput.TakeRest(size);
	StFieldData fields;
	UFieldData::SetDataHandle(fields, UMemory::NewHandle(list, size), 0);
	bool newer = UFieldData::GetFieldCount(fields) && UFieldData::GetFieldID(fields, 1) == kField_NewsCatItem;

	CPtrList<SNewsCatItm> items;
	bool cut = false;
	u32 added = AddNewsCatItemsFromFields(fields, nullptr, AddToList, &items, &cut);
	if (added != items.GetItemCount() || (cut && newer)) std::abort();
	items.Sort([](SNewsCatItm *a, SNewsCatItm *b, void *) { return CompareNewsNames(a, b); }, nullptr);
	for (u32 i = 1; i <= items.GetItemCount(); i++) {
		CheckItem(items.GetItem(i));
		// The newer format makes bundles and categories only; the older keeps whatever type byte came.
		if (newer && items.GetItem(i)->type != kNewsType_Bundle && items.GetItem(i)->type != kNewsType_Category)
			std::abort();
		if (i > 1 && CompareNewsNames(items.GetItem(i - 1), items.GetItem(i)) > 0) std::abort();
	}

	// The same reply under a bundle of a tree, as the tree views add it.
	CPtrTree<SNewsCatItm> tree;
	tree.AddItem(0, NewNewsCatItem(kNewsType_Bundle, (const u8 *)"top", 3));
	STreeSink sink = {&tree, 1};
	u32 inTree = AddNewsCatItemsFromFields(fields, nullptr, AddToTree, &sink);
	tree.Sort(1, [](SNewsCatItm *a, SNewsCatItm *b, void *) { return CompareNewsNames(a, b); }, nullptr);
	if (inTree != added || tree.GetChildTreeCount(1) != inTree || tree.GetTreeCount() != inTree + 1) std::abort();
	for (u32 i = 2; i <= tree.GetTreeCount(); i++) {
		CheckItem(tree.GetItem(i));
		if (i > 2 && CompareNewsNames(tree.GetItem(i - 1), tree.GetItem(i)) > 0) std::abort();
	}
	for (u32 i = 1; i <= items.GetItemCount(); i++) FreeNewsCatItem(items.GetItem(i));
	for (u32 i = 1; i <= tree.GetTreeCount(); i++) FreeNewsCatItem(tree.GetItem(i));
}

}	// namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
