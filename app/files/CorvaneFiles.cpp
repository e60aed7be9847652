// The application's file part: the listing caches, the file windows of the session and the uploads that wait
// for a listing.
#include "Corvane.h"
#include "CMyFileExplWin.h"
#include "CMyFileListWin.h"
#include "CMyFileTreeWin.h"
#include "CMyGetFileListTask.h"
#include "CMyPathData.h"
#include "SMyCacheListInfo.h"
#include "SMyPendingUpload.h"
#include "UApplication.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "UWindow.h"

// The files, bundles and articles each keep their own cache list, and all of them are keyed by
// path.
bool CMyApplication::AddCacheFileList(const void *inPath, u32 inPathSize, TFieldData inFields)
{
	return AddCacheList(mCacheFileList, inPath, inPathSize, inFields);
}

bool CMyApplication::AddCacheBundleList(const void *inPath, u32 inPathSize, TFieldData inFields)
{
	return AddCacheList(mCacheBundleList, inPath, inPathSize, inFields);
}

bool CMyApplication::AddCacheArticleList(const void *inPath, u32 inPathSize, TFieldData inFields)
{
	return AddCacheList(mCacheArticleList, inPath, inPathSize, inFields);
}

TFieldData CMyApplication::SearchCacheFileList(const void *inPath, u32 inPathSize)
{
	return SearchCacheList(mCacheFileList, inPath, inPathSize);
}

TFieldData CMyApplication::SearchCacheBundleList(const void *inPath, u32 inPathSize)
{
	return SearchCacheList(mCacheBundleList, inPath, inPathSize);
}

TFieldData CMyApplication::SearchCacheArticleList(const void *inPath, u32 inPathSize)
{
	return SearchCacheList(mCacheArticleList, inPath, inPathSize);
}

// A deleted, moved or renamed folder's own listings go stale with its parent's, so a folder made again under that
// name is asked for anew instead of showing what the old one held.
bool CMyApplication::ChangedCacheFileList(const void *inPath, u32 inPathSize, const u8 *inItemName)
{
	bool marked = ChangedCacheList(mCacheFileList, inPath, inPathSize);
	if (!inItemName || !inItemName[0]) return marked;
	u32 size = 0;
	StPtr item(CMyPathData::MakeChildPath(inPath, inPathSize, inItemName, &size));
	// Calls the marking function for both and reports true if either marked something.
	return ChangedCacheListsUnder(mCacheFileList, item, size) || marked;
}

bool CMyApplication::ChangedCacheBundleList(const void *inPath, u32 inPathSize)
{
	return ChangedCacheList(mCacheBundleList, inPath, inPathSize);
}

bool CMyApplication::ChangedCacheArticleList(const void *inPath, u32 inPathSize)
{
	return ChangedCacheList(mCacheArticleList, inPath, inPathSize);
}

// All three caches are emptied together.
void CMyApplication::ClearCacheLists()
{
	ClearCacheList(mCacheFileList);
	ClearCacheList(mCacheBundleList);
	ClearCacheList(mCacheArticleList);
}

// ---- File windows ----

namespace {

// Null for an items window that is not a file window.
CMyFileWin *FileWinOf(CMyItemsWin *inWin)
{
	return dynamic_cast<CMyFileWin *>(inWin);
}

}

CMyItemsWin *CMyApplication::GetRootFolderWin()
{
	return FindRootItemsWin(mFileWinList);
}

CMyItemsWin *CMyApplication::GetFolderWinByPath(const void *inPath, u32 inPathSize, u32 inPathSum)
{
	// The search follows the window style in use. List windows are matched one way, and tree and
	// explorer windows another.
	if (mOptions.nFilesWindow == kFilesStyle_List)
		return CMyItemsListWin::FindWindowByPath(mFileWinList, inPath, inPathSize, inPathSum);
	return CMyItemsTreeWin<SMyFileItem>::FindWindowByPath(mFileWinList, inPath, inPathSize, inPathSum);
}

void CMyApplication::SetFolderWinContent(const void *inPath, u32 inPathSize, TFieldData inFields)
{
	// In tree and explorer styles any window may show the folder as a branch, so every file window
	// is offered the listing and it is cached.
	if (mOptions.nFilesWindow != kFilesStyle_List) {
		// A window may close or open another while it takes the listing: the list is walked by index, checked.
		for (u32 i = 1; i <= mFileWinList.GetItemCount(); i++)
			if (CMyFileWin *win = FileWinOf(mFileWinList.GetItem(i))) win->SetContent(inPath, inPathSize, inFields, false);
		AddCacheFileList(inPath, inPathSize, inFields);
		return;
	}
	// In list style only the window showing that path gets the listing, with size 0 meaning the
	// root window. Nothing is cached here.
	CMyItemsWin *win = inPathSize ? CMyItemsListWin::FindWindowByPath(mFileWinList, inPath, inPathSize, 0)
								  : GetRootFolderWin();
	if (CMyFileWin *fileWin = FileWinOf(win)) fileWin->SetContent(inPath, inPathSize, inFields, true);
}

CMyItemsWin *CMyApplication::NewFolderWin(TPtr inPath, u32 inPathSize, const u8 *inTitle)
{
	CMyItemsWin *win;
	// The window takes the path block, and its sum is computed once here.
	u32 sum = CMyPathData::GetPathSum(inPath, inPathSize);
	if (mOptions.nFilesWindow == kFilesStyle_List) win = new CMyFileListWin(inPath, inPathSize, sum);
	else if (mOptions.nFilesWindow == kFilesStyle_Tree) win = new CMyFileTreeWin(inPath, inPathSize, sum);
	else win = new CMyFileExplWin(inPath, inPathSize, sum);
	return DressNewItemsWin(win, mWindowPat, inTitle);
}

