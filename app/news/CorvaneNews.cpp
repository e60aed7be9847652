// The application's news part: the read history's file, finding and filling the news windows, the flat board's
// push, and the helpers the news windows and commands share.
#include "CorvaneNews.h"
#include "CMyItemsWin.h"
#include "CMyNewsArticTextWin.h"
#include "CMyNewsArticleTreeWin.h"
#include "CMyNewsCategoryExplWin.h"
#include "CMyNewsCategoryListWin.h"
#include "CMyNewsCategoryTreeWin.h"
#include "CMyNewsReadHistory.h"
#include "CMyNewsTasks.h"
#include "CMyOldNewsWin.h"
#include "CMyPathData.h"
#include "Corvane.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UFieldData.h"
#include "UFileSys.h"
#include "UMemory.h"
#include "USound.h"
#include "UWindow.h"
#include "SMyServerTran.h"
#include <vector>

// ---- Helpers ----


// ---- The history's file ----

TFileSysRef CMyApplication::GetNewsHistRef()
{
	static const u8 kData[] = "\x04" "Data";
	static const u8 kName[] = "\x0C" "News History";
	// Ensures a Data folder exists in the program folder, creating it when absent. A plain file
	// with that name is a file-system failure.
	StFileSysRef folder(UFileSys::New(kProgramFolder, nullptr, kData, 0, nullptr));
	bool isFolder = false;
	if (!UFileSys::Exists(folder.mRef, &isFolder)) UFileSys::CreateFolder(folder.mRef);
	else if (!isFolder) __Fail(errorType_FileSys, 101);
	StFileSysRef hist(UFileSys::New(kProgramFolder, kData, kName, 0, nullptr));
	// When the history is not yet in Data, a plain file of the same name lying directly in the
	// program folder is moved into Data, so its contents are kept.
	if (!UFileSys::Exists(hist.mRef, nullptr)) {
		StFileSysRef beside(UFileSys::New(kProgramFolder, nullptr, kName, 0, nullptr));
		if (UFileSys::Exists(beside.mRef, &isFolder) && !isFolder) UFileSys::MoveAndRename(beside.mRef, hist.mRef, nullptr);
	}
	// The holder's ref is cleared before returning so its destructor leaves the ref alone; the
	// caller owns what is returned.
	TFileSysRef made = hist.mRef;
	hist.mRef = nullptr;
	return made;
}

// ---- Finding windows ----

CMyItemsWin *CMyApplication::GetRootNewsFolderWin()
{
	return FindRootItemsWin(mCategoryWinList);
}

CMyItemsWin *CMyApplication::GetNewsFolderWinByPath(const void *inPath, u32 inPathSize, u32 inPathSum)
{
	// List style keeps one window per bundle, found by path with the list search. Tree and
	// explorer styles are searched as SNewsCatItm item trees.
	if (mOptions.nNewsWindow == kNewsStyle_List)
		return CMyItemsListWin::FindWindowByPath(mCategoryWinList, inPath, inPathSize, inPathSum);
	return CMyItemsTreeWin<SNewsCatItm>::FindWindowByPath(mCategoryWinList, inPath, inPathSize, inPathSum);
}

CMyNewsArticleTreeWin *CMyApplication::GetNewsArticleListWinByPath(const void *inPath, u32 inPathSize, u32 inPathSum)
{
	// A null path is treated as size 0. A zero sum is computed here, so callers that lack the sum
	// may pass 0.
	if (!inPath) inPathSize = 0;
	if (!inPathSum) inPathSum = CMyPathData::GetPathSum(inPath, inPathSize);
	for (u32 i = 1; i <= mArticleTreeWinList.GetItemCount(); i++) {
		CMyNewsArticleTreeWin *win = mArticleTreeWinList.GetItem(i);
		// The stored sum is a quick filter, and IsPathEqual confirms the real match.
		if (win->mPathSum == inPathSum && win->IsPathEqual(inPath, inPathSize)) return win;
	}
	return nullptr;
}

CMyItemsWin *CMyApplication::NewNewsFolderWin(TPtr inPath, u32 inPathSize, const u8 *inTitle)
{
	CMyItemsWin *win;
	u32 sum = CMyPathData::GetPathSum(inPath, inPathSize);
	// Any option value other than list or tree gets an explorer window.
	if (mOptions.nNewsWindow == kNewsStyle_List) win = new CMyNewsCategoryListWin(inPath, inPathSize, sum);
	else if (mOptions.nNewsWindow == kNewsStyle_Tree) win = new CMyNewsCategoryTreeWin(inPath, inPathSize, sum);
	else win = new CMyNewsCategoryExplWin(inPath, inPathSize, sum);
	return DressNewItemsWin(win, mWindowPat, inTitle);
}

// ---- Filling them ----

