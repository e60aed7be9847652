// The news commands: open, refresh, delete, create, open parent for the bundle windows; open, new article,
// delete and refresh for the article lists; send, reply and navigation for the article windows; the flat board's
// post. The window forms gather the selection and path; the workers check privileges, ask, and act.
#include "Corvane.h"
#include "CBoxView.h"
#include "CMyEnterMsgWin.h"
#include "CMyItemsWin.h"
#include "CMyNewFolderWin.h"
#include "CMyNewsArticTextWin.h"
#include "CMyNewsArticleTreeWin.h"
#include "CMyNewsCategoryExplWin.h"
#include "CMyNewsCategoryWin.h"
#include "CMyNewsReadHistory.h"
#include "CMyNewsTasks.h"
#include "CMyPathData.h"
#include "CTextView.h"
#include "CorvaneNews.h"
#include "MsgBox.h"
#include "SNewsCatItm.h"
#include "UEditText.h"
#include "UKeyboard.h"
#include "UMemory.h"
#include "USound.h"
#include "UText.h"
#include "UWindow.h"

namespace {

// Each of these casts returns null for a window of another kind, so callers test a window's kind
// and get the typed pointer in one step.
CMyNewsArticleTreeWin *ArticleListOf(CWindow *inWindow)
{
	return dynamic_cast<CMyNewsArticleTreeWin *>(inWindow);
}

CMyNewsArticTextWin *ArticleWinOf(CWindow *inWindow)
{
	return dynamic_cast<CMyNewsArticTextWin *>(inWindow);
}

CMyNewsCategoryExplWin *ExplorerOf(CWindow *inWindow)
{
	return dynamic_cast<CMyNewsCategoryExplWin *>(inWindow);
}

void BoundsOf(CWindow *inWindow, SRect &outBounds)
{
	UWindow::GetBounds(inWindow->mWindow, outBounds);
}

// A bundle shown in the window (browsing in place) or in a new one, and its content asked for.
void ShowBundle(CMyItemsWin *inWin, TPtr inPath, u32 inPathSize, const u8 *inTitle, u16 inMods, bool inInPlace)
{
	// Ownership of inPath is taken at once, so it is freed if anything throws before a window
	// takes it; Release hands it over.
	StPtr path(inPath);
	CMyItemsWin *target = inWin;
	// In place, the same window switches to the bundle and its title. Otherwise a new bundle
	// window opens near it. Either way the target's content is then requested.
	if (inInPlace) {
		inWin->SetPath(path.Release(), inPathSize, 0);
		UWindow::SetTitle(inWin->mWindow, inTitle);
	} else {
		target = gApp->NewNewsFolderWin(path.Release(), inPathSize, inTitle);
		ShowItemsWinNear(target, inWin);
	}
	(void)inMods;
	target->GetContent();
}

bool BrowsesInPlace(u16 inMods)
{
	// Alt inverts the browse-in-place option. With the option off, Alt browses in place; with it
	// on, Alt opens a new window instead.
	return ((inMods & kMod_Alt) != 0) == (gApp->mOptions.bBrowseFolders != 0);
}

// The title of a reply: the article's own when it begins with "Re: ", else "Re: " and the title; cut to 31.
void ReplyTitle(const u8 *inTitle, u8 *outTitle)
{
	u8 title[256];
	u32 n = inTitle ? inTitle[0] : 0;
	// Example: "Re: Hello" (length 9) is kept as is, while "Hello" becomes "Re: Hello". Either
	// result is then cut to kArticleTextMax characters.
	if (n >= 4 && UMemory::Equal(inTitle + 1, "Re: ", 4)) {
		title[0] = (u8)n;
		UMemory::Copy(title + 1, inTitle + 1, n);
	} else title[0] = (u8)UText::Format(title + 1, 255, "Re: %#s", inTitle ? inTitle : (const u8 *)"");
	if (title[0] > kArticleTextMax) title[0] = kArticleTextMax;
	// Copies the length byte plus that many characters, at most 256 bytes, so outTitle must hold
	// 256.
	UMemory::Copy(outTitle, title, title[0] + 1u);
}

// A new category or bundle: its privilege, then its name asked in the shared new-folder dialog with its own
// prompt and title, then its request.
void NameNewsItem(const void *inPath, u32 inPathSize, bool inCategory)
{
	if (!gApp->IsInSession()) return;
	if (!gApp->HasBundlePriv(inCategory ? kPriv_CreateCategories : kPriv_CreateNewsBundles))
		return gApp->RefuseCommand(inCategory ? "You are not allowed to create news categories."
											  : "You are not allowed to create news bundles.");
	// The path is copied so the task gets its own. When the copy yields null, the size sent is
	// forced to 0.
	StPtr path(CMyPathData::CopyPath(inPath, inPathSize));
	u32 pathSize = path ? inPathSize : 0;
	u8 name[256];
	const u8 *prompt = inCategory ? (const u8 *)"\x22" "Enter a name for the new category:"
								  : (const u8 *)"\x25" "Enter a name for the new news bundle:";
	const u8 *title = inCategory ? (const u8 *)"\x14" "Create News Category" : (const u8 *)"\x12" "Create News Folder";
	// Nothing is sent if the dialog is cancelled, the name is empty, or the session was lost while
	// the dialog was up.
	if (!CMyNewFolderWin::Run(prompt, title, name) || !name[0] || !gApp->IsInSession()) return;
	if (inCategory) new CMyNewNewsCatTask(path, pathSize, name);
	else new CMyNewNewsFldrTask(path, pathSize, name);
}

// The same in the bundle a bundle window has selected.
void NameNewsItemIn(CWindow *inWindow, bool inCategory)
{
	CMyNewsCategoryWin *win = NewsWinOf(inWindow);
	if (!gApp->IsInSession() || !win) return;
	u32 size = 0;
	// The selected bundle's path, owned here and freed on return; NameNewsItem copies what it
	// keeps.
	StPtr path(win->GetSelectedBundlePath(size));
	NameNewsItem(path, size, inCategory);
}

u16 AskNewsItemDelete(const u8 *inKind, const u8 *inName)
{
	// The default answerer for gAskNewsItemDelete. DoNewsFldrTrash treats 2 as cancel and any
	// other answer as delete.
	return MsgBox(kMsgBox_DeleteNewsItem, inKind, inName);
}

}	// namespace

