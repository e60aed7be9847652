#pragma once
// Input for the application's window tests as the platform delivers it, and steps run inside modal loops.
#include "CTextView.h"
#include "CWindowList.h"
#include "UTimer.h"
#include <deque>
#include <functional>
#include <string>

std::string TextOf(CTextView *inView);
std::string HandleText(THdl inHdl);

template <class T> T *FindWindow()
{
	for (u32 i = gWindowList.GetCount(); i >= 1; i--)
		if (T *w = dynamic_cast<T *>(gWindowList.GetWindow(i))) return w;
	return nullptr;
}

template <class T> u32 CountWindows()
{
	u32 n = 0;
	for (u32 i = 1; i <= gWindowList.GetCount(); i++) n += dynamic_cast<T *>(gWindowList.GetWindow(i)) != nullptr;
	return n;
}

bool IsFocused(CWindow *inWindow);

// A message through the window's own queue.
void PostKey(CWindow *inWindow, u16 inCode, u16 inChar = 0, u16 inMods = 0);
void PostType(CWindow *inWindow, const std::string &inText);
void PostClick(CWindow *inWindow, const SRect &inWhere, u16 inMods = 0);	// modifiers held through it

// Steps run from a timer inside whatever loop is running; a step answering false is tried again next tick. When
// the steps take too long the rescue runs once, so a broken loop fails the test instead of hanging it.
class CScript {
public:
	CScript(std::function<void()> inRescue = nullptr);
	~CScript();
	CScript &Then(std::function<bool()> inStep) { mSteps.push_back(inStep); return *this; }
	CScript &Do(std::function<void()> inStep) { return Then([inStep] { inStep(); return true; }); }
	bool Done() const { return mSteps.empty(); }
	bool mRescued = false;

private:
	static void Tick(void *inContext, void *, u32, const void *, u32);
	std::deque<std::function<bool()>> mSteps;
	std::function<void()> mRescue;
	TTimer mTimer;
	u32 mTicks = 0;
};
