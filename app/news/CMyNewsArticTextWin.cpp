/*
 * Implements the article window in two modes. A viewer shows a reply's title, poster, date,
 * category and text, with parent, previous, next and first-reply buttons that each become enabled
 * once the matching ID is non-zero. A composer has an editable title and body and a Send button.
 * Each window retains the read list, registers itself in the application's list of article
 * windows, and owns a copy of its path; the destructor undoes all three. FindWindowByPathAndID
 * searches that list for a viewer. Keystrokes and foreground changes are passed on to the
 * application's navigation and selection calls.
 */
#include "CMyNewsArticTextWin.h"
#include "CBoxView.h"
#include "CContainerView.h"
#include "CIconButtonView.h"
#include "CLabelView.h"
#include "CMyNewsReadHistory.h"
#include "CMyPathData.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "Corvane.h"
#include "CorvaneNews.h"
#include "MsgBox.h"
#include "UFontDesc.h"
#include "SMyNewsArticle.h"
#include "UEditText.h"
#include "UFieldData.h"
#include "UKeyboard.h"
#include "UMemory.h"
#include "UWindow.h"
#include <vector>

namespace {

enum : s32 { kWidth = 300, kHeight = 300, kMinWidth = 300, kMinHeight = 250, kCaptionLeft = 10, kCaptionWidth = 70,
	kValueLeft = 90, kValueRight = 290, kRowTop = 37, kRowHeight = 16, kRowGap = 5 };
enum : u16 { kWindowOptions = 5, kComposerTextOptions = 0x0e, kViewerTextOptions = 0x2e };
enum : u32 { kDateOption_Long = 0x24 };

u16 AskBox(s32 inID)
{
	return MsgBox(inID);
}

CSimpleIconButtonView *MakeNavButton(CContainerView *inParent, const SRect &inBounds, s32 inIcon, u32 inCmd,
	const char *inTip)
{
	CSimpleIconButtonView *b = new CSimpleIconButtonView(inParent, inBounds);
	b->SetIconIDs(inIcon, 0, 0);
	b->mID = inCmd;
	b->SetTooltipMsg((const u8 *)inTip);
	b->SetEnable(false);
	b->SetVisible(true);
	return b;
}

CLabelView *MakeLabel(CContainerView *inParent, const SRect &inBounds, const char *inText)
{
	CLabelView *l = new CLabelView(inParent, inBounds, (const u8 *)inText, nullptr);
	l->SetFont(FontID(fontID_System), 0, 9, 0);
	l->SetVisible(true);
	return l;
}


}	// namespace

// The close question goes through this pointer. It defaults to the message box.
CMyNewsArticTextWin::TAskProc CMyNewsArticTextWin::sAskProc = AskBox;

