/*
 * Carries what the file windows share: toolbar buttons, a search label filled by typing and run by
 * timer, button states from the selection and folder privileges, and dragging server items out as
 * promised files. Each window is listed in gApp->mFileWinList from construction to destruction,
 * which lets HandleDrag tell whether its window outlived the drag. A drag carries name, folder
 * flag, type and path as flavors; when the target wants the data, DownloadDragSendProc makes or
 * resumes the local item and starts a download task. Listings come from the cache first, else a
 * list task.
 */
#include "CMyFileWin.h"
#include "CContainerView.h"
#include "CIconButtonView.h"
#include "CLabelView.h"
#include "CMyFileListView.h"
#include "CMyFileTreeView.h"
#include "CMyGetFileListTask.h"
#include "CMyItemsWin.h"
#include "CMyDownloadFldrTask.h"
#include "Corvane.h"
#include "CorvaneWindows.h"
#include "SMyItemDrop.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UFieldData.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "URegion.h"
#include "UText.h"
#include "UTimer.h"

namespace {

enum : u32 { kItemDragIndex = 1 };
// The comparison below only runs when the create failed for this reason; any other error goes on
// unchanged.
const u32 kFSError_Exists = 115;	// the file system's error: the name is taken

// Drag and drop of a server item without a session would start nothing: the drop is over.
bool CanDownload()
{
	return gApp && gApp->mIsConnected && gApp->mIsAgreed && gApp->mTpt;
}

// Makes the promised file; false when a partial file of ours took the name since it was looked for, to be resumed.
bool CreatePromisedFile(TFileSysRef inRef)
{
	try {
		UFileSys::CreateFile(inRef, kFileType_Partial, kFileCreator_Client);
		return true;
	} catch (const SError &inError) {
		if (inError.type != errorType_FileSys || inError.id != kFSError_Exists) throw;
		u32 type = 0, creator = 0;
		UFileSys::GetTypeAndCreatorCode(inRef, type, creator);
		// The codes come in memory order, their first character at the lowest address.
		if (UMemory::Compare(&type, "CRft", 4) || UMemory::Compare(&creator, "CRVC", 4)) throw;
		return false;
	}
}

}

// Milliseconds: search after the last key, and the listing delay.
u32 CMyFileWin::sSearchDelay = 1000;
u32 CMyFileWin::sFileListDelay = 500;

bool GetItemNameOf(SMyFileItem *inItem, u8 *outName, u32 *outType)
{
	if (!inItem) {
		if (outName) outName[0] = 0;
		if (outType) *outType = 0;
		return false;
	}
	// The copy includes the length byte.
	if (outName) UMemory::Copy(outName, inItem->name, inItem->name[0] + 1u);
	if (outType) *outType = inItem->type;
	return IsFolderItem(inItem);
}

bool GetListSelection(CMyFileListView *inView, u8 *outName, u32 *outType, const SMouseMsgData *inPress)
{
	u32 index = inView->GetFirstSelectedItem();
	SMyFileItem *item = index ? inView->GetItem(index) : nullptr;
	// With a press, only a hit on the icon or name counts, so a press on empty row space gives no
	// item.
	if (item && inPress &&
		!IsOnIconOrName(item, inPress->loc.x, inView->mBounds.left, kListIconIndent, kListNameIndent))
		item = nullptr;
	return GetItemNameOf(item, outName, outType);
}

bool GetTreeSelection(CMyFileTreeView *inView, u8 *outName, u32 *outType, const SMouseMsgData *inPress)
{
	u32 index;
	SMyFileItem *item = inView->GetSelectedItem(&index);
	if (item && inPress) {
		// The same left edge as the tree view's row content.
		s32 left = inView->mBounds.left + kTreeContentInset + (s32)(inView->GetTreeItemLevel(index) - 1) *
			inView->mLevelWidth;
		if (!IsOnIconOrName(item, inPress->loc.x, left, kTreeIconIndent, kTreeNameIndent)) item = nullptr;
	}
	return GetItemNameOf(item, outName, outType);
}

