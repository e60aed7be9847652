#pragma once
// Two panes side by side or one above the other; dragging the gap between them moves their common edge
// within each pane's minimum size.
#include "CContainerView.h"

enum {
	paneOrient_None = 0,
	paneOrient_LeftRight = 1,	// first pane left of the second
	paneOrient_RightLeft = 2,
	paneOrient_TopBottom = 3,	// first pane above the second
	paneOrient_BottomTop = 4
};

struct SPaneLimit {
	s32 minWidth;
	s32 minHeight;
};

class CPaneView : public CContainerView {
public:
	CPaneView(CViewHandler *inHandler, const SRect &inBounds);

	bool SetBounds(const SRect &inBounds) override;
	void MouseDown(const SMouseMsgData &inMsg) override;
	void MouseUp(const SMouseMsgData &inMsg) override;
	void MouseMove(const SMouseMsgData &inMsg) override;
	void HandleInstall(CView *inView) override;	// raises (1, 3) for a third pane
	void HandleSetBounds(CView *inView, const SRect &inBounds) override;

	// Ignored for a view that is not one of the two panes.
	void SetViewLimits(CView *inView, s32 inMinWidth, s32 inMinHeight);

	bool mIgnoreSetBounds;
	bool mMoving;
	SRect mSliderRect;	// in the handler's coordinates, like mBounds
	SRect mOldSliderRect;
	SRect mOldBounds[2];
	SPoint mDownPt;
	SPoint mOldDPt;
	SPaneLimit mLimit[2];
	u32 mOrientation;
	s32 mSqueezed;	// how far the first pane's common edge lies past its outer edge while it is shown empty

private:
	bool HasPanes() const { return mViewList.GetItemCount() == 2; }
	CView *Pane(u32 inIndex) const { return mViewList.GetItem(inIndex + 1); }
	void RecalcSlider();
	void PushToLimits(SRect &ioFirst, SRect &ioSecond) const;
	SRect Unsqueezed(SRect inFirst) const;
	void Squeeze(SRect &ioFirst);
	SPoint DragOffset(SPoint inDelta) const;
	void ApplyPanes(const SRect &inFirst, const SRect &inSecond);
};
