#pragma once
// The explorer window: a folder tree on the left and, on the right, the items of the folder selected in it.
#include "CMyFileListView.h"
#include "CMyFileTreeView.h"
#include "CMyFileWin.h"
#include "CMyItemsWin.h"

class CPaneView;
class CScrollerView;

class CMyFileExplWin : public CMyItemsTreeWin<SMyFileItem>, public CMyFileWin {
public:
	CMyFileExplWin(TPtr inPath, u32 inPathSize, u32 inPathSum);	// takes the path block
	~CMyFileExplWin() override;
	CMyFileTreeView *FileTree() const { return static_cast<CMyFileTreeView *>(mTreeView); }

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
	bool GetMoveFolderPath(u32 inViewID, TPtr &outPath, u32 &outSize) override;
	void SearchFileName() override;
	TFileSysRef GetItemToUpload() override;
	void ClearUploadList() override;
	void ItemSelectionChanged(CView *inView) override;
	void Refresh(u16 inMods) override;
	bool SelectItemNamed(const u8 *inName) override;

	// The list pane anew for the tree's selected folder: its cached listing, else a listing task.
	void GetContentFileList();
	// The selected folder; with the list pane focused and a folder selected there, that folder one level down.
	TPtr GetSelectedFolderPath(u32 &outSize) const;
	bool IsListFocused() const;

	TTimer mFileListTimer;
	CMyFileListView *mFileListView;
	CPaneView *mPanes;
	CScrollerView *mTreeScroller, *mListScroller;

private:
	bool HasTreeSelection() const { return FileTree()->GetFirstSelectedTreeItem() != 0; }
	static void FileListTimerProc(void *inContext, void *inObject, u32 inMsg, const void *inData, u32 inSize);
};
