/*
 * A modal agreement window built on the banner window: an optional image at the top, a notice, the
 * server's text in a scroller, and Agree and Disagree buttons. SetImageHdl places both buttons
 * under the image. A later SetTextHdl moves Agree to the end of the scrolled text and Disagree to
 * the window's bottom, and sizes the window up to 400 high. Process runs a nested event loop until
 * a button is hit, the application quits, or the caller's condition fails. gRunningAgreement
 * allows only one loop at a time, and mAlive points at the loop's local flag so that a deletion
 * during event handling is noticed.
 */
#include "CorvaneAgreementWin.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "CIconView.h"
#include "CLabelView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UApplication.h"
#include "UFontDesc.h"
#include "UMemory.h"
#include <algorithm>
#include <cstring>

namespace {

enum { kAutoCentred = 2, kAutoReference = 4 };
const s32 kWidth = 400, kMaxHeight = 400, kMargin = 10, kTextTop = 62;
// The text box lies 2 beyond the scroller's content on each side; its margin puts the text 2 inside, as in the
// other text boxes.
const u16 kTextMargin = 4;

// Set only while a window is inside Process; cleared when Process ends and by the destructor.
CMyAgreementWin *gRunningAgreement = nullptr;

// The title is length-prefixed.
CButtonView *MakeButton(CContainerView *inContainer, const SRect &inBounds, u32 inID, const char *inTitle)
{
	CButtonView *b = new CButtonView(inContainer, inBounds, 0, (const u8 *)inTitle, false, nullptr);
	b->mID = inID;
	b->SetVisible(true);
	return b;
}

// An existing button is only moved, so repeated calls never duplicate it; the id and title are
// used only when the button is created.
void PlaceOrMake(CButtonView *&ioButton, CContainerView *inContainer, const SRect &inBounds, u32 inID,
	const char *inTitle)
{
	if (ioButton) ioButton->SetBounds(inBounds);
	else ioButton = MakeButton(inContainer, inBounds, inID, inTitle);
}

}

CMyAgreementWin::CMyAgreementWin()
	: CMyBannerWin(SRect(0, 0, kWidth, 10), windowLayer_Modal), mTextScrollerView(nullptr), mTextView(nullptr),
	  mAgreeBtn(nullptr), mDisagreeBtn(nullptr), mAlive(nullptr)
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x09" "Agreement");
}

CMyAgreementWin::~CMyAgreementWin()
{
	// Tells a running Process that the window is gone, so it touches no member after the event
	// that deleted it.
	if (mAlive) *mAlive = false;
	if (gRunningAgreement == this) gRunningAgreement = nullptr;
}

CMyAgreementWin *CMyAgreementWin::GetRunning() { return gRunningAgreement; }

void CMyAgreementWin::PlaceButtonsUnder(s32 inHeight)
{
	SRect b;
	UWindow::GetBounds(mWindow, b);
	// Only the height changes; the left, top and right edges stay, and the window is then
	// re-centred.
	SetBounds(SRect(b.left, b.top, b.right, b.top + inHeight));
	SetAutoBounds(kAutoCentred, kAutoReference);
}

bool CMyAgreementWin::SetImageHdl(THdl inImage, u32 inType, const u8 *inLink, const u8 *inTooltip, u8 inResolveLevel)
{
	if (!SetImage(inImage, inType, inLink, inTooltip, inResolveLevel, kMargin)) return false;
	// The buttons sit 36 to 12 above the new bottom: an image ending at 172 gives h 222 and
	// buttons from 186 to 210, each 72 wide and 30 apart around the centre.
	s32 h = mImageScrollerView->mBounds.bottom + 50;
	PlaceButtonsUnder(h);
	SRect b;
	UWindow::GetBounds(mWindow, b);
	s32 c = b.GetWidth() / 2;
	PlaceOrMake(mAgreeBtn, mContainerView, SRect(c - 87, h - 36, c - 15, h - 12), kAgreementHit_Agree, "\x05" "Agree");
	PlaceOrMake(mDisagreeBtn, mContainerView, SRect(c + 15, h - 36, c + 87, h - 12), kAgreementHit_Disagree,
		"\x08" "Disagree");
	return true;
}

