/*
 * Implements the news transactions as tasks. Each constructor builds its request fields, sends the
 * request and sets the progress text. Each Process returns early until TakeReply or TakeListing
 * succeeds, then hands the result to gApp or a window and calls Finish. The listing tasks pass
 * their fields to gApp's bundle, category or article setters. The create, delete and post tasks
 * tell gApp which cached listing has changed. The startup listing task falls back to the parent
 * bundle when a path's last level is a category, and the flat-board tasks use the old news
 * transactions and their own window.
 */
#include "CMyNewsTasks.h"
#include "CMyItemsWin.h"
#include "CMyNewsArticTextWin.h"
#include "CMyNewsArticleTreeWin.h"
#include "CMyNewsCategoryWin.h"
#include "CMyOldNewsWin.h"
#include "CMyPathData.h"
#include "Corvane.h"
#include "CorvaneNews.h"
#include "SNewsCatItm.h"
#include "SMyNewsArticle.h"
#include "UError.h"
#include "UFieldData.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "UText.h"
#include "UTransact.h"
#include "UWindow.h"
#include <cstring>

namespace {

// Zero-length text for the tasks that set their progress text themselves.
const u8 kNoText[1] = {0};

// Adds the path field only for a non-empty path, so a root request carries none.
void AddPath(TFieldData ioFields, const void *inPath, u32 inPathSize)
{
	if (inPath && inPathSize) UFieldData::AddField(ioFields, kField_NewsPath, inPath, inPathSize);
}

}	// namespace

// ---- Bundle listings ----

CMyGetNewsCatListTask::CMyGetNewsCatListTask(const void *inPath, u32 inPathSize) : CMyPathTask(inPath, inPathSize)
{
	// Uses the path as CMyPathTask stored it, not the argument.
	AddPath(mFieldData, mPathData, mPathSize);
	SendRequest(tran_GetNewsCatList);
	u8 text[256];
	// An empty path means the root bundle, which gets its own progress text.
	if (mPathSize) text[0] = (u8)UText::Format(text + 1, 255, "Listing news bundle \xD2%#s\xD3", mName);
	else text[0] = (u8)UText::Format(text + 1, 255, "Listing root news bundle...");
	SetProgress(0, 1, text);
}

void CMyGetNewsCatListTask::Process()
{
	// Nothing happens until the listing is taken; then the fields go to gApp together with the
	// path.
	if (!TakeListing()) return;
	gApp->SetBundleWinContent(mPathData, mPathSize, mFieldData);
	Finish();
}

u32 CMyGetNewsCatListTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	if (!mName[0]) return UText::Format(outText, inMaxSize, "Listing news category...");
	return FormatShortDesc(outText, inMaxSize, "Listing news category: %#s...", mName);
}

CMyStartupGetNewsCatListTask::CMyStartupGetNewsCatListTask(const void *inPath, u32 inPathSize,
	const u8 *inCategoryName)
	: CMyGetNewsCatListTask(inPath, inPathSize)
{
	_CopyPString(mCategoryName, inCategoryName, 255);
}

void CMyStartupGetNewsCatListTask::Process()
{
	u32 error = 0;
	// Waits while receiving. An error reply ends this task and retries one level up, and a success
	// shows the listing.
	if (IsReceiving() || !TakeReplyError(error)) return;
	if (error) {
		Finish();
		RetryParent();
		return;
	}
	ShowListing();
}

// A path whose last level names a category: its bundle is listed and the category opened there.
void CMyStartupGetNewsCatListTask::RetryParent()
{
	TPtr parent = nullptr;
	u32 size = 0;
	u8 name[256];
	// Only one retry: a task already carrying a category name, or a path that cannot be split,
	// ends with an error text.
	if (mCategoryName[0] || !CMyPathData::SplitLastLevel(mPathData, mPathSize, parent, size, name)) {
		PostServerText("The specified bundle could not be found.");
		return;
	}
	// The holder frees the split parent path when this returns.
	StPtr holder(parent);
	new CMyStartupGetNewsCatListTask(parent, size, name);
}

void CMyStartupGetNewsCatListTask::ShowListing()
{
	// An open window for the path is reused, cleared and brought forward; otherwise a new one is
	// made, titled with the task's name, or "News" when it has none.
	CMyItemsWin *win = mPathSize ? gApp->GetNewsFolderWinByPath(mPathData, mPathSize, 0) : gApp->GetRootNewsFolderWin();
	CMyNewsCategoryWin *newsWin = dynamic_cast<CMyNewsCategoryWin *>(win);
	if (newsWin) {
		newsWin->DeleteAllItems();
		UWindow::BringToFront(win->mWindow);
	} else {
		// The new window receives its own copy of the path.
		TPtr copy = CMyPathData::CopyPath(mPathData, mPathSize);
		win = gApp->NewNewsFolderWin(copy, mPathSize, mName[0] ? mName : (const u8 *)"\x04" "News");
		win->SetAutoBounds(2, 4);
		UWindow::SetVisible(win->mWindow, 1);
		newsWin = dynamic_cast<CMyNewsCategoryWin *>(win);
	}
	newsWin->SetContent(mPathData, mPathSize, mFieldData, true);
	Finish();
	if (!mCategoryName[0]) return;
	// When a category name was carried over from RetryParent, it is selected and opened; if no
	// item has that name, an error text is posted.
	if (newsWin->SelectNames(mCategoryName)) gApp->DoNewsFldrOpen(win, 0);
	else PostServerText("The specified category could not be found.");
}