CMyNewsArticTextWin::CMyNewsArticTextWin(CNZReadList *inReadList, bool inComposing, u32 inID, const void *inPath,
	u32 inPathSize, u32 inPathSum, u32 inParentID)
	: CWindow(SRect(0, 0, kWidth, kHeight), windowLayer_Document, kWindowOptions), mViews(), mReadList(inReadList),
	  mID(inID), mPrevID(0), mNextID(0), mParentID(inParentID), mFirstChildID(0), mPath(nullptr), mPathSize(0),
	  mPathSum(0), mIsComposing(inComposing)
{
	mTitle[0] = 0;
	// The read list is retained here and released in the destructor, so it stays alive for as long
	// as the window does.
	if (mReadList) mReadList->Retain();
	gApp->mNewsArticTxtWinList.AddItem(this);
	mPath = CMyPathData::CopyPath(inPath, inPathSize);
	// When the path copy is null the size becomes 0, and with a zero size no reply is allowed.
	mPathSize = mPath ? inPathSize : 0;
	// A zero inPathSum means it has not been computed, so it is computed here from the copied
	// path.
	mPathSum = mPath ? (inPathSum ? inPathSum : CMyPathData::GetPathSum(mPath, mPathSize)) : 0;
	_SetWinIcon(mWindow, kIcon_NewArticle);
	UWindow::SetLimits(mWindow, kMinWidth, kMinHeight, 32767, 32767);
	// Viewing an article marks it read as soon as the window opens.
	if (!mIsComposing && mReadList) mReadList->SetRead(mID, true);
	CContainerView *vc = mViews.vc = new CContainerView(this, SRect(0, 0, kWidth, kHeight));
	vc->SetVisible(true);
	if (mIsComposing) {
		mViews.send = _MakeShellIconButton(vc, SRect(3, 3, 27, 27), kIcon_Send, kCmd_ArticleSend, "\x04" "Send");
	} else {
		// The navigation buttons start disabled; the Set...ID calls enable them.
		mViews.goParent = MakeNavButton(vc, SRect(3, 3, 15, 22), 218, kCmd_ArticleGoParent, "\x0B" "Open Parent");
		mViews.goPrev = MakeNavButton(vc, SRect(18, 3, 29, 14), 224, kCmd_ArticleGoPrev, "\x16" "Open Previous in Level");
		mViews.goNext = MakeNavButton(vc, SRect(18, 16, 29, 27), 225, kCmd_ArticleGoNext, "\x12" "Open Next in Level");
		mViews.goChild = MakeNavButton(vc, SRect(32, 3, 44, 27), 219, kCmd_ArticleGoFirstChild, "\x10" "Open First Reply");
		mViews.repl = _MakeShellIconButton(vc, SRect(54, 3, 78, 27), kIcon_Reply, kCmd_ArticleReply, "\x05" "Reply");
	}
	mViews.box = new CBoxView(vc, SRect(5, 32, kWidth - 5, 121), boxStyle_Sunken, nullptr, nullptr);
	mViews.box->mSizing = sizing_RightSticky;
	mViews.box->SetVisible(true);
	const char *captions[] = {"\x06" "Title:", "\x07" "Poster:", "\x05" "Date:", "\x09" "Category:"};
	CLabelView **values[] = {&mViews.titleLbl, &mViews.poster, &mViews.date, &mViews.category};
	for (s32 row = 0; row < 4; row++) {
		// The rows start at 37 and are 21 pixels apart, so they sit at 37, 58, 79 and 100.
		s32 top = kRowTop + row * (kRowHeight + kRowGap);
		MakeLabel(vc, SRect(kCaptionLeft, top, kCaptionLeft + kCaptionWidth, top + kRowHeight), captions[row]);
		SRect value(kValueLeft, top, kValueRight, top + kRowHeight);
		// In a composer the title row is an editable field framed 3 pixels outside the label's
		// bounds. titleLbl stays null in that case, because mViews is zero-initialised.
		if (row == 0 && mIsComposing) {
			CScrollerView *box = CTextView::MakeTextFieldView(vc, SRect(value.left - 3, value.top - 3, value.right + 3,
				value.bottom + 3), scrollerOpt_StandardBox, &mViews.titleTxt);
			box->mSizing = sizing_RightSticky;
			mViews.titleTxt->mID = kCmd_ArticleTitleChanged;
			mViews.titleTxt->SetFont(FontID(fontID_System), 0, 9, 0);
			mViews.titleTxt->SetEnterKeyAction(2, 2);
			box->SetVisible(true);
			continue;
		}
		*values[row] = MakeLabel(vc, value, nullptr);
		(*values[row])->mSizing = sizing_RightSticky;
	}
	u8 category[256];
	CMyPathData::GetLastName(mPath, mPathSize, category);
	mViews.category->SetText(category + 1, category[0]);
	// Four rows are 84 pixels, and dropping the last gap and adding 10 gives a text top of 126.
	s32 textTop = kRowTop + 4 * (kRowHeight + kRowGap) - kRowGap + 10;
	s32 out = mIsComposing ? 3 : 2;
	// The text box reaches out pixels past the window's left, right and bottom edges.
	mViews.dataScroller = CTextView::MakeTextBoxView(vc, SRect(-out, textTop, kWidth + out, kHeight + out),
		mIsComposing ? kComposerTextOptions : kViewerTextOptions, &mViews.data);
	mViews.dataScroller->mSizing = sizing_RightSticky | sizing_BottomSticky;
	UEditText::SetEditable(mViews.data->mText, mIsComposing);
	mViews.data->SetFontSize(12);
	mViews.dataScroller->SetVisible(true);
	vc->SetFocusView(mViews.dataScroller);
	SetAccess();
}