TAskNewsItemDeleteProc gAskNewsItemDelete = AskNewsItemDelete;

// ---- Routing ----

bool CMyApplication::RouteNewsCommand(u32 inCmd, CWindow *inWindow, u16 inMods, const SHitMsgData *inHit)
{
	// The return says whether the command was claimed here. Several commands return true even when
	// the window's kind turns the call into a no-op, so no other handler sees them.
	bool bundle = NewsWinOf(inWindow) != nullptr, list = ArticleListOf(inWindow) != nullptr;
	bool article = ArticleWinOf(inWindow) != nullptr, expl = ExplorerOf(inWindow) != nullptr;
	switch (inCmd) {
		case kCmd_Refresh:
			if (bundle) DoNewsFldrRefresh(inWindow, inMods);
			else if (list) DoNewsCatRefresh(inWindow);
			return bundle || list;
		case kCmd_Delete:
			if (bundle) DoNewsFldrTrash(inWindow);
			else if (list) DoNewsCatTrash(inWindow);
			return bundle || list;
		case kCmd_NewFolder:
			if (bundle) DoNewsFldrNewFldr(inWindow);
			return bundle;
		case kCmd_GoBack:
			if (bundle) DoNewsFldrOpenParent(inWindow, inMods);
			else if (list) DoNewsCatOpenParent(inWindow);
			else if (article) DoNewsArticOpenParent(inWindow);
			return bundle || list || article;
		// These act only when inHit is given, yet they are claimed either way.
		case kCmd_OldNewsPost:
			if (inHit) DoOldPostNewsWin();
			return true;
		case kCmd_ArticleListView:
			if (inHit && list) DoNewsCatOpen(inWindow);
			return true;
		case kCmd_NewArticle:
			if (list || expl) DoNewsCatNewArticle(inWindow);
			return true;
		case kCmd_NewNewsCategory:
			if (bundle) DoNewsFldrNewCat(inWindow);
			return true;
		case kCmd_NewsListView:
		case kCmd_NewsTreeView:
		case kCmd_NewsExplTreeView:
			if (inHit && bundle) DoNewsFldrOpen(inWindow, inMods);
			return true;
		case kCmd_NewsExplArticleView:
			if (inHit && expl) DoNewsCatOpen(inWindow);
			return true;
		// The navigation workers check the window kind themselves, so they are called for any
		// window.
		case kCmd_ArticleGoPrev: DoNewsArticGoPrev(inWindow, inMods); return true;
		case kCmd_ArticleGoNext: DoNewsArticGoNext(inWindow, inMods); return true;
		case kCmd_ArticleGoParent: DoNewsArticGoParent(inWindow, inMods); return true;
		case kCmd_ArticleGoFirstChild: DoNewsArticGoFirstChild(inWindow, inMods); return true;
		case kCmd_ArticleReply:
			if (inHit) DoNewsArticReply(inWindow);
			return true;
		case kCmd_ArticleSend: DoNewsArticSend(inWindow); return true;
		case kCmd_ArticleTitleChanged:
			if (inHit) DoNewsArticTitleChanged(inWindow);
			return true;
		default: return false;
	}
}

