#pragma once
// A view that shows a scrolled part of one content view, usually larger than itself, with its own scroll bars,
// frame and focus ring. As the content's handler it translates coordinates and turns the content's requests
// to show a rectangle into scrolling.
#include "CViewContainer.h"
#include "UScrollBar.h"

enum {
	scrollerOpt_HorizBar = 0x01,
	scrollerOpt_VertBar = 0x02,
	scrollerOpt_StandardBox = 0x08,
	scrollerOpt_BlackFrame = 0x10,
	scrollerOpt_NoFocusRoom = 0x20,
	scrollerOpt_NoContentFill = 0x40
};

// ScrollToRect: do nothing when the rectangle is already wholly visible.
enum { scrollToRect_IfNotVisible = 0x200 };

class CScrollerView : public CView, public CSingleViewContainer {
public:
	CScrollerView(CViewHandler *inHandler, const SRect &inBounds);	// vertical bar, standard box
	CScrollerView(CViewHandler *inHandler, const SRect &inBounds, u16 inOptions, u16 inMargin);
	~CScrollerView() override;

	bool SetBounds(const SRect &inBounds) override;
	bool SetEnable(bool inEnable) override;
	void SetCanFocus(bool inCanFocus) override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void MouseDown(const SMouseMsgData &inMsg) override;
	void MouseUp(const SMouseMsgData &inMsg) override;
	void MouseEnter(const SMouseMsgData &inMsg) override;
	void MouseMove(const SMouseMsgData &inMsg) override;
	void MouseLeave(const SMouseMsgData &inMsg) override;
	bool KeyDown(const SKeyMsgData &inMsg) override;
	void KeyUp(const SKeyMsgData &inMsg) override;
	bool KeyRepeat(const SKeyMsgData &inMsg) override;
	void DragEnter(const SDragMsgData &inMsg) override;
	void DragMove(const SDragMsgData &inMsg) override;
	void DragLeave(const SDragMsgData &inMsg) override;
	bool Drop(const SDragMsgData &inMsg) override;
	void Timer(TTimer inTimer) override;
	bool ChangeState(u16 inState) override;

	void HandleInstall(CView *inView) override;
	void HandleRemove(CView *inView) override;
	void HandleSetBounds(CView *inView, const SRect &inBounds) override;
	void HandleRefresh(CView *inView, const SRect &inRect) override;
	void HandleHit(CView *inView, const SHitMsgData &inHit) override;
	void HandleGetScreenDelta(CView *inView, s32 &outH, s32 &outV) override;
	bool HandleGetVisibleRect(CView *inView, SRect &outRect) override;
	void HandleMakeRectVisible(const SRect &inRect, u16 inOptions) override;
	void HandleCaptureMouse(CView *inView) override;
	void HandleReleaseMouse(CView *inView) override;
	TWindow HandleGetOwningWindow() override;

	virtual void SetOptions(u16 inOptions);
	virtual void SetMargin(u16 inMargin);
	virtual void SetScroll(u32 inH, u32 inV);	// each clamped to its maximum; 0 when the direction cannot scroll
	virtual void IntCalcRects();
	virtual void IntCalcValues();

	u16 GetOptions() const { return mOptions; }
	void SetContentColor(const SColor &inColor);
	void GetScroll(u32 &outH, u32 &outV);
	void ScrollToTop();
	void ScrollToBottom();
	void ScrollToRect(const SRect &inRect, u16 inOptions);	// the rectangle in content coordinates
	bool IsScrolledToBottom();
	u32 GetVisibleContentHeight();
	u32 GetVisibleContentWidth();
	void CalcRects();
	void CalcValues();
	void CalcValuesAndRefresh();

	SRect mDestRect;	// the content's top-left in the scroller's coordinates, and its size
	SRect mContentRect;
	SRect mHScrollRect;
	SRect mVScrollRect;
	u32 mHScrollVal;
	u32 mVScrollVal;
	u32 mHScrollMax;
	u32 mVScrollMax;
	u16 mHScrollPart;
	u16 mVScrollPart;
	s32 mThumbDelta;
	TTimer mScrollTimer;
	u16 mOptions;
	u16 mMargin;
	u8 mRectsValid : 1;
	u8 mValuesValid : 1;
	u8 mHScrollEnabled : 1;
	u8 mVScrollEnabled : 1;
	u8 mScrollTimerWentOff : 1;
	u8 mIsDrawDisabled : 1;
	u8 mIsDrawFocus : 1;
	SColor mContentColor;

protected:
	void UpdateActive();

private:
	bool HasFocusRoom() const;
	s32 FrameInset() const;
	SScrollBarInfo BarInfo(bool inVertical) const;
	template <class T> T ToContent(const T &inMsg) const;
	void ScrollBy(bool inVertical, s64 inDelta);
	void PressBar(bool inVertical, SPoint inPoint);
	void ReleaseBar(bool inVertical);
	void RefreshBarPart(bool inVertical, u32 inPart);
	void StartTimer(u32 inMillisecs);
	void DrawFrame(TImage inImage);
	void DrawBar(TImage inImage, bool inVertical, const SRect &inUpdate);
	void DrawContent(TImage inImage, const SRect &inUpdate, u32 inDepth);
	void FitContent();
	bool PageKey(u16 inKeyCode);
	bool TextTakesKey(const SKeyMsgData &inMsg, bool inRepeat);
};