void CMyApplication::SetFileWindowsAccess()
{
	for (u32 i = 1; i <= mFileWinList.GetItemCount(); i++) mFileWinList.GetItem(i)->SetAccess();
}

void CMyApplication::DoShowPublicFiles()
{
	// The root window opens only once connected and agreed.
	if (!mIsConnected || !mIsAgreed) return;
	// An existing root window, even a hidden one, is shown and brought forward rather than made
	// again.
	if (CMyItemsWin *root = GetRootFolderWin()) {
		UWindow::SetVisible(root->mWindow, 1);
		UWindow::BringToFront(root->mWindow);
		return;
	}
	ShowNewRootWin(NewFolderWin(nullptr, 0, nullptr), mFileWinList);
}

void CMyApplication::DoCloseAllFileWindows()
{
	DeleteItemsWins(mFileWinList);
}

// ---- Uploads that wait for their folder's listing ----

namespace {

// Frees everything a pending record owns, the record included.
void FreePending(SMyPendingUpload *inUpload)
{
	UFileSys::Dispose(inUpload->ref);
	UMemory::Dispose(inUpload->path);
	UMemory::Dispose((TPtr)inUpload);
}

void RunResolvedProc(void *, void *, u32, const void *, u32)
{
	// The arguments are not used. The run is skipped once there is no application.
	if (gApp) RunResolvedUploads();
}

}

void QueueUpload(const void *inPath, u32 inPathSize, TFileSysRef inRef, bool inIsFolder, bool inQueue, bool inFromDrop)
{
	// Held so the ref is freed if the record cannot be allocated.
	StFileSysRef ref(inRef);
	if (!inPath) inPathSize = 0;
	// Cleared memory starts the record unresolved and not partial.
	SMyPendingUpload *upload = (SMyPendingUpload *)UMemory::NewClear(sizeof(SMyPendingUpload));
	upload->ref = ref.mRef;
	ref.mRef = nullptr;
	upload->isFolder = inIsFolder;
	upload->queue = inQueue;
	upload->fromDrop = inFromDrop;
	try {
		upload->path = CMyPathData::CopyPath(inPath, inPathSize);
		upload->pathSize = inPathSize;
		gApp->mPendingUploads.AddItem(upload);
	} catch (...) {
		FreePending(upload);
		throw;
	}
	// A cached listing of the folder resolves the upload at once.
	if (TFieldData cached = gApp->SearchCacheFileList(inPath, inPathSize)) {
		gApp->ResolvePendingUploads(inPath, inPathSize, cached);
		return;
	}
	bool asked = false;
	// Only one listing request per path: an unfinished request for the same folder is reused.
	for (u32 i = 1; i <= gApp->mTaskList.GetItemCount() && !asked; i++) {
		CMyGetFileListTask *task = dynamic_cast<CMyGetFileListTask *>(gApp->mTaskList.GetItem(i));
		asked = task && !task->mIsFinished &&
			CMyPathData::SamePath(task->mPathData, task->mPathSize, inPath, inPathSize);
	}
	if (!asked) new CMyGetFileListTask(inPath, inPathSize);
}

void CMyApplication::ResolvePendingUploads(const void *inPath, u32 inPathSize, TFieldData inListing)
{
	bool any = false;
	for (u32 i = 1; i <= mPendingUploads.GetItemCount(); i++) {
		SMyPendingUpload *upload = mPendingUploads.GetItem(i);
		// Records already resolved are left alone, so a later listing of the same folder does not
		// ask about them again.
		if (upload->resolved || !CMyPathData::SamePath(upload->path, upload->pathSize, inPath, inPathSize)) continue;
		u8 name[256];
		UFileSys::GetName(upload->ref, name, nullptr);
		// Whether the folder's listing already holds a partial item under this name decides the
		// resume question.
		upload->partial = HasPartialFile(inListing, name, upload->isFolder);
		upload->resolved = true;
		any = true;
	}
	// Their questions wait until the tasks have been processed: never a box inside the task loop.
	if (any) UApplication::ReplaceMessage(kMsg_RunUploads, nullptr, 0, 0, RunResolvedProc, nullptr, nullptr);
}

void RunResolvedUploads()
{
	// The index moves on only past unresolved records, because removing one shifts the rest down.
	for (u32 i = 1; i <= gApp->mPendingUploads.GetItemCount();) {
		SMyPendingUpload *upload = gApp->mPendingUploads.GetItem(i);
		if (!upload->resolved) {
			i++;
			continue;
		}
		// The record leaves the list before its box and task run, so a nested run cannot start it
		// twice.
		gApp->mPendingUploads.RemoveItem(i);
		try {
			StartUpload(*upload);
		} catch (...) {
			// The record is freed before a failure is passed on.
			FreePending(upload);
			throw;
		}
		FreePending(upload);
	}
}

void CMyApplication::ClearPendingUploads()
{
	while (u32 count = mPendingUploads.GetItemCount()) FreePending(mPendingUploads.RemoveItem(count));
	mPendingUploads.Clear();
	// Any run already posted is dropped with the records.
	UApplication::FlushMessages(RunResolvedProc, nullptr, nullptr);
}
