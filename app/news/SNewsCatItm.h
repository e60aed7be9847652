#pragma once
// One bundle or category of a news bundle's listing (transaction 370), the reading of a listing reply in its two
// formats into items, and the name order. Portable: no views, no windows.
#include "Base.h"
#include "UGUID.h"

class CMyNewsReadHistory;

enum : u8 {
	kNewsType_OldBundle = 1, kNewsType_Bundle = 2, kNewsType_Category = 3, kNewsType_OldCategory = 10,
	kNewsType_Other = 255
};
enum : s32 { kIcon_NewsBundle = 231, kIcon_NewsCategory = 413, kIcon_NewsOther = 422 };
enum : u16 { kField_NewsCatItem = 323, kField_OldNewsCatItem = 320, kField_NewsPath = 325 };
// The field sizes a newer entry is read from: a bundle needs its name's length byte, a category everything up to
// its own.
enum : u32 {
	kNewsItemMinSize = 5, kNewsItemMaxSize = 300, kNewsBundleHeadSize = 5, kNewsCategoryHeadSize = 29,
	kOldNewsItemMaxSize = 256
};

// Allocated as the head and the name's bytes; NewNewsCatItem makes it, FreeNewsCatItem frees it and its icon.
struct SNewsCatItm {
	TIcon icon;	// null when the resource is missing
	SGUID guid;	// categories (type 3) only; zero otherwise
	u32 addSN;
	u32 delSN;
	u16 count;	// entries of a bundle, articles of a category (types 2 and 3)
	u8 unread;
	u8 type;
	u8 name[1];	// length-prefixed: name[0] bytes follow
};

SNewsCatItm *NewNewsCatItem(u8 inType, const u8 *inName, u32 inNameSize);	// zeroed, with the type's icon
void FreeNewsCatItem(SNewsCatItm *inItem);	// null ignored
s32 NewsCatIconOf(u8 inType);
inline bool IsNewsBundle(u8 inType) { return inType == kNewsType_Bundle || inType == kNewsType_OldBundle; }
inline bool IsNewsCategory(u8 inType) { return inType == kNewsType_Category || inType == kNewsType_OldCategory; }

// Names byte by byte with ASCII letters lower-cased over the shorter length, then the shorter first.
s32 CompareNewsNames(const SNewsCatItm *inA, const SNewsCatItm *inB);

// The reply's items, in order: every field 323 when the first field is one (newer format), else every field 320.
// Each item goes to the procedure, which takes it; when the procedure fails the item is freed and the failure
// passes on. A category is unread when its count is not 0 and the history (when given) says it may hold new
// articles. An older field under 2 bytes ends the reading; outCut (when given) tells so. Answers the items handed
// over.
typedef void (*TAddNewsCatItemProc)(SNewsCatItm *inItem, void *inContext);
u32 AddNewsCatItemsFromFields(TFieldData inFields, CMyNewsReadHistory *inHistory, TAddNewsCatItemProc inAdd,
	void *inContext, bool *outCut = nullptr);
