#include "CPaneView.h"
#include "UError.h"
#include <algorithm>
#include <cstdlib>

namespace {

// Sets the flag for its lifetime: the panes' own bound changes then leave the slider alone.
class StIgnoreBounds {
public:
	explicit StIgnoreBounds(bool &ioFlag) : mFlag(ioFlag) { mFlag = true; }
	~StIgnoreBounds() { mFlag = false; }

private:
	bool &mFlag;
};

bool IsHorizontal(u32 inOrientation)
{
	return inOrientation == paneOrient_LeftRight || inOrientation == paneOrient_RightLeft;
}

// The pane before the gap: left of it, or above it.
u32 LowPane(u32 inOrientation)
{
	return inOrientation == paneOrient_RightLeft || inOrientation == paneOrient_BottomTop ? 1 : 0;
}

s32 &NearEdge(SRect &ioRect, bool inHoriz) { return inHoriz ? ioRect.left : ioRect.top; }
s32 &FarEdge(SRect &ioRect, bool inHoriz) { return inHoriz ? ioRect.right : ioRect.bottom; }
s32 Extent(const SRect &inRect, bool inHoriz) { return inHoriz ? inRect.GetWidth() : inRect.GetHeight(); }

}

CPaneView::CPaneView(CViewHandler *inHandler, const SRect &inBounds)
	: CContainerView(inHandler, inBounds), mIgnoreSetBounds(false), mMoving(false), mSliderRect(0, 0, 0, 0),
	  mOldSliderRect(0, 0, 0, 0), mDownPt(0, 0), mOldDPt(0, 0), mOrientation(paneOrient_None), mSqueezed(0)
{
	mOldBounds[0] = mOldBounds[1] = SRect(0, 0, 0, 0);
	mLimit[0] = mLimit[1] = SPaneLimit{0, 0};
}

void CPaneView::SetViewLimits(CView *inView, s32 inMinWidth, s32 inMinHeight)
{
	for (u32 i = 0; i < 2 && i < mViewList.GetItemCount(); i++)
		if (Pane(i) == inView) mLimit[i] = SPaneLimit{inMinWidth, inMinHeight};
}

void CPaneView::HandleInstall(CView *inView)
{
	if (mViewList.GetItemCount() >= 2) __Fail(errorType_General, 3);
	CContainerView::HandleInstall(inView);
	mSqueezed = 0;
	RecalcSlider();
}

void CPaneView::HandleSetBounds(CView *inView, const SRect &inBounds)
{
	CContainerView::HandleSetBounds(inView, inBounds);
	if (mIgnoreSetBounds) return;
	mSqueezed = 0;	// the owner placed the panes anew
	RecalcSlider();
}

// While the first pane is squeezed to nothing its own edges cannot tell the arrangement (the second pane may
// reach past it), so the arrangement stays and the slider is taken from the first pane's unsqueezed edges.
void CPaneView::RecalcSlider()
{
	if (!HasPanes()) return;
	SRect a = Unsqueezed(Pane(0)->mBounds);
	const SRect &b = Pane(1)->mBounds;
	if (mSqueezed == 0 || mOrientation == paneOrient_None) {
		if (std::abs(a.top - b.top) + std::abs(a.bottom - b.bottom) < std::abs(a.left - b.left) + std::abs(a.right - b.right))
			mOrientation = a.left < b.left && a.right < b.right ? paneOrient_LeftRight : paneOrient_RightLeft;
		else
			mOrientation = a.top < b.top && a.bottom < b.bottom ? paneOrient_TopBottom : paneOrient_BottomTop;
	}
	SRect s;
	if (IsHorizontal(mOrientation)) {
		s = mOrientation == paneOrient_LeftRight ? SRect(a.right, 0, b.left, 0) : SRect(b.right, 0, a.left, 0);
		s.top = std::min(a.top, b.top);
		s.bottom = std::max(a.bottom, b.bottom);
	} else {
		s = mOrientation == paneOrient_TopBottom ? SRect(0, a.bottom, 0, b.top) : SRect(0, b.bottom, 0, a.top);
		s.left = std::min(a.left, b.left);
		s.right = std::max(a.right, b.right);
	}
	mSliderRect = SRect(s.left + mBounds.left, s.top + mBounds.top, s.right + mBounds.left, s.bottom + mBounds.top);
}

// The first pane as the pushes left it: its common edge beyond its outer edge by the squeezed amount.
SRect CPaneView::Unsqueezed(SRect inFirst) const
{
	if (mSqueezed == 0) return inFirst;
	bool horiz = IsHorizontal(mOrientation);
	if (LowPane(mOrientation) == 0) FarEdge(inFirst, horiz) -= mSqueezed;
	else NearEdge(inFirst, horiz) += mSqueezed;
	return inFirst;
}

