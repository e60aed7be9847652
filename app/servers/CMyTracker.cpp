/*
 * Keeps the model tree of rows behind the Servers window and mirrors into its tree view only the
 * rows that pass the search box. The model's roots are the Bookmarks row (Flags 0, model index 1)
 * and one row per tracker (Flags = tracker id); their children are servers parsed from a listing
 * task's data, or bookmark files found in the program folder. Every row is allocated here and
 * freed by FreeRow, and the view holds only pointers to model rows, so rows leave the view before
 * they are freed. The tracker editors send their commands to WindowHit, and typing in the search
 * box restarts a timer whose expiry rebuilds the view's server rows.
 */
#include "CMyTracker.h"
#include "CIconButtonView.h"
#include "CLabelView.h"
#include "CMyBookmarks.h"
#include "CMyGetTrackServListTask.h"
#include "CMyStoredPasswords.h"
#include "CMyTrackServWindow.h"
#include "CMyTrackerReader.h"
#include "CTextView.h"
#include "Corvane.h"
#include "UError.h"
#include "UFileSys.h"
#include "UIcon.h"
#include "UKeyboard.h"
#include "UMemory.h"
#include "UText.h"
#include "UTimer.h"
#include "UWindow.h"

#include <initializer_list>

#define PSTR(s) ((const u8 *)(s))

// The delay given to UTimer::Start after each keystroke in the search box; a Return filters at
// once.
u32 CMyTracker::sSearchDelay = 1000;

namespace {

const u8 kBookmarksName[] = "\x09" "Bookmarks";
// When no Bookmarks item exists, a folder under this name is renamed to Bookmarks.
const u8 kOldBookmarksName[] = "\x07" "Servers";
const u8 kEmpty[1] = {0};
enum : u16 { kBookmarksID = 0 };
// The Bookmarks root is the model's first row, because the constructor adds it before any tracker,
// and it is never removed whole.
enum : u32 { kBookmarksModelIndex = 1, kAutoKeepOnScreen = 1, kAutoReference = 4, kReturnHit = 1 };

// Returns a new heap copy of a length-prefixed text, including its length byte, which the caller
// frees with UMemory::Dispose; a null input gives an empty copy. inLower lowercases the copy, for
// search fields.
u8 *NewPString(const u8 *inText, bool inLower)
{
	if (!inText) inText = kEmpty;
	u8 *p = (u8 *)UMemory::New(inText[0] + 1u);
	UMemory::Copy(p, inText, inText[0] + 1u);
	if (inLower) UText::MakeLowercase(p + 1, p[0]);
	return p;
}

// Null counts as empty; the lengths must match before the bytes are compared.
bool SameText(const u8 *inA, const u8 *inB)
{
	const u8 *a = inA ? inA : kEmpty, *b = inB ? inB : kEmpty;
	return a[0] == b[0] && UMemory::Compare(a + 1, b + 1, a[0]) == 0;
}

bool IsRootLevel(u32 inLevel) { return inLevel == 1; }

// What a tree walk needs of the tracker while records are parsed into it.
struct SAddContext {
	CMyTracker *tracker;
	u32 modelRoot, viewRoot;
	const CMySearchTerms *terms;
};

}

CMyTracker::CMyTracker() : mServerWin(nullptr), mServerTreeView(nullptr), mTimer(nullptr)
{
	mServerWin = new CMyServerWindow;
	mServerTreeView = mServerWin->mServerTreeView;
	_SetWinIcon(mServerWin->mWindow, kServersWinIcon);
	mLastTrackerID = 1;
	mTimer = UTimer::New(TimerHandler, this);
	// Added first, so that it lands at kBookmarksModelIndex.
	AddRootRow(kBookmarksRowIcon, kBookmarksName, kEmpty, kBookmarksID);
	try {
		RefreshBookmarks();
	} catch (const SError &) {
		// A folder that cannot be read or made lists no bookmarks; the program still starts.
	}
}

