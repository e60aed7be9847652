// The file commands: view, download, upload, move and alias, delete, refresh, open a folder or its parent, new
// folder, get and save information. The window forms gather the selection and folder; the workers act.
#include "Corvane.h"
#include "CMyFileExplWin.h"
#include "CMyFileInfoWin.h"
#include "CMyFileRequests.h"
#include "CMyFileWin.h"
#include "CMyGetFileListTask.h"
#include "CMyItemsWin.h"
#include "CMyNewFolderWin.h"
#include "CMyDownloadFldrTask.h"
#include "CMyUploadFldrTask.h"
#include "CMyViewFileTask.h"
#include "CMyViewTextImageWin.h"
#include "CTextView.h"
#include "MsgBox.h"
#include "SMyItemDrop.h"
#include "SMyPendingUpload.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "USound.h"
#include "UWindow.h"

// Marks a literal as length-prefixed. Its first escape is the length, so "\x0D" "Save File As:"
// has 13 bytes.
#define PSTR(s) ((const u8 *)(s))

namespace {

enum : s32 {
	kMsgBox_ResumeDownload = 133,	// %#s the item: 1 resume, 2 replace
	kMsgBox_ResumeUpload = 134,	// %#s the item: 1 resume, 2 cancel
	kMsgBox_DeleteFile = 140,	// %#s the item: 1 delete
	kMsgBox_DeleteFolder = 147,
	kMsgBox_Alias = 148	// an alias that cannot be resolved
};

// Null for any window that is not a file window. Every command below checks for this before it
// acts.
CMyFileWin *FileWinOf(CWindow *inWindow)
{
	return dynamic_cast<CMyFileWin *>(inWindow);
}

// The selected item of a view and its folder, the path a copy: a command's boxes may outlive the window.
struct SMySelection {
	// The selected item's name, length-prefixed.
	u8 name[256];
	u32 type = 0;
	bool isFolder = false;
	// The parent folder's path, owned here and freed by the destructor.
	TPtr path = nullptr;
	u32 pathSize = 0;
	~SMySelection() { UMemory::Dispose(path); }
};

bool GetSelection(CMyFileWin *inWin, SMySelection &outItem, CView *inView = nullptr)
{
	outItem.name[0] = 0;
	if (!inWin) return false;
	// With no view given, the focused file view is used. With no view and no selected name, there
	// is nothing to act on.
	if (!inView) inView = inWin->GetFocusedFileView();
	if (!inView) return false;
	// The folder flag is the return value of the name query.
	outItem.isFolder = inWin->GetSelectedItemName(outItem.name, &outItem.type, nullptr, inView);
	if (!outItem.name[0]) return false;
	return inWin->GetSelectedParentFolderPath(outItem.path, outItem.pathSize, inView);
}

u32 ViewTypeOf(const u8 *inName, u32 inType)
{
	// The extension is the last four bytes, and only names longer than four bytes are checked. For
	// "Photo.JPG" (length 9), bytes 6 to 9 are ".JPG", which is lowered to ".jpg" and gives
	// kViewType_Jpeg.
	if (inName[0] > 4) {
		char ext[5] = {};
		for (u32 i = 0; i < 4; i++) {
			u8 c = inName[inName[0] - 3 + i];
			// Only ASCII capitals are lowered, by adding 32.
			ext[i] = (char)(c >= 'A' && c <= 'Z' ? c + 32 : c);
		}
		struct {
			const char *ext;
			u32 type;
		} kExtensions[] = {{".txt", kViewType_Text}, {".gif", kViewType_Gif}, {".jpg", kViewType_Jpeg},
			{".pct", kViewType_Pict}, {".bmp", kViewType_Bmp}, {".dib", kViewType_Bmp}};
		for (const auto &e : kExtensions)
			if (UMemory::Equal(ext, e.ext, 4)) return e.type;
	}
	// With no known extension, the file type code decides. A result of 0 means there is no viewer.
	switch (inType) {
		case kViewType_Text:
		case 0x7474726F:	// 'ttro'
			return kViewType_Text;
		case kViewType_Gif: return kViewType_Gif;
		case kViewType_Jpeg:
		case 0x4A464946:	// 'JFIF'
			return kViewType_Jpeg;
		case kViewType_Pict: return kViewType_Pict;
		case kViewType_Bmp: return kViewType_Bmp;
		default: return 0;
	}
}

bool IsQueued(u16 inMods)
{
	// Transfers queue when the option is on, or when Shift is held for this one command.
	return gApp->mOptions.bQueueTransfers || (inMods & kMod_Shift);
}

// Where a download goes: the download folder, or a place the user picks, possibly resuming what is there.
struct SMyDownloadTarget {
	TFileSysRef ref = nullptr;	// owned
	u8 localName[256];
	bool resume = false;
	~SMyDownloadTarget() { UFileSys::Dispose(ref); }
	void Take(TFileSysRef inRef)
	{
		// The old ref is freed first. localName always names the ref taken last.
		UFileSys::Dispose(ref);
		ref = inRef;
		UFileSys::GetName(ref, localName, nullptr);
	}
};

// Box 133 over a partial download (or an existing folder): resume it, or put it in the recycle bin. False to stop
// or to ask for another place (outAskAgain), as when the old item cannot be moved away.
bool ResumeOrReplace(const u8 *inName, TFileSysRef inTarget, TFileSysRef inPartial, SMyDownloadTarget &ioTarget,
	bool &outAskAgain)
{
	outAskAgain = false;
	u16 answer = gApp->AskMessageBox(kMsgBox_ResumeDownload, inName);
	// Answer 1 resumes into the partial item itself.
	if (answer == 1) {
		ioTarget.Take(UFileSys::Clone(inPartial));
		ioTarget.resume = true;
		return true;
	}
	if (answer != 2) return false;
	// If the partial item is still there after the trash attempt, the caller lets the user pick
	// another place.
	if (!gApp->TrashFile(inPartial)) {
		outAskAgain = true;
		return false;
	}
	// The fresh download goes to the original target, not to the partial item's ref.
	ioTarget.Take(UFileSys::Clone(inTarget));
	return true;
}

// Steps 4 to 6 of a download: the target in the download folder unless it is taken, else what the user picks.
bool ChooseDownloadTarget(const u8 *inName, bool inIsFolder, u16 inMods, SMyDownloadTarget &outTarget)
{
	u8 local[256];
	MakeLocalFileName(inName, local);
	// An item name that gives no local name stops the download.
	if (!local[0]) return false;
	// Alt skips the download folder and goes straight to the save dialog.
	bool askPlace = (inMods & kMod_Alt) != 0;
	if (!askPlace) {
		StFileSysRef folder(gApp->GetDownloadFolder());
		StFileSysRef target(UFileSys::New(folder.mRef, nullptr, local, 0, nullptr));
		// The resume search gets its own clone, so the target ref stays as it was made.
		StFileSysRef partial(UFileSys::Clone(target.mRef));
		if (gApp->FindResumableFile(partial.mRef, inIsFolder)) {
			bool again;
			if (ResumeOrReplace(inName, target.mRef, partial.mRef, outTarget, again)) return true;
			// If the partial item could not be trashed, the code falls through to the dialog. It
			// does the same when a complete item with that name is already there.
			if (!again) return false;
		} else if (!UFileSys::Exists(target.mRef, nullptr)) {
			outTarget.Take(UFileSys::Clone(target.mRef));
			return true;
		}
	}
	// Repeats until the user cancels (false) or a target is fixed.
	for (;;) {
		StFileSysRef chosen(gApp->AskSaveFile(local, PSTR("\x0D" "Save File As:")));
		// A null ref means the dialog was cancelled.
		if (!chosen.mRef) return false;
		StFileSysRef partial(UFileSys::Clone(chosen.mRef));
		if (gApp->FindResumableFile(partial.mRef, inIsFolder)) {
			bool again;
			if (ResumeOrReplace(inName, chosen.mRef, partial.mRef, outTarget, again)) return true;
			if (!again) return false;
			continue;
		}
		// The dialog asked before a complete item is replaced: it goes to the recycle bin, never for good.
		if (UFileSys::Exists(chosen.mRef, nullptr) && !gApp->TrashFile(chosen.mRef)) continue;
		outTarget.Take(UFileSys::Clone(chosen.mRef));
		return true;
	}
}

// The item's own path: the folder's and one more level for the name.
bool IsItemOrInside(const u8 *inName, const void *inSource, u32 inSourceSize, const void *inDest, u32 inDestSize)
{
	u32 itemSize = 0;
	// Builds the dragged item's own path. For source "A" and name "B" this is a count of 2 and 10
	// bytes.
	StPtr item(CMyPathData::MakeChildPath(inSource, inSourceSize, inName, &itemSize));
	// A destination shorter than the item's path can be neither the item nor inside it.
	if (!inDest || inDestSize < itemSize) return false;
	// The counts are skipped and only the level bytes are compared, so any destination that begins
	// with the item's levels matches. "A/B/C" (count 3) matches "A/B" (count 2).
	return UMemory::Equal((const u8 *)inDest + 2, (const u8 *)(TPtr)item + 2, itemSize - 2);
}

// A folder shown in the window (browsing in place) or in a new one, and its content asked for.
void ShowFolder(CMyItemsWin *inWin, TPtr inPath, u32 inPathSize, const u8 *inTitle, u16 inMods)
{
	// Takes the block. Each branch hands it on with Release, so it is freed only if something
	// throws first.
	StPtr path(inPath);
	bool alt = (inMods & kMod_Alt) != 0;
	CMyItemsWin *target = inWin;
	// Alt flips the browse option. When the two agree, the window itself moves to the folder.
	if (alt == gApp->mOptions.bBrowseFolders) {
		inWin->SetPath(path.Release(), inPathSize, 0);
		UWindow::SetTitle(inWin->mWindow, inTitle);
	} else {
		target = gApp->NewFolderWin(path.Release(), inPathSize, inTitle);
		ShowItemsWinNear(target, inWin);
	}
	// The content is asked for in whichever window now shows the folder.
	target->GetContent();
}

}

