/*
 * Keeps the typed bytes in the mPassword handle, while the editor holds the same number of
 * asterisks. Because of this, the two stay the same length and their selection offsets line up.
 * Store sets both at once, clamped to mMaxSize, and TypeKey edits both in step. While a
 * placeholder is shown (mIsDummy), mouse events never reach the editor and navigation keys are
 * left unhandled.
 */
#include "CPasswordTextView.h"
#include "CScrollerView.h"
#include "UClipboard.h"
#include "UGraphics.h"
#include "UMemory.h"
#include "USound.h"
#include "UText.h"
#include <algorithm>

namespace {

enum { kHit_Changed = 3 };
const u8 kAsterisk = '*';
// SetDummyPassword stores these as real password bytes, so IsEmpty reports a placeholder as
// non-empty.
const u8 kPlaceholderByte = 'x';

bool IsNavigationKey(u16 inCode)
{
	return inCode >= kKey_Home && inCode <= kKey_Right;
}

}

CPasswordTextView::CPasswordTextView(CViewHandler *inHandler, const SRect &inBounds)
	: CEditTextView(inHandler, inBounds, 0), mPassword(UMemory::NewHandle(0)), mIsDummy(false)
{
}

CPasswordTextView::~CPasswordTextView()
{
	UMemory::Dispose(mPassword);
}

// The password and as many asterisks, so that the two never differ in length.
void CPasswordTextView::Store(const void *inData, u32 inSize)
{
	inSize = std::min(inSize, mMaxSize);
	UMemory::Set(mPassword, inData, inSize);
	// SetMaxSize caps mMaxSize at kMaxPasswordSize, so the clamped size fits this buffer; for
	// example, a 300-byte paste stores 256 bytes and 256 asterisks.
	u8 stars[kMaxPasswordSize];
	UMemory::Fill(stars, inSize, kAsterisk);
	UEditText::SetText(mEditText, stars, inSize);
	FitToText();
}

void CPasswordTextView::SetText(const void *inData, u32 inSize)
{
	Store(inData, inSize);
}

void CPasswordTextView::SetMaxSize(u32 inMaxSize)
{
	mMaxSize = std::min<u32>(inMaxSize, kMaxPasswordSize);
}

bool CPasswordTextView::IsEmpty() const
{
	return UMemory::GetSize(mPassword) == 0;
}

void CPasswordTextView::SetDummyPassword()
{
	TImage image = UGraphics::GetDummyImage();
	UGraphics::SetFont(image, UEditText::GetFont(mEditText));
	u32 star = UGraphics::GetCharWidthA(image, kAsterisk);
	// For example, a 100-pixel field with 7-pixel asterisks gets 14 bytes, capped at mMaxSize. A
	// zero asterisk width or empty bounds gives 0, which stores nothing but still sets mIsDummy.
	u32 n = star ? std::min<u32>((u32)std::max(mBounds.GetWidth(), 0) / star, mMaxSize) : 0;
	if (n) {
		u8 placeholder[kMaxPasswordSize];
		UMemory::Fill(placeholder, n, kPlaceholderByte);
		Store(placeholder, n);
	}
	mIsDummy = true;
}

void CPasswordTextView::Paste()
{
	THdl clip = UClipboard::GetData("text/plain");
	if (!clip) return;
	StHdl owned(clip);
	StHandleLocker lock(clip);
	if (UMemory::GetSize(clip) > mMaxSize) USound::Beep();	// the field shows how much it kept
	Store(lock.Data(), UMemory::GetSize(clip));
}

// A printing byte replaces the selected bytes of the password as its asterisk replaces them in the editor.
bool CPasswordTextView::TypeKey(const SKeyMsgData &inMsg)
{
	u8 c = (u8)(inMsg.keyChar & 0xFF);
	if (!UText::IsPrinting(c)) return UEditText::KeyChar(mEditText, inMsg);
	u32 s, e;
	UEditText::GetSelect(mEditText, s, e);
	// The length left after the selection is replaced must be below mMaxSize before a byte is
	// added. With mMaxSize 8 and 8 bytes stored, an empty selection beeps, but 2 selected bytes
	// leave 6 and the key is taken.
	if (UMemory::GetSize(mPassword) - (e - s) >= mMaxSize) {
		USound::Beep();
		return true;
	}
	// The asterisk key then replaces the same offsets in the editor, so both keep the same length.
	UMemory::Replace(mPassword, s, e - s, &c, 1);
	SKeyMsgData star = inMsg;
	star.keyChar = kAsterisk;
	return UEditText::KeyChar(mEditText, star);
}

