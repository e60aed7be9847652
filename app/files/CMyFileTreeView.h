#pragma once
// The tree of a file window: the window folder's items (index 0 is the window's folder), folders opened on demand.
// In the tree window it shows files and folders; in the explorer's folder pane folders only.
#include "CMyPathData.h"
#include "CMyTreeStatusView.h"
#include "CPtrList.h"
#include "SMyFileItem.h"

class CMyFileWin;

class CMyFileTreeView : public CMyTreeStatusView<SMyFileItem> {
public:
	// inFolder is the window whose path the tree's root shows.
	CMyFileTreeView(CViewHandler *inHandler, const SRect &inBounds, CMyFileWin *inWin, const CMyPathData *inFolder,
		bool inTreeExpl);
	~CMyFileTreeView() override;

	void ItemDraw(u32 inIndex, u32 inLevel, SMyFileItem *inItem, STreeViewItem *inNode, TImage inImage,
		const SRect &inContent, const SRect &inUpdate, u32 inOptions) override;
	void SelectionChanged(u32 inIndex, SMyFileItem *inItem, bool inSelected) override;
	void DisclosureChanged(u32 inIndex, SMyFileItem *inItem, u8 inState) override;
	bool KeyDown(const SKeyMsgData &inMsg) override;
	void DragEnter(const SDragMsgData &inMsg) override;
	void DragMove(const SDragMsgData &inMsg) override;
	void DragLeave(const SDragMsgData &inMsg) override;
	bool Drop(const SDragMsgData &inMsg) override;

	// The listing of a folder of the tree as its children; false when it added nothing or the folder is not held.
	bool AddListFromFields(const void *inPath, u32 inPathSize, TFieldData inFields);
	void DeleteAll();
	bool GetFolderIndex(const void *inPath, u32 inPathSize, u32 &outIndex) const;
	TPtr GetFolderPath(u32 &ioIndex, u32 &outSize) const;	// the caller owns the block; null for the root
	void DeletePath(const void *inPath, u32 inPathSize);	// the folder's children; the root's: all
	TPtr GetSelectedFolderPath(u32 &outSize) const;	// a file's parent; the window's folder without a selection
	TPtr GetSelectedParentFolderPath(u32 &outSize) const;	// the folder the selected item lies in
	TPtr GetDropFolderPath(u32 &outSize);	// the folder of the last drop, else the window's; the caller owns it
	TPtr RefreshSelectedFolderPath(u32 &outSize);
	u32 SelectChildNames(const u8 *inName);
	u32 SelectNames(const u8 *inName);	// visible rows only, in display order
	u32 SearchNames(const u8 *inText);
	TFileSysRef GetItemToUpload();
	void ClearUploadList();
	u32 GetRowIndex(u32 inRow) const { return ConvertListToTree(inRow); }

	CMyFileWin *mFileWin;
	const CMyPathData *mFolder;
	bool mTreeExpl;
	u32 mKeyDownTime;
	CPtrList<TFileSysRefObj> mUploadList;
	u32 mRefreshFolderIndex;
	u32 mDropFolderIndex;
	u32 mSavedFolderIndex;

private:
	void SetDropFolderIndex(const SDragMsgData &inMsg);
	u32 DropFolderAt(SPoint inPoint) const;
	s32 ContentLeft(u32 inIndex) const;
	void RemoveChildren(u32 inIndex);	// 0: the whole tree; the drop marks go with the rows
	TPtr mDropPath;	// the drop folder's path, taken when the drop came: the tree may change before its hit runs
	u32 mDropPathSize;
	bool mHasDropPath;
};
