/*
 * Builds the flat board's window: a raised header strip holding a post button, over a scrolling
 * read-only text box that fills the rest and stretches with the window. SetBoardText replaces the
 * whole text and PrependText inserts a message at the top. Both then call CutToCap, which keeps
 * the text within kMaxOldNewsText by dropping from the end, the oldest part. The destructor clears
 * the application's pointer to this window only when that pointer is this window.
 */
#include "CMyOldNewsWin.h"
#include "CBoxView.h"
#include "CContainerView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "Corvane.h"
#include "CorvaneNews.h"
#include "SNewsCatItm.h"
#include "UEditText.h"
#include "UMemory.h"
#include "UWindow.h"

namespace {

enum : s32 { kWidth = 370, kHeight = 300 };
enum : u16 { kWindowOptions = 5, kTextOptions = 0x16 };

}

CMyOldNewsWin::CMyOldNewsWin()
	: CWindow(SRect(0, 0, kWidth, kHeight), windowLayer_Document, kWindowOptions), mTextView(nullptr), mScrollView(nullptr)
{
	_SetWinIcon(mWindow, kIcon_NewsCategory);
	CContainerView *vc = new CContainerView(this, SRect(0, 0, kWidth, kHeight));
	vc->SetVisible(true);
	CBoxView *header = new CBoxView(vc, SRect(0, 0, kWidth, 30), boxStyle_Raised, nullptr, nullptr);
	header->mSizing = sizing_RightSticky;
	header->SetVisible(true);
	_MakeShellIconButton(vc, SRect(3, 3, 27, 27), kIcon_NewArticle, kCmd_OldNewsPost, "\x0E" "Post a Message");
	mScrollView = CTextView::MakeTextBoxView(vc, SRect(-2, 28, kWidth + 2, kHeight + 2), kTextOptions, &mTextView);
	mScrollView->mSizing = sizing_RightSticky | sizing_BottomSticky;
	UEditText::SetEditable(mTextView->mText, false);
	mTextView->SetFontSize(12);
	mScrollView->SetVisible(true);
	vc->SetFocusView(mScrollView);
}

CMyOldNewsWin::~CMyOldNewsWin()
{
	// Checking both gApp and the match keeps a board that is being torn down from clearing a
	// pointer it does not own.
	if (gApp && gApp->mOldNewsWin == this) gApp->mOldNewsWin = nullptr;
}

void CMyOldNewsWin::SetTextColor(const SMyColorInfo &inColors)
{
	SMyColorInfo c = inColors;
	CMyPrefs::ClampTextSize(c);
	mScrollView->SetContentColor(c.backColor);
	UEditText::SetColor(mTextView->mText, c.textColor);
	mTextView->SetFontSize(c.textSize);
	mTextView->Refresh();
}

void CMyOldNewsWin::CutToCap()
{
	u32 size = UEditText::GetTextSize(mTextView->mText);
	// The text is cut from the end, where the oldest text sits. Example: 300000 bytes keeps the
	// first 262144 and deletes 37856.
	if (size > kMaxOldNewsText) mTextView->DeleteText(kMaxOldNewsText, size - kMaxOldNewsText, false);
}

void CMyOldNewsWin::SetBoardText(THdl inText)
{
	mTextView->SetTextHandle(inText);
	CutToCap();
	mTextView->SetFullHeight();
	UEditText::SetSelect(mTextView->mText, 0, 0);
	mScrollView->ScrollToTop();
}

void CMyOldNewsWin::PrependText(const void *inData, u32 inSize)
{
	if (!inData || !inSize) return;
	// A single pushed message larger than the cap is cut to the cap before insertion, and CutToCap
	// then trims the older text below it.
	if (inSize > kMaxOldNewsText) inSize = kMaxOldNewsText;
	mTextView->InsertText(0, inData, inSize, false);
	CutToCap();
	mTextView->SetFullHeight();
}