namespace {

// At most 255 bytes of the label's text, which is then cleared.
void TakeSearchText(CLabelView *ioLabel, u8 *outText)
{
	u32 size = ioLabel->mText ? UMemory::GetSize(ioLabel->mText) : 0;
	// Longer text is cut to kMaxSearchText bytes.
	if (size > kMaxSearchText) size = kMaxSearchText;
	if (size) UMemory::Read(ioLabel->mText, 0, outText + 1, size);
	outText[0] = (u8)size;
	ioLabel->SetText(nullptr, 0);
}

}

void SearchListNames(CLabelView *ioLabel, CMyFileListView *inView)
{
	u8 text[256];
	TakeSearchText(ioLabel, text);
	// The old selection is cleared even when nothing matches.
	inView->DeselectAll();
	if (u32 found = inView->SearchNames(text)) {
		inView->SetItemSelect(found, true);
		inView->MakeItemVisible(found, kItemShowOptions);
	}
}

void SearchTreeNames(CLabelView *ioLabel, CMyFileTreeView *inView)
{
	u8 text[256];
	TakeSearchText(ioLabel, text);
	inView->DeselectAllTreeItems();
	if (u32 found = inView->SearchNames(text)) inView->SelectAndShow(found);
}

CMyFileWin::CMyFileWin(CMyItemsWin *inWin) : mItemsWin(inWin), mCurrentDrag(nullptr), mSearchTimer(nullptr), mViews(),
	mRefusesOwnDrag(false)
{
	CContainerView *root = inWin->mVC;
	s32 width = root->mBounds.GetWidth();
	// Buttons of 24 pixels, 27 apart along the top; Delete sits at the right edge and follows the
	// width.
	mViews.parentFolder = _MakeShellIconButton(root, SRect(3, 3, 27, 27), 230, kCmd_GoBack, "\x07" "Go Back");
	mViews.downloadBtn = _MakeShellIconButton(root, SRect(30, 3, 54, 27), 210, kCmd_FileDownload, "\x08" "Download");
	mViews.uploadBtn = _MakeShellIconButton(root, SRect(57, 3, 81, 27), 211, kCmd_FileUpload, "\x06" "Upload");
	mViews.viewBtn = _MakeShellIconButton(root, SRect(84, 3, 108, 27), 217, kCmd_FileView, "\x04" "View");
	mViews.infoBtn = _MakeShellIconButton(root, SRect(111, 3, 135, 27), 215, kCmd_GetInfo, "\x08" "Get Info");
	mViews.newfolderBtn = _MakeShellIconButton(root, SRect(138, 3, 162, 27), 401, kCmd_NewFolder, "\x0A" "New Folder");
	_MakeShellIconButton(root, SRect(165, 3, 189, 27), 205, kCmd_Refresh, "\x07" "Refresh");
	mViews.deleteBtn = _MakeShellIconButton(root, SRect(width - 27, 3, width - 3, 27), 212, kCmd_Delete,
		"\x06" "Delete");
	mViews.deleteBtn->mSizing = sizing_LeftSticky | sizing_RightSticky;
	mViews.searchText = new CLabelView(root, SRect(194, 10, width - 32, 24), nullptr, fd_Default9Bold);
	mViews.searchText->mSizing = sizing_RightSticky;
	mViews.searchText->SetVisible(true);
	gApp->mFileWinList.AddItem(inWin);
}

CMyFileWin::~CMyFileWin()
{
	UTimer::Dispose(mSearchTimer);
	// gApp may already be gone when a window is destroyed late.
	if (gApp) gApp->mFileWinList.RemoveItem(mItemsWin);
}

bool CMyFileWin::GetMoveFolderPath(u32 inViewID, TPtr &outPath, u32 &outSize)
{
	return GetDropFolderPath(inViewID, outPath, outSize);
}

void CMyFileWin::GetFileContent(const void *inPath, u32 inPathSize)
{
	// A cached listing is shown without asking the server.
	if (TFieldData cached = gApp->SearchCacheFileList(inPath, inPathSize)) {
		SetContent(inPath, inPathSize, cached, false);
		return;
	}
	if (!gApp->mIsConnected || !gApp->mTpt) return;
	new CMyGetFileListTask(inPath, inPathSize);
}

void CMyFileWin::SetParentEnabled()
{
	mViews.parentFolder->SetEnable(!mItemsWin->IsRoot());
}

