/*
 * Ties a native window to one root view. Native messages arrive in HandleMessage, are checked for
 * size and decoded, and are passed to the root view. Hits raised by views are posted back to the
 * window as msg_ViewHit. Hit then either posts them to the application or, while the window runs
 * modally, queues them for GetHit and GetHitID. ProcessModal spins the application loop until a
 * hit is queued, the application quits or the window is destroyed, and it learns of destruction
 * through the flag that mAlive points to, which the destructor clears.
 */
#include "CWindow.h"
#include "CApplication.h"
#include "CSnapWindows.h"
#include "CWindowList.h"
#include "UGraphics.h"
#include "UApplication.h"
#include "UDragAndDrop.h"
#include "UMemory.h"
#include "UMouse.h"

namespace {

// A list link is followed by a hit record; entries are allocated only as long as the hit's used
// part, so no storage exists past dataSize.
struct SQueuedHit {
	CLink link;
	SHitMsgData hit;
};
enum { kQueuedHitFixed = offsetof(SQueuedHit, hit) };

template <class T>
bool ReadRecord(const void *inData, u32 inSize, T &outRecord)
{
	// Rejects null or short data; anything past sizeof(T) is ignored.
	if (!inData || inSize < sizeof(T)) return false;
	UMemory::Copy(&outRecord, inData, sizeof(T));
	return true;
}

}

CWindow::CWindow(const SRect &inBounds, u16 inLayer, u16 inOptions, u16 inStyle)
	: mWindow(nullptr), mType(0), mIsModal(0), mAlive(nullptr)
{
	mWindow = UWindow::New(inBounds, inLayer, inOptions, (s16)inStyle);
	try {
		// If registering fails, the native window is disposed before the exception passes on.
		UWindow::SetRef(mWindow, this);
		UWindow::SetMessageHandler(mWindow, MessageHandler, this);
		gWindowList.AddWindow(this);
	} catch (...) {
		UWindow::Dispose(mWindow);
		mWindow = nullptr;
		throw;
	}
}

CWindow::~CWindow()
{
	// A modal loop running for this window sees its flag turn false and stops without touching the
	// window.
	if (mAlive) *mAlive = false;
	// Drops application messages still bound for the hit handler with this window as target.
	UApplication::FlushMessages(CApplication::WindowHitHandler, this, nullptr);
	gWindowList.RemoveWindow(this);
	_SNWindowGone(this);
	ClearHitQueue();
	// The root view goes after the native window: views that release the capture then find no window.
	TWindow native = mWindow;
	mWindow = nullptr;
	UWindow::Dispose(native);
}

void CWindow::ClearHitQueue()
{
	while (CLink *link = mHitQueue.RemoveFirst()) UMemory::Dispose((TPtr)link);
}

void CWindow::HandleInstall(CView *inView)
{
	if (inView == mView) return;
	// The incoming view takes the window's state before it is installed; the base then deletes any
	// earlier view.
	if (inView && mWindow) inView->ChangeState(UWindow::GetState(mWindow));
	CSingleViewContainer::HandleInstall(inView);
	if (mWindow) UWindow::Refresh(mWindow);
}

void CWindow::HandleRemove(CView *inView)
{
	if (!inView || inView != mView) return;
	mView = nullptr;
	// Queued hits carry the pointer of the view that is leaving, so they are dropped.
	ClearHitQueue();
	if (mWindow) UWindow::Refresh(mWindow);
}

void CWindow::HandleRefresh(CView *, const SRect &inRect)
{
	if (mWindow) UWindow::Refresh(mWindow, inRect);
}

void CWindow::HandleHit(CView *, const SHitMsgData &inHit)
{
	// The hit, sized to its used part only, goes through the window's own queue and comes back
	// through HandleMessage as msg_ViewHit.
	if (mWindow) UWindow::PostMessage(mWindow, msg_ViewHit, &inHit, HitRecordSize(inHit), 10);
}

void CWindow::HandleGetScreenDelta(CView *, s32 &outH, s32 &outV)
{
	outH = outV = 0;
	if (!mWindow) return;
	SRect b;
	UWindow::GetBounds(mWindow, b);
	outH = b.left;
	outV = b.top;
}

