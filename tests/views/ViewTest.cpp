/*
 * Support code for the view tests: a test application that records every hit it is sent, builders
 * for mouse and key messages, and a logging view. TestApp hands out one shared application and
 * makes a new one when the global application has changed. Each CLogView appends "name:event" to a
 * log vector owned by the test, and lets CView handle the mouse events first.
 */
#include "ViewTest.h"
#include "UGraphics.h"

void CTestApp::WindowHit(CWindow *inWindow, const SHitMsgData &inHit)
{
	// The hit is copied field by field, so the records stay valid after the message data is gone.
	mHits.push_back({inWindow, inHit.id, inHit.type, inHit.part});
}

CTestApp &TestApp()
{
	// The application object's own tests make and delete others, which leaves none behind: then start afresh.
	static CTestApp *sApp = nullptr;
	if (!sApp || gApplication != sApp) sApp = new CTestApp;
	return *sApp;
}

SMouseMsgData MouseAt(s32 inX, s32 inY, u16 inButton, u16 inMods)
{
	// Fields the caller does not pass stay zeroed.
	SMouseMsgData m = {};
	m.loc = SPoint(inX, inY);
	m.button = inButton;
	m.mods = inMods;
	return m;
}

SKeyMsgData Key(u16 inCode, u16 inChar, u16 inMods)
{
	SKeyMsgData k = {};
	k.keyCode = inCode;
	k.keyChar = inChar;
	k.mods = inMods;
	return k;
}

CLogView::CLogView(CViewHandler *inHandler, const SRect &inBounds, const char *inName, std::vector<std::string> &ioLog)
	: CView(inHandler, inBounds), mName(inName), mLog(ioLog)
{
}

CLogView::~CLogView()
{
	mLog.push_back(mName + ":deleted");
}

void CLogView::MouseDown(const SMouseMsgData &inMsg)
{
	CView::MouseDown(inMsg);
	mLastLoc = inMsg.loc;
	mLog.push_back(mName + ":down");
}

void CLogView::MouseUp(const SMouseMsgData &inMsg)
{
	CView::MouseUp(inMsg);
	mLog.push_back(mName + ":up");
}

void CLogView::MouseEnter(const SMouseMsgData &inMsg)
{
	CView::MouseEnter(inMsg);
	mLog.push_back(mName + ":enter");
}

void CLogView::MouseMove(const SMouseMsgData &inMsg)
{
	CView::MouseMove(inMsg);
	mLog.push_back(mName + ":move");
}

void CLogView::MouseLeave(const SMouseMsgData &inMsg)
{
	CView::MouseLeave(inMsg);
	mLog.push_back(mName + ":leave");
}

bool CLogView::KeyDown(const SKeyMsgData &)
{
	mLog.push_back(mName + ":key");
	// Whether the key counts as taken depends only on mTakesKeys, which is false by default.
	return mTakesKeys;
}

void CLogView::KeyUp(const SKeyMsgData &)
{
	mLog.push_back(mName + ":keyup");
}

void CLogView::Draw(TImage inImage, const SRect &, u32)
{
	UGraphics::SetInkColor(inImage, mColor);
	// Fills all of mBounds, so a test can check the view's area by its colour.
	UGraphics::FillRect(inImage, mBounds);
	mLog.push_back(mName + ":draw");
}