void CMyFileWin::SetFileAccess(const u8 *inName, const void *inPath, u32 inPathSize, u32 inType, bool inIsFolder)
{
	bool selected = inName && inName[0];
	// No path or an empty path is the root, where upload is never enabled.
	bool root = !inPath || !inPathSize;
	mViews.downloadBtn->SetEnable(selected && gApp->HasFolderPriv(kPriv_DownloadFiles));
	mViews.uploadBtn->SetEnable(!root && gApp->HasFolderPriv(kPriv_UploadFiles));
	mViews.newfolderBtn->SetEnable(gApp->HasFolderPriv(kPriv_CreateFolders));
	mViews.infoBtn->SetEnable(selected);
	if (!selected) {
		mViews.viewBtn->SetEnable(false);
		mViews.deleteBtn->SetVisible(false);
	} else if (inIsFolder && inType == kFileType_Folder) {
		mViews.viewBtn->SetEnable(false);
		mViews.deleteBtn->SetVisible(gApp->HasFolderPriv(kPriv_DeleteFolders));
	} else {
		mViews.viewBtn->SetEnable(gApp->HasFolderPriv(kPriv_DownloadFiles));
		mViews.deleteBtn->SetVisible(gApp->HasFolderPriv(kPriv_DeleteFiles));
	}
}

bool CMyFileWin::FileKeyDown(const SKeyMsgData &inMsg)
{
	CLabelView *label = mViews.searchText;
	u32 held = label->mText ? UMemory::GetSize(label->mText) : 0;
	// Enter with typed text searches at once and stops the pending timer.
	if (inMsg.keyChar == 13 && held) {
		UTimer::Stop(mSearchTimer);
		SearchFileName();
		return true;
	}
	if (inMsg.mods & (kMod_Control | kMod_Alt)) return false;
	u16 c = inMsg.keyChar;
	// Only printable one-byte characters are typed into the search; chords with Control or Alt are
	// left to the window.
	if (c < 32 || c == 127 || c > 255) return false;
	// A full label swallows the key.
	if (held >= kMaxSearchText) return true;
	u8 ch = (u8)c;
	label->AppendText(&ch, 1);
	if (!mSearchTimer) mSearchTimer = UTimer::New(SearchTimerProc, this);
	// Each key restarts the delay, so the search runs sSearchDelay after the last key.
	UTimer::Start(mSearchTimer, sSearchDelay, 0);
	return true;
}

void CMyFileWin::SearchTimerProc(void *inContext, void *, u32, const void *, u32)
{
	static_cast<CMyFileWin *>(inContext)->SearchFileName();
}

void CMyFileWin::HandleDrag(CDragAndDroppable *inSource, const SMouseMsgData &inMsg)
{
	CSelectableItemsView *view = dynamic_cast<CSelectableItemsView *>(inSource);
	if (!view || !UDragAndDrop::IsAvailable()) return;
	u8 name[256];
	u32 type;
	bool isFolder = GetSelectedItemName(name, &type, &inMsg, view);
	// An empty name means the press missed every item.
	if (!name[0]) return;
	TPtr path = nullptr;
	u32 pathSize = 0;
	if (!GetSelectedParentFolderPath(path, pathSize, view)) return;
	StPtr pathHolder(path);
	StDrag drag;
	UDragAndDrop::AddFlavor(drag, kItemDragIndex, kItemFlavor_Name, name + 1, name[0], 0);
	u8 folder = isFolder ? 1 : 0;
	UDragAndDrop::AddFlavor(drag, kItemDragIndex, kItemFlavor_IsFolder, &folder, 1, 0);
	u8 code[4];
	// The type goes big-endian.
	WriteBE32(code, type);
	UDragAndDrop::AddFlavor(drag, kItemDragIndex, kItemFlavor_Type, code, 4, 0);
	// The root has no path flavor; the send proc then reads a size of 0 and sends a null path.
	if (path && pathSize) UDragAndDrop::AddFlavor(drag, kItemDragIndex, kItemFlavor_Path, path, pathSize, 0);
	u8 local[256];
	MakeLocalFileName(name, local);
	if (local[0]) UDragAndDrop::AddPromisedFileSysFlavor(drag, local[0], (const char *)local + 1);
	// The framework keeps a promise only for a drag whose handler has a context.
	UDragAndDrop::SetSendHandler(drag, DownloadDragSendProc, this);
	StRegion outline(URegion::New());
	view->GetSelectedItemsRegion(outline);
	s32 dh = 0, dv = 0;
	view->GetScreenDelta(dh, dv);
	URegion::Move(outline, dh, dv);
	URegion::SetOutline(outline, 2, 2);
	SPoint start(inMsg.loc.x + dh, inMsg.loc.y + dv);
	// The drag is remembered only when the window refuses its own drags; HandleSetDragAction then
	// gives it no action.
	if (mRefusesOwnDrag) mCurrentDrag = drag;
	// The drag runs the event loop: this window may be gone when it returns.
	CMyItemsWin *win = mItemsWin;
	UDragAndDrop::Track(drag, start, outline);
	// The field is touched only while the window is still listed.
	if (gApp && gApp->mFileWinList.GetItemIndex(win)) mCurrentDrag = nullptr;
}