void CWindow::HandleCaptureMouse(CView *)
{
	if (mWindow) UWindow::SetMouseCaptureWindow(mWindow);
}

void CWindow::HandleReleaseMouse(CView *)
{
	if (mWindow) UWindow::ReleaseMouseCaptureWindow(mWindow);
}

TWindow CWindow::HandleGetOwningWindow()
{
	return mWindow;
}

void CWindow::SetBounds(const SRect &inBounds)
{
	UWindow::SetBounds(mWindow, inBounds);
	// The root view fills the window from the window's own origin.
	if (mView) mView->SetBounds(SRect(0, 0, inBounds.GetWidth(), inBounds.GetHeight()));
}

void CWindow::Draw(const SRect &inRect)
{
	// Nothing is drawn without a root view or while the window is hidden.
	if (!mView || !UWindow::IsVisible(mWindow)) return;
	TImage image = UWindow::BeginDraw(mWindow, inRect);
	try {
		// Views without a font of their own draw in the default one, whatever part of the window is drawn.
		UGraphics::SetFont(image, nullptr);
		mView->Draw(image, inRect, UWindow::GetDepth(mWindow));
	} catch (...) {
		// A throwing draw aborts the drawing session rather than ending it before the exception
		// passes on.
		UWindow::AbortDraw(mWindow);
		throw;
	}
	UWindow::EndDraw(mWindow);
}

void CWindow::MouseDown(const SMouseMsgData &inMsg)
{
	if (mView) mView->MouseDown(inMsg);
}

void CWindow::MouseUp(const SMouseMsgData &inMsg)
{
	if (mView) mView->MouseUp(inMsg);
}

void CWindow::MouseEnter(const SMouseMsgData &inMsg)
{
	UMouse::SetImage(mouseImage_Arrow);
	if (mView) mView->MouseEnter(inMsg);
}

void CWindow::MouseMove(const SMouseMsgData &inMsg)
{
	if (mView) mView->MouseMove(inMsg);
}

void CWindow::MouseLeave(const SMouseMsgData &inMsg)
{
	if (mView) mView->MouseLeave(inMsg);
}

void CWindow::MouseCaptureReleased()
{
	if (mView) mView->MouseCaptureReleased();
}

void CWindow::KeyDown(const SKeyMsgData &inMsg)
{
	if (mView) mView->KeyDown(inMsg);
}

void CWindow::KeyUp(const SKeyMsgData &inMsg)
{
	if (mView) mView->KeyUp(inMsg);
}

void CWindow::KeyRepeat(const SKeyMsgData &inMsg)
{
	if (mView) mView->KeyRepeat(inMsg);
}

void CWindow::DragEnter(const SDragMsgData &inMsg)
{
	if (mView) mView->DragEnter(inMsg);
}

void CWindow::DragMove(const SDragMsgData &inMsg)
{
	if (mView) mView->DragMove(inMsg);
}

void CWindow::DragLeave(const SDragMsgData &inMsg)
{
	if (mView) mView->DragLeave(inMsg);
}

bool CWindow::Drop(const SDragMsgData &inMsg)
{
	if (mView && mView->Drop(inMsg)) {
		// The drop is accepted only when the root view takes it; otherwise it is rejected.
		UDragAndDrop::AcceptDrop(inMsg.drag);
		return true;
	}
	UDragAndDrop::RejectDrop(inMsg.drag);
	return false;
}

void CWindow::UserClose(const SMouseMsgData &)
{
	// A close-box click becomes a hit with no view, an id and command of kCloseBoxID, and part 1,
	// and it is then handled like any view's hit.
	SHitMsgData hit = {};
	hit.id = hit.cmd = kCloseBoxID;
	hit.type = hitType_Close;
	hit.part = 1;
	Hit(hit);
}

void CWindow::UserZoom(const SMouseMsgData &)
{
	SRect r;
	if (UWindow::GetZoomBounds(mWindow, SRect(0, 0, 5000, 5000), r)) SetBounds(r);
}

