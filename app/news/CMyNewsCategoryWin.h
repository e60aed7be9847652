#pragma once
// What the three bundle windows share: the button row, the buttons' access, listings for any bundle of the
// window, and the operations through which the news commands reach a window.
#include "UDragAndDrop.h"
#include "UGUID.h"

class CContainerView;
class CIconButtonView;
class CMyItemsWin;
class CWindow;

class CMyNewsCategoryWin : public CDragAndDropHandler {
public:
	explicit CMyNewsCategoryWin(CMyItemsWin *inWin);	// registers the window in mCategoryWinList
	~CMyNewsCategoryWin() override;

	virtual void SetContent(const void *inPath, u32 inPathSize, TFieldData inFields, bool inCache) = 0;
	// The first selected item's name (empty when none) and, for a category, GUID; answers its type, 0 for none.
	virtual u8 GetSelectedItemName(u8 *outName, SGUID *outGUID) = 0;
	// The bundle holding the selected item (the window's own without a selection); a copy the caller owns.
	virtual TPtr GetSelectedParentBundlePath(u32 &outSize) = 0;
	// The bundle New Category and New Bundle make in; a copy the caller owns.
	virtual TPtr GetSelectedBundlePath(u32 &outSize) = 0;
	virtual u32 SelectNames(const u8 *inName) = 0;	// selected and shown; 0 when none has the name
	virtual void DeleteAllItems() = 0;
	virtual void Refresh(u16 inMods) = 0;	// the Refresh command
	virtual void ItemSelectionChanged() = 0;	// the views call it

	void BuildButtons(const SRect &inBounds, CContainerView *inContainer);
	void GetNewsContent(const void *inPath, u32 inPathSize);	// the cached listing, else a listing task
	void SetNewsAccess(const u8 *inName, const void *inPath, u32 inPathSize, u8 inType);
	void SetParentEnabled();	// Open Parent enabled exactly off the root

	CMyItemsWin *mItemsWin;
	struct {
		CIconButtonView *parentFolder, *newCategory, *newFolder, *info, *refresh, *trash;
	} mViews;
};

// The bundle window of a window of the lists, or null.
CMyNewsCategoryWin *NewsWinOf(CWindow *inWindow);
