/*
 * A three-pane news explorer: the bundle and category tree on the left, and on the right the
 * selected category's article tree above the selected article's text. Selecting a category fetches
 * its article list and selecting an article fetches its text. When the selection follows a recent
 * arrow key, a timer defers the fetch by sArticleDelay milliseconds so stepping through rows does
 * not request each one. Replies come through SetContentArticleList and SetContentArticleText,
 * which ignore results for a category or article no longer selected. Read marks go to the selected
 * category's read list, found by its GUID in the app's read history.
 */
#include "CMyNewsCategoryExplWin.h"
#include "CMyPathData.h"
#include "CContainerView.h"
#include "CIconButtonView.h"
#include "CMyNewsArticleTreeWin.h"
#include "CMyNewsCategoryTreeWin.h"
#include "CMyNewsReadHistory.h"
#include "CMyNewsTasks.h"
#include "CPaneView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "Corvane.h"
#include "CorvaneNews.h"
#include "UDateTime.h"
#include "UError.h"
#include "UEditText.h"
#include "UFieldData.h"
#include "UKeyboard.h"
#include "UMemory.h"
#include "UTimer.h"
#include "UWindow.h"
#include <vector>

namespace {

enum : s32 { kWidth = 640, kHeight = 320, kMinWidth = 500, kMinHeight = 200, kTreeMinWidth = 180,
	kRightMinWidth = 300, kListMinHeight = 60, kTextMinHeight = 80 };
enum : u16 { kTreeScrollerOptions = 0x32, kTextOptions = 0x2e };

SRect ContentOf(CScrollerView *inScroller)
{
	// Bounds at the origin sized to the scroller's visible content, used for the view placed
	// inside it.
	return SRect(0, 0, (s32)inScroller->GetVisibleContentWidth(), (s32)inScroller->GetVisibleContentHeight());
}

CScrollerView *MakeScroller(CViewHandler *inParent, const SRect &inBounds, u16 inSizing)
{
	CScrollerView *s = new CScrollerView(inParent, inBounds, kTreeScrollerOptions, 0);
	s->mSizing = inSizing;
	s->SetCanFocus(true);
	s->SetVisible(true);
	return s;
}

// The reply's text when it is "text/plain"; false for another flavour.
bool TakeArticleText(TFieldData inFields, CTextView *inText)
{
	SMyArticleReply reply;
	ReadArticleReply(inFields, reply);
	// For another flavour the text view is left as the caller cleared it.
	if (reply.isText) inText->SetText(reply.text.data(), (u32)reply.text.size());
	return reply.isText;
}

}	// namespace

// Milliseconds both to wait before a deferred fetch and as the threshold after an arrow key below
// which fetching is deferred.
u32 CMyNewsCategoryExplWin::sArticleDelay = 500;

