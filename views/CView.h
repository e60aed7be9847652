#pragma once
// The base of every element drawn in a top-level window, the handler interface through which a view talks to
// its holder, and the hit record through which views report user actions.
#include "Base.h"
#include "Geometry.h"
#include "UKeyboard.h"
#include "UWindow.h"

class CView;

enum { kMaxHitDataSize = 256 };

// The fixed part is followed by exactly dataSize bytes when the record is copied into a message.
struct SHitMsgData {
	CView *view;
	u32 id;
	u32 cmd;
	u32 type;
	u32 part;
	u32 param;
	u16 dataSize;
	u8 data[kMaxHitDataSize];
};
enum { kHitFixedSize = offsetof(SHitMsgData, data) };
inline u32 HitRecordSize(const SHitMsgData &inHit) { return kHitFixedSize + inHit.dataSize; }

enum {
	viewState_Hidden = 1,
	viewState_Blocked = 2,
	viewState_Active = 3,
	viewState_Focused = 4
};

// How a holder moves or resizes a view when the holder is resized by (dw, dh).
enum {
	sizing_LeftSticky = 0x01,	// left += dw
	sizing_TopSticky = 0x02,	// top += dh
	sizing_RightSticky = 0x04,	// right += dw
	sizing_BottomSticky = 0x08,	// bottom += dh
	sizing_FullHeight = 0x10,
	sizing_FullWidth = 0x20
};

// The holder of a view, seen from below. The defaults do nothing.
class CViewHandler {
public:
	virtual void HandleInstall(CView *inView);
	virtual void HandleRemove(CView *inView);
	virtual void HandleSetBounds(CView *inView, const SRect &inBounds);
	virtual void HandleRefresh(CView *inView, const SRect &inRect);
	virtual void HandleSetVisible(CView *inView, bool inVisible);
	virtual void HandleHit(CView *inView, const SHitMsgData &inHit);
	virtual void HandleGetScreenDelta(CView *inView, s32 &outH, s32 &outV);
	virtual bool HandleGetVisibleRect(CView *inView, SRect &outRect);
	virtual void HandleMakeRectVisible(const SRect &inRect, u16 inOptions);
	virtual void HandleCaptureMouse(CView *inView);
	virtual void HandleReleaseMouse(CView *inView);
	virtual TWindow HandleGetOwningWindow();

protected:
	~CViewHandler() = default;
};

class CView {
public:
	// Installs itself with the handler when one is given; the creator shows it with SetVisible (true).
	CView(CViewHandler *inHandler, const SRect &inBounds);
	virtual ~CView();
	virtual void SetHandler(CViewHandler *inHandler);
	virtual bool SetBounds(const SRect &inBounds);
	virtual bool SetVisible(bool inVisible);
	virtual bool SetEnable(bool inEnable);
	virtual void SetCanFocus(bool inCanFocus);
	virtual void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth);
	virtual void MouseDown(const SMouseMsgData &inMsg);
	virtual void MouseUp(const SMouseMsgData &inMsg);
	virtual void MouseEnter(const SMouseMsgData &inMsg);
	virtual void MouseMove(const SMouseMsgData &inMsg);
	virtual void MouseLeave(const SMouseMsgData &inMsg);
	virtual void MouseCaptureReleased();
	virtual bool KeyDown(const SKeyMsgData &inMsg);
	virtual void KeyUp(const SKeyMsgData &inMsg);
	virtual bool KeyRepeat(const SKeyMsgData &inMsg);
	virtual bool IsSelfDrag(TDrag inDrag) const;
	virtual void DragEnter(const SDragMsgData &inMsg);
	virtual void DragMove(const SDragMsgData &inMsg);
	virtual void DragLeave(const SDragMsgData &inMsg);
	virtual bool Drop(const SDragMsgData &inMsg);
	virtual void Timer(TTimer inTimer);
	virtual void GetFullSize(u32 &outWidth, u32 &outHeight) const;
	virtual u32 GetFullHeight() const;
	virtual u32 GetFullWidth() const;
	virtual bool ChangeState(u16 inState);
	virtual bool TabFocusNext();
	virtual bool TabFocusPrev();
	virtual void SetHasChanged(bool inChanged);
	virtual bool IsPointWithin(SPoint inPoint) const;
	virtual void GetRegion(TRegion outRegion) const;
	virtual void Refresh(const SRect &inRect);

	// Raises (1, 2) for more than 256 bytes of data; nothing without a handler.
	void Hit(u32 inType, u32 inPart = 0, u32 inParam = 0, const void *inData = nullptr, u32 inSize = 0);
	void CaptureMouse();
	void ReleaseMouse();
	void GetScreenDelta(s32 &outH, s32 &outV);
	bool GetVisibleRect(SRect &outRect);
	void MakeRectVisible(const SRect &inRect, u16 inOptions);
	TWindow GetOwningWindow();
	void SetTooltipMsg(const u8 *inText1, const u8 *inText2 = nullptr);	// length-prefixed; kept as copies
	void SetFullSize();
	void SetFullHeight();
	void SetFullWidth();
	void Refresh() { Refresh(mBounds); }
	bool IsEnabled() const { return mIsEnabled; }
	bool IsVisible() const { return mIsVisible; }
	bool IsMouseButtonDown() const { return mIsLeftMouseBtnDown || mIsRightMouseBtnDown || mIsMiddleMouseBtnDown; }
	// The timer procedure of views: calls the context view's Timer.
	static void TimerHandler(void *inContext, void *inObject, u32 inMsg, const void *inData, u32 inDataSize);

	CViewHandler *mHandler;
	SRect mBounds;
	u32 mID;
	u32 mCommandID;
	TPtr mTooltipMsg1;
	TPtr mTooltipMsg2;
	u8 mSizing;
	u8 mState;
	u8 mIsLeftMouseBtnDown : 1;
	u8 mIsRightMouseBtnDown : 1;
	u8 mIsMiddleMouseBtnDown : 1;
	u8 mIsMouseWithin : 1;
	u8 mIsDragWithin : 1;
	u8 mIsDragHilited : 1;
	u8 mIsVisible : 1;
	u8 mIsEnabled : 1;
	u8 mCanFocus : 1;
	u8 mHasChanged : 1;
	u8 mHasMouseCapture : 1;

private:
	CView(const CView &) = delete;
	CView &operator=(const CView &) = delete;
	void ReleaseTooltipCapture();
};

// True for the states in which a control answers the mouse and keys.
inline bool IsActiveState(u16 inState) { return inState == viewState_Active || inState == viewState_Focused; }