CMyTracker::~CMyTracker()
{
	// The timer goes first, so that its handler cannot filter while the window and the rows are
	// being torn down.
	UTimer::Dispose(mTimer);
	delete mServerWin;	// the view's nodes go with it; the rows are the model's
	mServerWin = nullptr;
	mServerTreeView = nullptr;
	// The window was deleted above, so no view still points at these rows; model indices run from
	// 1 to the count, roots included.
	for (u32 i = 1; i <= mServerTree.GetTreeCount(); i++) FreeRow(mServerTree.GetItem(i));
	mServerTree.Clear();
}

void CMyTracker::FreeRow(SMyServerInfo *inInfo)
{
	if (!inInfo) return;
	UIcon::Release(inInfo->Icon);
	for (u8 *text : {inInfo->Name, inInfo->Desc, inInfo->SearchName, inInfo->SearchDesc}) UMemory::Dispose((TPtr)text);
	UMemory::Dispose((TPtr)inInfo);
}

void CMyTracker::TimerHandler(void *inContext, void *, u32, const void *, u32)
{
	static_cast<CMyTracker *>(inContext)->FilterServerList();
}

// ---- The window ----

void CMyTracker::ShowServersWindow()
{
	TWindow w = mServerWin->mWindow;
	// A hidden window is shown; a visible one is only raised.
	if (UWindow::IsVisible(w)) UWindow::BringToFront(w);
	else UWindow::SetVisible(w, 1);
	if (UWindow::IsCollapsed(w)) UWindow::Expand(w);
	mServerWin->SetAutoBounds(kAutoKeepOnScreen, kAutoReference);
}

// The Servers window is only hidden; a tracker editor closes as its Cancel does.
bool CMyTracker::CloseWindow(CWindow *inWindow)
{
	// An editor is deleted and the close counts as handled; any other window except the Servers
	// window returns false and is left to someone else.
	if (CMyTrackServWindow *editor = dynamic_cast<CMyTrackServWindow *>(inWindow)) {
		delete editor;
		return true;
	}
	if (!IsServersWindow(inWindow)) return false;
	UWindow::SetVisible(mServerWin->mWindow, 0);
	return true;
}

void CMyTracker::GetServerWinPlace(SRect &outBounds, bool &outVisible) const
{
	UWindow::GetBounds(mServerWin->mWindow, outBounds);
	outVisible = UWindow::IsVisible(mServerWin->mWindow);
}

void CMyTracker::SetServerWinPlace(const SRect &inBounds, bool inVisible)
{
	// The base class records the place first, whether or not the bounds are used below.
	CMyTrackerList::SetServerWinPlace(inBounds, inVisible);
	// A block that never held a place (all zeros) keeps the window where it was made.
	if (inBounds.left < inBounds.right && inBounds.top < inBounds.bottom) {
		mServerWin->SetBounds(inBounds);
		mServerWin->SetAutoBounds(kAutoKeepOnScreen, kAutoReference);
	}
	UWindow::SetVisible(mServerWin->mWindow, inVisible ? 1 : 0);
}

bool CMyTracker::KeyCommand(u32, const SKeyMsgData &)
{
	return false;
}

