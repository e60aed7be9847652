#pragma once
// The application object. For now the least subclass of the framework's: it starts, runs its loop and quits.
#include "CApplication.h"

class CMyApplication : public CApplication {
public:
	CMyApplication();
	~CMyApplication() override;
	void StartUp();
	void Timer(TTimer inTimer) override;

private:
	TTimer mQuitTimer;
};

extern CMyApplication *gApp;

// The test switch: a command line of "-QuitAfter" and milliseconds quits on its own after that long.
u32 _GetTestQuitDelay(const char *inLine, u32 inSize);
