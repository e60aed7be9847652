#pragma once
// What the three file windows share: the button row, type-ahead, the buttons' access, dragging items out and the
// drag decisions, and the operations through which the file commands reach a window.
#include "CPtrList.h"
#include "CorvaneWindows.h"
#include "UDragAndDrop.h"

class CIconButtonView;
class CLabelView;
class CMyItemsWin;
class CView;
struct SMyFileItem;

// The file views' ids.
enum : u32 {
	kView_FileList = kCmd_FileListView, kView_FileTree = kCmd_FileTreeView, kView_ExplTree = kCmd_ExplTreeView,
	kView_ExplList = kCmd_ExplListView
};
enum : u32 { kMaxSearchText = 255 };

class CMyFileWin : public CDragAndDropHandler {
public:
	// Builds the button row in the window's root; the window is both the items window and this.
	explicit CMyFileWin(CMyItemsWin *inWin);
	~CMyFileWin() override;

	void HandleDrag(CDragAndDroppable *inSource, const SMouseMsgData &inMsg) override;
	void HandleSetDragAction(CDragAndDroppable *inSource, const SDragMsgData &inMsg) override;
	bool HandleDrop(CDragAndDroppable *inSource, const SDragMsgData &inMsg) override;	// the views drop

	// Each window: its listing, its selection and folders.
	virtual void SetContent(const void *inPath, u32 inPathSize, TFieldData inFields, bool inCache) = 0;
	virtual CView *GetFocusedFileView() const = 0;	// the view commands act on; null when none
	virtual CView *GetFileView(u32 inViewID) const = 0;	// by its id; null when none has it
	// The selected item of the view (the focused one when null): its name (empty when none) and type; true only
	// for a folder. With a press, only one on the row's icon or name counts.
	virtual bool GetSelectedItemName(u8 *outName, u32 *outType, const SMouseMsgData *inPress, CView *inView) = 0;
	// The folder the view's selected item lies in, a copy the caller owns; false when there is none.
	virtual bool GetSelectedParentFolderPath(TPtr &outPath, u32 &outSize, CView *inView) = 0;
	virtual bool GetUploadFolderPath(TPtr &outPath, u32 &outSize) = 0;	// the folder Upload sends to
	virtual bool GetNewFolderPath(TPtr &outPath, u32 &outSize) = 0;	// the folder New Folder makes in
	// The folder files dropped on the view (by its id) go to, a copy the caller owns (null for the root).
	virtual bool GetDropFolderPath(u32 inViewID, TPtr &outPath, u32 &outSize) = 0;
	// The folder a server item dropped on the view moves to; false when it goes nowhere.
	virtual bool GetMoveFolderPath(u32 inViewID, TPtr &outPath, u32 &outSize);
	virtual void SearchFileName() = 0;
	virtual TFileSysRef GetItemToUpload() = 0;	// the caller disposes it; null when none is left
	virtual void ClearUploadList() = 0;
	virtual void ItemSelectionChanged(CView *inView) = 0;	// the views call it
	virtual void Refresh(u16 inMods) = 0;	// the Refresh command
	virtual bool SelectItemNamed(const u8 *inName) = 0;	// exact after lower-casing both sides

	// A folder's listing: the cached one at once, else a listing task.
	void GetFileContent(const void *inPath, u32 inPathSize);
	void SetFileAccess(const u8 *inName, const void *inPath, u32 inPathSize, u32 inType, bool inIsFolder);
	bool FileKeyDown(const SKeyMsgData &inMsg);
	void SetParentEnabled();	// Go Back enabled exactly off the root
	static void DownloadDragSendProc(TDrag inDrag, u32 inItem, u32 inFlavor, void *inContext, bool *outDone);

	// The type-ahead's wait after the last key and the explorer's after the last arrow key; settings a test can
	// change.
	static u32 sSearchDelay, sFileListDelay;

	CMyItemsWin *mItemsWin;
	TDrag mCurrentDrag;	// the list window's own drag while it runs
	TTimer mSearchTimer;
	struct {
		CIconButtonView *parentFolder, *downloadBtn, *uploadBtn, *viewBtn, *infoBtn, *newfolderBtn, *deleteBtn;
		CLabelView *searchText;
	} mViews;

protected:
	bool mRefusesOwnDrag;	// the list window: its items cannot be dropped on itself

private:
	static void SearchTimerProc(void *inContext, void *inObject, u32 inMsg, const void *inData, u32 inSize);
};

class CMyFileListView;
class CMyFileTreeView;

// Helpers of the windows over either view. The name is empty when nothing is selected (or the press is off the
// icon and name); true only for a folder.
bool GetItemNameOf(SMyFileItem *inItem, u8 *outName, u32 *outType);
bool GetListSelection(CMyFileListView *inView, u8 *outName, u32 *outType, const SMouseMsgData *inPress);
bool GetTreeSelection(CMyFileTreeView *inView, u8 *outName, u32 *outType, const SMouseMsgData *inPress);
// The typed text (taken and cleared), searched in the view; the first match is selected and shown.
void SearchListNames(CLabelView *ioLabel, CMyFileListView *inView);
void SearchTreeNames(CLabelView *ioLabel, CMyFileTreeView *inView);