bool CMyTracker::WindowHit(CWindow *inWindow, const SHitMsgData &inHit)
{
	// Null when the hit comes from the Servers window, so the editor's own commands do nothing
	// there.
	CMyTrackServWindow *editor = dynamic_cast<CMyTrackServWindow *>(inWindow);
	switch (inHit.cmd) {
		case kSrvCmd_AddTracker: {
			mServerTreeView->DeselectAllTreeItems();
			// An id of 0 makes Save add a new tracker instead of updating one.
			CMyTrackServWindow *win = new CMyTrackServWindow(0);
			UWindow::SetTitle(win->mWindow, PSTR("\x0B" "New Account"));
			UWindow::SetVisible(win->mWindow, 1);
			return true;
		}
		case kSrvCmd_Search:
			// Each keystroke stops and restarts the timer, so filtering waits for a pause in
			// typing; a Return filters at once.
			UTimer::Stop(mTimer);
			if (inHit.type == kReturnHit) FilterServerList();
			else UTimer::Start(mTimer, sSearchDelay, 0);
			mServerWin->mFilterText->SetHasChanged(false);
			return true;
		case kSrvCmd_TreeOpen: {
			// Only a Return opens a row: a root row opens its editor, and a server row connects,
			// passing on whether Alt was held.
			if (inHit.type != kReturnHit) return true;
			u32 index = mServerTreeView->GetFirstSelectedTreeItem();
			if (!index) return true;
			if (IsRootLevel(mServerTreeView->GetTreeItemLevel(index))) EditSelectedTracker();
			else if (gApp) gApp->DoConnectToTracked((inHit.param & kMod_Alt) != 0);
			return true;
		}
		case kSrvCmd_Guest:
		case kSrvCmd_Account:
			if (editor) editor->SetAccount(inHit.cmd == kSrvCmd_Account);
			return true;
		case kSrvCmd_SaveTracker:
			if (!editor) return true;
			SaveEditor(editor);
			delete editor;
			return true;
		case kSrvCmd_Disclose:
			if (editor) editor->ToggleHeight();
			return true;
		case kSrvCmd_CancelTracker:
			// delete of a null pointer does nothing, so a Cancel that did not come from an editor
			// is simply absorbed.
			delete editor;
			return true;
		case kCloseBoxID:
			return CloseWindow(inWindow);
		default:
			return false;
	}
}

// ---- Rows ----

u32 CMyTracker::AddRootRow(s32 inIcon, const u8 *inName, const u8 *inDesc, u16 inFlags)
{
	// The block stays owned by the StPtr until the model takes it. On a throw it is released first
	// and then freed by FreeRow together with any strings already made, so nothing is freed twice.
	StPtr block(UMemory::NewClear(sizeof(SMyServerInfo)));
	SMyServerInfo *info = reinterpret_cast<SMyServerInfo *>((TPtr)block);
	try {
		info->Icon = UIcon::Load(inIcon);
		info->Name = NewPString(inName, false);
		info->Desc = NewPString(inDesc, false);
		// Unlike server rows, a root's search copies keep their case.
		info->SearchName = NewPString(inName, false);
		info->SearchDesc = NewPString(inDesc, false);
		info->Flags = inFlags;
	} catch (...) {
		block.Release();
		FreeRow(info);
		throw;
	}
	// Parent 0 makes this a root; the returned value is its model index.
	u32 index = mServerTree.AddItem(0, info);
	block.Release();
	mServerTreeView->NoteDesc(info->Desc);
	mServerTreeView->AddTreeItem(0, info, true);
	return index;
}

void CMyTracker::AddTrackerInTree(SMyTrackerInfo *inInfo)
{
	// A tracker row shows the tracker's address as its description and carries the tracker's id in
	// Flags.
	AddRootRow(kTrackerRowIcon, inInfo->Name, inInfo->Address, inInfo->nTrackerID);
}

u32 CMyTracker::AddServerInTree(u32 inModelParent, u32 inViewParent, const u8 *inName, const u8 *inDesc,
	u32 inAddress, u16 inPort, u16 inUsers, u16 inFlags, const CMySearchTerms &inTerms)
{
	StPtr block(UMemory::NewClear(sizeof(SMyServerInfo)));
	SMyServerInfo *info = reinterpret_cast<SMyServerInfo *>((TPtr)block);
	try {
		// Children of the Bookmarks root get the bookmark icon; all others get the server icon.
		info->Icon = UIcon::Load(inModelParent == kBookmarksModelIndex ? kBookmarkRowIcon : kServerRowIcon);
		info->Name = NewPString(inName, false);
		info->Desc = NewPString(inDesc, false);
		info->SearchName = NewPString(inName, true);
		info->SearchDesc = NewPString(inDesc, true);
	} catch (...) {
		block.Release();
		FreeRow(info);
		throw;
	}
	info->Address = inAddress;
	info->Port = inPort;
	info->uCount = inUsers;
	info->Flags = inFlags;
	// The user count also becomes the row's text, for example 12 gives "12" with a length byte of
	// 2.
	info->User[0] = (u8)UText::Format(info->User + 1, kMaxUserText, "%hu", inUsers);
	u32 index = mServerTree.AddItem(inModelParent, info);
	// AddItem returns 0 when it fails; the row then goes back to the heap and is never shown.
	if (!index) {
		block.Release();
		FreeRow(info);
		return 0;
	}
	block.Release();
	// The model always keeps the row, but the view gets it only under a shown parent and when it
	// passes the search.
	if (!inViewParent || !FilterServer(info, inTerms)) return index;
	mServerTreeView->NoteDesc(info->Desc);
	mServerTreeView->AddTreeItem(inViewParent, info, false);
	return index;
}