CMyNewsCategoryExplWin::CMyNewsCategoryExplWin(TPtr inPath, u32 inPathSize, u32 inPathSum)
	: CMyNewsBundleTreeWin(SRect(0, 0, kWidth, kHeight), inPath, inPathSize, inPathSum), mArticleListTimer(nullptr), mArticleTextTimer(nullptr), mArticleTreeView(nullptr),
	  mNewViews(), mPanes(nullptr), mArticlePanes(nullptr), mTreeScroller(nullptr), mArticleScroller(nullptr)
{
	SetFrame((const u8 *)"\x04" "News", kMinWidth, kMinHeight, kIcon_NewsCategory);
	mPanes = new CPaneView(mVC, SRect(0, 0, kWidth, kHeight));
	mPanes->mSizing = sizing_RightSticky | sizing_BottomSticky;
	mPanes->SetVisible(true);
	mTreeScroller = MakeScroller(mPanes, SRect(-1, 30, 250, kHeight + 1), sizing_BottomSticky);
	CContainerView *right = new CContainerView(mPanes, SRect(255, 0, kWidth, kHeight));
	right->mSizing = sizing_LeftSticky | sizing_RightSticky | sizing_BottomSticky;
	right->SetVisible(true);
	// The pane view keeps the tree at least 180 wide and the right side at least 300 wide.
	mPanes->SetViewLimits(mTreeScroller, kTreeMinWidth, 0);
	mPanes->SetViewLimits(right, kRightMinWidth, 0);
	mNewViews.newArt = _MakeShellIconButton(right, SRect(3, 3, 27, 27), kIcon_NewArticle, kCmd_NewArticle,
		"\x0B" "New Article");
	mNewViews.replArt = _MakeShellIconButton(right, SRect(30, 3, 54, 27), kIcon_Reply, kCmd_ArticleReply,
		"\x05" "Reply");
	mArticlePanes = new CPaneView(right, SRect(0, 30, kWidth - 255, kHeight));
	mArticlePanes->mSizing = sizing_RightSticky | sizing_BottomSticky;
	mArticlePanes->SetVisible(true);
	mArticleScroller = MakeScroller(mArticlePanes, SRect(0, 0, kWidth - 254, 150), sizing_RightSticky);
	// Returns the scroller and stores the text view itself in articleText.
	mNewViews.articleScroll = CTextView::MakeTextBoxView(mArticlePanes, SRect(-1, 155, kWidth - 253, 292), kTextOptions,
		&mNewViews.articleText);
	mNewViews.articleScroll->mSizing = sizing_RightSticky | sizing_BottomSticky;
	UEditText::SetEditable(mNewViews.articleText->mText, false);
	mNewViews.articleText->SetFontSize(12);
	mNewViews.articleScroll->SetVisible(true);
	mArticlePanes->SetViewLimits(mArticleScroller, 0, kListMinHeight);
	mArticlePanes->SetViewLimits(mNewViews.articleScroll, 0, kTextMinHeight);
	CMyNewsCategoryTreeView *tree = new CMyNewsCategoryTreeView(mTreeScroller, ContentOf(mTreeScroller), this, this, false);
	tree->mID = kCmd_NewsExplTreeView;
	tree->SetVisible(true);
	mTreeView = tree;
	// Starts without a read list; one is attached when a category is selected.
	mArticleTreeView = new CMyNewsArticleTreeView(mArticleScroller, ContentOf(mArticleScroller), nullptr);
	mArticleTreeView->mID = kCmd_NewsExplArticleView;
	mArticleTreeView->mSelectionProc = ArticleSelectionProc;
	mArticleTreeView->mSelectionContext = this;
	mArticleTreeView->SetStatus(kStatus_Empty);
	mArticleTreeView->SetVisible(true);
	BuildButtons(SRect(0, 0, kWidth, kHeight), mVC);
	mVC->SetFocusView(mPanes);
	mPanes->SetFocusView(mTreeScroller);
	SetTextColor(gApp->mOptions.ColorNews);
	SetParentEnabled();
	// The lambda has no capture, so it converts to the plain function pointer; focus changes rerun
	// SetAccess so Delete follows the article pane's focus.
	mArticleTreeView->mFocusProc = [](void *inContext) {
		static_cast<CMyNewsCategoryExplWin *>(inContext)->SetAccess();
	};
	SetAccess();
}

CMyNewsCategoryExplWin::~CMyNewsCategoryExplWin()
{
	// The timers and callbacks hold this window as context, so they are disposed and cleared
	// before it goes.
	UTimer::Dispose(mArticleListTimer);
	UTimer::Dispose(mArticleTextTimer);
	mArticleTreeView->mSelectionProc = nullptr;
	mArticleTreeView->mFocusProc = nullptr;
}

bool CMyNewsCategoryExplWin::IsArticlePaneFocused() const
{
	return mArticleTreeView->mState == viewState_Focused;
}

void CMyNewsCategoryExplWin::GetContent()
{
	NewsTree()->DeleteAll();
	SetStatus(kStatus_Loading);
	mArticleTreeView->DeleteAll();
	mArticleTreeView->SetStatus(kStatus_Empty);
	// The old category's read list is dropped along with its articles.
	mArticleTreeView->SetReadList(nullptr);
	mNewViews.articleText->SetText(nullptr, 0);
	SetParentEnabled();
	SetAccess();
	GetNewsContent(mPathData, mPathSize);
}

