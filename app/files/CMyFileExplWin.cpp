/*
 * A two-pane file browser window: a folder tree on the left and, on the right, the list of
 * whichever folder the tree has selected. A tree selection fills the list from the application's
 * file-list cache or starts a CMyGetFileListTask, and a timer holds the fetch back while arrow
 * keys are still moving. SetContent takes each reply, fills the tree, and fills the list only when
 * the reply's path is the selected folder. The pane that has focus decides which name and path the
 * access, upload, search and folder queries use. The destructor unhooks both views from the
 * window.
 */
#include "CMyFileExplWin.h"
#include "CContainerView.h"
#include "CLabelView.h"
#include "CMyFileTreeWin.h"
#include "CMyGetFileListTask.h"
#include "CPaneView.h"
#include "CScrollerView.h"
#include "Corvane.h"
#include "UDateTime.h"
#include "UMemory.h"
#include "UTimer.h"
#include "UWindow.h"

namespace {

// The panes begin 30 below the top of the window. Each pane can be narrowed to no less than
// kPaneMin.
enum : s32 { kWidth = 520, kHeight = 320, kMinWidth = 350, kMinHeight = 200, kPaneMin = 150 };
enum : u16 { kTreeScrollerOptions = 50, kListScrollerOptions = 54 };

CScrollerView *MakeScroller(CContainerView *inPanes, const SRect &inBounds, u16 inOptions)
{
	CScrollerView *s = new CScrollerView(inPanes, inBounds, inOptions, 0);
	// Every scroller sticks to the bottom. The list scroller is also made right-sticky below, so
	// widening the window widens only the list.
	s->mSizing = sizing_BottomSticky;
	s->SetCanFocus(true);
	s->SetVisible(true);
	return s;
}

SRect ContentOf(CScrollerView *inScroller)
{
	// A rectangle at the origin, the size of the scroller's visible content, used as the bounds of
	// the view inside it.
	return SRect(0, 0, (s32)inScroller->GetVisibleContentWidth(), (s32)inScroller->GetVisibleContentHeight());
}

}

CMyFileExplWin::CMyFileExplWin(TPtr inPath, u32 inPathSize, u32 inPathSum)
	: CMyItemsTreeWin<SMyFileItem>(SRect(0, 0, kWidth, kHeight), inPath, inPathSize, inPathSum), CMyFileWin(this),
	  mFileListTimer(nullptr), mFileListView(nullptr), mPanes(nullptr), mTreeScroller(nullptr), mListScroller(nullptr)
{
	SetFrame((const u8 *)"\x05" "Files", kMinWidth, kMinHeight, kIcon_Folder);
	mPanes = new CPaneView(mVC, SRect(0, 30, kWidth, kHeight));
	mPanes->mSizing = sizing_RightSticky | sizing_BottomSticky;
	mPanes->SetVisible(true);
	mTreeScroller = MakeScroller(mPanes, SRect(-1, 0, 250, kHeight - 29), kTreeScrollerOptions);
	mListScroller = MakeScroller(mPanes, SRect(255, 0, kWidth + 1, kHeight - 29), kListScrollerOptions);
	mListScroller->mSizing = sizing_RightSticky | sizing_BottomSticky;
	mPanes->SetViewLimits(mTreeScroller, kPaneMin, 0);
	mPanes->SetViewLimits(mListScroller, kPaneMin, 0);
	// Focus starts on the tree, so GetFocusedFileView returns the tree until the user moves focus.
	mVC->SetFocusView(mPanes);
	mPanes->SetFocusView(mTreeScroller);
	CMyFileTreeView *tree = new CMyFileTreeView(mTreeScroller, ContentOf(mTreeScroller), this, this, false);
	tree->mID = kView_ExplTree;
	tree->SetVisible(true);
	// FileTree() and the base class read the tree through mTreeView.
	mTreeView = tree;
	mFileListView = new CMyFileListView(mListScroller, ContentOf(mListScroller), this, false);
	mFileListView->mID = kView_ExplList;
	// The list stays empty until the tree has a selection.
	mFileListView->SetStatus(kStatus_Empty);
	mFileListView->SetVisible(true);
	// These run last because SetAccess reads the focused view, and both views must exist by then.
	SetParentEnabled();
	SetAccess();
}

CMyFileExplWin::~CMyFileExplWin()
{
	// The timer is disposed first so FileListTimerProc cannot run on a window being deleted. The
	// views' back pointers and drop handlers are cleared so they no longer reach this window.
	UTimer::Dispose(mFileListTimer);
	FileTree()->mFileWin = nullptr;
	FileTree()->SetDragAndDropHandler(nullptr);
	mFileListView->mFileWin = nullptr;
	mFileListView->SetDragAndDropHandler(nullptr);
}