// ---- Questions ----

u16 CMyApplication::AskMessageBox(s32 inID, const u8 *inText)
{
	static const u8 kEmpty[1] = {0};
	// A null text is shown as an empty one.
	return MsgBox(inID, inText ? inText : kEmpty);
}

TFileSysRef CMyApplication::AskSaveFile(const u8 *inName, const u8 *inPrompt)
{
	return UFileSys::UserSaveFile(inName, inPrompt);
}

TFileSysRef CMyApplication::AskSelectFile()
{
	return UFileSys::UserSelectFile(nullptr, 0);
}

bool CMyApplication::TrashFile(TFileSysRef inRef)
{
	try {
		UFileSys::MoveToTrash(inRef);
	} catch (const SError &) {
	}
	// Errors from the move are dropped. Success means the item no longer exists, whatever the call
	// reported.
	return !UFileSys::Exists(inRef, nullptr);
}

// ---- View ----

void CMyApplication::DoFileView(CWindow *inWindow, u16 inMods)
{
	SMySelection item;
	// Folders cannot be viewed, so a selected folder does nothing.
	if (!IsInSession() || !GetSelection(FileWinOf(inWindow), item) || item.isFolder) return;
	DoFileView(item.name, item.path, item.pathSize, item.type, inMods);
}

void CMyApplication::DoFileView(const u8 *inName, const void *inPath, u32 inPathSize, u32 inType, u16 inMods)
{
	if (!IsInSession() || !inName || !inName[0]) return;
	if (!HasFolderPriv(kPriv_DownloadFiles)) return RefuseCommand("You are not allowed to view files.");
	// A file that is already shown is brought forward instead of being fetched again.
	for (u32 i = 1; i <= mViewWinList.GetItemCount(); i++) {
		CMyViewTextImageWin *win = mViewWinList.GetItem(i);
		if (!win->IsThisFileViewed(inPath, inPathSize, inName)) continue;
		UWindow::BringToFront(win->mWindow);
		return;
	}
	u32 viewType = ViewTypeOf(inName, inType);
	if (!viewType) {
		DisplayStandardMessage(PSTR("\x04" "View"), PSTR("\x34" "Viewing is not implementeted for files of this type."),
			1001, 0);
		return;
	}
	// Control held turns off the last flag.
	new CMyViewFileTask(inPath, inPathSize, inName, viewType, IsQueued(inMods), !(inMods & kMod_Control));
}

