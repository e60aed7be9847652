#pragma once
// The entries of one bundle in a list: icon, name (bold unless a category without unread articles) and count.
#include "CMyListStatusView.h"
#include "CPtrList.h"
#include "SNewsCatItm.h"

class CMyNewsCategoryWin;

enum : u32 { kNewsItemBehaviour = 0x61 };	// single selection, open hits, moving by keys

// How a row of either bundle view draws an item from inIconLeft on: inLit for a selected row of an active view.
void DrawNewsCatItem(const SNewsCatItm *inItem, TImage inImage, const SRect &inRow, s32 inIconLeft, bool inLit,
	const SColor &inText);

class CMyNewsCategoryListView : public CMyListStatusView {
public:
	CMyNewsCategoryListView(CViewHandler *inHandler, const SRect &inBounds, CMyNewsCategoryWin *inWin);
	~CMyNewsCategoryListView() override;
	u32 GetItemCount() const override { return mList.GetItemCount(); }
	void ItemDraw(u32 inItem, TImage inImage, const SRect &inBounds, const SRect &inUpdate, u32 inOptions) override;
	void SetItemSelect(u32 inItem, bool inSelect) override;

	bool AddListFromFields(TFieldData inFields);	// sorted by name and announced; true when any was added
	void DeleteAll();
	u32 SelectNames(const u8 *inName);
	SNewsCatItm *GetItem(u32 inIndex) const { return mList.GetItem(inIndex); }
	SNewsCatItm *GetSelectedItem() const;

	CMyNewsCategoryWin *mNewsWin;
	CPtrList<SNewsCatItm> mList;
};

bool NewsNameIs(const SNewsCatItm *inItem, const u8 *inLoweredName);	// the name lowered is the name given
void LowerNewsName(const u8 *inName, u8 *outName);