// An article viewer's own Control and arrow keys come before the shortcut table (whose Control+Up opens the
// parent): the key goes to the viewer as if no shortcut had matched it.
bool CMyApplication::NewsViewerTakesKey(CWindow *inWindow, const SKeyMsgData &inKey)
{
	// Only Control plus an arrow key, in a viewer that is not composing, is taken. The range test
	// assumes the four arrow codes lie between kKey_Up and kKey_Right.
	CMyNewsArticTextWin *win = ArticleWinOf(inWindow);
	if (!win || win->mIsComposing || !(inKey.mods & kMod_Control)) return false;
	if (inKey.keyCode < kKey_Up || inKey.keyCode > kKey_Right) return false;
	win->KeyDown(inKey);
	return true;
}

// ---- Bundle windows ----

void CMyApplication::DoNewsFldrOpen(CWindow *inWindow, u16 inMods)
{
	CMyNewsCategoryWin *win = NewsWinOf(inWindow);
	if (!IsInSession() || !win) return;
	u8 name[256];
	SGUID guid;
	// An empty selected name means nothing is selected, and nothing opens.
	u8 type = win->GetSelectedItemName(name, &guid);
	if (!name[0]) return;
	u32 size = 0;
	// The path of the selected item's parent bundle; the overload below appends the item's name to
	// it.
	StPtr path(win->GetSelectedParentBundlePath(size));
	DoNewsFldrOpen(inWindow, name, path, size, type, guid, inMods);
}

void CMyApplication::DoNewsFldrOpen(CWindow *inWindow, const u8 *inName, const void *inPath, u32 inPathSize, u8 inType,
	const SGUID &inGUID, u16 inMods)
{
	CMyNewsCategoryWin *win = NewsWinOf(inWindow);
	if (!IsInSession() || !win || !inName || !inName[0]) return;
	// Only bundles and categories open; other item types are ignored.
	if (!IsNewsBundle(inType) && !IsNewsCategory(inType)) return;
	u32 size = 0;
	// The new child path is owned here until a window takes it, and each early return disposes it.
	TPtr path = CMyPathData::MakeChildPath(inPath, inPathSize, inName, &size);
	u32 sum = CMyPathData::GetPathSum(path, size);
	if (IsNewsBundle(inType)) {
		// A window already open for the same path is raised instead of a second one being made.
		if (CMyItemsWin *open = GetNewsFolderWinByPath(path, size, sum)) {
			UMemory::Dispose(path);
			UWindow::BringToFront(open->mWindow);
			return;
		}
		ShowBundle(win->mItemsWin, path, size, inName, inMods, BrowsesInPlace(inMods));
		return;
	}
	if (CMyNewsArticleTreeWin *open = GetNewsArticleListWinByPath(path, size, sum)) {
		UMemory::Dispose(path);
		UWindow::BringToFront(open->mWindow);
		return;
	}
	// The read list is looked up only for the exact kNewsType_Category type and only when a
	// history exists. Otherwise the list window gets null.
	CNZReadList *list = inType == kNewsType_Category && mNZHist ? mNZHist->GetReadList(inGUID) : nullptr;
	CMyNewsArticleTreeWin *articles = nullptr;
	// If construction throws, the path is still owned here and is disposed. After that the window
	// holds it, so later failures delete the window instead.
	try {
		articles = new CMyNewsArticleTreeWin(list, path, size, sum);
	} catch (...) {
		UMemory::Dispose(path);
		throw;
	}
	DressNewItemsWin(articles, mWindowPat, inName);
	try {
		ShowItemsWinNear(articles, inWindow);
		articles->GetContent();
	} catch (...) {
		delete articles;
		throw;
	}
}