bool CMyFileExplWin::IsListFocused() const
{
	return mFileListView->mState == viewState_Focused;
}

void CMyFileExplWin::KeyDown(const SKeyMsgData &inMsg)
{
	if (FileKeyDown(inMsg)) return;
	CMyItemsTreeWin<SMyFileItem>::KeyDown(inMsg);
}

void CMyFileExplWin::GetContent()
{
	// Both panes are emptied and the tree is marked loading before the content of mPathData is
	// requested again.
	FileTree()->DeleteAll();
	SetStatus(kStatus_Loading);
	mFileListView->DeleteAll();
	mFileListView->SetStatus(kStatus_Empty);
	SetParentEnabled();
	SetAccess();
	GetFileContent(mPathData, mPathSize);
}

void CMyFileExplWin::SetAccess()
{
	u8 name[256];
	u32 type = 0, size = 0;
	name[0] = 0;
	TPtr folder = nullptr;
	bool isFolder = false;
	// With a pane focused, the name and type of its selection and the folder holding it are used.
	// With none focused, a copy of the window's own path is used with no name.
	if (CView *view = GetFocusedFileView()) {
		isFolder = GetSelectedItemName(name, &type, nullptr, view);
		GetSelectedParentFolderPath(folder, size, view);
	} else {
		folder = CMyPathData::CopyPath(mPathData, mPathSize);
		size = folder ? mPathSize : 0;
	}
	// holder owns the folder path for the rest of the call, whichever branch made it.
	StPtr holder(folder);
	SetFileAccess(name, folder, size, type, isFolder);
}

void CMyFileExplWin::SetContent(const void *inPath, u32 inPathSize, TFieldData inFields, bool inCache)
{
	// The tree takes every reply. Access and the parent state are refreshed only when
	// SetTreeContent answers true.
	if (SetTreeContent(FileTree(), inPath, inPathSize, inFields)) {
		SetAccess();
		SetParentEnabled();
	}
	if (HasTreeSelection()) {
		u32 size = 0;
		StPtr selected(FileTree()->GetSelectedFolderPath(size));
		// The list is filled only when the reply's path is the tree's selected folder, so a late
		// reply for another folder leaves the list alone.
		if (CMyPathData::SamePath(selected, size, inPath, inPathSize)) {
			mFileListView->DeleteAll();
			// When AddListFromFields answers false the list shows as empty.
			mFileListView->SetStatus(mFileListView->AddListFromFields(inFields) ? kStatus_None : kStatus_Empty);
		}
	}
	// The reply is cached only when inCache is set and there are fields.
	if (inCache && inFields) gApp->AddCacheFileList(inPath, inPathSize, inFields);
}

CView *CMyFileExplWin::GetFocusedFileView() const
{
	if (IsListFocused()) return mFileListView;
	if (mTreeView->mState == viewState_Focused) return mTreeView;
	return nullptr;
}

CView *CMyFileExplWin::GetFileView(u32 inViewID) const
{
	if (inViewID == kView_ExplTree) return mTreeView;
	if (inViewID == kView_ExplList) return mFileListView;
	return nullptr;
}

bool CMyFileExplWin::GetSelectedItemName(u8 *outName, u32 *outType, const SMouseMsgData *inPress, CView *inView)
{
	// A null inView means the focused pane. With neither pane focused, GetItemNameOf is asked with
	// no item.
	if (!inView) inView = GetFocusedFileView();
	if (inView == mFileListView) return GetListSelection(mFileListView, outName, outType, inPress);
	if (inView == mTreeView) return GetTreeSelection(FileTree(), outName, outType, inPress);
	return GetItemNameOf(nullptr, outName, outType);
}

bool CMyFileExplWin::GetSelectedParentFolderPath(TPtr &outPath, u32 &outSize, CView *inView)
{
	if (!inView) inView = GetFocusedFileView();
	outPath = nullptr;
	outSize = 0;
	// For the tree, this is the folder above its selection. For the list, it is the tree's
	// selected folder, which holds the list's items. With no pane, it returns false and leaves the
	// path null.
	if (inView == mTreeView) outPath = FileTree()->GetSelectedParentFolderPath(outSize);
	else if (inView == mFileListView) outPath = FileTree()->GetSelectedFolderPath(outSize);
	else return false;
	return true;
}

TPtr CMyFileExplWin::GetSelectedFolderPath(u32 &outSize) const
{
	TPtr folder = FileTree()->GetSelectedFolderPath(outSize);
	SMyFileItem *item = IsListFocused() ? mFileListView->GetSelectedItem() : nullptr;
	// Only a folder selected in the focused list goes one level deeper. Otherwise the tree's
	// folder is returned as it is.
	if (!item || !IsFolderItem(item)) return folder;
	StPtr holder(folder);
	// MakeChildPath receives the old outSize and writes the child path's size back into it.
	return CMyPathData::MakeChildPath(folder, outSize, item->name, &outSize);
}