void CMyAgreementWin::SetTextHdl(THdl inText)
{
	if (!inText) return;
	SRect b;
	UWindow::GetBounds(mWindow, b);
	const s32 width = b.GetWidth(), c = width / 2;
	CContainerView *root = mContainerView;
	s32 top = kTextTop;
	// The icon and notice are made only on the first call, before any text view exists.
	if (!mTextView) {
		CIconView *icon = new CIconView(root, SRect(10, 8, 42, 40));
		icon->SetIconID(1002);
		icon->SetVisible(true);
		static const char kNotice[] = "Please read this agreement carefully.  By clicking on the \xD2" "Agree" "\xD3"
			" button, you are agreeing to be bound by the terms of this agreement.";
		CLabelView *notice = new CLabelView(root, SRect(50, 8, width - 10, 60), nullptr, nullptr);
		notice->SetText(kNotice, (u32)std::strlen(kNotice));
		notice->SetVisible(true);
	}
	if (CScrollerView *image = mImageScrollerView) {
		// The image moves down to kTextTop, below the notice, and the text then starts 10 under
		// it.
		image->SetBounds(SRect(image->mBounds.left, kTextTop, image->mBounds.right,
			kTextTop + image->mBounds.GetHeight()));
		top = image->mBounds.bottom + kMargin;
		// Agree moves to the end of the text, where only scrolling reaches it.
		if (mAgreeBtn && mAgreeBtn->mHandler == root) {
			delete mAgreeBtn;
			mAgreeBtn = nullptr;
		}
	}
	if (!mTextView) {
		// Made at the width it keeps, so the text is broken into lines as it will be shown.
		mTextScrollerView = new CScrollerView(root, SRect(11, top, width - 10, top + 10),
			scrollerOpt_VertBar | scrollerOpt_StandardBox, 0);
		mTextScrollerView->SetCanFocus(true);
		mTextScrollerView->SetVisible(true);
		s32 contentW = (s32)mTextScrollerView->GetVisibleContentWidth();
		CContainerView *inner = new CContainerView(mTextScrollerView, SRect(0, 0, contentW, 10));
		inner->SetVisible(true);
		mTextView = new CTextView(inner, SRect(-2, -2, contentW + 2, 10), kTextMargin);
		mTextView->SetFont(FontID(fontID_Courier), 0, 12, 0);
		UEditText::SetEditable(mTextView->mText, false);
		mTextView->SetVisible(true);
		root->SetFocusView(mTextScrollerView);
	}
	mTextView->SetTextHandle(inText);
	s32 contentW = (s32)mTextScrollerView->GetVisibleContentWidth();
	s32 fullH = (s32)mTextView->GetFullHeight() + 10;
	// Example: top 62 and a text 200 high give fullH 210 and a height of 62 + 210 + 104 = 376. A
	// longer text is capped at 400, and the rest is reached by scrolling.
	s32 height = std::min(top + fullH + 104, kMaxHeight);
	PlaceButtonsUnder(height);
	mTextScrollerView->SetBounds(SRect(11, top, width - 10, height - 50));
	CContainerView *inner = (CContainerView *)mTextView->mHandler;
	// The inner container is 50 taller than the text, so it holds Agree at fullH + 14 to fullH +
	// 38.
	inner->SetBounds(SRect(0, 0, contentW, fullH + 50));
	mTextView->SetBounds(SRect(-2, -2, contentW + 2, fullH));
	PlaceOrMake(mAgreeBtn, inner, SRect(c - 48, fullH + 14, c + 24, fullH + 38), kAgreementHit_Agree, "\x05" "Agree");
	PlaceOrMake(mDisagreeBtn, root, SRect(c - 36, height - 36, c + 36, height - 12), kAgreementHit_Disagree,
		"\x08" "Disagree");
	// Recomputes the scroll range after the content has grown.
	mTextScrollerView->CalcValuesAndRefresh();
}

u32 CMyAgreementWin::Process(TWhileProc inWhile, void *inContext, bool *outAlive)
{
	if (outAlive) *outAlive = true;
	// A second Process returns 0 and reports the window as still alive.
	if (gRunningAgreement) return 0;
	gRunningAgreement = this;
	bool alive = true;
	mAlive = &alive;
	mIsModal = 1;
	// Checked again after each event batch, because an event may delete the window, start a quit
	// or change the caller's condition.
	auto going = [&] { return alive && !UApplication::IsQuitting() && (!inWhile || inWhile(inContext)); };
	u32 answer = 0;
	try {
		UWindow::SetVisible(mWindow, 1);
		// Look between processing and sleeping, as a modal loop must.
		while (going() && !answer) {
			if (!HasHit()) {
				UApplication::Process();
				if (!going()) break;
				// The loop sleeps only when processing produced no hit.
				if (!HasHit()) UApplication::Sleep();
				continue;
			}
			u32 id = GetHitID();
			// Any other hit ID is ignored and the loop goes on.
			if (id == kAgreementHit_Agree || id == kAgreementHit_Disagree) answer = id;
		}
	} catch (...) {
		// When the window was deleted, its destructor has already cleared the global, and its
		// members must not be touched.
		if (alive) {
			mAlive = nullptr;
			gRunningAgreement = nullptr;
		}
		throw;
	}
	if (alive) {
		mAlive = nullptr;
		gRunningAgreement = nullptr;
	}
	if (outAlive) *outAlive = alive;
	// A deleted window always answers 0, even if a button was hit.
	return alive ? answer : 0;
}