// ---- Download ----

void CMyApplication::DoFileDownload(CWindow *inWindow, u16 inMods)
{
	SMySelection item;
	if (!IsInSession() || !GetSelection(FileWinOf(inWindow), item)) return;
	DoFileDownload(item.name, item.path, item.pathSize, item.type, item.isFolder, inMods);
}

void CMyApplication::DoFileDownload(const u8 *inName, const void *inPath, u32 inPathSize, u32 inType,
	bool inIsFolder, u16 inMods)
{
	if (!IsInSession() || !inName || !inName[0]) return;
	bool queue = IsQueued(inMods);
	if (!HasFolderPriv(kPriv_DownloadFiles)) {
		// A null or empty path is the root, and it gets its own refusal text.
		bool root = !inPath || !inPathSize;
		return RefuseCommand(root ? "You are not allowed to download this root folder."
								  : "You are not allowed to download files.");
	}
	// Aliases are not downloaded; a box is shown instead.
	if (inType == kFileType_Alias) {
		ShowMessageBox(kMsgBox_Alias, inName);
		return;
	}
	// The path is the caller's: a copy lives through the questions.
	StPtr path(CMyPathData::CopyPath(inPath, inPathSize));
	// When the copy is null (null or empty path), the size becomes 0 to match.
	u32 pathSize = path ? inPathSize : 0;
	SMyDownloadTarget target;
	// The session is checked again because the boxes and dialogs above let it end meanwhile.
	if (!ChooseDownloadTarget(inName, inIsFolder, inMods, target) || !IsInSession()) return;
	if (inIsFolder)
		new CMyDownloadFldrTask(path, pathSize, inName, target.ref, target.resume, queue, true, nullptr);
	else new CMyDownloadFileTask(path, pathSize, inName, target.localName, target.ref, target.resume, queue, true, nullptr);
}

