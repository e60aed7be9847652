/*
 * Wraps one UEditText engine that the view creates, owns and disposes. The engine's draw callback
 * finds the view through the ref set in the constructor and turns the engine's redraw requests
 * into Refresh calls. ChangeState and SetEnable both run UpdateActivity again. UpdateActivity
 * keeps the engine active only while the view is focused and enabled, and starts or stops the
 * repeating caret timer whose ticks Timer passes to the engine.
 */
#include "CEditTextView.h"
#include "UText.h"
#include "UTimer.h"
#include <algorithm>

namespace {

// Scrolls the caret into view inside a scroller.
const u16 kCaretPlacement = 0x180;

}

CEditTextView::CEditTextView(CViewHandler *inHandler, const SRect &inBounds, u16 inMargin)
	: CView(inHandler, inBounds), mText(nullptr), mCaretTimer(nullptr)
{
	mText = UEditText::New(inBounds, inMargin);
	// If any setup step throws, the engine is disposed before rethrowing, because the destructor
	// does not run for a constructor that fails.
	try {
		UEditText::SetActive(mText, false);
		UEditText::SetRef(mText, this);
		UEditText::SetDrawHandler(mText, TextDrawHandler);
	} catch (...) {
		UEditText::Dispose(mText);
		throw;
	}
}

CEditTextView::~CEditTextView()
{
	if (mCaretTimer) UTimer::Dispose(mCaretTimer);
	UEditText::Dispose(mText);
}

void CEditTextView::TextDrawHandler(SEditText *inEditText, const SRect &inRect)
{
	// The ref set in the constructor leads back to the view that owns the engine.
	static_cast<CEditTextView *>(UEditText::GetRef(inEditText))->Refresh(inRect);
}

void CEditTextView::Draw(TImage inImage, const SRect &inUpdate, u32 inDepth)
{
	UEditText::Draw(mText, inImage, inUpdate, (u16)inDepth);
}

// Key releases are taken and ignored.
void CEditTextView::KeyUp(const SKeyMsgData &) {}
void CEditTextView::Timer(TTimer) { UEditText::BlinkCaret(mText); }

bool CEditTextView::SetBounds(const SRect &inBounds)
{
	if (!CView::SetBounds(inBounds)) return false;
	// The engine's bounds follow the view's bounds.
	UEditText::SetBounds(mText, inBounds);
	return true;
}

void CEditTextView::UpdateActivity()
{
	bool active = mState == viewState_Focused && mIsEnabled;
	UEditText::SetActive(mText, active);
	// The timer is started once, and only for editable text; read-only text becomes active but
	// gets no blinking caret.
	if (active && !mCaretTimer && UEditText::IsEditable(mText))
		mCaretTimer = UTimer::StartNew(CView::TimerHandler, this, UText::GetCaretTime(), 1);
	else if (!active && mCaretTimer) {
		UTimer::Dispose(mCaretTimer);
		mCaretTimer = nullptr;
	}
}

bool CEditTextView::ChangeState(u16 inState)
{
	// The base ChangeState is not called; the state is set here directly.
	if (inState == mState) return false;
	mState = (u8)inState;
	UpdateActivity();
	return true;
}

bool CEditTextView::SetEnable(bool inEnable)
{
	if ((bool)mIsEnabled == inEnable) return false;
	mIsEnabled = inEnable;
	UpdateActivity();
	return true;
}

bool CEditTextView::TabFocus(bool inNext)
{
	if (!(inNext ? CView::TabFocusNext() : CView::TabFocusPrev())) return false;
	// A range from 0 to 0xFFFFFFFF runs from the start past any end, so the whole text is
	// selected.
	UEditText::SetSelect(mText, 0, 0xFFFFFFFF);
	return true;
}

bool CEditTextView::TabFocusNext() { return TabFocus(true); }
bool CEditTextView::TabFocusPrev() { return TabFocus(false); }

void CEditTextView::SetOneLine()
{
	UEditText::SetOneLine(mText, true);
	// The right-sticky bit is dropped and the full-width bit set, so FitToText sizes the width to
	// the text.
	mSizing = (u8)((mSizing & ~sizing_RightSticky) | sizing_FullWidth);
	FitToText();
}

u32 CEditTextView::GetFullWidth() const
{
	u32 text = UEditText::GetFullWidth(mText);
	SRect visible;
	// Without the full-width bit, or with no visible rectangle, the result is the text's own
	// width. Otherwise it is the larger of the text width and the visible width, with a negative
	// width counted as 0; text 120 wide in a visible rectangle 300 wide gives 300.
	if (!(mSizing & sizing_FullWidth) || !const_cast<CEditTextView *>(this)->GetVisibleRect(visible)) return text;
	return std::max(text, (u32)std::max(visible.GetWidth(), 0));
}

void CEditTextView::FitToText()
{
	if (mSizing & sizing_FullWidth) SetFullWidth();
	if (mSizing & sizing_FullHeight) SetFullHeight();
}

void CEditTextView::RevealCaret()
{
	SRect caret;
	// If the engine gives no caret rectangle, nothing is scrolled.
	if (UEditText::GetCaretRect(mText, caret)) MakeRectVisible(caret, kCaretPlacement);
}