void CMyApplication::DoNewsFldrRefresh(CWindow *inWindow, u16 inMods)
{
	CMyNewsCategoryWin *win = NewsWinOf(inWindow);
	if (IsInSession() && win) win->Refresh(inMods);
}

void CMyApplication::DoNewsFldrTrash(CWindow *inWindow)
{
	CMyNewsCategoryWin *win = NewsWinOf(inWindow);
	if (!IsInSession() || !win) return;
	CMyNewsCategoryExplWin *expl = ExplorerOf(inWindow);
	// In an explorer whose article pane has focus, Delete removes the selected article rather than
	// the bundle item.
	if (expl && expl->IsArticlePaneFocused()) {
		DoNewsCatTrash(inWindow);
		return;
	}
	u8 name[256];
	u8 type = win->GetSelectedItemName(name, nullptr);
	// Nothing is done when nothing is selected or the type is 0.
	if (!name[0] || !type) return;
	u32 size = 0;
	StPtr path(win->GetSelectedParentBundlePath(size));
	DoNewsFldrTrash(name, path, size, type);
}

void CMyApplication::DoNewsFldrTrash(const u8 *inName, const void *inPath, u32 inPathSize, u8 inType)
{
	if (!IsInSession() || !inName || !inName[0]) return;
	bool bundle = IsNewsBundle(inType);
	// Bundles and categories need separate delete privileges, and the refusal names the kind.
	if (bundle && !HasBundlePriv(kPriv_DeleteNewsBundles))
		return RefuseCommand("You are not allowed to delete news bundles.");
	if (!bundle && !HasBundlePriv(kPriv_DeleteCategories))
		return RefuseCommand("You are not allowed to delete news categories.");
	StPtr path(CMyPathData::CopyPath(inPath, inPathSize));
	u32 pathSize = path ? inPathSize : 0;
	u8 kind[16];
	// Both kind texts fit the 15-byte room: "news bundle" is 11 characters and "news item" is 9.
	kind[0] = (u8)UText::Format(kind + 1, 15, "%s", bundle ? "news bundle" : "news item");
	// The session is checked again because the connection can drop while the question is open.
	if (gAskNewsItemDelete(kind, inName) == 2 || !IsInSession()) return;
	new CMyDeleteNewsFldrItemTask(inName, inType, path, pathSize);
}

void CMyApplication::DoNewsFldrNewCat(CWindow *inWindow)
{
	NameNewsItemIn(inWindow, true);
}

void CMyApplication::DoNewsFldrNewCat(const void *inPath, u32 inPathSize)
{
	NameNewsItem(inPath, inPathSize, true);
}

void CMyApplication::DoNewsFldrNewFldr(CWindow *inWindow)
{
	NameNewsItemIn(inWindow, false);
}

void CMyApplication::DoNewsFldrNewFldr(const void *inPath, u32 inPathSize)
{
	NameNewsItem(inPath, inPathSize, false);
}

void CMyApplication::DoNewsFldrOpenParent(CWindow *inWindow, u16 inMods)
{
	CMyNewsCategoryWin *win = NewsWinOf(inWindow);
	// The root has no parent, so Open Parent does nothing there.
	if (!IsInSession() || !win || win->mItemsWin->IsRoot()) return;
	CMyItemsWin *items = win->mItemsWin;
	u32 size = 0;
	TPtr parent = CMyPathData::NewParentPath(items->mPathData, items->mPathSize, size);
	// A null parent means the parent is the root. Without in-place browsing the root window is
	// shown or made. In place, an open root window is raised; otherwise this window becomes the
	// root, titled "News".
	if (!parent) {
		if (!BrowsesInPlace(inMods)) {
			DoShowNewsWin();
			return;
		}
		if (CMyItemsWin *root = GetRootNewsFolderWin()) {
			UWindow::BringToFront(root->mWindow);
			return;
		}
		items->SetPath(nullptr, 0, 0);
		UWindow::SetTitle(items->mWindow, (const u8 *)"\x04" "News");
		items->GetContent();
		return;
	}
	// An open window for the parent is raised and the new path freed. Otherwise the parent's last
	// path name becomes the title.
	if (CMyItemsWin *open = GetNewsFolderWinByPath(parent, size, 0)) {
		UMemory::Dispose(parent);
		UWindow::BringToFront(open->mWindow);
		return;
	}
	u8 name[256];
	CMyPathData::GetLastName(parent, size, name);
	ShowBundle(items, parent, size, name, inMods, BrowsesInPlace(inMods));
}

