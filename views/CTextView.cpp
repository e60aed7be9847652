/*
 * Wraps an edit-text engine (mText) as a view. Editing calls go to the engine and are followed by
 * FitToText. Input events go first to the view base and then to the engine. Return and Enter are
 * routed by their configured actions before any other key handling. The static makers build a
 * focusable scroller holding a text view, multi-line or switched to one line.
 */
#include "CTextView.h"
#include "CScrollerView.h"

namespace {

// Hit codes sent to the handler: Return, Return with Alt held, and the first change to editable
// text.
enum { kHit_Return = 1, kHit_AltReturn = 2, kHit_Changed = 3 };
// Key actions: 1 passes the key to the engine, 2 sends a hit; any other value leaves the key
// unhandled.
enum { kAction_Editor = 1, kAction_Hit = 2 };

}

// Return starts as an engine key and Enter as unhandled. The engine gets a callback for its screen
// offset.
CTextView::CTextView(CViewHandler *inHandler, const SRect &inBounds, u16 inMargin)
	: CEditTextView(inHandler, inBounds, inMargin), mReturnKeyAction(kAction_Editor), mEnterKeyAction(0)
{
	UEditText::SetScreenDeltaHandler(mText, TextScreenDeltaHandler);
}

void CTextView::ReportChange()
{
	// The change hit goes out once, while mHasChanged is clear; read-only text never reports one.
	if (mHasChanged || !UEditText::IsEditable(mText)) return;
	mHasChanged = 1;
	Hit(kHit_Changed, 1);
}

void CTextView::SetFont(TFontDesc inFont) { UEditText::SetFont(mText, inFont); FitToText(); }
void CTextView::SetFont(const void *inFace, u32 inStyle, u32 inSize, u32 inEffect)
	{ UEditText::SetFont(mText, inFace, inStyle, inSize, inEffect); FitToText(); }
void CTextView::SetFontSize(u32 inSize) { UEditText::SetFontSize(mText, inSize); FitToText(); }
void CTextView::SetText(const void *inData, u32 inSize) { UEditText::SetText(mText, inData, inSize); FitToText(); }
void CTextView::SetTextHandle(THdl inHdl) { UEditText::SetTextHandle(mText, inHdl); FitToText(); }

THdl CTextView::DetachTextHandle()
{
	THdl h = UEditText::DetachTextHandle(mText);
	FitToText();
	return h;
}

void CTextView::InsertText(u32 inOffset, const void *inData, u32 inSize, bool inSelectAfter)
{
	UEditText::InsertText(mText, inOffset, inData, inSize, inSelectAfter);
	FitToText();
}

void CTextView::DeleteText(u32 inOffset, u32 inSize, bool inSelectAfter)
{
	UEditText::DeleteText(mText, inOffset, inSize, inSelectAfter);
	FitToText();
}

void CTextView::SetEnterKeyAction(u16 inReturnAction, u16 inEnterAction)
{
	mReturnKeyAction = inReturnAction;
	mEnterKeyAction = inEnterAction;
}

void CTextView::TextScreenDeltaHandler(SEditText *inEditText, s32 &outH, s32 &outV)
{
	// The engine's reference is taken to be the owning view, so the offset is the view's own.
	static_cast<CEditTextView *>(UEditText::GetRef(inEditText))->GetScreenDelta(outH, outV);
}

void CTextView::MouseDown(const SMouseMsgData &inMsg) { CView::MouseDown(inMsg); UEditText::MouseDown(mText, inMsg); }
void CTextView::MouseUp(const SMouseMsgData &inMsg) { CView::MouseUp(inMsg); UEditText::MouseUp(mText, inMsg); }
void CTextView::MouseEnter(const SMouseMsgData &inMsg) { CView::MouseEnter(inMsg); UEditText::MouseEnter(mText, inMsg); }
void CTextView::MouseLeave(const SMouseMsgData &inMsg) { CView::MouseLeave(inMsg); UEditText::MouseLeave(mText, inMsg); }

