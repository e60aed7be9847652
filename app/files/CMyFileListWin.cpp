/*
 * Implements the list window for a single server folder, whose path block it keeps in mPathData.
 * The constructor puts a CMyFileListView inside a scroller and sets command access. GetContent and
 * Refresh empty the list and ask for the folder again. SetContent receives the fields, fills the
 * list, sets the status and can add the listing to the app's cache. Every folder-path query
 * returns a copy of the window's own path.
 */
#include "CMyFileListWin.h"
#include "CContainerView.h"
#include "CLabelView.h"
#include "CMyGetFileListTask.h"
#include "CScrollerView.h"
#include "Corvane.h"
#include "UWindow.h"

namespace {

enum : s32 { kWidth = 300, kHeight = 260, kMinWidth = 280, kMinHeight = 150 };

}

CMyFileListWin::CMyFileListWin(TPtr inPath, u32 inPathSize, u32 inPathSum)
	: CMyItemsListWin(SRect(0, 0, kWidth, kHeight), inPath, inPathSize, inPathSum), CMyFileWin(this), mScroller(nullptr)
{
	mRefusesOwnDrag = true;
	SetFrame((const u8 *)"\x05" "Files", kMinWidth, kMinHeight, kIcon_Folder);
	SRect content;
	mScroller = MakeItemsScroller(content);
	CMyFileListView *list = new CMyFileListView(mScroller, content, this, true);
	list->mID = kView_FileList;
	list->SetVisible(true);
	mListView = list;
	SetParentEnabled();
	SetAccess();
}

CMyFileListWin::~CMyFileListWin()
{
	// Cleared so that later selection changes and drags on the view no longer call into this
	// window.
	FileList()->mFileWin = nullptr;
	FileList()->SetDragAndDropHandler(nullptr);
}

bool CMyFileListWin::OwnPath(TPtr &outPath, u32 &outSize) const
{
	// The caller owns the copy. If the copy fails, the size is 0 and the call still returns true.
	outPath = CMyPathData::CopyPath(mPathData, mPathSize);
	outSize = outPath ? mPathSize : 0;
	return true;
}

void CMyFileListWin::KeyDown(const SKeyMsgData &inMsg)
{
	if (inMsg.keyCode == kKey_Backspace) {
		gApp->DoFileOpenParent(this, inMsg.mods);	// may reuse or close this window: nothing after it
		return;
	}
	// FileKeyDown sees the key first, and only keys it does not handle reach the generic list
	// code.
	if (FileKeyDown(inMsg)) return;
	CMyItemsListWin::KeyDown(inMsg);
}

void CMyFileListWin::GetContent()
{
	// The rows are emptied before the loading status appears, so old rows never show under it.
	FileList()->DeleteAll();
	SetStatus(kStatus_Loading);
	SetParentEnabled();
	SetAccess();
	GetFileContent(mPathData, mPathSize);
}

void CMyFileListWin::SetAccess()
{
	u8 name[256];
	u32 type;
	bool isFolder = GetListSelection(FileList(), name, &type, nullptr);
	SetFileAccess(name, mPathData, mPathSize, type, isFolder);
}

void CMyFileListWin::SetContent(const void *inPath, u32 inPathSize, TFieldData inFields, bool inCache)
{
	FileList()->DeleteAll();
	bool added = FileList()->AddListFromFields(inFields);
	// The empty status shows when the fields gave no readable item.
	SetStatus(added ? kStatus_None : kStatus_Empty);
	SetAccess();
	SetParentEnabled();
	// The listing is cached only when the caller asks for it and there are fields to store.
	if (inCache && inFields) gApp->AddCacheFileList(inPath, inPathSize, inFields);
}

CView *CMyFileListWin::GetFocusedFileView() const
{
	return mListView;
}

CView *CMyFileListWin::GetFileView(u32 inViewID) const
{
	return inViewID == kView_FileList ? mListView : nullptr;
}

bool CMyFileListWin::GetSelectedItemName(u8 *outName, u32 *outType, const SMouseMsgData *inPress, CView *)
{
	return GetListSelection(FileList(), outName, outType, inPress);
}

bool CMyFileListWin::GetSelectedParentFolderPath(TPtr &outPath, u32 &outSize, CView *)
{
	return OwnPath(outPath, outSize);
}

bool CMyFileListWin::GetUploadFolderPath(TPtr &outPath, u32 &outSize)
{
	return OwnPath(outPath, outSize);
}

bool CMyFileListWin::GetNewFolderPath(TPtr &outPath, u32 &outSize)
{
	return OwnPath(outPath, outSize);
}

bool CMyFileListWin::GetDropFolderPath(u32, TPtr &outPath, u32 &outSize)
{
	return OwnPath(outPath, outSize);
}

void CMyFileListWin::SearchFileName()
{
	SearchListNames(mViews.searchText, FileList());
}

TFileSysRef CMyFileListWin::GetItemToUpload()
{
	return FileList()->GetItemToUpload();
}

void CMyFileListWin::ClearUploadList()
{
	FileList()->ClearUploadList();
}

void CMyFileListWin::ItemSelectionChanged(CView *)
{
	SetAccess();
}

// The cache is passed over: the reply replaces the cached listing.
void CMyFileListWin::Refresh(u16)
{
	FileList()->DeleteAll();
	SetStatus(kStatus_Loading);
	new CMyGetFileListTask(mPathData, mPathSize);
}

bool CMyFileListWin::SelectItemNamed(const u8 *inName)
{
	return FileList()->SelectNames(inName) != 0;
}