u32 CMyTracker::GetTrackerIndex(u16 inID) const
{
	SMyServerInfo *item = nullptr;
	u32 index = 0;
	// Returns the model index of the first row that GetNext yields with matching Flags, or 0 when
	// none does.
	while (mServerTree.GetNext(item, index, true))
		if (item->Flags == inID) return index;
	return 0;
}

void CMyTracker::ExpandRoot(u16 inFlags)
{
	u32 index = mServerTreeView->GetRootIndex(inFlags);
	if (!index || mServerTreeView->GetDisclosure(index) == disclosure_Expanded) return;
	// Turned off for this expansion, so the view does not treat it as one made by the user.
	mServerTreeView->mPostOnExpand = false;
	mServerTreeView->SetDisclosure(index, disclosure_Expanded);
	mServerTreeView->mPostOnExpand = true;
}

void CMyTracker::RemoveTrackerInTree(u16 inID, bool inWhole)
{
	// The view redraws and resizes only once, when this scope ends.
	StServerTreeUpdate update(mServerTreeView);
	if (u32 view = mServerTreeView->GetRootIndex(inID)) {
		// The view's nodes go first, because they still point at the model rows that are freed
		// below.
		if (inWhole) mServerTreeView->RemoveTreeItem(view);
		else mServerTreeView->RemoveChildTree(view);
	}
	if (u32 model = GetTrackerIndex(inID)) {
		u32 end = mServerTree.GetSubtreeEnd(model);
		// The children are freed while their indices are still valid, before RemoveChildTree drops
		// those slots.
		for (u32 i = model + 1; i <= end; i++) FreeRow(mServerTree.GetItem(i));
		SMyServerInfo *root = mServerTree.GetItem(model);
		if (inWhole) {
			mServerTree.RemoveItem(model);
			FreeRow(root);
		} else {
			mServerTree.RemoveChildTree(model);
			// A root's Address holds its server count, so an emptied root shows 0.
			root->Address = 0;
		}
	}
	SetServerCountLabel();
}

void CMyTracker::RemoveTrackersInTree()
{
	// Each removal shifts model indices and breaks the walk, so the walk starts over until a full
	// pass removes nothing.
	for (;;) {
		SMyServerInfo *item = nullptr;
		u32 index = 0;
		bool removed = false;
		while (mServerTree.GetNext(item, index, true)) {
			if (item->Flags == kBookmarksID) continue;
			const SMyTrackerInfo *t = GetTrackerInfoByID(item->Flags);
			// A tracker row stays only while its tracker still exists with the same name and
			// address; any other row is stale.
			if (t && SameText(item->Name, t->Name) && SameText(item->Desc, t->Address)) continue;
			RemoveTrackerInTree(item->Flags, true);
			removed = true;
			break;
		}
		if (!removed) break;
	}
	SetServerCountLabel();
}

void CMyTracker::UpdateTrackerInTree(u16 inID)
{
	const SMyTrackerInfo *t = GetTrackerInfoByID(inID);
	u32 model = GetTrackerIndex(inID);
	SMyServerInfo *row = model ? mServerTree.GetItem(model) : nullptr;
	if (!t || !row) return;
	// All four new strings exist before any old one is freed, so a failed allocation leaves the
	// row as it was.
	u8 *texts[] = {NewPString(t->Name, false), nullptr, nullptr, nullptr};
	try {
		texts[1] = NewPString(t->Address, false);
		texts[2] = NewPString(t->Name, false);
		texts[3] = NewPString(t->Address, false);
	} catch (...) {
		for (u8 *p : texts) UMemory::Dispose((TPtr)p);
		throw;
	}
	u8 **fields[] = {&row->Name, &row->Desc, &row->SearchName, &row->SearchDesc};
	for (u32 i = 0; i < 4; i++) {
		UMemory::Dispose((TPtr)*fields[i]);
		*fields[i] = texts[i];
	}
	// A longer address can widen the description column.
	mServerTreeView->NoteDesc(row->Desc);
	if (u32 view = mServerTreeView->GetRootIndex(inID)) mServerTreeView->RefreshTreeItem(view);
}

