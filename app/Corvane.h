#pragma once
// The application object. For now the least subclass of the framework's: it starts, runs its loop and quits.
#include "CApplication.h"

// A view with this id closes the window it is in (the OK button of the image error window).
enum { kCloseWindowViewID = 1023 };

class CMyApplication : public CApplication {
public:
	CMyApplication();
	~CMyApplication() override;
	void StartUp();
	void Timer(TTimer inTimer) override;
	void WindowHit(CWindow *inWindow, const SHitMsgData &inHit) override;

private:
	TTimer mQuitTimer;
};

extern CMyApplication *gApp;

// The test switch: a command line of "-QuitAfter" and milliseconds quits on its own after that long.
u32 _GetTestQuitDelay(const char *inLine, u32 inSize);