// ---- Article lists ----

void CMyApplication::DoNewsCatOpenParent(CWindow *inWindow)
{
	CMyNewsArticleTreeWin *win = ArticleListOf(inWindow);
	if (!IsInSession() || !win) return;
	u32 size = 0;
	TPtr parent = CMyPathData::NewParentPath(win->mPathData, win->mPathSize, size);
	if (!parent) {
		DoShowNewsWin();
		return;
	}
	if (CMyItemsWin *open = GetNewsFolderWinByPath(parent, size, 0)) {
		UMemory::Dispose(parent);
		UWindow::BringToFront(open->mWindow);
		return;
	}
	u8 name[256];
	CMyPathData::GetLastName(parent, size, name);
	// Unlike bundle windows, an article list's parent always opens in a new bundle window, never
	// in place.
	CMyItemsWin *bundle = NewNewsFolderWin(parent, size, name);
	ShowItemsWinNear(bundle, inWindow);
	bundle->GetContent();
}

void CMyApplication::DoNewsArticOpenParent(CWindow *inWindow)
{
	CMyNewsArticTextWin *win = ArticleWinOf(inWindow);
	if (!IsInSession() || !win) return;
	// With a path of at most 2 bytes, the root bundle window is shown instead of an article list.
	if (win->mPathSize <= 2) {
		DoShowNewsWin();
		return;
	}
	// An article window's path is its category, so its parent is that category's article list,
	// found by the same path and sum.
	if (CMyNewsArticleTreeWin *open = GetNewsArticleListWinByPath(win->mPath, win->mPathSize, win->mPathSum)) {
		UWindow::BringToFront(open->mWindow);
		return;
	}
	// The list gets its own copy of the path and shares the article window's read list.
	TPtr path = CMyPathData::CopyPath(win->mPath, win->mPathSize);
	CMyNewsArticleTreeWin *list = new CMyNewsArticleTreeWin(win->mReadList, path, win->mPathSize, win->mPathSum);
	try {
		u8 name[256];
		CMyPathData::GetLastName(win->mPath, win->mPathSize, name);
		UWindow::SetTitle(list->mWindow, name);
		ShowItemsWinNear(list, inWindow);
		list->GetContent();
	} catch (...) {
		delete list;
		throw;
	}
}

void CMyApplication::DoNewsCatRefresh(CWindow *inWindow)
{
	CMyNewsArticleTreeWin *win = ArticleListOf(inWindow);
	// The list is cleared and set to loading before the fetch, so the old listing is not shown
	// while waiting. A window with an empty path has nothing to fetch.
	if (!IsInSession() || !win || !win->mPathSize) return;
	win->Articles()->DeleteAll();
	win->SetStatus(kStatus_Loading);
	new CMyGetNewsArtListTask(win->mPathData, win->mPathSize);
}

void CMyApplication::DoNewsCatOpen(CWindow *inWindow)
{
	if (!IsInSession()) return;
	u8 title[256];
	SRect bounds;
	// The opener's bounds place the new article window.
	BoundsOf(inWindow, bounds);
	if (CMyNewsArticleTreeWin *list = ArticleListOf(inWindow)) {
		// An id of 0 means no article is selected.
		u32 id = list->Articles()->ReadSelectedItemNameAndID(title);
		if (!id) return;
		// The copied path goes to the overload below, which takes ownership of it.
		DoNewsCatOpen(CMyPathData::CopyPath(list->mPathData, list->mPathSize), list->mPathSize, list->mPathSum, id,
			title, list->Articles()->mReadList, bounds);
		return;
	}
	CMyNewsCategoryExplWin *expl = ExplorerOf(inWindow);
	if (!expl) return;
	u32 size = 0;
	// In an explorer, the article comes from the article pane of the selected category. The path
	// is freed here when no article is selected and handed on otherwise.
	TPtr path = expl->GetSelectedCategoryPath(size, nullptr);
	if (!path) return;
	u32 id = expl->mArticleTreeView->ReadSelectedItemNameAndID(title);
	if (!id) {
		UMemory::Dispose(path);
		return;
	}
	DoNewsCatOpen(path, size, 0, id, title, expl->mArticleTreeView->mReadList, bounds);
}

