#pragma once
// Shared set-up of the view tests: one application that records the hits reaching WindowHit, event records,
// and a view that records what reaches it.
#include "CApplication.h"
#include "CContainerView.h"
#include "CWindow.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

struct SAppHit {
	CWindow *window;
	u32 id;
	u32 type;
	u32 part;
};

class CTestApp : public CApplication {
public:
	void WindowHit(CWindow *inWindow, const SHitMsgData &inHit) override;
	std::vector<SAppHit> mHits;
};

// Made on first use, and again after a test of the application object: the framework's start-up runs in its
// constructor.
CTestApp &TestApp();

SMouseMsgData MouseAt(s32 inX, s32 inY, u16 inButton = mouseButton_Left, u16 inMods = 0);
SKeyMsgData Key(u16 inCode, u16 inChar = 0, u16 inMods = 0);

// A view that logs "name:event" for every call that reaches it, and can be made to take keys.
class CLogView : public CView {
public:
	CLogView(CViewHandler *inHandler, const SRect &inBounds, const char *inName, std::vector<std::string> &ioLog);
	~CLogView() override;
	void MouseDown(const SMouseMsgData &inMsg) override;
	void MouseUp(const SMouseMsgData &inMsg) override;
	void MouseEnter(const SMouseMsgData &inMsg) override;
	void MouseMove(const SMouseMsgData &inMsg) override;
	void MouseLeave(const SMouseMsgData &inMsg) override;
	bool KeyDown(const SKeyMsgData &inMsg) override;
	void KeyUp(const SKeyMsgData &inMsg) override;
	void Draw(TImage inImage, const SRect &inUpdate, u32 inDepth) override;

	std::string mName;
	std::vector<std::string> &mLog;
	bool mTakesKeys = false;
	SColor mColor = {0, 0, 0};
	SPoint mLastLoc = {0, 0};
};
