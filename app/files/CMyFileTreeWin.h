#pragma once
// The tree window: a server folder's files and folders, sub-folders opened in place.
#include "CMyFileTreeView.h"
#include "CMyFileWin.h"
#include "CMyItemsWin.h"

class CScrollerView;

class CMyFileTreeWin : public CMyItemsTreeWin<SMyFileItem>, public CMyFileWin {
public:
	CMyFileTreeWin(TPtr inPath, u32 inPathSize, u32 inPathSum);	// takes the path block
	~CMyFileTreeWin() override;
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
	void SearchFileName() override;
	TFileSysRef GetItemToUpload() override;
	void ClearUploadList() override;
	void ItemSelectionChanged(CView *inView) override;
	void Refresh(u16 inMods) override;
	bool SelectItemNamed(const u8 *inName) override;

	CScrollerView *mScroller;
};

// The tree window's and the explorer's shared steps over their tree.
bool SetTreeContent(CMyFileTreeView *inTree, const void *inPath, u32 inPathSize, TFieldData inFields);
void RefreshTree(CMyFileTreeView *inTree, u16 inMods);	// the refresh command's listing for the tree's folder