// ---- Upload ----

void CMyApplication::DoFileUpload(CWindow *inWindow, u16 inMods)
{
	CMyFileWin *win = FileWinOf(inWindow);
	if (!IsInSession() || !win) return;
	if (!HasFolderPriv(kPriv_UploadFiles)) return RefuseCommand("You are not allowed to upload files.");
	bool queue = IsQueued(inMods);
	TPtr folder = nullptr;
	u32 folderSize = 0;
	// On success the folder block is the caller's. The StPtr below frees it.
	if (!win->GetUploadFolderPath(folder, folderSize)) return;
	StPtr path(folder);
	TFileSysRef ref = AskSelectFile();
	// A ref from a session that ended during the dialog is freed here, since QueueUpload would
	// otherwise take it.
	if (!ref || !IsInSession()) {
		UFileSys::Dispose(ref);
		return;
	}
	// QueueUpload takes the ref.
	QueueUpload(path, folderSize, ref, false, queue, false);
}

void CMyApplication::DoFileUploadFromDrop(CWindow *inWindow, u32 inViewID)
{
	CMyFileWin *win = FileWinOf(inWindow);
	if (!win) return;
	// Every early exit clears the dropped items so none stay queued in the window.
	if (!IsInSession()) {
		win->ClearUploadList();
		return;
	}
	if (!HasFolderPriv(kPriv_UploadFiles)) {
		win->ClearUploadList();
		return RefuseCommand("You are not allowed to upload files.");
	}
	TPtr folder = nullptr;
	u32 folderSize = 0;
	if (!win->GetDropFolderPath(inViewID, folder, folderSize)) {
		win->ClearUploadList();
		return;
	}
	StPtr path(folder);
	// Takes the dropped items one by one until there are none left.
	while (TFileSysRef next = win->GetItemToUpload()) {
		StFileSysRef ref(next);
		bool isFolder = false;
		// Items that no longer exist on disk are skipped, and their ref is freed by the holder.
		if (!UFileSys::Exists(ref.mRef, &isFolder)) continue;
		TFileSysRef taken = ref.mRef;
		// The holder lets go before QueueUpload takes the ref, so it is not freed twice.
		ref.mRef = nullptr;
		// Drops follow the queue option only, because there are no key modifiers here.
		QueueUpload(path, folderSize, taken, isFolder, mOptions.bQueueTransfers, true);
	}
}

void StartUpload(const SMyPendingUpload &inUpload)
{
	if (!gApp->IsInSession()) return;
	u8 name[256];
	UFileSys::GetName(inUpload.ref, name, nullptr);
	// Only a partial upload asks. Answer 2 cancels it.
	if (inUpload.partial && gApp->AskMessageBox(kMsgBox_ResumeUpload, name) == 2) return;
	// The box may outlast the session, so the session is checked again.
	if (!gApp->IsInSession()) return;
	if (inUpload.isFolder)
		new CMyUploadFldrTask(inUpload.path, inUpload.pathSize, inUpload.ref, inUpload.partial, inUpload.queue);
	else new CMyUploadFileTask(inUpload.path, inUpload.pathSize, inUpload.ref, inUpload.partial, inUpload.queue);
}

// ---- Move and alias ----

