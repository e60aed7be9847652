#pragma once
// A top-level window: one native window and its root view. It turns the native window's messages into calls on
// the root view, and the views' hits into application messages or, while modal, into its own hit queue.
#include "CLinkedList.h"
#include "CViewContainer.h"

enum { kCloseBoxID = 0x77696E64 };	// 'wind': the close box's hit id and command id
enum { hitType_Close = 20 };

class CWindow : public CSingleViewContainer {
public:
	// Created hidden; the root view is the first view constructed with the window as its handler.
	CWindow(const SRect &inBounds, u16 inLayer, u16 inOptions = 0, u16 inStyle = 0);
	~CWindow() override;

	void HandleInstall(CView *inView) override;
	void HandleRemove(CView *inView) override;
	void HandleRefresh(CView *inView, const SRect &inRect) override;
	void HandleHit(CView *inView, const SHitMsgData &inHit) override;
	void HandleGetScreenDelta(CView *inView, s32 &outH, s32 &outV) override;
	void HandleCaptureMouse(CView *inView) override;
	void HandleReleaseMouse(CView *inView) override;
	TWindow HandleGetOwningWindow() override;

	virtual void SetBounds(const SRect &inBounds);	// content area in screen coordinates
	virtual void Draw(const SRect &inRect);
	virtual void MouseDown(const SMouseMsgData &inMsg);
	virtual void MouseUp(const SMouseMsgData &inMsg);
	virtual void MouseEnter(const SMouseMsgData &inMsg);
	virtual void MouseMove(const SMouseMsgData &inMsg);
	virtual void MouseLeave(const SMouseMsgData &inMsg);
	virtual void MouseCaptureReleased();
	virtual void KeyDown(const SKeyMsgData &inMsg);
	virtual void KeyUp(const SKeyMsgData &inMsg);
	virtual void KeyRepeat(const SKeyMsgData &inMsg);
	virtual void DragEnter(const SDragMsgData &inMsg);
	virtual void DragMove(const SDragMsgData &inMsg);
	virtual void DragLeave(const SDragMsgData &inMsg);
	virtual bool Drop(const SDragMsgData &inMsg);
	virtual void UserClose(const SMouseMsgData &inMsg);
	virtual void UserZoom(const SMouseMsgData &inMsg);
	virtual void BoundsChanged();
	virtual void StateChanged();
	virtual void Hit(const SHitMsgData &inHit);
	virtual void HandleMessage(void *inObject, u32 inMsg, const void *inData, u32 inDataSize);

	static void MessageHandler(void *inContext, void *inObject, u32 inMsg, const void *inData, u32 inDataSize);
	// Runs the event loop nested until a hit is queued or the program quits. False when the window was deleted
	// meanwhile: the caller must not touch it then.
	bool ProcessModal();
	bool GetHit(SHitMsgData &outHit, u32 inMaxDataSize);
	u32 GetHitID();
	bool HasHit() const { return mHitQueue.mHead != nullptr; }
	void SetAutoBounds(u16 inCode, u16 inLayer);
	void SetLocation(SPoint inTopLeft);
	static CWindow *GetFront(u16 inLayer);
	// The view that has the keyboard focus: the end of the focus window's chain of focused views, nil when
	// no window of ours has the focus or its chain ends in a holder of views.
	static CView *GetFocusView();
	void MakeKeepOnScreenWin();

	CLinkedList mHitQueue;
	TWindow mWindow;
	u16 mType;
	u8 mIsModal : 1;

private:
	void ClearHitQueue();
	static void EndModalPass(CWindow *inWindow, bool inAlive, bool *inOuter);
	bool *mAlive;	// the innermost modal loop's liveness flag, cleared when the window goes
};