// The editor's drag loop runs inside its MouseMove, so this view may be gone when it returns.
void CTextView::MouseMove(const SMouseMsgData &inMsg)
{
	CView::MouseMove(inMsg);
	UEditText::MouseMove(mText, inMsg);
}

void CTextView::DragEnter(const SDragMsgData &inMsg) { CView::DragEnter(inMsg); UEditText::DragEnter(mText, inMsg); }
void CTextView::DragMove(const SDragMsgData &inMsg) { CView::DragMove(inMsg); UEditText::DragMove(mText, inMsg); }
void CTextView::DragLeave(const SDragMsgData &inMsg) { CView::DragLeave(inMsg); UEditText::DragLeave(mText, inMsg); }

bool CTextView::Drop(const SDragMsgData &inMsg)
{
	// A refused drop leaves the size and the change state alone.
	if (!UEditText::Drop(mText, inMsg)) return false;
	FitToText();
	ReportChange();
	return true;
}

bool CTextView::IsSelfDrag(TDrag inDrag) const { return UEditText::IsSelfDrag(mText, inDrag); }
u32 CTextView::GetFullHeight() const { return UEditText::GetFullHeight(mText); }

bool CTextView::EnterKey(u16 inAction, const SKeyMsgData &inMsg)
{
	if (inAction == kAction_Editor) return UEditText::KeyChar(mText, inMsg);
	if (inAction != kAction_Hit) return false;
	// For example, Alt+Return sends hit 2, a plain Return hit 1.
	Hit((inMsg.mods & kMod_Alt) ? kHit_AltReturn : kHit_Return, 1);
	return true;
}

bool CTextView::KeyDown(const SKeyMsgData &inMsg)
{
	// Return and Enter return straight from their action, skipping the fit, reveal and report
	// below.
	if (inMsg.keyCode == kKey_Return) return EnterKey(mReturnKeyAction, inMsg);
	if (inMsg.keyCode == kKey_Enter) return EnterKey(mEnterKeyAction, inMsg);
	bool handled = UEditText::KeyChar(mText, inMsg);
	// Fitting comes before the caret is revealed. The change report follows whether or not the
	// engine took the key.
	FitToText();
	RevealCaret();
	ReportChange();
	return handled;
}

bool CTextView::KeyRepeat(const SKeyMsgData &inMsg) { return KeyDown(inMsg); }

CScrollerView *CTextView::MakeTextFieldView(CViewHandler *inHandler, const SRect &inBounds, u16 inOptions,
	CTextView **outView)
{
	CTextView *view;
	CScrollerView *scroller = MakeTextBoxView(inHandler, inBounds, inOptions, &view);
	try {
		// A failed switch deletes the whole scroller, view included, and rethrows; outView is set
		// only on success.
		view->SetOneLine();
	} catch (...) {
		delete scroller;
		throw;
	}
	if (outView) *outView = view;
	return scroller;
}

CScrollerView *CTextView::MakeTextBoxView(CViewHandler *inHandler, const SRect &inBounds, u16 inOptions,
	CTextView **outView)
{
	// The scroller becomes the text view's handler. Any failure below deletes it and rethrows, so
	// the caller gets a complete pair or nothing.
	CScrollerView *scroller = new CScrollerView(inHandler, inBounds, inOptions, 2);
	try {
		scroller->SetCanFocus(true);
		SRect content(0, 0, (s32)scroller->GetVisibleContentWidth(), (s32)scroller->GetVisibleContentHeight());
		CTextView *view = new CTextView(scroller, content, 0);
		view->SetCanFocus(true);
		// The view keeps to the scroller's right edge and takes the height of its text.
		view->mSizing = sizing_RightSticky | sizing_FullHeight;
		view->SetVisible(true);
		if (outView) *outView = view;
	} catch (...) {
		delete scroller;
		throw;
	}
	return scroller;
}