CMyNewsArticTextWin::~CMyNewsArticTextWin()
{
	// gApp is checked here, unlike in the constructor.
	if (gApp) gApp->mNewsArticTxtWinList.RemoveItem(this);
	UMemory::Dispose(mPath);
	if (mReadList) mReadList->Release();
}

CMyNewsArticTextWin *CMyNewsArticTextWin::FindWindowByPathAndID(u32 inID, const void *inPath, u32 inPathSize,
	u32 inPathSum)
{
	// The root never has an article window, so a call without a path finds nothing.
	if (!inPath || !inPathSize) return nullptr;
	if (!inPathSum) inPathSum = CMyPathData::GetPathSum(inPath, inPathSize);
	for (u32 i = 1; i <= gApp->mNewsArticTxtWinList.GetItemCount(); i++) {
		CMyNewsArticTextWin *win = gApp->mNewsArticTxtWinList.GetItem(i);
		// The cheap comparisons run first, and the path bytes are compared only once ID, sum and
		// size all agree.
		if (win->mIsComposing || win->mID != inID || win->mPathSum != inPathSum || win->mPathSize != inPathSize) continue;
		if (UMemory::Equal(win->mPath, inPath, inPathSize)) return win;
	}
	return nullptr;
}

void CMyNewsArticTextWin::SetContentsFromFields(TFieldData inFields)
{
	// A composer's contents come from the user, so a reply is never loaded into it.
	if (mIsComposing || !inFields) return;
	SMyArticleReply reply;
	ReadArticleReply(inFields, reply);
	SetMyTitle(reply.title);
	mViews.poster->SetText(reply.poster + 1, reply.poster[0]);
	// Without a date, the date label keeps whatever text it had before.
	if (reply.hasDate) {
		u8 text[128];
		u32 n = UDateTime::DateToText(reply.dts, text, sizeof(text), kDateOption_Long);
		mViews.date->SetText(text, n);
	}
	SetPrevArticID(reply.prevID);
	SetNextArticID(reply.nextID);
	SetParentID(reply.parentID);
	SetFirstChildID(reply.firstChildID);
	// A reply without text leaves the body as it was and does not scroll it.
	if (!reply.isText) return;
	mViews.data->SetText(reply.text.data(), (u32)reply.text.size());
	mViews.dataScroller->ScrollToTop();
}

void CMyNewsArticTextWin::SetMyTitle(const u8 *inTitle)
{
	mTitle[0] = inTitle ? inTitle[0] : 0;
	if (mTitle[0]) UMemory::Copy(mTitle + 1, inTitle + 1, mTitle[0]);
	UWindow::SetTitle(mWindow, mTitle);
	// In a composer the title set by code is shown in the field with its change flag cleared, and
	// focus moves to the body.
	if (mIsComposing) {
		u32 n = inTitle ? inTitle[0] : 0;
		mViews.titleTxt->SetText(inTitle ? inTitle + 1 : nullptr, n);
		mViews.titleTxt->SetHasChanged(false);
		mViews.vc->SetFocusView(mViews.dataScroller);
	} else mViews.titleLbl->SetText(inTitle ? inTitle + 1 : nullptr, inTitle ? inTitle[0] : 0);
}

void CMyNewsArticTextWin::GetWindowTitle(u8 *outTitle) const
{
	UMemory::Copy(outTitle, mTitle, mTitle[0] + 1u);
}

void CMyNewsArticTextWin::SetArticID(u32 inID)
{
	// The application receives the old ID and the new one, which is why mID is updated only after
	// this call.
	gApp->SetCurrentArticle(mPath, mPathSize, mPathSum, mID, inID);
	mID = inID;
	if (mReadList) mReadList->SetRead(inID, true);
}

void CMyNewsArticTextWin::SetPrevArticID(u32 inID)
{
	mPrevID = inID;
	if (mViews.goPrev) mViews.goPrev->SetEnable(inID != 0);
}

void CMyNewsArticTextWin::SetNextArticID(u32 inID)
{
	mNextID = inID;
	if (mViews.goNext) mViews.goNext->SetEnable(inID != 0);
}