void CMyApplication::SetBundleWinContent(const void *inPath, u32 inPathSize, TFieldData inFields)
{
	// In tree and explorer styles every bundle window is offered the listing, passing false, and
	// the listing is also cached. List style updates only the one window for that path, passing
	// true, and does not cache it.
	if (mOptions.nNewsWindow != kNewsStyle_List) {
		for (u32 i = 1; i <= mCategoryWinList.GetItemCount(); i++)
			if (CMyNewsCategoryWin *win = NewsWinOf(mCategoryWinList.GetItem(i)))
				win->SetContent(inPath, inPathSize, inFields, false);
		AddCacheBundleList(inPath, inPathSize, inFields);
		return;
	}
	// A null or empty path addresses the root bundle window.
	CMyItemsWin *win = inPath && inPathSize ? CMyItemsListWin::FindWindowByPath(mCategoryWinList, inPath, inPathSize, 0)
											: GetRootNewsFolderWin();
	if (CMyNewsCategoryWin *newsWin = NewsWinOf(win)) newsWin->SetContent(inPath, inPathSize, inFields, true);
}

void CMyApplication::SetCategoryWinContent(const void *inPath, u32 inPathSize, TFieldData inFields)
{
	// If the article list window throws while taking the listing, the listing is still cached
	// before the error propagates.
	if (CMyNewsArticleTreeWin *win = GetNewsArticleListWinByPath(inPath, inPathSize, 0)) {
		try {
			win->SetContent(inPath, inPathSize, inFields, false);
		} catch (...) {
			AddCacheArticleList(inPath, inPathSize, inFields);
			throw;
		}
	}
	if (mOptions.nNewsWindow == kNewsStyle_Explorer)
		for (u32 i = 1; i <= mCategoryWinList.GetItemCount(); i++)
			if (auto *expl = dynamic_cast<CMyNewsCategoryExplWin *>(mCategoryWinList.GetItem(i)))
				expl->SetContentArticleList(inPath, inPathSize, inFields, false);
	AddCacheArticleList(inPath, inPathSize, inFields);
}

void CMyApplication::SetCurrentArticle(const void *inPath, u32 inPathSize, u32 inPathSum, u32 inCurrentID, u32 inNewID)
{
	// The current item moves only while the list still has inCurrentID selected, so a selection
	// the user changed meanwhile is left alone.
	if (CMyNewsArticleTreeWin *win = GetNewsArticleListWinByPath(inPath, inPathSize, inPathSum))
		if (win->Articles()->GetSelectedItemNameAndID(nullptr) == inCurrentID) win->Articles()->SetCurrentItem(inNewID);
	if (mOptions.nNewsWindow != kNewsStyle_Explorer) return;
	for (u32 i = 1; i <= mCategoryWinList.GetItemCount(); i++)
		if (auto *expl = dynamic_cast<CMyNewsCategoryExplWin *>(mCategoryWinList.GetItem(i)))
			expl->SetCurrentArticle(inPath, inPathSize, inCurrentID, inNewID);
}

void CMyApplication::SelectArticle(const void *inPath, u32 inPathSize, u32 inPathSum, u32 inID)
{
	if (CMyNewsArticleTreeWin *win = GetNewsArticleListWinByPath(inPath, inPathSize, inPathSum))
		win->Articles()->SetSelectedItem(inID);
	if (mOptions.nNewsWindow != kNewsStyle_Explorer) return;
	for (u32 i = 1; i <= mCategoryWinList.GetItemCount(); i++)
		if (auto *expl = dynamic_cast<CMyNewsCategoryExplWin *>(mCategoryWinList.GetItem(i)))
			expl->SelectArticle(inPath, inPathSize, inID);
}

void CMyApplication::SetArticleWinContent(const void *inPath, u32 inPathSize, u32 inID, TFieldData inFields)
{
	if (CMyNewsArticTextWin *win = CMyNewsArticTextWin::FindWindowByPathAndID(inID, inPath, inPathSize, 0))
		win->SetContentsFromFields(inFields);
	if (mOptions.nNewsWindow != kNewsStyle_Explorer) return;
	for (u32 i = 1; i <= mCategoryWinList.GetItemCount(); i++)
		if (auto *expl = dynamic_cast<CMyNewsCategoryExplWin *>(mCategoryWinList.GetItem(i)))
			expl->SetContentArticleText(inPath, inPathSize, inID, inFields);
}

bool CMyApplication::SearchGetNewsArticleTask(const void *inPath, u32 inPathSize, u32 inID)
{
	// Reports whether an unfinished article fetch for this path and id is already queued. Callers
	// use it to avoid starting a second fetch for the same article.
	for (u32 i = 1; i <= mTaskList.GetItemCount(); i++) {
		auto *task = dynamic_cast<CMyGetNewsArticleDataTask *>(mTaskList.GetItem(i));
		if (task && !task->mIsFinished && task->GetThisNewsArticle(inPath, inPathSize, inID)) return true;
	}
	return false;
}