void CMyFileWin::HandleSetDragAction(CDragAndDroppable *, const SDragMsgData &inMsg)
{
	TDrag drag = inMsg.drag;
	if (!drag) return;
	u16 action = dragAction_None;
	// The window's own remembered drag gets none; files or server items move, or link with Alt and
	// Control both held; anything else gets none.
	if (mCurrentDrag && UDragAndDrop::Equals(drag, mCurrentDrag)) action = dragAction_None;
	else if (UDragAndDrop::HasFlavor(drag, kDragFlavor_Files) || UDragAndDrop::HasFlavor(drag, kItemFlavor_Name))
		action = (inMsg.mods & (kMod_Alt | kMod_Control)) == (kMod_Alt | kMod_Control) ? dragAction_Link
																					  : dragAction_Move;
	UDragAndDrop::SetDragAction(drag, action);
}

bool CMyFileWin::HandleDrop(CDragAndDroppable *, const SDragMsgData &)
{
	return false;
}

void CMyFileWin::DownloadDragSendProc(TDrag inDrag, u32 inItem, u32, void *, bool *outDone)
{
	// Setting outDone ends the promise with nothing downloaded.
	if (!CanDownload()) {
		if (outDone) *outDone = true;
		return;
	}
	u8 name[256], path[kFSMaxPathDataSize], folder = 0;
	name[0] = (u8)UDragAndDrop::GetFlavorData(inDrag, inItem, kItemFlavor_Name, name + 1, 255, 0);
	UDragAndDrop::GetFlavorData(inDrag, inItem, kItemFlavor_IsFolder, &folder, 1, 0);
	u32 pathSize = UDragAndDrop::GetFlavorData(inDrag, inItem, kItemFlavor_Path, path, sizeof(path), 0);
	u8 local[256];
	MakeLocalFileName(name, local);
	StFileSysRef dropFolder(UDragAndDrop::GetDropFolder(inDrag));
	if (!name[0] || !local[0] || !dropFolder.mRef) {
		if (outDone) *outDone = true;
		return;
	}
	bool isFolder = folder == 1;
	StFileSysRef ref(UFileSys::New(dropFolder.mRef, nullptr, local, 0, nullptr));
	// A resumable file may carry another name, which GetName reads back into the local name.
	bool resume = gApp->FindResumableFile(ref.mRef, isFolder);
	if (resume && !isFolder) UFileSys::GetName(ref.mRef, local, nullptr);
	if (!resume) {
		// An existing item that cannot be resumed is left as it is and the drop ends.
		if (UFileSys::Exists(ref.mRef, nullptr)) {
			if (outDone) *outDone = true;
			return;
		}
		if (isFolder) UFileSys::CreateFolder(ref.mRef);
		else resume = !CreatePromisedFile(ref.mRef);
	}
	const void *serverPath = pathSize ? path : nullptr;
	bool queue = gApp->mOptions.bQueueTransfers;
	if (isFolder) {
		new CMyDownloadFldrTask(serverPath, pathSize, name, ref.mRef, resume, queue, false, outDone);
	} else {
		// The promise is fulfilled with the new file before its download starts; outDone goes to
		// the task.
		UDragAndDrop::CreatedPromisedFile(inDrag, inItem, ref.mRef);
		new CMyDownloadFileTask(serverPath, pathSize, name, local, ref.mRef, resume, queue, false, outDone);
	}
}