void CMyNewsArticTextWin::SetParentID(u32 inID)
{
	mParentID = inID;
	if (mViews.goParent) mViews.goParent->SetEnable(inID != 0);
}

void CMyNewsArticTextWin::SetFirstChildID(u32 inID)
{
	mFirstChildID = inID;
	if (mViews.goChild) mViews.goChild->SetEnable(inID != 0);
}

void CMyNewsArticTextWin::SetAccess()
{
	// Reply needs both a path and the post privilege. In a composer repl is null, so this does
	// nothing.
	if (mViews.repl) mViews.repl->SetEnable(mPathSize && gApp->HasBundlePriv(kPriv_PostArticles));
}

void CMyNewsArticTextWin::TitleChanged()
{
	if (!mIsComposing) return;
	u8 title[kArticleTextMax + 1];
	// The title is read from the field with at most kArticleTextMax bytes, and that count becomes
	// its length byte.
	title[0] = (u8)UEditText::GetText(mViews.titleTxt->mText, title + 1, kArticleTextMax);
	UMemory::Copy(mTitle, title, title[0] + 1u);
	UWindow::SetTitle(mWindow, title);
	mViews.titleTxt->SetHasChanged(false);
}

bool CMyNewsArticTextWin::HasText() const
{
	return mIsComposing && !UEditText::IsEmpty(mViews.data->mText);
}

u32 CMyNewsArticTextWin::CanClose()
{
	// Viewers and empty composers close without asking.
	if (!HasText()) return kArticleClose_Yes;
	switch (sAskProc(kMsgBox_CloseComposer)) {
		// The first answer sends before closing, the second closes, and any other answer keeps the
		// window open.
		case 1: return kArticleClose_Send;
		case 2: return kArticleClose_Yes;
		default: return kArticleClose_Keep;
	}
}

void CMyNewsArticTextWin::KeyDown(const SKeyMsgData &inMsg)
{
	// The window's own handling runs first. Composers take no shortcuts, so keys there go only to
	// the text.
	CWindow::KeyDown(inMsg);
	if (mIsComposing) return;
	u16 c = inMsg.keyChar;
	// A plain R presses Reply, but only when Reply is enabled.
	if ((c == 'r' || c == 'R') && !(inMsg.mods & (kMod_Control | kMod_Alt))) {
		if (mViews.repl && mViews.repl->IsEnabled()) mViews.repl->Hit(1, 1);
		return;
	}
	// 19 is the character Control-S gives. Apart from Caps Lock, Control has to be the only
	// modifier held.
	if ((c == 's' || c == 'S' || c == 19) && (inMsg.mods & ~kMod_CapsLock) == kMod_Control) {
		gApp->SaveTextAs(mViews.data);
		return;
	}
	if (!(inMsg.mods & kMod_Control)) return;
	// With Control taken off, the other modifiers go along to the navigation.
	u16 mods = (u16)(inMsg.mods & ~kMod_Control);
	switch (inMsg.keyCode) {
		case kKey_Up: gApp->DoNewsArticGoPrev(this, mods); break;
		case kKey_Down: gApp->DoNewsArticGoNext(this, mods); break;
		case kKey_Left: gApp->DoNewsArticGoParent(this, mods); break;
		case kKey_Right: gApp->DoNewsArticGoFirstChild(this, mods); break;
		default: break;
	}
}

void CMyNewsArticTextWin::StateChanged()
{
	CWindow::StateChanged();
	// A viewer coming to the front selects its article in the application.
	if (!mIsComposing && UWindow::GetState(mWindow) == windowState_Foreground)
		gApp->SelectArticle(mPath, mPathSize, mPathSum, mID);
}

void CMyNewsArticTextWin::SetTextColor(const SMyColorInfo &inColors)
{
	// The colors are copied, so the size can be clamped without changing the caller's record.
	SMyColorInfo c = inColors;
	CMyPrefs::ClampTextSize(c);
	mViews.dataScroller->SetContentColor(c.backColor);
	UEditText::SetColor(mViews.data->mText, c.textColor);
	mViews.data->SetFontSize(c.textSize);
	mViews.data->Refresh();
}