void CMyNewsCategoryExplWin::SetAccess()
{
	SetTreeAccess();
	SNewsCatItm *item = NewsTree()->GetSelectedItem();
	// Posting is allowed unless a bundle is selected, so with no selection the privilege alone
	// decides; Reply also needs a selected article.
	bool canPost = !(item && item->type == kNewsType_Bundle) && gApp->HasBundlePriv(kPriv_PostArticles);
	mNewViews.newArt->SetEnable(canPost);
	mNewViews.replArt->SetEnable(canPost && mArticleTreeView->GetSelectedItemNameAndID(nullptr) != 0);
	if (IsArticlePaneFocused()) mViews.trash->SetVisible(gApp->HasBundlePriv(kPriv_DeleteArticles));
}

void CMyNewsCategoryExplWin::Refresh(u16 inMods)
{
	// With the article pane focused, Refresh reloads only the current article's text.
	if (IsArticlePaneFocused()) {
		GetContentArticleText();
		return;
	}
	mArticleTreeView->DeleteAll();
	mArticleTreeView->SetStatus(kStatus_Loading);
	// A modifier key clears the tree selection before the path is taken.
	if (inMods & (kMod_Control | kMod_Alt | kMod_Shift)) NewsTree()->DeselectAllTreeItems();
	u32 size = 0;
	bool isCategory;
	StPtr path(NewsTree()->RefreshSelectedBundlePath(size, isCategory));
	if (isCategory) {
		new CMyGetNewsArtListTask(path, size);
		return;
	}
	if (!NewsTree()->GetTreeCount()) {
		SetStatus(kStatus_Loading);
		mArticleTreeView->SetStatus(kStatus_Empty);
	}
	new CMyGetNewsCatListTask(path, size);
}

void CMyNewsCategoryExplWin::ItemSelectionChanged()
{
	SetAccess();
	// With an arrow key at 1000 ms and the selection at 1200 ms, 200 is not above 500, so the
	// fetch waits on the timer; another quick selection starts the same timer again.
	if (UDateTime::GetMilliseconds() - NewsTree()->mKeyDownTime > sArticleDelay) GetContentArticleList();
	else GetContentArticleListTimer();
}

void CMyNewsCategoryExplWin::GetContentArticleListTimer()
{
	if (!mArticleListTimer) mArticleListTimer = UTimer::New(ArticleListTimer, this);
	UTimer::Start(mArticleListTimer, sArticleDelay, 0);
}

void CMyNewsCategoryExplWin::ArticleListTimer(void *inContext, void *, u32, const void *, u32)
{
	static_cast<CMyNewsCategoryExplWin *>(inContext)->GetContentArticleList();
}

void CMyNewsCategoryExplWin::GetContentArticleList()
{
	// Stops a pending timer so a direct call and the timer do not both fetch.
	if (mArticleListTimer) UTimer::Stop(mArticleListTimer);
	mArticleTreeView->DeleteAll();
	mNewViews.articleText->SetText(nullptr, 0);
	mArticleTreeView->SetReadList(nullptr);
	u32 size = 0;
	SGUID guid;
	StPtr path(GetSelectedCategoryPath(size, &guid));
	// With no category selected, for example a bundle, the pane just shows Empty.
	if (!path) {
		mArticleTreeView->SetStatus(kStatus_Empty);
		return;
	}
	mArticleTreeView->SetStatus(kStatus_Loading);
	// Attached before the listing is shown so the articles' read flags come from this category's
	// list.
	if (gApp->mNZHist) mArticleTreeView->SetReadList(gApp->mNZHist->GetReadList(guid));
	if (TFieldData cached = gApp->SearchCacheArticleList(path, size)) {
		ShowArticleListing(mArticleTreeView, cached);
		SetAccess();
		return;
	}
	// When offline the status stays Loading with no fetch started.
	if (gApp->mIsConnected && gApp->mTpt) new CMyGetNewsArtListTask(path, size);
}

bool CMyNewsCategoryExplWin::IsSelectedCategory(const void *inPath, u32 inPathSize) const
{
	u32 size = 0;
	StPtr selected(GetSelectedCategoryPath(size, nullptr));
	return selected && CMyPathData::SamePath(selected, size, inPath, inPathSize);
}