// Each pane short of its minimum takes the space from the other, the first pane first, so the second's minimum
// wins.
void CPaneView::PushToLimits(SRect &ioFirst, SRect &ioSecond) const
{
	if (mOrientation == paneOrient_None) return;
	bool horiz = IsHorizontal(mOrientation);
	u32 low = LowPane(mOrientation);
	SRect *panes[2] = {&ioFirst, &ioSecond};
	for (u32 i = 0; i < 2; i++) {
		SRect &p = *panes[i], &other = *panes[1 - i];
		s32 minimum = horiz ? mLimit[i].minWidth : mLimit[i].minHeight;
		s32 shortfall = minimum - Extent(p, horiz);
		if (shortfall <= 0) continue;
		if (i == low) {
			FarEdge(p, horiz) = NearEdge(p, horiz) + minimum;
			NearEdge(other, horiz) += shortfall;
		} else {
			NearEdge(p, horiz) = FarEdge(p, horiz) - minimum;
			FarEdge(other, horiz) -= shortfall;
		}
	}
}

// A first pane pushed to less than nothing is shown empty at its outer edge; how far it was overdrawn is kept,
// so the window growing again gives back exactly what the shrink took.
void CPaneView::Squeeze(SRect &ioFirst)
{
	bool horiz = IsHorizontal(mOrientation);
	mSqueezed = std::max(0, -Extent(ioFirst, horiz));
	if (mSqueezed == 0) return;
	if (LowPane(mOrientation) == 0) FarEdge(ioFirst, horiz) = NearEdge(ioFirst, horiz);
	else NearEdge(ioFirst, horiz) = FarEdge(ioFirst, horiz);
}

void CPaneView::ApplyPanes(const SRect &inFirst, const SRect &inSecond)
{
	StIgnoreBounds ignore(mIgnoreSetBounds);
	Pane(0)->SetBounds(inFirst);
	Pane(1)->SetBounds(inSecond);
}

bool CPaneView::SetBounds(const SRect &inBounds)
{
	if (!HasPanes()) return CContainerView::SetBounds(inBounds);
	{
		StIgnoreBounds ignore(mIgnoreSetBounds);
		if (!CContainerView::SetBounds(inBounds)) return false;
	}
	SRect r1 = Unsqueezed(Pane(0)->mBounds), r2 = Pane(1)->mBounds;
	PushToLimits(r1, r2);
	Squeeze(r1);
	ApplyPanes(r1, r2);
	RecalcSlider();
	return true;
}

void CPaneView::MouseDown(const SMouseMsgData &inMsg)
{
	const SRect &s = mSliderRect;
	if (HasPanes() && inMsg.loc.x >= s.left && inMsg.loc.x < s.right && inMsg.loc.y >= s.top && inMsg.loc.y < s.bottom) {
		mOldBounds[0] = Pane(0)->mBounds;
		mOldBounds[1] = Pane(1)->mBounds;
		mOldSliderRect = mSliderRect;
		mDownPt = inMsg.loc;
		mOldDPt = SPoint(0, 0);
		mMoving = true;
		mSqueezed = 0;	// the drag works on the panes as they are
	}
	CContainerView::MouseDown(inMsg);
}

void CPaneView::MouseUp(const SMouseMsgData &inMsg)
{
	CContainerView::MouseUp(inMsg);
	mMoving = false;
}

// The common edge's offset from the press, held where either pane would go below its minimum.
SPoint CPaneView::DragOffset(SPoint inDelta) const
{
	bool horiz = IsHorizontal(mOrientation);
	u32 low = LowPane(mOrientation), high = 1 - low;
	s32 d = horiz ? inDelta.x : inDelta.y;
	s32 lowMin = horiz ? mLimit[low].minWidth : mLimit[low].minHeight;
	s32 highMin = horiz ? mLimit[high].minWidth : mLimit[high].minHeight;
	if (d < 0 && Extent(mOldBounds[low], horiz) + d < lowMin) d = lowMin - Extent(mOldBounds[low], horiz);
	if (d > 0 && Extent(mOldBounds[high], horiz) - d < highMin) d = Extent(mOldBounds[high], horiz) - highMin;
	return horiz ? SPoint(d, 0) : SPoint(0, d);
}

void CPaneView::MouseMove(const SMouseMsgData &inMsg)
{
	CContainerView::MouseMove(inMsg);
	if (!mMoving || !HasPanes() || mOrientation == paneOrient_None) return;
	SPoint offset = DragOffset(SPoint(inMsg.loc.x - mDownPt.x, inMsg.loc.y - mDownPt.y));
	if (offset.x == mOldDPt.x && offset.y == mOldDPt.y) return;
	mOldDPt = offset;
	bool horiz = IsHorizontal(mOrientation);
	s32 d = horiz ? offset.x : offset.y;
	u32 low = LowPane(mOrientation), high = 1 - low;
	SRect r[2] = {Pane(0)->mBounds, Pane(1)->mBounds};
	FarEdge(r[low], horiz) = FarEdge(mOldBounds[low], horiz) + d;
	NearEdge(r[high], horiz) = NearEdge(mOldBounds[high], horiz) + d;
	const SRect &o = mOldSliderRect;
	mSliderRect = SRect(o.left + offset.x, o.top + offset.y, o.right + offset.x, o.bottom + offset.y);
	ApplyPanes(r[0], r[1]);
}
