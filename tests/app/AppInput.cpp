/*
 * Drives the application's windows as a user would. It reads text from edit views and handles, and
 * posts key and mouse messages into a window's own queue. CScript queues steps that a timer runs
 * one at a time, so they advance inside whatever modal loop a test has entered.
 */
#include "AppInput.h"
#include "CWindow.h"
#include "UApplication.h"
#include "UMemory.h"
#include "UWindow.h"

std::string TextOf(CTextView *inView)
{
	// Sized first, then filled; an empty text skips GetText so &s[0] is never passed for a zero
	// length.
	std::string s(UEditText::GetTextSize(inView->mText), 0);
	if (!s.empty()) UEditText::GetText(inView->mText, &s[0], (u32)s.size());
	return s;
}

std::string HandleText(THdl inHdl)
{
	// A null handle gives an empty string.
	std::string s(inHdl ? UMemory::GetSize(inHdl) : 0, 0);
	if (!s.empty()) UMemory::Read(inHdl, 0, &s[0], (u32)s.size());
	return s;
}

bool IsFocused(CWindow *inWindow) { return inWindow && inWindow->mView && inWindow->mView->mState == viewState_Focused; }

void PostKey(CWindow *inWindow, u16 inCode, u16 inChar, u16 inMods)
{
	SKeyMsgData k = {0, inChar, inCode, inMods};
	UWindow::PostMessage(inWindow->mWindow, msg_KeyDown, &k, sizeof(k), 0);
}

void PostType(CWindow *inWindow, const std::string &inText)
{
	// Lowercase letters get their uppercase code as the key ('a', 97, becomes 65); every other
	// character is its own code. The byte itself goes as the character.
	for (char c : inText) PostKey(inWindow, (u16)(c >= 'a' && c <= 'z' ? c - 32 : c), (u16)(u8)c);
}

void PostClick(CWindow *inWindow, const SRect &inWhere, u16 inMods)
{
	SMouseMsgData m = {};
	// The centre of the rectangle: (10, 20, 30, 60) gives the point (20, 40).
	m.loc = SPoint((inWhere.left + inWhere.right) / 2, (inWhere.top + inWhere.bottom) / 2);
	m.button = mouseButton_Left;
	m.mods = inMods;
	UWindow::PostMessage(inWindow->mWindow, msg_MouseDown, &m, sizeof(m), 0);
	// Down and up carry the same data, so the modifiers are held through both.
	UWindow::PostMessage(inWindow->mWindow, msg_MouseUp, &m, sizeof(m), 0);
}

CScript::CScript(std::function<void()> inRescue) : mRescue(inRescue)
{
	mTimer = UTimer::StartNew(Tick, this, 20, 1);
}

CScript::~CScript() { UTimer::Dispose(mTimer); }

void CScript::Tick(void *inContext, void *, u32, const void *, u32)
{
	CScript *s = (CScript *)inContext;
	// After 400 ticks the rescue runs once, whether or not steps remain. mRescued then stays set,
	// so later ticks go back to running steps.
	if (++s->mTicks > 400 && !s->mRescued) {
		s->mRescued = true;
		if (s->mRescue) s->mRescue();
		return;
	}
	// Only the front step runs each tick; it is removed when it answers true and retried next tick
	// otherwise.
	if (!s->mSteps.empty() && s->mSteps.front()()) s->mSteps.pop_front();
}