void CMyApplication::DoNewsCatOpen(TPtr inPath, u32 inPathSize, u32 inPathSum, u32 inID, const u8 *inTitle,
	CNZReadList *inReadList, const SRect &inBounds)
{
	// StPtr holds the path for the whole call, so it is freed on every return, including the
	// refusal.
	StPtr path(inPath);
	// A missing path gets the same refusal as a missing privilege.
	if (!inPath || !inPathSize || !HasBundlePriv(kPriv_ReadArticles))
		return RefuseCommand("You are not allowed to read articles.");
	if (CMyNewsArticTextWin *open = CMyNewsArticTextWin::FindWindowByPathAndID(inID, inPath, inPathSize, inPathSum)) {
		UWindow::BringToFront(open->mWindow);
		return;
	}
	// false makes a viewer, not a composer. The id is known now, but the text arrives with the
	// fetch.
	CMyNewsArticTextWin *win = new CMyNewsArticTextWin(inReadList, false, inID, path, inPathSize, inPathSum, 0);
	try {
		win->SetMyTitle(inTitle);
		win->SetTextColor(mOptions.ColorNews);
		ShowItemsWinAt(win, &inBounds);
		// A fetch already running for the same article is reused rather than started twice.
		if (!SearchGetNewsArticleTask(path, inPathSize, inID))
			new CMyGetNewsArticleDataTask(path, inPathSize, inID, inTitle, "text/plain", 0);
	} catch (...) {
		delete win;
		throw;
	}
}

void CMyApplication::DoNewsCatOpen(const void *inPath, u32 inPathSize, u32 inID, const u8 *inTitle)
{
	// Only the article is requested here; no window is made.
	if (!IsInSession()) return;
	if (!inPath || !inPathSize || !HasBundlePriv(kPriv_ReadArticles))
		return RefuseCommand("You are not allowed to read articles.");
	if (!SearchGetNewsArticleTask(inPath, inPathSize, inID))
		new CMyGetNewsArticleDataTask(inPath, inPathSize, inID, inTitle, "text/plain", 0);
}

void CMyApplication::DoNewsCatNewArticle(CWindow *inWindow)
{
	if (!IsInSession()) return;
	SRect bounds;
	BoundsOf(inWindow, bounds);
	// A new article is composed in the category of the article list, or in the category selected
	// in the explorer.
	if (CMyNewsArticleTreeWin *list = ArticleListOf(inWindow)) {
		DoNewsCatNewArticle(list->mPathData, list->mPathSize, list->mPathSum, list->Articles()->mReadList, bounds);
		return;
	}
	CMyNewsCategoryExplWin *expl = ExplorerOf(inWindow);
	if (!expl) return;
	u32 size = 0;
	StPtr path(expl->GetSelectedCategoryPath(size, nullptr));
	if (path) DoNewsCatNewArticle(path, size, 0, expl->mArticleTreeView->mReadList, bounds);
}

void CMyApplication::DoNewsCatNewArticle(const void *inPath, u32 inPathSize, u32 inPathSum, CNZReadList *inReadList,
	const SRect &inBounds)
{
	// true makes a composer with id 0 and parent 0, which is a top-level article.
	CMyNewsArticTextWin *win = new CMyNewsArticTextWin(inReadList, true, 0, inPath, inPathSize, inPathSum, 0);
	try {
		win->SetTextColor(mOptions.ColorNews);
		ShowItemsWinAt(win, &inBounds);
	} catch (...) {
		delete win;
		throw;
	}
}

void CMyApplication::DoNewsCatTrash(CWindow *inWindow)
{
	if (!IsInSession()) return;
	u8 title[256];
	if (CMyNewsArticleTreeWin *list = ArticleListOf(inWindow)) {
		// The title read with the id names the article in the delete question.
		u32 id = list->Articles()->GetSelectedItemNameAndID(title);
		if (id) DoNewsCatTrash(list->mPathData, list->mPathSize, id, title);
		return;
	}
	CMyNewsCategoryExplWin *expl = ExplorerOf(inWindow);
	if (!expl) return;
	u32 size = 0;
	StPtr path(expl->GetSelectedCategoryPath(size, nullptr));
	u32 id = expl->mArticleTreeView->GetSelectedItemNameAndID(title);
	if (path && id) DoNewsCatTrash(path, size, id, title);
}