void CMyNewsCategoryExplWin::SetContentArticleList(const void *inPath, u32 inPathSize, TFieldData inFields,
	bool inCache)
{
	// A listing for a category no longer selected is still cached but not shown.
	if (IsSelectedCategory(inPath, inPathSize)) {
		mNewViews.articleText->SetText(nullptr, 0);
		u32 size = 0;
		SGUID guid;
		StPtr path(GetSelectedCategoryPath(size, &guid));
		mArticleTreeView->SetReadList(gApp->mNZHist ? gApp->mNZHist->GetReadList(guid) : nullptr);
		ShowArticleListing(mArticleTreeView, inFields);
		SetAccess();
	}
	if (inCache && inFields) gApp->AddCacheArticleList(inPath, inPathSize, inFields);
}

void CMyNewsCategoryExplWin::SetCurrentArticle(const void *inPath, u32 inPathSize, u32 inCurrentID, u32 inNewID)
{
	// Follows an article window's move only while the tree still sits on inCurrentID in the same
	// category, so the user's own later choice is not overridden.
	if (mArticleTreeView->GetSelectedItemNameAndID(nullptr) != inCurrentID || !IsSelectedCategory(inPath, inPathSize))
		return;
	mArticleTreeView->SetCurrentItem(inNewID);
	SetAccess();
}

void CMyNewsCategoryExplWin::SelectArticle(const void *inPath, u32 inPathSize, u32 inID)
{
	// Skipped when the article is already selected, which avoids another selection change and
	// fetch.
	if (mArticleTreeView->GetSelectedItemNameAndID(nullptr) == inID || !IsSelectedCategory(inPath, inPathSize)) return;
	mArticleTreeView->SetSelectedItem(inID);
	SetAccess();
}

void CMyNewsCategoryExplWin::ArticleSelectionProc(void *inContext)
{
	static_cast<CMyNewsCategoryExplWin *>(inContext)->ArticleSelectionChanged();
}

void CMyNewsCategoryExplWin::ArticleSelectionChanged()
{
	SetAccess();
	if (UDateTime::GetMilliseconds() - mArticleTreeView->mKeyDownTime > sArticleDelay) GetContentArticleText();
	else GetContentArticleTextTimer();
}

void CMyNewsCategoryExplWin::GetContentArticleText()
{
	if (mArticleTextTimer) UTimer::Stop(mArticleTextTimer);
	mNewViews.articleText->SetText(nullptr, 0);
	u8 title[256];
	// Marks the row read in the view only; the read list is marked when the text arrives.
	u32 id = mArticleTreeView->ReadSelectedItemNameAndID(title);
	// Nothing is requested without a selected article or with an empty title.
	if (!id || !title[0]) return;
	u32 size = 0;
	StPtr path(GetSelectedCategoryPath(size, nullptr));
	if (path) gApp->DoNewsCatOpen(path, size, id, title);
}

void CMyNewsCategoryExplWin::GetContentArticleTextTimer()
{
	if (!mArticleTextTimer) mArticleTextTimer = UTimer::New(ArticleTextTimer, this);
	UTimer::Start(mArticleTextTimer, sArticleDelay, 0);
}

void CMyNewsCategoryExplWin::ArticleTextTimer(void *inContext, void *, u32, const void *, u32)
{
	static_cast<CMyNewsCategoryExplWin *>(inContext)->GetContentArticleText();
}

void CMyNewsCategoryExplWin::SetContentArticleText(const void *inPath, u32 inPathSize, u32 inID, TFieldData inFields)
{
	// Drops replies for an article or category that is no longer selected.
	if (!inID || mArticleTreeView->GetSelectedItemNameAndID(nullptr) != inID || !IsSelectedCategory(inPath, inPathSize))
		return;
	if (TakeArticleText(inFields, mNewViews.articleText)) {
		// Only a plain-text article counts as read in the list.
		if (mArticleTreeView->mReadList) mArticleTreeView->mReadList->SetRead(inID, true);
		else UDebug::DebugBreak("no ReadList");
	}
	SetAccess();
}

void CMyNewsCategoryExplWin::SetTextColor(const SMyColorInfo &inColors)
{
	SMyColorInfo c = inColors;
	// The size is clamped on a copy, so the caller's colours are not changed.
	CMyPrefs::ClampTextSize(c);
	mNewViews.articleScroll->SetContentColor(c.backColor);
	UEditText::SetColor(mNewViews.articleText->mText, c.textColor);
	mNewViews.articleText->SetFontSize(c.textSize);
	mNewViews.articleText->Refresh();
}