void CWindow::BoundsChanged()
{
	if (!mView) return;
	SRect b;
	UWindow::GetBounds(mWindow, b);
	mView->SetBounds(SRect(0, 0, b.GetWidth(), b.GetHeight()));
}

void CWindow::StateChanged()
{
	if (mView) mView->ChangeState(UWindow::GetState(mWindow));
}

void CWindow::Hit(const SHitMsgData &inHit)
{
	u32 size = HitRecordSize(inHit);
	// Outside modal runs, the hit is posted to the application with this window as its target.
	if (!mIsModal) {
		UApplication::PostMessage(msg_WindowHit, &inHit, size, 10, CApplication::WindowHitHandler, this, nullptr);
		return;
	}
	// In modal runs, a copy sized to the used part is queued, and its link is cleared before it is
	// appended.
	SQueuedHit *entry = (SQueuedHit *)UMemory::New(kQueuedHitFixed + size);
	entry->link.mNext = nullptr;
	UMemory::Copy(&entry->hit, &inHit, size);
	mHitQueue.AddLast(&entry->link);
}

void CWindow::HandleMessage(void *, u32 inMsg, const void *inData, u32 inDataSize)
{
	SMouseMsgData mouse;
	SKeyMsgData key;
	SDragMsgData drag;
	switch (inMsg) {
		case msg_Draw: {
			// The view's state is brought up to date first; then each pending redraw rectangle is
			// drawn until none remain or the window is gone.
			if (mView) mView->ChangeState(UWindow::GetState(mWindow));
			SRect r;
			while (mWindow && UWindow::GetRedrawRect(mWindow, r)) Draw(r);
			break;
		}
		case msg_KeyDown: if (ReadRecord(inData, inDataSize, key)) KeyDown(key); break;
		case msg_KeyUp: if (ReadRecord(inData, inDataSize, key)) KeyUp(key); break;
		case msg_KeyRepeat: if (ReadRecord(inData, inDataSize, key)) KeyRepeat(key); break;
		case msg_MouseDown: if (ReadRecord(inData, inDataSize, mouse)) MouseDown(mouse); break;
		case msg_MouseUp: if (ReadRecord(inData, inDataSize, mouse)) MouseUp(mouse); break;
		case msg_MouseEnter: if (ReadRecord(inData, inDataSize, mouse)) MouseEnter(mouse); break;
		case msg_MouseLeave: if (ReadRecord(inData, inDataSize, mouse)) MouseLeave(mouse); break;
		case msg_MouseMove: if (ReadRecord(inData, inDataSize, mouse)) MouseMove(mouse); break;
		case msg_DragEnter: if (ReadRecord(inData, inDataSize, drag)) DragEnter(drag); break;
		case msg_DragMove: if (ReadRecord(inData, inDataSize, drag)) DragMove(drag); break;
		case msg_DragLeave: if (ReadRecord(inData, inDataSize, drag)) DragLeave(drag); break;
		case msg_Drop: if (ReadRecord(inData, inDataSize, drag)) Drop(drag); break;
		case msg_Close: if (ReadRecord(inData, inDataSize, mouse)) UserClose(mouse); break;
		case msg_Zoom: if (ReadRecord(inData, inDataSize, mouse)) UserZoom(mouse); break;
		case msg_Resized: BoundsChanged(); break;
		case msg_WindowState: StateChanged(); break;
		case msg_ViewHit: {
			SHitMsgData hit;
			// A hit must hold at least the fixed part, fit in SHitMsgData, and have a dataSize
			// that matches the message size; for a dataSize of 10, the message must be
			// kHitFixedSize + 10 bytes.
			if (!inData || inDataSize < kHitFixedSize || inDataSize > sizeof(hit)) break;
			UMemory::Copy(&hit, inData, inDataSize);
			if (HitRecordSize(hit) != inDataSize) break;
			Hit(hit);
			break;
		}
		default: break;
	}
}

void CWindow::MessageHandler(void *inContext, void *inObject, u32 inMsg, const void *inData, u32 inDataSize)
{
	// The context is the CWindow registered in the constructor.
	static_cast<CWindow *>(inContext)->HandleMessage(inObject, inMsg, inData, inDataSize);
}