void CMyTracker::SetStatusMsg(u16 inID, const u8 *inText)
{
	mServerTreeView->SetStatusMsg(inID, inText);
}

// ---- Listings ----

void CMyTracker::StartListing(SMyTrackerInfo *inInfo)
{
	new CMyGetTrackServListTask(inInfo->Address, inInfo->Name, inInfo->nTrackerID);
	SetStatusMsg(inInfo->nTrackerID, PSTR("\x0D" "Connecting..."));
}

void CMyTracker::RefreshOneTracker(SMyTrackerInfo *inInfo)
{
	// A listing that is already running for this tracker is left alone, so no second one starts.
	if (gApp && gApp->SearchTrackServTask(inInfo->nTrackerID)) return;
	// A tracker that has no row gets one; an existing row loses its old servers.
	if (!GetTrackerIndex(inInfo->nTrackerID)) AddTrackerInTree(inInfo);
	else RemoveTrackerInTree(inInfo->nTrackerID, false);
	ExpandRoot(inInfo->nTrackerID);
	StartListing(inInfo);
}

void CMyTracker::RefreshTrackers()
{
	// Stale rows go first, so no listing restarts under a tracker that has been removed.
	RemoveTrackersInTree();
	RefreshBookmarks();
	for (u32 i = 1; i <= mTrackerList.GetItemCount(); i++) RefreshOneTracker(mTrackerList.GetItem(i));
	SetServerCountLabel();
}

void CMyTracker::RefreshTrackers(u16 inMods)
{
	u32 index = mServerTreeView->GetFirstSelectedTreeItem();
	// Alt, no selection, or a selected server row refreshes everything; only a selected root
	// refreshes just its own tracker.
	if ((inMods & kMod_Alt) || !index || !IsRootLevel(mServerTreeView->GetTreeItemLevel(index))) {
		RefreshTrackers();
		return;
	}
	// The id is taken now, because RemoveTrackersInTree may remove the selected row.
	u16 id = mServerTreeView->GetTreeItem(index)->Flags;
	RemoveTrackersInTree();
	if (id == kBookmarksID) {
		RefreshBookmarks();
		return;
	}
	// The selected row was dropped as stale when its tracker is gone.
	SMyTrackerInfo *t = GetTrackerInfoByID(id);
	if (!t || !GetTrackerIndex(id)) return;
	RefreshOneTracker(t);
	SetServerCountLabel();
}

void CMyTracker::RefreshTracker(u16 inID)
{
	if (inID == kBookmarksID) {
		RefreshBookmarks();
		return;
	}
	SMyTrackerInfo *t = GetTrackerInfoByID(inID);
	u32 model = GetTrackerIndex(inID);
	// A listing starts only for a tracker that has a row, has no servers yet and has no listing
	// running.
	if (t && model && !(gApp && gApp->SearchTrackServTask(inID)) && mServerTree.GetChildTreeCount(model) == 0)
		StartListing(t);
	SetServerCountLabel();
}

