#pragma once
// The list of one server folder's items in a file window: rows of icon, name and size, sorted by name.
#include "CMyListStatusView.h"
#include "CPtrList.h"
#include "SMyFileItem.h"

class CMyFileWin;

enum : s32 { kListIconIndent = 10, kListNameIndent = 36, kTreeIconIndent = 2, kTreeNameIndent = 28 };
// Where the outline puts a row's content: after its triangle column, indented by level.
enum : s32 { kTreeContentInset = 24 };
enum : u32 { kFileItemBehaviour = 0x161 };	// single selection, open hits, tracking, item drags

// How a row of either view draws an item: icon at the icon indent, the bold name at the name indent (its width
// kept in the item), and the size at the right. inLit: the icon and name in their selected look (selected in an
// active view, or the tree's drop row); inRowLit: the whole row filled, so the size too is in the highlight text.
void DrawFileItem(SMyFileItem *inItem, TImage inImage, const SRect &inRow, s32 inLeft, s32 inIconIndent,
	s32 inNameIndent, bool inLit, bool inRowLit);
// Whether a press at x lies on the item's icon or name, which are what can be grabbed.
bool IsOnIconOrName(const SMyFileItem *inItem, s32 inX, s32 inLeft, s32 inIconIndent, s32 inNameIndent);

class CMyFileListView : public CMyListStatusView {
public:
	CMyFileListView(CViewHandler *inHandler, const SRect &inBounds, CMyFileWin *inWin, bool inListExpl);
	~CMyFileListView() override;
	u32 GetItemCount() const override { return mFileList.GetItemCount(); }
	void ItemDraw(u32 inItem, TImage inImage, const SRect &inBounds, const SRect &inUpdate, u32 inOptions) override;
	void SetItemSelect(u32 inItem, bool inSelect) override;
	void DragEnter(const SDragMsgData &inMsg) override;	// the window's handler decides the action
	void DragMove(const SDragMsgData &inMsg) override;
	bool Drop(const SDragMsgData &inMsg) override;

	bool AddListFromFields(TFieldData inFields);	// sorted by name; true when any item was added
	void DeleteAll();
	u32 SelectNames(const u8 *inName);	// the first of that name in any letter case, selected and shown; 0: none
	u32 SearchNames(const u8 *inText);	// the first whose name contains the text in any letter case; 0: none
	SMyFileItem *GetItem(u32 inIndex) const { return mFileList.GetItem(inIndex); }
	SMyFileItem *GetSelectedItem() const;
	TFileSysRef GetItemToUpload();	// the caller disposes it; null when none is left
	void ClearUploadList();

	CMyFileWin *mFileWin;
	bool mListExpl;
	CPtrList<SMyFileItem> mFileList;
	CPtrList<TFileSysRefObj> mUploadList;

private:
	void SortList();
};

// Shared by both views' drops: local files into the upload list (one "hfs " hit before the first), a server item
// as one "CVFN" hit. False when nothing was taken.
bool DropFileItems(CSelectableItemsView *inView, CPtrList<TFileSysRefObj> &ioUploadList, const SDragMsgData &inMsg);
