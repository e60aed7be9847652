/*
 * Declares the list window by combining the generic items-list window with the CMyFileWin
 * file-command interface. FileList casts the base's mListView back to the CMyFileListView that the
 * constructor creates.
 */
#pragma once
// The list window: one server folder's items in a list.
#include "CMyFileListView.h"
#include "CMyFileWin.h"
#include "CMyItemsWin.h"

class CScrollerView;

class CMyFileListWin : public CMyItemsListWin, public CMyFileWin {
public:
	// inPathSum is passed on to the items-list base along with the path.
	CMyFileListWin(TPtr inPath, u32 inPathSize, u32 inPathSum);	// takes the path block
	~CMyFileListWin() override;
	CMyFileListView *FileList() const { return static_cast<CMyFileListView *>(mListView); }

	void KeyDown(const SKeyMsgData &inMsg) override;
	void GetContent() override;
	void SetAccess() override;

	void SetContent(const void *inPath, u32 inPathSize, TFieldData inFields, bool inCache) override;
	CView *GetFocusedFileView() const override;
	CView *GetFileView(u32 inViewID) const override;
	bool GetSelectedItemName(u8 *outName, u32 *outType, const SMouseMsgData *inPress, CView *inView) override;
	bool GetSelectedParentFolderPath(TPtr &outPath, u32 &outSize, CView *inView) override;
	bool GetUploadFolderPath(TPtr &outPath, u32 &outSize) override;
	bool GetNewFolderPath(TPtr &outPath, u32 &outSize) override;
	bool GetDropFolderPath(u32 inViewID, TPtr &outPath, u32 &outSize) override;
	void SearchFileName() override;
	TFileSysRef GetItemToUpload() override;
	void ClearUploadList() override;
	void ItemSelectionChanged(CView *inView) override;
	void Refresh(u16 inMods) override;
	bool SelectItemNamed(const u8 *inName) override;

	// The scroller that holds the list view, made by MakeItemsScroller.
	CScrollerView *mScroller;

private:
	// Copies mPathData for the caller. All the folder-path queries answer with this copy, since
	// the window shows only this folder.
	bool OwnPath(TPtr &outPath, u32 &outSize) const;
};