u32 CMyTracker::AddListFromData(u16 inID, const void *inData, u32 inSize)
{
	SAddContext c = {this, 0, 0, nullptr};
	// Data for a tracker that is no longer listed, or that has no model or view root, is dropped
	// and 0 is returned.
	if (!GetTrackerInfoByID(inID) || !(c.modelRoot = GetTrackerIndex(inID)) ||
			!(c.viewRoot = mServerTreeView->GetRootIndex(inID)))
		return 0;
	CMySearchTerms terms;
	ReadSearchText(terms);
	c.terms = &terms;
	StServerTreeUpdate update(mServerTreeView);
	// Each parsed record becomes a server row under the tracker, with the current search applied;
	// the returned count is the parser's own.
	u32 count = _ParseServerRecords(inData, inSize, [](void *inContext, const SMyServerRecord &inRecord) {
		SAddContext *a = static_cast<SAddContext *>(inContext);
		a->tracker->AddServerInTree(a->modelRoot, a->viewRoot, inRecord.name, inRecord.desc, inRecord.address,
			inRecord.port, inRecord.users, 0, *a->terms);
	}, &c);
	SMyServerInfo *root = mServerTree.GetItem(c.modelRoot);
	// The root's Address becomes its server count, so a listing that added 40 rows shows 40 on the
	// root.
	root->Address = mServerTree.GetChildTreeCount(c.modelRoot);
	mServerTreeView->RefreshTreeItem(c.viewRoot);
	SetServerCountLabel();
	return count;
}

bool CMyTracker::RefreshBookmarks()
{
	// Clears the old bookmark rows but keeps the Bookmarks root.
	RemoveTrackerInTree(kBookmarksID, false);
	ExpandRoot(kBookmarksID);
	u16 type = kFSItem_Missing;
	StFileSysRef folder(UFileSys::New(kProgramFolder, nullptr, kBookmarksName, kFSResolveAliases, &type));
	// If Bookmarks is missing and the old folder exists, the old folder is renamed and then listed
	// under the new name; in any other case a folder is created and no bookmarks are listed.
	if (type != kFSItem_Folder && type != kFSItem_LinkToFolder) {
		u16 oldType = kFSItem_Missing;
		StFileSysRef old(UFileSys::New(kProgramFolder, nullptr, kOldBookmarksName, kFSResolveAliases, &oldType));
		if (type == kFSItem_Missing && oldType == kFSItem_Folder) UFileSys::SetName(old.mRef, kBookmarksName);
		else {
			UFileSys::CreateFolder(folder.mRef);
			SetServerCountLabel();
			return false;
		}
	}
	CMySearchTerms terms;
	ReadSearchText(terms);
	StServerTreeUpdate update(mServerTreeView);
	u32 view = mServerTreeView->GetRootIndex(kBookmarksID);
	StHdl listing(UFileSys::GetListing(folder.mRef, 0));
	u32 offset = 0, itemType = 0, creator = 0;
	u8 name[256];
	while (listing && UFileSys::GetListNext(listing, offset, name, &itemType, &creator, nullptr, nullptr,
			nullptr, nullptr)) {
		const u32 kExt = 4;
		// Removes a ".cbm" ending whatever its case: "Home.cbm" (8) becomes "Home" (4). A name of
		// 4 bytes or fewer stays whole.
		if (name[0] > kExt && UText::CompareInsensitive(name + 1 + name[0] - kExt, ".cbm", kExt) == 0)
			name[0] = (u8)(name[0] - kExt);
		if (!CMyBookmarks::IsBookmarkFile(itemType, creator)) continue;
		// A bookmark row uses the file name as both its name and description, and has no address
		// or port.
		AddServerInTree(kBookmarksModelIndex, view, name, name, 0, 0, 0, 0, terms);
	}
	mServerTree.GetItem(kBookmarksModelIndex)->Address = mServerTree.GetChildTreeCount(kBookmarksModelIndex);
	if (view) mServerTreeView->RefreshTreeItem(view);
	SetServerCountLabel();
	return true;
}

// ---- The list ----

bool CMyTracker::StorePassword(const SMyTrackerInfo *inInfo)
{
	// An empty password removes the stored entry instead of writing one.
	if (!inInfo->Pass[0]) {
		ForgetPassword(inInfo);
		return true;
	}
	return CMyStoredPasswords::Store(passwordOf_Tracker, inInfo->Address, inInfo->Login, inInfo->Pass);
}

void CMyTracker::ForgetPassword(const SMyTrackerInfo *inInfo)
{
	// The stored entry stays when SharesPasswordKey reports that this address and login are still
	// in use.
	if (!SharesPasswordKey(inInfo, inInfo->Address, inInfo->Login))
		CMyStoredPasswords::Forget(passwordOf_Tracker, inInfo->Address, inInfo->Login);
}