bool CWindow::ProcessModal()
{
	mIsModal = 1;
	bool alive = true;
	// The pointer of an enclosing modal pass is kept and restored, so each nested pass watches the
	// flag on its own frame.
	bool *outer = mAlive;
	mAlive = &alive;
	// Look between processing and sleeping: the pass that queues the hit must not be followed by a wait.
	try {
		while (!HasHit() && !UApplication::IsQuitting()) {
			UApplication::Process();
			// Once the window is destroyed, nothing of it may be touched, so the loop leaves at
			// once.
			if (!alive) break;
			if (HasHit() || UApplication::IsQuitting()) break;
			UApplication::Sleep();
			if (!alive) break;
		}
	} catch (...) {
		EndModalPass(this, alive, outer);	// the flag on this frame must not outlive it
		throw;
	}
	EndModalPass(this, alive, outer);
	// Returns true unless the window was destroyed during the pass.
	return alive;
}

// Static: the window may be gone.
void CWindow::EndModalPass(CWindow *inWindow, bool inAlive, bool *inOuter)
{
	// A living window gets the outer pointer back; a destroyed one passes the news to the
	// enclosing pass of the same window.
	if (inAlive) inWindow->mAlive = inOuter;
	else if (inOuter) *inOuter = false;
}

bool CWindow::GetHit(SHitMsgData &outHit, u32 inMaxDataSize)
{
	SQueuedHit *entry = (SQueuedHit *)mHitQueue.RemoveFirst();
	if (!entry) return false;
	// The data is cut to inMaxDataSize: a hit with 40 bytes read with a maximum of 16 copies the
	// fixed part plus 16 bytes and reports a dataSize of 16.
	u32 data = entry->hit.dataSize < inMaxDataSize ? entry->hit.dataSize : inMaxDataSize;
	UMemory::Copy(&outHit, &entry->hit, kHitFixedSize + data);
	outHit.dataSize = (u16)data;
	UMemory::Dispose((TPtr)entry);
	return true;
}

u32 CWindow::GetHitID()
{
	// Dequeues the first hit and returns only its id, or 0 when the queue is empty.
	SQueuedHit *entry = (SQueuedHit *)mHitQueue.RemoveFirst();
	if (!entry) return 0;
	u32 id = entry->hit.id;
	UMemory::Dispose((TPtr)entry);
	return id;
}

void CWindow::SetAutoBounds(u16 inCode, u16 inLayer)
{
	SRect r;
	if (UWindow::GetAutoBounds(mWindow, inCode, inLayer, r)) SetBounds(r);
}

void CWindow::SetLocation(SPoint inTopLeft)
{
	SRect b;
	UWindow::GetBounds(mWindow, b);
	// Moves the window while keeping its size.
	SetBounds(SRect(inTopLeft.x, inTopLeft.y, inTopLeft.x + b.GetWidth(), inTopLeft.y + b.GetHeight()));
}

CWindow *CWindow::GetFront(u16 inLayer)
{
	TWindow w = UWindow::GetFront(inLayer);
	void *ref = w ? UWindow::GetRef(w) : nullptr;
	// The native ref is used only if the window list knows it as a CWindow.
	return gWindowList.IsWindow(ref) ? static_cast<CWindow *>(ref) : nullptr;
}

CView *CWindow::GetFocusView()
{
	TWindow w = UWindow::GetFocus();
	void *ref = w ? UWindow::GetRef(w) : nullptr;
	if (!gWindowList.IsWindow(ref)) return nullptr;
	CView *view = static_cast<CWindow *>(ref)->mView;
	// Only a root view in the focused state counts.
	if (!view || view->mState != viewState_Focused) return nullptr;
	// A holder passes the focused state down to the one child that has the focus.
	while (CViewContainer *holder = dynamic_cast<CViewContainer *>(view)) {
		CView *next = nullptr, *child;
		for (u32 i = 0; !next && holder->GetNextView(child, i);)
			if (child && child->mIsVisible && child->mState == viewState_Focused) next = child;
		if (!next) return nullptr;
		view = next;
	}
	return view;
}

void CWindow::MakeKeepOnScreenWin()
{
	gSnapWindows.AddKeepOnScreenWin(this);
}