// The question comes before the privilege check: cancelling never shows the refusal.
void CMyApplication::DoNewsCatTrash(const void *inPath, u32 inPathSize, u32 inID, const u8 *inTitle)
{
	StPtr path(CMyPathData::CopyPath(inPath, inPathSize));
	u32 pathSize = path ? inPathSize : 0;
	u16 answer = AskMessageBox(kMsgBox_DeleteArticle, inTitle);
	// 1 deletes the article and 2 deletes it with its replies. Anything else cancels before any
	// privilege or session check.
	if (answer != 1 && answer != 2) return;
	if (!IsInSession()) return;
	// A path that could not be copied is refused like a missing privilege.
	if (!path || !HasBundlePriv(kPriv_DeleteArticles)) return RefuseCommand("You are not allowed to delete articles.");
	new CMyNewsDeleteArticTask(path, pathSize, inID, inTitle, answer == 2);
}

// ---- Article windows ----

void CMyApplication::DoNewsArticTitleChanged(CWindow *inWindow)
{
	if (CMyNewsArticTextWin *win = ArticleWinOf(inWindow)) win->TitleChanged();
}

void CMyApplication::DoNewsArticSend(CWindow *inWindow)
{
	CMyNewsArticTextWin *win = ArticleWinOf(inWindow);
	// Only composers send.
	if (!win || !win->mIsComposing) return;
	if (!IsInSession()) return;
	if (!win->mPathSize || !HasBundlePriv(kPriv_PostArticles))
		return RefuseCommand("You are not allowed to post articles.");
	u8 title[256];
	win->GetWindowTitle(title);
	// An empty title stops the send without a message.
	if (!title[0]) return;
	THdl text = UEditText::GetTextHandle(win->mViews.data->mText);
	u32 size = text ? UMemory::GetSize(text) : 0;
	// For an empty text the user is asked. Answer 2 closes the composer; any other answer keeps it
	// open for writing.
	if (!size) {
		if (AskMessageBox(kMsgBox_EmptyArticle, nullptr) == 2) delete win;
		return;
	}
	{
		// The handle is locked only while the task is built from its bytes. The composer, and with
		// it the text, is deleted afterwards.
		StHandleLocker lock(text);
		new CMyPostNewsTextArticle(win->mPath, win->mPathSize, win->mParentID, title, 0, lock.Data(), size);
	}
	delete win;
}

void CMyApplication::DoNewsArticGoPrev(CWindow *inWindow, u16 inMods)
{
	// Each direction passes the id the window stores for it. An id of 0 means there is none, and
	// the navigation does nothing.
	if (CMyNewsArticTextWin *win = ArticleWinOf(inWindow)) DoNewsNavigateArticle(win, win->mPrevID, kCmd_ArticleGoPrev, inMods);
}

void CMyApplication::DoNewsArticGoNext(CWindow *inWindow, u16 inMods)
{
	if (CMyNewsArticTextWin *win = ArticleWinOf(inWindow)) DoNewsNavigateArticle(win, win->mNextID, kCmd_ArticleGoNext, inMods);
}

void CMyApplication::DoNewsArticGoParent(CWindow *inWindow, u16 inMods)
{
	if (CMyNewsArticTextWin *win = ArticleWinOf(inWindow))
		DoNewsNavigateArticle(win, win->mParentID, kCmd_ArticleGoParent, inMods);
}

void CMyApplication::DoNewsArticGoFirstChild(CWindow *inWindow, u16 inMods)
{
	if (CMyNewsArticTextWin *win = ArticleWinOf(inWindow))
		DoNewsNavigateArticle(win, win->mFirstChildID, kCmd_ArticleGoFirstChild, inMods);
}