// ---- New bundles and categories, deleting ----

CMyNewNewsItemTask::CMyNewNewsItemTask(const void *inPath, u32 inPathSize, const u8 *inName, u16 inNameField,
	u16 inTranType, const char *inProgress)
	: CMyTransactTask(kNoText)
{
	// Shared by bundle and category creation: inNameField and inTranType choose which. The name is
	// sent without its length byte, and gApp is told that the parent bundle's cached listing
	// changed.
	_CopyPString(mName, inName, 255);
	if (mName[0]) UFieldData::AddField(mFieldData, inNameField, mName + 1, mName[0]);
	AddPath(mFieldData, inPath, inPathSize);
	SendRequest(inTranType);
	u8 text[256];
	text[0] = (u8)UText::Format(text + 1, 255, inProgress, mName);
	SetProgress(1, 2, text);
	gApp->ChangedCacheBundleList(inPath, inPathSize);
}

void CMyNewNewsItemTask::Process()
{
	if (!TakeReply()) return;
	// Progress reaches 2 of 2 only once the reply is in.
	SetProgress(2, 2);
	Finish();
}

CMyNewNewsFldrTask::CMyNewNewsFldrTask(const void *inPath, u32 inPathSize, const u8 *inName)
	: CMyNewNewsItemTask(inPath, inPathSize, inName, kField_NewNewsFolderName, tran_NewNewsFolder,
		  "Create news bundle \xD2%#s\xD3")
{
}

u32 CMyNewNewsFldrTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return FormatShortDesc(outText, inMaxSize, "Creating news bundle: %#s...", mName);
}

CMyNewNewsCatTask::CMyNewNewsCatTask(const void *inPath, u32 inPathSize, const u8 *inName)
	: CMyNewNewsItemTask(inPath, inPathSize, inName, kField_NewNewsCatName, tran_NewNewsCategory,
		  "Create news category \xD2%#s\xD3")
{
}

u32 CMyNewNewsCatTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return FormatShortDesc(outText, inMaxSize, "Creating news category %#s...", mName);
}

// Newer bundles (2) and categories (3) close their windows as the older types (1, 10) do.
CMyDeleteNewsFldrItemTask::CMyDeleteNewsFldrItemTask(const u8 *inName, u8 inType, const void *inPath, u32 inPathSize)
	: CMyTransactTask(kNoText)
{
	_CopyPString(mName, inName, 255);
	// A null path counts as empty.
	if (!inPath) inPathSize = 0;
	// Raises before the child path is built when the parent path is within 3 bytes of
	// kFSMaxPathDataSize.
	if (inPathSize + 3 >= kFSMaxPathDataSize) __Fail(errorType_General, 2);
	u32 itemSize = 0;
	StPtr item(CMyPathData::MakeChildPath(inPath, inPathSize, mName, &itemSize));
	UFieldData::AddField(mFieldData, kField_NewsPath, item, itemSize);
	SendRequest(tran_DeleteNewsItem);
	// For other types the kind word is empty, and the text reads "Deleting name".
	const char *kind = IsNewsBundle(inType) ? " news bundle" : IsNewsCategory(inType) ? " news category" : "";
	u8 kindText[16];
	kindText[0] = (u8)std::strlen(kind);
	UMemory::Copy(kindText + 1, kind, kindText[0]);
	u8 text[256];
	text[0] = (u8)UText::Format(text + 1, 255, "Deleting%#s %#s", kindText, mName);
	SetProgress(1, 2, text);
	gApp->ChangedCacheBundleList(inPath, inPathSize);
	CWindow *open = nullptr;
	// An open window for the deleted item is found by the child path and closed right away, before
	// the reply arrives.
	if (IsNewsBundle(inType)) open = gApp->GetNewsFolderWinByPath(item, itemSize, 0);
	else if (IsNewsCategory(inType)) open = gApp->GetNewsArticleListWinByPath(item, itemSize, 0);
	delete open;
}

void CMyDeleteNewsFldrItemTask::Process()
{
	if (!TakeReply()) return;
	SetProgress(2, 2);
	Finish();
}

u32 CMyDeleteNewsFldrItemTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return FormatShortDesc(outText, inMaxSize, "Deleting news bundle %#s...", mName);
}

// ---- Articles ----

CMyGetNewsArtListTask::CMyGetNewsArtListTask(const void *inPath, u32 inPathSize) : CMyPathTask(inPath, inPathSize)
{
	if (!mPathSize) UDebug::DebugBreak("I should never get nil here: CMyGetNewsArtListTask");
	AddPath(mFieldData, mPathData, mPathSize);
	SendRequest(tran_GetNewsArtList);
	u8 text[256];
	text[0] = (u8)UText::Format(text + 1, 255, "Listing news category \xD2%#s\xD3", mName);
	SetProgress(0, 1, text);
}

void CMyGetNewsArtListTask::Process()
{
	if (!TakeListing()) return;
	gApp->SetCategoryWinContent(mPathData, mPathSize, mFieldData);
	Finish();
}

u32 CMyGetNewsArtListTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	if (!mName[0]) return UText::Format(outText, inMaxSize, "Listing news category...");
	return FormatShortDesc(outText, inMaxSize, "Listing news category %#s...", mName);
}

CMyGetNewsArticleDataTask::CMyGetNewsArticleDataTask(const void *inPath, u32 inPathSize, u32 inID, const u8 *inTitle,
	const char *inFlavor, u32 inAction)
	: CMyPathTask(inPath, inPathSize), mID(inID), mInfoAction(0)
{
	// Navigation commands get fixed progress and short-description texts, remembered in
	// mInfoAction; any other action uses the title.
	_CopyPString(mTitle, inTitle, 255);
	if (!mPathSize) UDebug::DebugBreak("I should never get nil here: CMyGetNewsArticleDataTask");
	AddPath(mFieldData, mPathData, mPathSize);
	UFieldData::AddInteger(mFieldData, kField_ArticleID, (s32)inID);
	// The flavor field is sent only when one is given.
	if (inFlavor && inFlavor[0]) UFieldData::AddCString(mFieldData, kField_ArticleFlavor, inFlavor);
	SendRequest(tran_GetNewsArticle);
	const char *fixed = nullptr;
	switch (inAction) {
		case kCmd_ArticleGoPrev: fixed = "Getting previous article"; break;
		case kCmd_ArticleGoNext: fixed = "Getting next article"; break;
		case kCmd_ArticleGoParent: fixed = "Getting parent article"; break;
		case kCmd_ArticleGoFirstChild: fixed = "Getting first reply"; break;
		default: break;
	}
	u8 text[256];
	if (fixed) {
		mInfoAction = inAction;
		text[0] = (u8)UText::Format(text + 1, 255, "%s", fixed);
	} else text[0] = (u8)UText::Format(text + 1, 255, "Getting news article \xD2%#s\xD3", mTitle);
	SetProgress(0, 1, text);
}

void CMyGetNewsArticleDataTask::Process()
{
	if (!TakeListing()) return;
	gApp->SetArticleWinContent(mPathData, mPathSize, mID, mFieldData);
	Finish();
}

u32 CMyGetNewsArticleDataTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	switch (mInfoAction) {
		case kCmd_ArticleGoPrev: return UText::Format(outText, inMaxSize, "Getting previous article...");
		case kCmd_ArticleGoNext: return UText::Format(outText, inMaxSize, "Getting next article...");
		case kCmd_ArticleGoParent: return UText::Format(outText, inMaxSize, "Getting parent article...");
		case kCmd_ArticleGoFirstChild: return UText::Format(outText, inMaxSize, "Getting first reply...");
		default: break;
	}
	if (!mTitle[0]) return UText::Format(outText, inMaxSize, "Getting news article...");
	return FormatShortDesc(outText, inMaxSize, "Getting news article: %#s...", mTitle);
}

bool CMyGetNewsArticleDataTask::GetThisNewsArticle(const void *inPath, u32 inPathSize, u32 inID) const
{
	// True only when both the id and the path match this task's own.
	return inID == mID && CMyPathData::SamePath(mPathData, mPathSize, inPath, inPathSize);
}

CMyPostNewsTextArticle::CMyPostNewsTextArticle(const void *inPath, u32 inPathSize, u32 inParentID, const u8 *inTitle,
	u32 inFlags, const void *inText, u32 inTextSize)
	: CMyTransactTask(kNoText)
{
	_CopyPString(mName, inTitle, 255);
	// The parent id goes in the article id field, and the title only when it is non-empty; the
	// article is always sent as plain text.
	AddPath(mFieldData, inPath, inPathSize);
	UFieldData::AddInteger(mFieldData, kField_ArticleID, (s32)inParentID);
	if (mName[0]) UFieldData::AddField(mFieldData, kField_ArticleTitle, mName + 1, mName[0]);
	UFieldData::AddInteger(mFieldData, kField_ArticleFlags, (s32)inFlags);
	UFieldData::AddCString(mFieldData, kField_ArticleFlavor, "text/plain");
	if (inText && inTextSize) UFieldData::AddField(mFieldData, kField_ArticleData, inText, inTextSize);
	SendRequest(tran_PostNewsArticle);
	// gApp is told that the category's cached article list changed.
	gApp->ChangedCacheArticleList(inPath, inPathSize);
	u8 text[256];
	text[0] = (u8)UText::Format(text + 1, 255, "Posting article %#s", mName);
	SetProgress(1, 2, text);
}