void CMyTracker::UpdateTrackerInList(u16 inID, const u8 *inName, const u8 *inComments, const u8 *inAddress,
	const u8 *inLogin, const u8 *inPass, u16 inHasAccount)
{
	SMyTrackerInfo *t = GetTrackerInfoByID(inID);
	if (!t) return;
	// The entry under the old address and login is forgotten before they are overwritten, because
	// the key is built from them.
	if (!SameText(t->Address, inAddress) || !SameText(t->Login, inLogin)) ForgetPassword(t);
	_CopyPString(t->Name, inName, kTrackerStringMax);
	_CopyPString(t->Comments, inComments, kTrackerStringMax);
	_CopyPString(t->Address, inAddress, kTrackerStringMax);
	_CopyPString(t->Login, inLogin, kTrackerStringMax);
	_CopyPString(t->Pass, inPass, kTrackerStringMax);
	t->hasAccount = inHasAccount;
	UpdateTrackerInTree(inID);
}

void CMyTracker::RemoveSelectedTracker()
{
	u32 index = mServerTreeView->GetFirstSelectedTreeItem();
	if (!index || !IsRootLevel(mServerTreeView->GetTreeItemLevel(index))) return;
	u16 id = mServerTreeView->GetTreeItem(index)->Flags;
	SMyTrackerInfo *t = id ? GetTrackerInfoByID(id) : nullptr;
	// The Bookmarks root, id 0, is never removed.
	if (!id) return;
	if (t) {
		ForgetPassword(t);
		mTrackerList.RemoveItem(t);
		DisposeTrackerInfo(t);
	}
	// The row goes even when its tracker is already gone from the list.
	RemoveTrackerInTree(id, true);
	if (mServerWin->mTrash) mServerWin->mTrash->SetEnable(false);
}

bool CMyTracker::EditSelectedTracker()
{
	u32 index = mServerTreeView->GetFirstSelectedTreeItem();
	if (!index || !IsRootLevel(mServerTreeView->GetTreeItemLevel(index))) return false;
	u16 id = mServerTreeView->GetTreeItem(index)->Flags;
	SMyTrackerInfo *t = id ? GetTrackerInfoByID(id) : nullptr;
	// The Bookmarks root opens no editor, yet still counts as handled.
	if (!t) return true;
	CMyTrackServWindow *win = new CMyTrackServWindow(id);
	win->SetInfo(t->Name, t->Address, t->Login, t->Pass);
	// The editor starts as guest, so only an account tracker needs the switch.
	if (t->hasAccount) win->SetAccount(true);
	UWindow::SetTitle(win->mWindow, t->Name);
	UWindow::SetVisible(win->mWindow, 1);
	return true;
}

void CMyTracker::SaveEditor(CMyTrackServWindow *inEditor)
{
	u8 name[256], address[256], login[256], pass[256];
	inEditor->GetName(name);
	inEditor->GetAddress(address);
	inEditor->GetLogin(login);
	inEditor->GetPassword(pass);
	u16 account = inEditor->HasAccount() ? 1 : 0;
	SMyTrackerInfo *t = inEditor->mTrackerID ? GetTrackerInfoByID(inEditor->mTrackerID) : nullptr;
	try {
		// A tracker removed while its editor was open comes back as a new one: nothing typed is lost.
		if (t) UpdateTrackerInList(t->nTrackerID, name, kEmpty, address, login, pass, account);
		else t = AddTrackerInList(name, kEmpty, address, login, pass, account, NextTrackerID());
	} catch (...) {
		// The copied password is zeroed on both the throwing path and the normal one.
		UMemory::Clear(pass, sizeof(pass));
		throw;
	}
	UMemory::Clear(pass, sizeof(pass));
	if (!StorePassword(t) && gApp)
		gApp->DisplayStandardMessage(PSTR("\x07" "Servers"), PSTR("\x62" "The password could not be kept in the "
			"credential store. It was not saved; type it again next time."), 1002, 1);
}