void CMyApplication::DoNewsNavigateArticle(CMyNewsArticTextWin *inWindow, u32 inTarget, u32 inCmd, u16 inMods)
{
	// Composers, windows without a path, and a target of 0 do not navigate.
	if (!IsInSession() || !inWindow || inWindow->mIsComposing || !inTarget || !inWindow->mPathSize) return;
	bool alt = (inMods & kMod_Alt) != 0;
	if (CMyNewsArticTextWin *open =
			CMyNewsArticTextWin::FindWindowByPathAndID(inTarget, inWindow->mPath, inWindow->mPathSize, inWindow->mPathSum)) {
		UWindow::BringToFront(open->mWindow);
		// Without Alt, the window that asked is closed once the target is found open elsewhere;
		// with Alt both stay open.
		if (!alt && open != inWindow) delete inWindow;
		return;
	}
	// Only the link back to the current article is known before the fetch. Example: from id 5,
	// going next to 8 sets prev 5; going previous sets next 5; going to the first child sets
	// parent 5. Going to the parent knows no link, so all three stay 0.
	u32 current = inWindow->mID, prev = 0, next = 0, parent = 0;
	switch (inCmd) {
		case kCmd_ArticleGoNext: prev = current; break;
		case kCmd_ArticleGoPrev: next = current; break;
		case kCmd_ArticleGoFirstChild: parent = current; break;
		case kCmd_ArticleGoParent: break;
		default: return;
	}
	CMyNewsArticTextWin *target = inWindow;
	// With Alt a new window shows the target at this window's bounds. Without Alt this window is
	// reused and switched to the target id.
	if (alt) {
		target = new CMyNewsArticTextWin(inWindow->mReadList, false, inTarget, inWindow->mPath, inWindow->mPathSize,
			inWindow->mPathSum, 0);
		try {
			target->SetTextColor(mOptions.ColorNews);
		} catch (...) {
			delete target;
			throw;
		}
	}
	target->SetNextArticID(next);
	target->SetPrevArticID(prev);
	target->SetParentID(parent);
	target->SetFirstChildID(0);
	if (alt) {
		SRect bounds;
		BoundsOf(inWindow, bounds);
		ShowItemsWinAt(target, &bounds);
	} else target->SetArticID(inTarget);
	// inCmd goes with the fetch as the navigation that asked for it.
	if (!SearchGetNewsArticleTask(target->mPath, target->mPathSize, inTarget))
		new CMyGetNewsArticleDataTask(target->mPath, target->mPathSize, inTarget, nullptr, "text/plain", inCmd);
}

void CMyApplication::DoNewsArticReply(CWindow *inWindow)
{
	if (!IsInSession()) return;
	u8 title[256];
	if (CMyNewsArticTextWin *win = ArticleWinOf(inWindow)) {
		if (win->mIsComposing) return;
		win->GetWindowTitle(title);
		DoNewsArticReply(win->mPath, win->mPathSize, win->mPathSum, win->mID, title, win->mReadList);
		return;
	}
	CMyNewsCategoryExplWin *expl = ExplorerOf(inWindow);
	if (!expl) return;
	// A reply needs a selected article with a title, plus the selected category's path.
	u32 id = expl->mArticleTreeView->GetSelectedItemNameAndID(title);
	u32 size = 0;
	StPtr path(expl->GetSelectedCategoryPath(size, nullptr));
	if (id && title[0] && path) DoNewsArticReply(path, size, 0, id, title, expl->mArticleTreeView->mReadList);
}

void CMyApplication::DoNewsArticReply(const void *inPath, u32 inPathSize, u32 inPathSum, u32 inParentID,
	const u8 *inTitle, CNZReadList *inReadList)
{
	// The reply composer is tied to its parent through inParentID and shares the read list.
	CMyNewsArticTextWin *win = new CMyNewsArticTextWin(inReadList, true, 0, inPath, inPathSize, inPathSum, inParentID);
	try {
		u8 title[256];
		ReplyTitle(inTitle, title);
		win->SetMyTitle(title);
		win->SetTextColor(mOptions.ColorNews);
		win->SetAutoBounds(2, 4);
		win->SetAutoBounds(12, 4);
		// The composer is shown directly rather than placed at an opener's bounds.
		UWindow::SetVisible(win->mWindow, 1);
	} catch (...) {
		delete win;
		throw;
	}
}

// ---- The flat board ----

void CMyApplication::DoOldPostNewsWin()
{
	// Checks connection and agreement directly rather than IsInSession.
	if (!mIsConnected || !mIsAgreed) return;
	if (!HasBundlePriv(kPriv_PostArticles)) return RefuseCommand("You are not allowed to post news.");
	THdl text = nullptr;
	// A cancelled message window posts nothing. When a handle is given, StHdl frees it on every
	// return.
	if (!CMyEnterMsgWin::Run(text)) return;
	StHdl holder(text);
	// The transport is checked after the dialog, as the connection may be gone by then.
	if (!mTpt) return;
	if (!text) {
		// An accepted but empty message still posts, with no data.
		new CMyOldPostNewsTask(nullptr, 0);
		return;
	}
	StHandleLocker lock(text);
	new CMyOldPostNewsTask(lock.Data(), UMemory::GetSize(text));
}