bool CMyFileExplWin::GetUploadFolderPath(TPtr &outPath, u32 &outSize)
{
	outPath = GetSelectedFolderPath(outSize);
	return true;
}

bool CMyFileExplWin::GetNewFolderPath(TPtr &outPath, u32 &outSize)
{
	outPath = FileTree()->GetSelectedFolderPath(outSize);
	return true;
}

// Files dropped on the list pane go to the folder the tree has selected, else to the window's own.
bool CMyFileExplWin::GetDropFolderPath(u32 inViewID, TPtr &outPath, u32 &outSize)
{
	outSize = 0;
	if (inViewID == kView_ExplTree) outPath = FileTree()->GetDropFolderPath(outSize);
	else outPath = FileTree()->GetSelectedFolderPath(outSize);
	return true;
}

// An item moved onto the list pane goes to the folder the pane shows; with none selected it goes nowhere.
bool CMyFileExplWin::GetMoveFolderPath(u32 inViewID, TPtr &outPath, u32 &outSize)
{
	// A drop on the tree is always accepted. A drop elsewhere needs a tree selection.
	if (inViewID != kView_ExplTree && !HasTreeSelection()) {
		outPath = nullptr;
		outSize = 0;
		return false;
	}
	return GetDropFolderPath(inViewID, outPath, outSize);
}

void CMyFileExplWin::SearchFileName()
{
	if (IsListFocused()) SearchListNames(mViews.searchText, mFileListView);
	else SearchTreeNames(mViews.searchText, FileTree());
}

TFileSysRef CMyFileExplWin::GetItemToUpload()
{
	// Pending upload items in the tree are taken before those in the list.
	if (TFileSysRef ref = FileTree()->GetItemToUpload()) return ref;
	return mFileListView->GetItemToUpload();
}

void CMyFileExplWin::ClearUploadList()
{
	FileTree()->ClearUploadList();
	mFileListView->ClearUploadList();
}

// Moving through the folders with the arrow keys lists only where the user stops.
void CMyFileExplWin::ItemSelectionChanged(CView *inView)
{
	SetAccess();
	if (inView != mTreeView) return;
	u32 now = UDateTime::GetMilliseconds();
	// A selection made long after the last key press, such as by a click, lists at once. Otherwise
	// the timer restarts, so with a delay of d ms each new press pushes the fetch back by a full
	// d. The unsigned difference still holds when the millisecond count wraps.
	if (now - FileTree()->mKeyDownTime > sFileListDelay) {
		GetContentFileList();
		return;
	}
	if (!mFileListTimer) mFileListTimer = UTimer::New(FileListTimerProc, this);
	UTimer::Start(mFileListTimer, sFileListDelay, 0);
}

void CMyFileExplWin::FileListTimerProc(void *inContext, void *, u32, const void *, u32)
{
	// The context is the window that created the timer.
	static_cast<CMyFileExplWin *>(inContext)->GetContentFileList();
}

void CMyFileExplWin::GetContentFileList()
{
	// Stopping first means a timer that is still pending cannot fetch the same list again after a
	// direct call.
	UTimer::Stop(mFileListTimer);
	mFileListView->DeleteAll();
	if (!HasTreeSelection()) {
		mFileListView->SetStatus(kStatus_Empty);
		return;
	}
	mFileListView->SetStatus(kStatus_Loading);
	u32 size = 0;
	StPtr path(FileTree()->GetSelectedFolderPath(size));
	// A cached list fills at once. Otherwise the list shows loading until SetContent gets the
	// task's reply. Offline, it stays loading.
	if (TFieldData cached = gApp->SearchCacheFileList(path, size)) {
		mFileListView->SetStatus(mFileListView->AddListFromFields(cached) ? kStatus_None : kStatus_Empty);
		return;
	}
	if (gApp->mIsConnected && gApp->mTpt) new CMyGetFileListTask(path, size);
}

void CMyFileExplWin::Refresh(u16 inMods)
{
	mFileListView->DeleteAll();
	mFileListView->SetStatus(kStatus_Loading);
	RefreshTree(FileTree(), inMods);
	// If the tree is empty after the refresh, the window shows loading and the list shows empty.
	if (!FileTree()->GetTreeCount()) {
		SetStatus(kStatus_Loading);
		mFileListView->SetStatus(kStatus_Empty);
	}
}

bool CMyFileExplWin::SelectItemNamed(const u8 *inName)
{
	// Any non-zero count from SelectNames means at least one name was found.
	return FileTree()->SelectNames(inName) != 0;
}