void CMyApplication::SetNewsWindowsAccess()
{
	for (u32 i = 1; i <= mCategoryWinList.GetItemCount(); i++) mCategoryWinList.GetItem(i)->SetAccess();
	for (u32 i = 1; i <= mArticleTreeWinList.GetItemCount(); i++) mArticleTreeWinList.GetItem(i)->SetAccess();
	for (u32 i = 1; i <= mNewsArticTxtWinList.GetItemCount(); i++) mNewsArticTxtWinList.GetItem(i)->SetAccess();
}

void CMyApplication::SetNewsColor(SMyColorInfo &ioColors)
{
	// Clamping happens before storing, so the saved options and every window receive the same
	// values. The caller's struct is changed as well.
	CMyPrefs::ClampTextSize(ioColors);
	mOptions.ColorNews = ioColors;
	if (mOldNewsWin) mOldNewsWin->SetTextColor(ioColors);
	for (u32 i = 1; i <= mCategoryWinList.GetItemCount(); i++)
		if (auto *expl = dynamic_cast<CMyNewsCategoryExplWin *>(mCategoryWinList.GetItem(i))) expl->SetTextColor(ioColors);
	for (u32 i = 1; i <= mNewsArticTxtWinList.GetItemCount(); i++) mNewsArticTxtWinList.GetItem(i)->SetTextColor(ioColors);
}

// ---- The flat board ----

void CMyApplication::ProcessTran_NewMsg(TFieldData inFields)
{
	// Pushed messages are ignored while no board window exists. An empty push adds nothing and
	// plays no sound.
	if (!mOldNewsWin) return;
	std::vector<u8> text;
	ReadNewsPush(inFields, text);
	if (text.empty()) return;
	mOldNewsWin->PrependText(text.data(), (u32)text.size());
	if (mOptions.SoundPrefs.news) PlaySound(kNewsSound);
}

// ---- Showing and closing ----

void CMyApplication::DoShowNewsWin()
{
	if (!mIsConnected || !mIsAgreed) return;
	// Servers below kFirstAgreementVersion only have the flat board. An existing board window is
	// shown and raised; otherwise, and only with a transport, the board is fetched.
	if (mServerVers < kFirstAgreementVersion) {
		if (mOldNewsWin) {
			UWindow::SetVisible(mOldNewsWin->mWindow, 1);
			UWindow::BringToFront(mOldNewsWin->mWindow);
		} else if (mTpt) new CMyGetOldNewsTask;
		return;
	}
	// An open root bundle window is reused; otherwise a new root window is made for the empty
	// path.
	if (CMyItemsWin *root = GetRootNewsFolderWin()) {
		UWindow::SetVisible(root->mWindow, 1);
		UWindow::BringToFront(root->mWindow);
		return;
	}
	ShowNewRootWin(NewNewsFolderWin(nullptr, 0, nullptr), mCategoryWinList);
}

// Composers that hold text stay open: what the user typed is never lost unasked (Send refuses while
// disconnected). The rest are deleted, bundle windows first.
void CMyApplication::DoCloseAllNewsWindows()
{
	DeleteItemsWins(mCategoryWinList);
	DeleteItemsWins(mArticleTreeWinList);
	// Walks backward so that deleting a window does not skip the one after it. The count check
	// skips indices left past the end if a deletion shrank the list by more than one.
	for (u32 i = mNewsArticTxtWinList.GetItemCount(); i >= 1; i--) {
		if (i > mNewsArticTxtWinList.GetItemCount()) continue;
		CMyNewsArticTextWin *win = mNewsArticTxtWinList.GetItem(i);
		if (win->HasText()) continue;
		delete win;
	}
}

namespace {

// Send in the closing question: only a title and a text are sent (which closes the composer); else a beep, and
// it stays.
void SendOnClose(CMyNewsArticTextWin *inComposer)
{
	u8 title[256];
	inComposer->GetWindowTitle(title);
	// Both a title and some text are needed. The title is length-prefixed, so title[0] is its
	// length.
	if (title[0] && inComposer->HasText()) gApp->DoNewsArticSend(inComposer);
	else USound::Beep();
}

}	// namespace

// An article window closes only when CanClose agrees; its send runs after the question, never inside it.
bool CMyApplication::CloseNewsWindow(CWindow *inWindow)
{
	// The board is only hidden, never deleted, so its text and the application's pointer to it
	// survive.
	if (inWindow == mOldNewsWin) {
		UWindow::SetVisible(inWindow->mWindow, 0);
		return true;
	}
	if (auto *article = dynamic_cast<CMyNewsArticTextWin *>(inWindow)) {
		// Keep, or any other answer, leaves the window open. True is returned either way, so the
		// close request counts as handled.
		u32 answer = article->CanClose();
		if (answer == kArticleClose_Yes) delete article;
		else if (answer == kArticleClose_Send) SendOnClose(article);
		return true;
	}
	// Any other news window is deleted outright. False tells the caller this is not a news window.
	if (dynamic_cast<CMyNewsArticleTreeWin *>(inWindow) || NewsWinOf(inWindow)) {
		delete inWindow;
		return true;
	}
	return false;
}
