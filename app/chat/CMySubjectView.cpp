/*
 * Draws and tracks the subject line as a view that presses like a button. The text lives in a
 * handle made on the first SetText. Draw paints a frame, a pressed or raised face, the label and
 * the truncated subject. The mouse handlers keep mIsHilited set while the button is held over the
 * view, so MouseUp reports a hit only when the press is released inside.
 */
#include "CMySubjectView.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UMemory.h"
#include "UUserInterface.h"

namespace {

enum : u32 { kSysColor_Frame = 5, kSysColor_Pressed = 4, kSysColor_Text = 6 };
enum : u16 { kTextAlign = 0x41 };
enum : s32 { kLabelLeft = 11, kSubjectLeft = 71, kRightInset = 2, kBottomInset = 1 };

}	// namespace

CMySubjectView::CMySubjectView(CViewHandler *inHandler, const SRect &inBounds)
	: CView(inHandler, inBounds), mText(nullptr), mIsHilited(false)
{
}

CMySubjectView::~CMySubjectView()
{
	UMemory::Dispose(mText);
}

void CMySubjectView::SetText(const void *inText, u32 inSize)
{
	// A null text stores an empty handle rather than reading inSize bytes.
	if (!mText) mText = UMemory::NewHandle(inText, inText ? inSize : 0);
	else UMemory::Set(mText, inText, inText ? inSize : 0);
	Refresh();
}

u32 CMySubjectView::GetText(u8 *outText, u32 inMax) const
{
	// Before the first SetText nothing is read, and the answer is 0.
	return mText ? UMemory::Read(mText, 0, outText, inMax) : 0;
}

void CMySubjectView::Draw(TImage inImage, const SRect &, u32)
{
	SColor frame, ink;
	UUserInterface::GetSysColor(kSysColor_Frame, frame);
	UGraphics::SetInkColor(inImage, frame);
	UGraphics::FrameRect(inImage, mBounds);
	SRect inner(mBounds.left + 1, mBounds.top + 1, mBounds.right - 1, mBounds.bottom - 1);
	if (mIsHilited) {
		SColor fill;
		UUserInterface::GetSysColor(kSysColor_Pressed, fill);
		UGraphics::SetInkColor(inImage, fill);
		UGraphics::FillRect(inImage, inner);
		ink = color_White;
	} else {
		UUserInterface::DrawRaisedBox(inImage, inner, nullptr);
		UUserInterface::GetSysColor(kSysColor_Text, ink);
	}
	UGraphics::SetFont(inImage, FontID(fontID_System), 0, 9, fontEffect_Bold);
	UGraphics::SetInkColor(inImage, ink);
	// The label starts 11 in, and the subject 71 in within the same rectangle. A view 73 or less
	// wide leaves no room and shows only the label.
	SRect r(mBounds.left + kLabelLeft, mBounds.top, mBounds.right - kRightInset, mBounds.bottom - kBottomInset);
	UGraphics::DrawText(inImage, r, "Subject:", 8, 0, kTextAlign);
	if (!mText) return;
	r.left = mBounds.left + kSubjectLeft;
	if (r.left >= r.right) return;
	StHandleLocker lock(mText);
	UGraphics::DrawTruncText(inImage, r, lock.Data(), UMemory::GetSize(mText), 0, kTextAlign);
}

void CMySubjectView::MouseDown(const SMouseMsgData &inMsg)
{
	CView::MouseDown(inMsg);
	// A disabled or inactive view still passes the click to CView but shows no press.
	if (!mIsEnabled || !IsActiveState(mState)) return;
	mIsHilited = true;
	Refresh();
}

void CMySubjectView::MouseEnter(const SMouseMsgData &inMsg)
{
	CView::MouseEnter(inMsg);
	// Coming back in with the button still held lights the view again after MouseLeave cleared it.
	if (mIsHilited || !IsMouseButtonDown() || !mIsEnabled || !IsActiveState(mState)) return;
	mIsHilited = true;
	Refresh();
}

void CMySubjectView::MouseLeave(const SMouseMsgData &inMsg)
{
	CView::MouseLeave(inMsg);
	if (!mIsHilited) return;
	mIsHilited = false;
	Refresh();
}

void CMySubjectView::MouseUp(const SMouseMsgData &inMsg)
{
	CView::MouseUp(inMsg);
	if (!mIsHilited) return;
	mIsHilited = false;
	Refresh();
	// Only a press still lit and released inside reports a hit: type 2 with Alt held, 1 otherwise.
	if (IsPointWithin(inMsg.loc)) Hit((inMsg.mods & kMod_Alt) ? 2 : 1, 1);
}