bool CMyTracker::GetSelectedServInfo(u8 *outName, u8 *outAddress, u8 *outLogin, u8 *outPassword)
{
	// Every non-null output is emptied first, so a false return leaves empty strings; a null
	// output is skipped.
	for (u8 *out : {outName, outAddress, outLogin, outPassword})
		if (out) out[0] = 0;
	bool isBookmark = false;
	SMyServerInfo *row = mServerTreeView->GetSelectedServInfo(&isBookmark);
	if (!row) return false;
	u8 address[256];
	// Bookmark rows have Address and Port 0, so their address comes from the file below when the
	// file has one.
	_FormatServerAddress(row->Address, row->Port, address);
	if (outName) _CopyPString(outName, row->Name, 255);
	if (outAddress) _CopyPString(outAddress, address, 255);
	if (!isBookmark) return true;
	u8 fileName[256];
	// 251 bytes of name plus ".cbm" make at most 255, which still fits the length byte.
	_CopyPString(fileName, row->Name, 251);
	UMemory::Copy(fileName + 1 + fileName[0], ".cbm", 4);
	fileName[0] = (u8)(fileName[0] + 4);
	StFileSysRef file(UFileSys::New(kProgramFolder, kBookmarksName, fileName,
		kFSResolveAliases | kFSFailIfMissing | kFSFailUnlessFile, nullptr));
	SMyServerConfig config;
	CMyBookmarks::Read(file.mRef, config);
	// Another version gives nothing: the row's own address stays, as for a server row.
	if (config.address[0] && outAddress) _CopyPString(outAddress, config.address, 255);
	if (outLogin) _CopyPString(outLogin, config.login, kBookmarkLoginMax);
	if (outPassword) _CopyPString(outPassword, config.password, kBookmarkPasswordMax);
	// The config held the bookmark's password, so it is zeroed before it leaves scope.
	UMemory::Clear(&config, sizeof(config));
	return true;
}

// ---- The search ----

void CMyTracker::ReadSearchText(CMySearchTerms &outTerms) const
{
	u8 text[256];
	mServerWin->GetSearchText(text);
	outTerms.Set(text + 1, text[0]);
}

bool CMyTracker::FilterServer(const SMyServerInfo *inInfo, const CMySearchTerms &inTerms) const
{
	return inTerms.Passes(inInfo->SearchName, inInfo->SearchDesc);
}

void CMyTracker::FilterServerList()
{
	UTimer::Stop(mTimer);
	CMySearchTerms terms;
	ReadSearchText(terms);
	StServerTreeUpdate update(mServerTreeView);
	SMyServerInfo *item = nullptr;
	u32 index = 0;
	while (mServerTreeView->GetNextTreeItem(item, index, true)) mServerTreeView->RemoveChildTree(index);
	u32 parent = 0;
	// The model is in tree order, so each root sets the view parent (0 when it is not shown) for
	// the server rows that follow it.
	for (index = 1; index <= mServerTree.GetTreeCount(); index++) {
		item = mServerTree.GetItem(index);
		if (IsRootLevel(mServerTree.GetItemLevel(index))) {
			parent = mServerTreeView->GetRootIndex(item->Flags);
			continue;
		}
		if (!parent || !FilterServer(item, terms)) continue;
		mServerTreeView->NoteDesc(item->Desc);
		mServerTreeView->AddTreeItem(parent, item, false);
	}
	SetServerCountLabel();
	index = 0;
	while (mServerTreeView->GetNextTreeItem(item, index, true)) mServerTreeView->RefreshTreeItem(index);
}

void CMyTracker::SetServerCountLabel()
{
	if (!mServerWin || !mServerWin->mServerNumLabl) return;
	// Roots are not counted: a view of 3 roots and 10 rows shows 7.
	u32 shown = mServerTreeView->GetTreeCount() - mServerTreeView->GetRootCount();
	u32 all = mServerTree.GetTreeCount() - mServerTree.GetRootCount();
	u8 text[64];
	u32 size = UText::Format(text, sizeof(text), "%lu/%lu", (unsigned long)shown, (unsigned long)all);
	mServerWin->mServerNumLabl->SetText(text, size);
}