void CMyPostNewsTextArticle::Process()
{
	if (!TakeReply()) return;
	SetProgress(2, 2);
	Finish();
}

u32 CMyPostNewsTextArticle::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return FormatShortDesc(outText, inMaxSize, "Posting news article: %#s...", mName);
}

CMyNewsDeleteArticTask::CMyNewsDeleteArticTask(const void *inPath, u32 inPathSize, u32 inID, const u8 *inTitle,
	bool inWithReplies)
	: CMyTransactTask(kNoText)
{
	_CopyPString(mName, inTitle, 255);
	// Any open window showing this article is closed before the request is sent.
	delete CMyNewsArticTextWin::FindWindowByPathAndID(inID, inPath, inPathSize, 0);
	AddPath(mFieldData, inPath, inPathSize);
	UFieldData::AddInteger(mFieldData, kField_ArticleID, (s32)inID);
	UFieldData::AddInteger(mFieldData, kField_ArticleDeleteReplies, inWithReplies ? 1 : 0);
	SendRequest(tran_DeleteNewsArticle);
	gApp->ChangedCacheArticleList(inPath, inPathSize);
	u8 text[256];
	text[0] = (u8)UText::Format(text + 1, 255, "Deleting article %#s", mName);
	SetProgress(1, 2, text);
}

void CMyNewsDeleteArticTask::Process()
{
	if (!TakeReply()) return;
	SetProgress(2, 2);
	Finish();
}

u32 CMyNewsDeleteArticTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return FormatShortDesc(outText, inMaxSize, "Deleting news article: %#s...", mName);
}

// ---- The flat board ----

CMyGetOldNewsTask::CMyGetOldNewsTask() : CMyTransactTask((const u8 *)"\x14" "Transferring news...")
{
	Require(gApp->mTpt);
	// Unlike the other tasks, this one opens its own send session with kOldNewsSessionTimeout
	// instead of calling SendRequest.
	mTranSession = UTransact::NewSendSession(gApp->mTpt, tran_GetOldNews);
	UTransact::SetSessionTimeout(mTranSession, kOldNewsSessionTimeout);
	UTransact::SendSessionData(mTranSession, mFieldData);
}

void CMyGetOldNewsTask::Process()
{
	if (IsReceiving() || !TakeReply()) return;
	u32 size = UFieldData::GetFieldSize(mFieldData, kField_OldNewsText);
	// A zero size gives an empty handle and skips the copy.
	THdl text = UMemory::NewHandle(size);
	StHdl holder(text);
	if (size) {
		StHandleLocker lock(text);
		UFieldData::GetField(mFieldData, kField_OldNewsText, lock.Data(), size);
	}
	// The board window is made once and then reused; if its setup throws, it is deleted and gApp
	// keeps no pointer to it.
	if (!gApp->mOldNewsWin) {
		CMyOldNewsWin *win = new CMyOldNewsWin;
		try {
			u8 title[128];
			title[0] = (u8)UText::Format(title + 1, 127, "News (%#s)", gApp->mServerName);
			UWindow::SetTitle(win->mWindow, title);
			win->SetTextColor(gApp->mOptions.ColorNews);
			win->SetAutoBounds(6, 1);
			UWindow::SetVisible(win->mWindow, 1);
		} catch (...) {
			delete win;
			throw;
		}
		gApp->mOldNewsWin = win;
	}
	// holder.Release hands the text handle to the window, so the holder does not free it.
	gApp->mOldNewsWin->SetBoardText(holder.Release());
	Finish();
}

u32 CMyGetOldNewsTask::GetShortDesc(u8 *outText, u32 inMaxSize)
{
	return UText::Format(outText, inMaxSize, "Getting News...");
}

CMyOldPostNewsTask::CMyOldPostNewsTask(const void *inText, u32 inSize)
	: CMyTransactTask((const u8 *)"\x12" "Posting message...")
{
	// Empty text sends the request without a text field.
	if (inText && inSize) UFieldData::AddField(mFieldData, kField_OldNewsText, inText, inSize);
	SendRequest(tran_OldPostNews);
	SetProgress(1, 2);
}

void CMyOldPostNewsTask::Process()
{
	if (!TakeReply()) return;
	SetProgress(2, 2);
	Finish();
}