bool CPasswordTextView::KeyDown(const SKeyMsgData &inMsg)
{
	// Returning false leaves the key to other handlers, so a placeholder's caret never moves and
	// Return and Enter are never consumed here.
	if (mIsDummy && IsNavigationKey(inMsg.keyCode)) return false;
	if (inMsg.keyCode == kKey_Return || inMsg.keyCode == kKey_Enter) return false;
	bool handled = true;
	if (inMsg.mods & (kMod_Control | kMod_Command)) {
		// Only paste and select-all: any other Control key would store a byte the field never shows.
		u8 c = (u8)((inMsg.keyChar & 0xFF) | 0x20);
		// Setting bit 0x20 maps 'V' and 'A' to lower case, so either case matches.
		if (c == 'v') Paste();
		else if (c == 'a') UEditText::SetSelect(mEditText, 0, 0xFFFFFFFF);
		else return false;
	} else if (inMsg.keyCode == kKey_Backspace || inMsg.keyCode == kKey_Clear || inMsg.keyCode == kKey_Delete) {
		// Any delete key clears the whole password, whatever is selected.
		Store(nullptr, 0);
	} else handled = TypeKey(inMsg);
	FitToText();
	RevealCaret();
	// Hit is sent only when mHasChanged first goes from 0 to 1, so a run of keys notifies once.
	if (!mHasChanged) {
		mHasChanged = 1;
		Hit(kHit_Changed, 1);
	}
	// Any key that reaches this point ends placeholder mode.
	mIsDummy = false;
	return handled;
}

bool CPasswordTextView::KeyRepeat(const SKeyMsgData &inMsg)
{
	if (mIsDummy && IsNavigationKey(inMsg.keyCode)) return false;
	return KeyDown(inMsg);
}

void CPasswordTextView::MouseDown(const SMouseMsgData &inMsg)
{
	CView::MouseDown(inMsg);
	// While a placeholder is shown, the editor gets no mouse events, so the whole-text selection
	// made on focus stays in place.
	if (!mIsDummy) UEditText::MouseDown(mEditText, inMsg);
}

void CPasswordTextView::MouseUp(const SMouseMsgData &inMsg)
{
	CView::MouseUp(inMsg);
	if (!mIsDummy) UEditText::MouseUp(mEditText, inMsg);
}

void CPasswordTextView::MouseEnter(const SMouseMsgData &inMsg)
{
	CView::MouseEnter(inMsg);
	if (!mIsDummy) UEditText::MouseEnter(mEditText, inMsg);
}

void CPasswordTextView::MouseMove(const SMouseMsgData &inMsg)
{
	CView::MouseMove(inMsg);
	if (!mIsDummy) UEditText::MouseMove(mEditText, inMsg);
}

void CPasswordTextView::MouseLeave(const SMouseMsgData &inMsg)
{
	CView::MouseLeave(inMsg);
	if (!mIsDummy) UEditText::MouseLeave(mEditText, inMsg);
}

// A placeholder is selected whole on focus, so that the first key replaces it.
bool CPasswordTextView::ChangeState(u16 inState)
{
	if (inState != mState && inState == viewState_Focused && mIsDummy) UEditText::SetSelect(mEditText, 0, 0xFFFFFFFF);
	return CEditTextView::ChangeState(inState);
}

CScrollerView *CPasswordTextView::MakePasswordBoxView(CViewHandler *inHandler, const SRect &inBounds, u16 inOptions,
	CPasswordTextView **outView)
{
	CScrollerView *scroller = new CScrollerView(inHandler, inBounds, inOptions, 2);
	// If a setup step throws, the scroller is deleted and the error is passed on.
	try {
		scroller->SetCanFocus(true);
		SRect content(0, 0, (s32)scroller->GetVisibleContentWidth(), (s32)scroller->GetVisibleContentHeight());
		CPasswordTextView *view = new CPasswordTextView(scroller, content);
		view->SetCanFocus(true);
		view->SetOneLine();
		view->SetVisible(true);
		if (outView) *outView = view;
	} catch (...) {
		delete scroller;
		throw;
	}
	return scroller;
}