void CMyApplication::DoFileMove(CWindow *inWindow, u32 inViewID, const SHitMsgData &inHit)
{
	CMyFileWin *win = FileWinOf(inWindow);
	if (!IsInSession() || !win) return;
	// The hit data is read no further than kMaxHitDataSize.
	u32 size = inHit.dataSize < (u32)kMaxHitDataSize ? inHit.dataSize : (u32)kMaxHitDataSize;
	SMyItemDrop drop;
	if (!ReadItemDrop(inHit.data, size, drop)) return;
	TPtr dest = nullptr;
	u32 destSize = 0;
	if (!win->GetMoveFolderPath(inViewID, dest, destSize)) return;
	StPtr destHolder(dest);
	// The hit's part carries the key modifiers.
	DoFileMove((u16)inHit.part, drop.name, drop.path, drop.pathSize, dest, destSize);
}

void CMyApplication::DoFileMove(u16 inMods, const u8 *inName, const void *inSource, u32 inSourceSize,
	const void *inDest, u32 inDestSize)
{
	if (!IsInSession() || !inName || !inName[0]) return;
	// Dropping into the item's own folder does nothing.
	if (CMyPathData::SamePath(inSource, inSourceSize, inDest, inDestSize)) return;
	// A folder cannot go into itself or into anything below it.
	if (IsItemOrInside(inName, inSource, inSourceSize, inDest, inDestSize)) return;
	// Only Alt and Control held together make an alias. Any other combination moves the item.
	if ((inMods & (kMod_Alt | kMod_Control)) != (kMod_Alt | kMod_Control)) {
		new CMyMoveFileTask(inName, inSource, inSourceSize, inDest, inDestSize);
		return;
	}
	if (!HasFolderPriv(kPriv_MakeAliases)) return RefuseCommand("You are not allowed to make aliases.");
	new CMyMakeFileAliasTask(inName, inSource, inSourceSize, inDest, inDestSize);
}

// ---- Delete ----

void CMyApplication::DoFileDelete(CWindow *inWindow)
{
	SMySelection item;
	if (!IsInSession() || !GetSelection(FileWinOf(inWindow), item)) return;
	DoFileDelete(item.name, item.path, item.pathSize, item.isFolder);
}

void CMyApplication::DoFileDelete(const u8 *inName, const void *inPath, u32 inPathSize, bool inIsFolder)
{
	if (!IsInSession() || !inName || !inName[0]) return;
	if (inIsFolder && !HasFolderPriv(kPriv_DeleteFolders))
		return RefuseCommand("You are not allowed to delete folders.");
	if (!inIsFolder && !HasFolderPriv(kPriv_DeleteFiles)) return RefuseCommand("You are not allowed to delete files.");
	// A copy of the path survives the confirmation box, whatever becomes of the caller's block.
	StPtr path(CMyPathData::CopyPath(inPath, inPathSize));
	u32 pathSize = path ? inPathSize : 0;
	// Only answer 1 deletes.
	if (AskMessageBox(inIsFolder ? kMsgBox_DeleteFolder : kMsgBox_DeleteFile, inName) != 1 || !IsInSession()) return;
	new CMyDeleteFileTask(path, pathSize, inName, inIsFolder);
}

// ---- Refresh, open, parent ----

void CMyApplication::DoFileRefresh(CWindow *inWindow, u16 inMods)
{
	CMyFileWin *win = FileWinOf(inWindow);
	if (IsInSession() && win) win->Refresh(inMods);
}

void CMyApplication::DoFileDoubleClick(CWindow *inWindow, u32 inViewID, u16 inMods)
{
	CMyFileWin *win = FileWinOf(inWindow);
	CView *view = win ? win->GetFileView(inViewID) : nullptr;
	SMySelection item;
	if (!IsInSession() || !GetSelection(win, item, view)) return;
	if (!item.isFolder) {
		// A file opens as a download with no modifiers.
		DoFileDownload(item.name, item.path, item.pathSize, item.type, false, 0);
		return;
	}
	// In the explorer's list, a folder is opened by selecting it in the tree beside the list, not
	// by browsing.
	if (inViewID == kView_ExplList) {
		if (CMyFileExplWin *expl = dynamic_cast<CMyFileExplWin *>(inWindow)) expl->FileTree()->SelectChildNames(item.name);
		return;
	}
	DoFileOpenFolder(inWindow, item.name, item.path, item.pathSize, inMods);
}

