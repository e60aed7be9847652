#pragma once
// A view that holds child views: draws them bottom to top, routes the mouse to the topmost child under it and
// keys to the focus view, with Tab navigation and default and cancel views.
#include "CViewContainer.h"

class CContainerView : public CView, public CMultiViewContainer {
public:
	CContainerView(CViewHandler *inHandler, const SRect &inBounds);
	~CContainerView() override;

	bool SetBounds(const SRect &inBounds) override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;
	void MouseDown(const SMouseMsgData &inMsg) override;
	void MouseUp(const SMouseMsgData &inMsg) override;
	void MouseEnter(const SMouseMsgData &inMsg) override;
	void MouseMove(const SMouseMsgData &inMsg) override;
	void MouseLeave(const SMouseMsgData &inMsg) override;
	void MouseCaptureReleased() override;
	bool KeyDown(const SKeyMsgData &inMsg) override;
	void KeyUp(const SKeyMsgData &inMsg) override;
	bool KeyRepeat(const SKeyMsgData &inMsg) override;
	void DragEnter(const SDragMsgData &inMsg) override;
	void DragMove(const SDragMsgData &inMsg) override;
	void DragLeave(const SDragMsgData &inMsg) override;
	bool Drop(const SDragMsgData &inMsg) override;
	bool ChangeState(u16 inState) override;
	bool TabFocusNext() override;
	bool TabFocusPrev() override;

	void HandleInstall(CView *inView) override;
	void HandleRemove(CView *inView) override;
	void HandleRefresh(CView *inView, const SRect &inRect) override;
	void HandleHit(CView *inView, const SHitMsgData &inHit) override;
	void HandleGetScreenDelta(CView *inView, s32 &outH, s32 &outV) override;
	void HandleCaptureMouse(CView *inView) override;
	void HandleReleaseMouse(CView *inView) override;
	TWindow HandleGetOwningWindow() override;

	virtual bool SetFocusView(CView *inView);
	virtual CView *GetNextTabView() const;
	virtual CView *GetPrevTabView() const;

	CView *mFocusView;
	CView *mDefaultView;
	CView *mCancelView;
	CView *mMouseWithinView;
	CView *mDragWithinView;
	CView *mMouseCapturedView;
	THdl mKeyData;	// routing records: the key or button that went down and the child that took it
	THdl mMouseData;
	u16 mKeyDataCount;
	u16 mMouseDataCount;
	u8 mIsTabKeyNav : 1;
	u8 mIsFocusViaTab : 1;

private:
	CView *ChildAt(SPoint inLocalPoint) const;
	bool RouteKey(CView *inView, const SKeyMsgData &inMsg, bool inRepeat);
	bool KeyTo(const SKeyMsgData &inMsg, bool inRepeat);
	bool TabWalk(bool inForward);
	CView *TabScan(bool inForward) const;
	template <class T> T Local(const T &inMsg) const;
};