void CMyApplication::DoFileOpenFolder(CWindow *inWindow, const u8 *inName, const void *inParent, u32 inParentSize,
	u16 inMods)
{
	CMyFileWin *win = FileWinOf(inWindow);
	if (!IsInSession() || !win || !inName || !inName[0]) return;
	u32 size = 0;
	TPtr path = CMyPathData::MakeChildPath(inParent, inParentSize, inName, &size);
	// A window that already shows the folder is brought forward and the new path is freed.
	// Otherwise ShowFolder takes the path.
	if (CMyItemsWin *open = GetFolderWinByPath(path, size, 0)) {
		UMemory::Dispose(path);
		UWindow::BringToFront(open->mWindow);
		return;
	}
	ShowFolder(win->mItemsWin, path, size, inName, inMods);
}

void CMyApplication::DoFileOpenParent(CWindow *inWindow, u16 inMods)
{
	CMyFileWin *win = FileWinOf(inWindow);
	// The root has no parent.
	if (!IsInSession() || !win || win->mItemsWin->IsRoot()) return;
	CMyItemsWin *items = win->mItemsWin;
	u32 size = 0;
	// Null for a first-level folder, whose parent is the root. That case is handled below the
	// block.
	TPtr parent = CMyPathData::NewParentPath(items->mPathData, items->mPathSize, size);
	if (parent) {
		if (CMyItemsWin *open = GetFolderWinByPath(parent, size, 0)) {
			UMemory::Dispose(parent);
			UWindow::BringToFront(open->mWindow);
			return;
		}
		u8 name[256];
		CMyPathData::GetLastName(parent, size, name);
		ShowFolder(items, parent, size, name, inMods);
		return;
	}
	bool alt = (inMods & kMod_Alt) != 0;
	// Alt flipping the browse option shows the root in its own window.
	if (alt != mOptions.bBrowseFolders) {
		DoShowPublicFiles();
		return;
	}
	// When browsing in place, an existing root window is used instead of turning this window into
	// a second one.
	if (CMyItemsWin *root = GetRootFolderWin()) {
		UWindow::BringToFront(root->mWindow);
		return;
	}
	// A null path of size 0 is the root. "\x05" is the length of "Files".
	items->SetPath(nullptr, 0, 0);
	UWindow::SetTitle(items->mWindow, PSTR("\x05" "Files"));
	items->GetContent();
}

// ---- New folder, information ----

void CMyApplication::DoFileNewFolder(CWindow *inWindow)
{
	CMyFileWin *win = FileWinOf(inWindow);
	if (!IsInSession() || !win) return;
	if (!HasFolderPriv(kPriv_CreateFolders)) return RefuseCommand("You are not allowed to create folders.");
	TPtr folder = nullptr;
	u32 size = 0;
	if (!win->GetNewFolderPath(folder, size)) return;
	StPtr path(folder);
	u8 name[256];
	// False means the dialog was cancelled.
	if (!CMyNewFolderWin::Run(PSTR("\x20" "Enter a name for the new folder:"), PSTR("\x0D" "Create Folder"), name))
		return;
	// The session may have ended while the dialog ran.
	if (name[0] && IsInSession()) new CMyNewFolderTask(path, size, name);
}

void CMyApplication::DoFileGetInfo(CWindow *inWindow)
{
	SMySelection item;
	if (!IsInSession() || !GetSelection(FileWinOf(inWindow), item)) return;
	new CMyGetFileInfoTask(item.path, item.pathSize, item.name);
}

void CMyApplication::DoFileSaveInfo(CWindow *inWindow)
{
	CMyFileInfoWin *win = dynamic_cast<CMyFileInfoWin *>(inWindow);
	if (!win) return;
	if (win->mIsFolder && !HasFolderPriv(kPriv_CommentFolders))
		return RefuseCommand("You are not allowed set comments for folders.");
	if (!win->mIsFolder && !HasFolderPriv(kPriv_CommentFiles))
		return RefuseCommand("You are not allowed set comments for files.");
	u8 name[256], comment[256];
	win->GetInfo(name, comment);
	// A name cannot be cleared, so the code beeps and does nothing.
	if (!name[0]) {
		USound::Beep();
		return;
	}
	// A cleared comment becomes one byte holding 0. The zero length below then means only
	// "unchanged", so the two cases stay apart.
	if (!comment[0]) comment[0] = 1, comment[1] = 0;
	// A zero length sends "unchanged" for the name, and the same holds for the comment below.
	if (!win->mViews.nameText->mHasChanged) name[0] = 0;
	if (!win->mViews.commentText->mHasChanged) comment[0] = 0;
	// With no transport, the window stays open and nothing is sent.
	if (!mTpt) return;
	new CMySetFileInfoTask(win->mPathData, win->mPathSize, win->mOrigName, name, comment);
	// The window closes only once the task has been made.
	delete win;
}
